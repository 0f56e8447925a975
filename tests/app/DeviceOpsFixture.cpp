#include "tests/app/DeviceOpsFixture.h"

#include "platform/Profile.h"
#include "platform/ui/Modal.h"

#include <QDialog>

#include <QTest>

DeviceOpsFixture::DeviceOpsFixture()
    : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {
    m_config.WriteProfile("[S8535]\r\nLPT PORT=1\r\nDELAY BIT=1\r\nDELAY BYTE=1\r\n");
    RecordModals();
}

void DeviceOpsFixture::RecordModals() {
    platform::ui::InstallModalRunner([this](QDialog& dialog) {
        m_modals.push_back(dialog.windowTitle().toStdString());
        return 1;
    });
}

DeviceOpsFixture::~DeviceOpsFixture() {
    m_dialog.reset();
    platform::ui::InstallModalRunner({});
    m_hardware.Attach(nullptr);
}

DialogAccess& DeviceOpsFixture::Dialog() {
    if (!m_dialog) {
        m_dialog.emplace();
        QObject::connect(&m_dialog->m_Progress, &CTextProgressCtrl::CaptionChanged,
                         [this](const QString& text) { m_captions.push_back(text.toStdString()); });
        m_dialog->Create();
        m_captions.clear();
    }
    return *m_dialog;
}

void DeviceOpsFixture::LoadPattern(DWORD last) {
    Dialog().m_FlashImage.fill(0);
    for (DWORD b = 0; b <= last; ++b)
        Dialog().m_FlashImage[b] = PatternByte(b);
    Dialog().m_nLastAddress = last;
    Dialog().m_bImageLoaded = TRUE;
}

std::vector<BYTE> DeviceOpsFixture::ChipFlash() const {
    // The part's flash: the contents hold as much as the largest part's.
    const auto& flash = m_adapter.Chip().Contents().flash;
    return {flash.begin(),
            flash.begin() + static_cast<std::ptrdiff_t>(m_adapter.Chip().Memory().FlashBytes())};
}

std::vector<std::string> DeviceOpsFixture::PercentCaptions(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& caption : m_captions) {
        if (caption.rfind(prefix, 0) == 0 && caption.back() == '%')
            found.push_back(caption);
    }
    return found;
}

void DeviceOpsFixture::Click(int id) {
    auto* button = Dialog().findChild<QAbstractButton*>(QString("ctl%1").arg(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void DeviceOpsFixture::ClickLockRadio(int id) {
    Click(id);
}
