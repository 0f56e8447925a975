// The progress display: a bar painted in two colours with one line of text centred over
// it, the caption when one is set and otherwise the percentage. Where the text lies over
// the filled part it takes the background colour, over the empty part the bar colour, so it
// stays readable while the bar passes under it.
//
// Everything reaches the control through SendMessage, the same way the progress-bar calls
// below do. A position change that alters the filled length repaints the control before it
// returns, with no event loop running; every other change only marks it for repainting.
#pragma once

#include "base/WinTypes.h"
#include "controls/ProgressMessages.h"

#include <QColor>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <string>

class QPaintEvent;
class QResizeEvent;

class CTextProgressCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CTextProgressCtrl(QWidget* pParent = nullptr, DWORD dwStyle = 0);
    ~CTextProgressCtrl() override;

    // The one entry point of the control's messages; anything it does not handle gets 0.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Progress-bar calls. SetRange sends only the low 16 bits of each limit, as unsigned.
    void SetRange(int nLower, int nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper);
    int SetPos(int nPos);
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    int StepIt();
    int GetPos();

    // The caption, as UTF-8. A null pointer clears it.
    void SetWindowText(const char* pszText);
    void SetWindowText(const std::string& strText);
    void SetWindowText(const QString& strText);
    std::string GetWindowText();
    // Copies at most nMaxCount - 1 bytes and a null; returns the bytes copied.
    int GetWindowText(char* pszBuffer, int nMaxCount);

    void SetShowText(BOOL bShow);
    COLORREF SetBarColour(COLORREF crBarClr = CLR_DEFAULT);
    COLORREF GetBarColour() const;
    COLORREF SetBgColour(COLORREF crBgClr = CLR_DEFAULT);
    COLORREF GetBgColour() const;
    COLORREF SetTextColour(COLORREF crTextClr = CLR_DEFAULT);
    COLORREF GetTextColour() const;

    // Window style bits; PBS_VERTICAL makes the bar grow from the bottom and hides the text.
    DWORD GetStyle() const;
    void SetStyle(DWORD dwStyle);

    // Paint events handled since construction, those that drew nothing included.
    int PaintCount() const;

signals:
    // The caption changed (the new one, empty when the percentage shows again).
    void CaptionChanged(const QString& strCaption);

protected:
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    void OnPaint(const QRegion& rgnUpdate);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRange(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetPos(WPARAM wParam, LPARAM lParam);
    LRESULT OnOffsetPos(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnStepIt(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRange32(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetRange(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetPos(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetBarColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetBkColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetTextColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetShowText(WPARAM wParam, LPARAM lParam);

    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    // Marks the whole control for repainting at the next paint.
    void Invalidate();
    // Repaints the whole control before returning, if it is on screen.
    void RedrawNow();
    QColor SystemColour(int nIndex) const;

    COLORREF m_crTextColour;
    int m_nPosition;
    int m_nStep;
    int m_nUpper;
    int m_nLower;
    std::string m_strCaption;
    BOOL m_bTextVisible;
    int m_nBarLength;
    COLORREF m_crBarColour;
    COLORREF m_crBgColour;
    DWORD m_dwStyle;
    int m_nPaintCount;
};
