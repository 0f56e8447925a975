#include "controls/TextProgressCtrl.h"

#include "controls/MemDC.h"
#include "controls/ProgressArithmetic.h"
#include "platform/Assert.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace {

// The system colours the control falls back on.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_HIGHLIGHT = 13;

// Centred on one line; '&' marks a mnemonic as the system's text drawing does.
constexpr int kTextFlags =
    Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

QColor ToQColor(COLORREF cr) {
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// A rectangle from its four edges (right and bottom exclusive). Edges that cross give an
// empty rectangle: that part of the bar has no room on screen.
QRect RectFromEdges(int nLeft, int nTop, int nRight, int nBottom) {
    if (nRight <= nLeft || nBottom <= nTop)
        return QRect();
    return QRect(QPoint(nLeft, nTop), QPoint(nRight - 1, nBottom - 1));
}

} // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* pParent, DWORD dwStyle)
    : QWidget(pParent), m_crTextColour(CLR_DEFAULT), m_nPosition(0), m_nStep(1), m_nUpper(100),
      m_nLower(0), m_bTextVisible(TRUE), m_nBarLength(-1), m_crBarColour(CLR_DEFAULT),
      m_crBgColour(CLR_DEFAULT), m_dwStyle(dwStyle), m_nPaintCount(0) {
    // Painting covers the whole control; nothing is erased first, so the bar never flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

CTextProgressCtrl::~CTextProgressCtrl() = default;

LRESULT CTextProgressCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return OnEraseBkgnd(wParam, lParam);
    case WM_PAINT:
        // Paint through the toolkit's own paint event, the only place a widget may draw.
        RedrawNow();
        return 0;
    case WM_SIZE:
        return OnSize(wParam, lParam);
    case WM_SETTEXT:
        return OnSetText(wParam, lParam);
    case WM_GETTEXT:
        return OnGetText(wParam, lParam);
    case PBM_SETRANGE:
        return OnSetRange(wParam, lParam);
    case PBM_SETPOS:
        return OnSetPos(wParam, lParam);
    case PBM_DELTAPOS:
        return OnOffsetPos(wParam, lParam);
    case PBM_SETSTEP:
        return OnSetStep(wParam, lParam);
    case PBM_STEPIT:
        return OnStepIt(wParam, lParam);
    case PBM_SETRANGE32:
        return OnSetRange32(wParam, lParam);
    case PBM_GETRANGE:
        return OnGetRange(wParam, lParam);
    case PBM_GETPOS:
        return OnGetPos(wParam, lParam);
    case PBM_SETBARCOLOR:
        return OnSetBarColor(wParam, lParam);
    case PBM_SETBKCOLOR:
        return OnSetBkColor(wParam, lParam);
    case TPCM_SETTEXTCOLOR:
        return OnSetTextColor(wParam, lParam);
    case TPCM_SETSHOWTEXT:
        return OnSetShowText(wParam, lParam);
    default:
        return 0;
    }
}

// ---- Progress-bar calls ----

void CTextProgressCtrl::SetRange(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE, 0,
                MAKELPARAM(static_cast<unsigned>(nLower), static_cast<unsigned>(nUpper)));
}

void CTextProgressCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}

void CTextProgressCtrl::GetRange(int& nLower, int& nUpper) {
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
}

int CTextProgressCtrl::SetPos(int nPos) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)));
}

int CTextProgressCtrl::OffsetPos(int nPos) {
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
}

int CTextProgressCtrl::SetStep(int nStep) {
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep)));
}

int CTextProgressCtrl::StepIt() {
    return static_cast<int>(SendMessage(PBM_STEPIT));
}

int CTextProgressCtrl::GetPos() {
    return static_cast<int>(SendMessage(PBM_GETPOS));
}

void CTextProgressCtrl::SetWindowText(const char* pszText) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pszText));
}

void CTextProgressCtrl::SetWindowText(const std::string& strText) {
    SetWindowText(strText.c_str());
}

void CTextProgressCtrl::SetWindowText(const QString& strText) {
    SetWindowText(strText.toUtf8().toStdString());
}

std::string CTextProgressCtrl::GetWindowText() {
    std::string strText(m_strCaption.size() + 1, '\0');
    const LRESULT nCopied =
        SendMessage(WM_GETTEXT, strText.size(), reinterpret_cast<LPARAM>(strText.data()));
    strText.resize(static_cast<std::size_t>(nCopied));
    return strText;
}

int CTextProgressCtrl::GetWindowText(char* pszBuffer, int nMaxCount) {
    return static_cast<int>(SendMessage(WM_GETTEXT, static_cast<WPARAM>(std::max(nMaxCount, 0)),
                                        reinterpret_cast<LPARAM>(pszBuffer)));
}

// ---- Appearance ----

void CTextProgressCtrl::SetShowText(BOOL bShow) {
    if (bShow != m_bTextVisible)
        Invalidate();
    m_bTextVisible = bShow;
}

