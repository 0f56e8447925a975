// The main dialog's window: its template, the bindings of its controls, the routing of
// their notifications, the initialisation, the system menu's own entries and the icon.
#include "app/tarvikDlg.h"

#include "app/AboutDlg.h"
#include "app/FileDrop.h"
#include "app/WindowTitle.h"
#include "isp/DelayLimits.h"
#include "platform/Assert.h"
#include "platform/Machine.h"
#include "platform/ui/CommandWrapper.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "res/Resources.h"
#include "res/resource.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

CTarvikDlg::CTarvikDlg(QWidget* pParent)
    : QDialog(pParent), m_nDelayBit(0), m_nDelayByte(0), m_LptDlg(nullptr), m_nFileLength(0),
      m_nLastAddress(0), m_hIcon(res::LoadIcon(IDR_MAINFRAME)) {
    m_FileBuffer.fill(0);
    m_FlashImage.fill(0);
    m_Link.SetRunControl(&m_FrontEnd);
}

CTarvikDlg::~CTarvikDlg() = default;

int CTarvikDlg::DoModal() {
    BuildWindow();
    return platform::ui::RunModal(*this);
}

void CTarvikDlg::Create() {
    BuildWindow();
    // The template makes the window visible; a dialog that is not run modally shows itself.
    show();
}

void CTarvikDlg::BuildWindow() {
    if (m_bWindowCreated)
        return;
    m_bWindowCreated = true;
    platform::ui::BuildDialog(*this, res::Dialog(IDD_TARVIK_DIALOG), res::DialogResources());
    m_strCaption = windowTitle().toStdString();
    UpdateTitle();
    RouteCommands();
    // An exception that leaves the initialisation is reported; the dialog is shown all the
    // same. Either way the focus starts on the first control in tab order ("Erase").
    platform::ui::RunCommand(this, [this] { OnInitDialog(); });
    for (QWidget* control : platform::ui::DialogControls(this)) {
        if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->isEnabled()) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
    }

    // Files dragged onto the window are opened; the delay fields take dropped text
    // themselves, so a file dropped on them is taken from them first.
    setAcceptDrops(true);
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->installEventFilter(this);

    // The command line's file, once the window is up: a box about it then has the window
    // behind it, as after a click on Open Hex File.
    if (!m_strStartFile.empty())
        OpenHexFileLater(m_strStartFile);
}

void CTarvikDlg::OpenHexFileLater(const std::string& path) {
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            // A run that began meanwhile has the window deaf to input; this was input.
            if (m_pBusy != nullptr)
                return;
            platform::ui::RunCommand(this, [&] { OpenHexFile(path); });
        },
        Qt::QueuedConnection);
}

void CTarvikDlg::dragEnterEvent(QDragEnterEvent* pEvent) {
    if (DroppedFile(pEvent->mimeData()))
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

void CTarvikDlg::dragMoveEvent(QDragMoveEvent* pEvent) {
    if (DroppedFile(pEvent->mimeData()))
        pEvent->acceptProposedAction();
    else
        pEvent->ignore();
}

// The drop is answered at once and the file opened right after it: the program the file
// came from waits for that answer, and a box about the file must not keep it waiting.
void CTarvikDlg::dropEvent(QDropEvent* pEvent) {
    const std::optional<std::string> path = DroppedFile(pEvent->mimeData());
    if (!path) {
        pEvent->ignore();
        return;
    }
    pEvent->acceptProposedAction();
    OpenHexFileLater(*path);
}

bool CTarvikDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (qobject_cast<QLineEdit*>(pWatched) != nullptr &&
            DroppedFile(static_cast<QDropEvent*>(pEvent)->mimeData())) {
            if (pEvent->type() == QEvent::Drop)
                dropEvent(static_cast<QDropEvent*>(pEvent));
            else
                static_cast<QDropEvent*>(pEvent)->acceptProposedAction();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

void CTarvikDlg::UpdateTitle() {
    const std::string part = ChipTypeTitle();
    setWindowTitle(QString::fromStdString(
        WindowTitle(part.empty() ? m_strCaption : m_strCaption + " - " + part, m_strFileName,
                    platform::CurrentMachine().IsSimulated())));
}

void CTarvikDlg::RouteCommands() {
    struct Route {
        UINT notification;
        int id;
        void (*handler)(CTarvikDlg& dlg);
    };
    // The message map, in its order.
    static constexpr Route kMessageMap[] = {
        {BN_CLICKED, IDC_BUTTON_ERASE, [](CTarvikDlg& d) { d.OnButtonErase(); }},
        {BN_CLICKED, IDC_BUTTON_PROGRAM, [](CTarvikDlg& d) { d.OnButtonProgram(); }},
        {BN_CLICKED, IDC_BUTTON_VERIFY, [](CTarvikDlg& d) { d.OnButtonVerify(); }},
        {BN_CLICKED, IDC_BUTTON_BLANK, [](CTarvikDlg& d) { d.OnButtonBlank(); }},
        {BN_CLICKED, IDC_RADIO_LPT1, [](CTarvikDlg& d) { d.OnRadioLpt1(); }},
        {BN_CLICKED, IDC_RADIO_LPT2, [](CTarvikDlg& d) { d.OnRadioLpt2(); }},
        {BN_CLICKED, IDC_RADIO_LPT3, [](CTarvikDlg& d) { d.OnRadioLpt3(); }},
        {BN_CLICKED, IDC_BUTTON_OPEN_HEX_FILE, [](CTarvikDlg& d) { d.OnButtonOpenHexFile(); }},
        {BN_CLICKED, IDC_BUTTON_AUTO, [](CTarvikDlg& d) { d.OnButtonAuto(); }},
        {BN_CLICKED, IDC_BUTTON_LOCK_BIT, [](CTarvikDlg& d) { d.OnButtonLockBit(); }},
        {EN_CHANGE, IDC_EDIT_BIT, [](CTarvikDlg& d) { d.OnChangeEditBit(); }},
        {EN_CHANGE, IDC_EDIT_BYTE, [](CTarvikDlg& d) { d.OnChangeEditByte(); }},
    };
    for (const Route& route : kMessageMap) {
        const bool connected =
            platform::ui::ConnectCommand(this, route.id, route.notification,
                                         [this, handler = route.handler] { handler(*this); });
        ASSERT(connected);
    }

    platform::ui::DialogManager* manager = platform::ui::ManagerOf(this);
    ASSERT(manager != nullptr);
    if (manager == nullptr)
        return;
    manager->onSysCommand = [this](UINT nID, LPARAM lParam) {
        platform::ui::RunCommand(this, [&] { OnSysCommand(nID, lParam); });
    };
    manager->onOk = [this] { platform::ui::RunCommand(this, [this] { OnOK(); }); };
    manager->onCancel = [this] { platform::ui::RunCommand(this, [this] { OnCancel(); }); };
}

void CTarvikDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_RADIO_LPT1, m_Lpt1);
    DDX_Control(pDX, IDC_RADIO_LPT2, m_Lpt2);
    DDX_Control(pDX, IDC_RADIO_LPT3, m_Lpt3);
    DDX_Control(pDX, IDC_PROGRESS, m_Progress);
    DDX_Text(pDX, IDC_EDIT_BIT, m_nDelayBit);
    DDV_MinMaxUInt(pDX, m_nDelayBit, isp::kSmallestTypedDelay, isp::kLargestTypedDelay);
    DDX_Text(pDX, IDC_EDIT_BYTE, m_nDelayByte);
    DDV_MinMaxUInt(pDX, m_nDelayByte, isp::kSmallestTypedDelay, isp::kLargestTypedDelay);
}

