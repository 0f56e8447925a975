// Automatic radio buttons grouped as the template groups them: a control with WS_GROUP
// starts a group that runs to the next control with WS_GROUP.
#pragma once

#include <QRadioButton>

#include <memory>
#include <vector>

namespace platform::ui {

// An automatic radio button: clicking it (or moving to it with an arrow key) checks it and
// unchecks the others of its template group; setChecked touches only this button.
class AutoRadioButton : public QRadioButton {
    Q_OBJECT

public:
    explicit AutoRadioButton(const QString& text, QWidget* parent);
    // The radio buttons of this button's group, in template order (this one included).
    void SetGroup(std::shared_ptr<std::vector<AutoRadioButton*>> group) {
        m_group = std::move(group);
    }
    std::vector<AutoRadioButton*> Group() const;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<std::vector<AutoRadioButton*>> m_group;
};

} // namespace platform::ui