COLORREF CTextProgressCtrl::SetBarColour(COLORREF crBarClr) {
    Invalidate();
    const COLORREF crOld = m_crBarColour;
    m_crBarColour = crBarClr;
    return crOld;
}

COLORREF CTextProgressCtrl::GetBarColour() const {
    return m_crBarColour;
}

COLORREF CTextProgressCtrl::SetBgColour(COLORREF crBgClr) {
    Invalidate();
    const COLORREF crOld = m_crBgColour;
    m_crBgColour = crBgClr;
    return crOld;
}

COLORREF CTextProgressCtrl::GetBgColour() const {
    return m_crBgColour;
}

COLORREF CTextProgressCtrl::SetTextColour(COLORREF crTextClr) {
    Invalidate();
    const COLORREF crOld = m_crTextColour;
    m_crTextColour = crTextClr;
    return crOld;
}

COLORREF CTextProgressCtrl::GetTextColour() const {
    return m_crTextColour;
}

DWORD CTextProgressCtrl::GetStyle() const {
    return m_dwStyle;
}

void CTextProgressCtrl::SetStyle(DWORD dwStyle) {
    if (dwStyle == m_dwStyle)
        return;
    m_dwStyle = dwStyle;
    // The last filled length was measured along the other axis, so it says nothing now.
    m_nBarLength = -1;
    Invalidate();
}

int CTextProgressCtrl::PaintCount() const {
    return m_nPaintCount;
}

// ---- Message handlers ----

LRESULT CTextProgressCtrl::OnEraseBkgnd(WPARAM, LPARAM) {
    return TRUE;
}

LRESULT CTextProgressCtrl::OnSize(WPARAM, LPARAM) {
    m_nBarLength = -1;
    return 0;
}

LRESULT CTextProgressCtrl::OnSetText(WPARAM, LPARAM lParam) {
    const char* pszText = reinterpret_cast<const char*>(lParam);
    // The window's own text follows the caption.
    setWindowTitle(pszText != nullptr ? QString::fromUtf8(pszText) : QString());

    if ((pszText != nullptr && m_strCaption != pszText) ||
        (pszText == nullptr && !m_strCaption.empty())) {
        m_strCaption = pszText != nullptr ? pszText : "";
        Invalidate();
        emit CaptionChanged(QString::fromStdString(m_strCaption));
    }
    return TRUE;
}

LRESULT CTextProgressCtrl::OnGetText(WPARAM wParam, LPARAM lParam) {
    char* pszBuffer = reinterpret_cast<char*>(lParam);
    const std::size_t nBufferSize = wParam;
    if (nBufferSize == 0)
        return 0;
    ASSERT(pszBuffer != nullptr);
    if (pszBuffer == nullptr)
        return 0;
    const std::size_t nCopy = controls::FittingTextLength(m_strCaption, nBufferSize);
    std::memcpy(pszBuffer, m_strCaption.data(), nCopy);
    pszBuffer[nCopy] = '\0';
    return static_cast<LRESULT>(nCopy);
}

LRESULT CTextProgressCtrl::OnSetRange(WPARAM, LPARAM lParam) {
    // Each half is unsigned: 0 to 65535, never negative.
    return OnSetRange32(LOWORD(static_cast<std::uintptr_t>(lParam)),
                        static_cast<LPARAM>(HIWORD(static_cast<std::uintptr_t>(lParam))));
}

LRESULT CTextProgressCtrl::OnSetPos(WPARAM wParam, LPARAM) {
    const int nOldPos = m_nPosition;
    m_nPosition = static_cast<int>(wParam);

    const QRect rcClient = rect();
    const bool bVertical = (m_dwStyle & PBS_VERTICAL) != 0;
    const int nBarLength =
        controls::FilledLength(controls::ProgressFraction(m_nPosition, m_nLower, m_nUpper),
                               bVertical ? rcClient.height() : rcClient.width());
    // Repaint only when the filled part changes by a whole pixel: an operation steps the
    // bar thousands of times, and this paint is the only screen update while it runs.
    if (nBarLength != m_nBarLength) {
        m_nBarLength = nBarLength;
        RedrawNow();
    }
    return nOldPos;
}

LRESULT CTextProgressCtrl::OnOffsetPos(WPARAM wParam, LPARAM) {
    return SendMessage(PBM_SETPOS, static_cast<WPARAM>(controls::WrappingAdd(
                                       m_nPosition, static_cast<int>(wParam))));
}

LRESULT CTextProgressCtrl::OnSetStep(WPARAM wParam, LPARAM) {
    const int nOldStep = m_nStep;
    m_nStep = static_cast<int>(wParam);
    return nOldStep;
}

LRESULT CTextProgressCtrl::OnStepIt(WPARAM, LPARAM) {
    return SendMessage(PBM_SETPOS,
                       static_cast<WPARAM>(controls::WrappingAdd(m_nPosition, m_nStep)));
}

LRESULT CTextProgressCtrl::OnSetRange32(WPARAM wParam, LPARAM lParam) {
    m_nLower = static_cast<int>(wParam);
    m_nUpper = static_cast<int>(lParam);
    return 0;
}

