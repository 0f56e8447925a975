// Dialog units: one horizontal unit is a quarter of the dialog font's average letter width,
// one vertical unit an eighth of its height, rounded the way the dialog manager rounds.
// The template's own font is not available here; a sans-serif font of the template's point
// size stands in for it, so the layout scales with whatever that font measures.
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QRect>

namespace platform::ui {

// Windows' MulDiv: a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int X(int du) const { return MulDiv(du, m_baseX, 4); }
    int Y(int du) const { return MulDiv(du, m_baseY, 8); }
    // A rectangle in dialog units as pixels, the way the dialog manager maps it.
    QRect Map(int x, int y, int cx, int cy) const;

private:
    int m_baseX;
    int m_baseY;
};

// The font that stands in for a template's font.
QFont DialogFont(const DialogTemplate& tmpl);

} // namespace platform::ui
