#include "tests/app/WindowFixture.h"

#include "platform/Profile.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/Modal.h"

#include <QTest>

WindowFixture::WindowFixture()
    : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {}

WindowFixture::~WindowFixture() {
    platform::ui::SetMainWindow(nullptr);
    m_dialog.reset();
    m_hardware.Attach(nullptr);
}

DialogAccess& WindowFixture::Start() {
    m_dialog.emplace();
    platform::ui::SetMainWindow(&*m_dialog); // as the application object makes it
    m_dialog->Create();
    return *m_dialog;
}

QWidget* WindowFixture::Control(int id) {
    return platform::ui::GetDlgItem(&*m_dialog, id);
}

QLineEdit* WindowFixture::Edit(int id) {
    return qobject_cast<QLineEdit*>(Control(id));
}

QAbstractButton* WindowFixture::Button(int id) {
    return qobject_cast<QAbstractButton*>(Control(id));
}

void WindowFixture::Type(int id, const QString& keys) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, keys);
}

void WindowFixture::Paste(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    edit->insert(text); // one change of the text, as a paste over a selection
}

void WindowFixture::Click(int id) {
    QTest::mouseClick(Button(id), Qt::LeftButton);
}

std::optional<std::string> WindowFixture::Stored(const char* key) const {
    return platform::ReadProfileString(m_config.ProfilePath(), "S8535", key);
}