LRESULT CTextProgressCtrl::OnGetRange(WPARAM wParam, LPARAM lParam) {
    PBRANGE* pRange = reinterpret_cast<PBRANGE*>(lParam);
    if (pRange != nullptr) {
        pRange->iLow = m_nLower;
        pRange->iHigh = m_nUpper;
    }
    return wParam ? m_nLower : m_nUpper;
}

LRESULT CTextProgressCtrl::OnGetPos(WPARAM, LPARAM) {
    return m_nPosition;
}

LRESULT CTextProgressCtrl::OnSetBarColor(WPARAM, LPARAM lParam) {
    return SetBarColour(static_cast<COLORREF>(lParam));
}

LRESULT CTextProgressCtrl::OnSetBkColor(WPARAM, LPARAM lParam) {
    return SetBgColour(static_cast<COLORREF>(lParam));
}

LRESULT CTextProgressCtrl::OnSetTextColor(WPARAM, LPARAM lParam) {
    return SetTextColour(static_cast<COLORREF>(lParam));
}

LRESULT CTextProgressCtrl::OnSetShowText(WPARAM wParam, LPARAM) {
    SetShowText(wParam != 0);
    return 0;
}

// ---- Painting ----

void CTextProgressCtrl::OnPaint(const QRegion& rgnUpdate) {
    ++m_nPaintCount;

    const QColor crBar =
        m_crBarColour == CLR_DEFAULT ? SystemColour(COLOR_HIGHLIGHT) : ToQColor(m_crBarColour);
    const QColor crBg =
        m_crBgColour == CLR_DEFAULT ? SystemColour(COLOR_WINDOW) : ToQColor(m_crBgColour);

    const QRect rcClient = rect();
    const int nLeft = rcClient.left();
    const int nTop = rcClient.top();
    const int nRight = nLeft + rcClient.width();
    const int nBottom = nTop + rcClient.height();
    // An empty or inverted range (an operation on a file whose last address is 0 sets 0
    // to 0) still shows its caption, over an empty bar: the caption is what tells the user
    // which operation ran and how it ended.
    const double f = m_nLower < m_nUpper
                         ? controls::ProgressFraction(m_nPosition, m_nLower, m_nUpper).value_or(0.0)
                         : 0.0;

    QPainter paintDC(this);
    paintDC.setClipRegion(rgnUpdate);
    CMemDC dc(&paintDC);
    dc->setFont(font());

    const bool bVertical = (m_dwStyle & PBS_VERTICAL) != 0;
    QRect rcFilled;
    QRect rcEmpty;
    if (bVertical) {
        const int nFilledTop = nBottom - controls::FilledLength(f, rcClient.height());
        rcFilled = RectFromEdges(nLeft, std::max(nFilledTop, nTop), nRight, nBottom);
        rcEmpty = RectFromEdges(nLeft, nTop, nRight, std::min(nFilledTop, nBottom));
    } else {
        const int nFilledRight = nLeft + controls::FilledLength(f, rcClient.width());
        rcFilled = RectFromEdges(nLeft, nTop, std::min(nFilledRight, nRight), nBottom);
        rcEmpty = RectFromEdges(std::max(nFilledRight, nLeft), nTop, nRight, nBottom);
    }

    if (!rcFilled.isEmpty())
        dc->fillRect(rcFilled, crBar);
    if (!rcEmpty.isEmpty())
        dc->fillRect(rcEmpty, crBg);

    if (m_bTextVisible && !bVertical) {
        const QString strText = QString::fromStdString(controls::ProgressText(m_strCaption, f));
        dc->setBackgroundMode(Qt::TransparentMode);

        if (!rcFilled.isEmpty()) {
            dc->setClipRect(rcFilled);
            dc->setPen(m_crTextColour == CLR_DEFAULT ? crBg : ToQColor(m_crTextColour));
            dc->drawText(rcClient, kTextFlags, strText);
        }
        if (!rcEmpty.isEmpty()) {
            dc->setClipRect(rcEmpty);
            dc->setPen(m_crTextColour == CLR_DEFAULT ? crBar : ToQColor(m_crTextColour));
            dc->drawText(rcClient, kTextFlags, strText);
        }
    }
}

void CTextProgressCtrl::paintEvent(QPaintEvent* pEvent) {
    OnPaint(pEvent->region());
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    SendMessage(WM_SIZE, 0,
                MAKELPARAM(static_cast<unsigned>(pEvent->size().width()),
                           static_cast<unsigned>(pEvent->size().height())));
}

// ---- Helpers ----

void CTextProgressCtrl::Invalidate() {
    update();
}

void CTextProgressCtrl::RedrawNow() {
    if (isVisible())
        repaint();
}

QColor CTextProgressCtrl::SystemColour(int nIndex) const {
    // The system colours are the same whether or not the window is active.
    const QPalette::ColorRole role =
        nIndex == COLOR_HIGHLIGHT ? QPalette::Highlight : QPalette::Base;
    return palette().color(QPalette::Active, role);
}