BOOL CTarvikDlg::UpdateData(BOOL bSaveAndValidate) {
    return platform::ui::UpdateData(this, bSaveAndValidate,
                                    [this](CDataExchange* pDX) { DoDataExchange(pDX); });
}

BOOL CTarvikDlg::OnInitDialog() {
    // The dialog's own initialisation: bind the controls and show the members (0 and 0).
    UpdateData(FALSE);

    // The window's own entries after Close: the two that read the chip and the adapter,
    // then About.
    LoadAdapter();
    if (platform::ui::DialogManager* manager = platform::ui::ManagerOf(this)) {
        platform::ui::SystemMenu& menu = manager->GetSystemMenu();
        const std::string readChip = res::LoadString(IDS_READ_CHIP);
        const std::string information = res::LoadString(IDS_CHIP_INFORMATION);
        const std::string about = res::LoadString(IDS_ABOUTBOX);
        if (!readChip.empty() || !information.empty()) {
            menu.AppendMenu(MF_SEPARATOR);
            if (!readChip.empty())
                menu.AppendMenu(MF_STRING, IDM_READ_CHIP, readChip);
            if (!information.empty())
                menu.AppendMenu(MF_STRING, IDM_CHIP_INFORMATION, information);
        }
        LoadChipType();
        AppendChipTypeMenu(menu);
        AppendAdapterMenu(menu);
        if (!about.empty()) {
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    // Large and small icon alike.
    setWindowIcon(m_hIcon);

    SetLpt();
    LoadDelays();
    m_nLastAddress = 0;
    m_Progress.SetShowText(TRUE);
    return TRUE;
}

void CTarvikDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    switch (nID & 0xFFF0u) {
    case IDM_ABOUTBOX: {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
        return;
    }
    case IDM_READ_CHIP:
        OnReadChipToFile();
        return;
    case IDM_CHIP_INFORMATION:
        OnChipInformation();
        return;
    default:
        if (OnChipTypeCommand(nID & 0xFFF0u) || OnAdapterCommand(nID & 0xFFF0u))
            return;
        break;
    }
    if (platform::ui::DialogManager* manager = platform::ui::ManagerOf(this))
        manager->DefaultSysCommand(nID, lParam);
}

void CTarvikDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    done(IDOK);
}

void CTarvikDlg::OnCancel() {
    done(IDCANCEL);
}

void CTarvikDlg::paintEvent(QPaintEvent* pEvent) {
    if (isMinimized()) {
        OnPaint();
        return;
    }
    QDialog::paintEvent(pEvent);
}

void CTarvikDlg::OnPaint() {
    if (!isMinimized())
        return;
    // Minimised: the icon centred in the client area over the erased background.
    QPainter dc(this);
    dc.fillRect(rect(), palette().window());
    const int cxIcon = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const int cyIcon = cxIcon;
    const int x = (width() - cxIcon + 1) / 2;
    const int y = (height() - cyIcon + 1) / 2;
    m_hIcon.paint(&dc, x, y, cxIcon, cyIcon);
}

QIcon CTarvikDlg::OnQueryDragIcon() {
    return m_hIcon;
}

BOOL CTarvikDlg::IsDlgButtonChecked(int nIDButton) const {
    return platform::ui::IsDlgButtonChecked(this, nIDButton) != 0;
}
