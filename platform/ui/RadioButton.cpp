#include "platform/ui/RadioButton.h"

#include <QKeyEvent>

namespace platform::ui {

AutoRadioButton::AutoRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    setAutoExclusive(false); // grouping follows the template, not the parent
}

std::vector<AutoRadioButton*> AutoRadioButton::Group() const {
    if (!m_group)
        return {const_cast<AutoRadioButton*>(this)};
    return *m_group;
}

void AutoRadioButton::nextCheckState() {
    setChecked(true);
    for (AutoRadioButton* other : Group())
        if (other != this)
            other->setChecked(false);
}

void AutoRadioButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        QRadioButton::keyPressEvent(event);
        return;
    }
    const std::vector<AutoRadioButton*> group = Group();
    const int count = static_cast<int>(group.size());
    int index = 0;
    while (index < count && group[static_cast<std::size_t>(index)] != this)
        ++index;
    for (int n = 1; n < count; ++n) {
        AutoRadioButton* next =
            group[static_cast<std::size_t>(((index + step * n) % count + count) % count)];
        if (next->isEnabled() && next->isVisibleTo(window())) {
            next->setFocus(Qt::TabFocusReason);
            next->click();
            break;
        }
    }
    event->accept();
}

} // namespace platform::ui
