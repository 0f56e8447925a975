#include "tests/app/ModalDriver.h"

#include "platform/ui/DialogBuilder.h"
#include "platform/ui/Help.h"
#include "platform/ui/Modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include <gtest/gtest.h>

namespace tarvik::test {

namespace {

QPushButton* OkButton(QDialog& dialog) {
    if (auto* ok = platform::ui::GetDlgItemAs<QPushButton>(&dialog, 1))
        return ok;
    return nullptr;
}

// Without a driver: every modal dialog is answered with OK at once.
int SafetyRun(QDialog& dialog) {
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [guard] {
        if (guard)
            guard->done(1);
    });
    return platform::ui::ExecDialog(dialog);
}

class SafetyEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallSafetyNet(); }
};

[[maybe_unused]] ::testing::Environment* const g_safety =
    ::testing::AddGlobalTestEnvironment(new SafetyEnvironment);

} // namespace

void InstallSafetyNet() {
    platform::ui::InstallModalRunner(&SafetyRun);
    platform::ui::InstallPopupMenuRunner([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
    platform::ui::InstallUrlOpener([](const QUrl&, const std::function<void()>&) { return true; });
}

std::vector<std::string> DialogTexts(const QDialog& dialog) {
    std::vector<std::string> texts;
    for (QWidget* control : platform::ui::DialogControls(&dialog)) {
        if (auto* label = qobject_cast<QLabel*>(control);
            label != nullptr && !label->text().isEmpty())
            texts.push_back(label->text().toStdString());
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            texts.push_back(button->text().toStdString());
    }
    return texts;
}

ModalDriver::ModalDriver() {
    platform::ui::InstallModalRunner([this](QDialog& dialog) { return Run(dialog); });
}

ModalDriver::~ModalDriver() {
    InstallSafetyNet();
}

void ModalDriver::Then(Action action) {
    m_actions.push_back(std::move(action));
}

std::vector<std::string> ModalDriver::Titles() const {
    std::vector<std::string> titles;
    for (const Shown& shown : m_shown)
        titles.push_back(shown.title);
    return titles;
}

int ModalDriver::Run(QDialog& dialog) {
    QWidget* main = platform::ui::MainWindow();
    const std::size_t index = m_shown.size();
    m_shown.push_back({dialog.windowTitle().toStdString(), DialogTexts(dialog),
                       main != nullptr && main != &dialog && main->isVisible(), -1});
    Action action = ClickOk();
    if (!m_actions.empty()) {
        action = std::move(m_actions.front());
        m_actions.pop_front();
    }
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [this, guard, action] {
        if (!guard)
            return;
        action(*guard);
        if (guard && guard->isVisible()) {
            ++m_leftOpen;
            guard->done(0);
        }
    });
    const int result = platform::ui::ExecDialog(dialog);
    m_shown[index].result = result;
    return result;
}

ModalDriver::Action ModalDriver::ClickOk() {
    return [](QDialog& dialog) {
        if (QPushButton* ok = OkButton(dialog))
            QTest::mouseClick(ok, Qt::LeftButton);
    };
}

ModalDriver::Action ModalDriver::PressKey(int key) {
    return [key](QDialog& dialog) {
        QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    };
}

ModalDriver::Action ModalDriver::CloseBox() {
    return [](QDialog& dialog) { dialog.close(); };
}

// "Submenu/Entry" chooses an entry of a submenu; every submenu opened on the way is
// recorded after the menu that holds it, a ticked entry marked "* ".
PopupChooser::PopupChooser(std::string choose) : m_choose(std::move(choose)) {
    platform::ui::InstallPopupMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
        std::function<QAction*(QMenu&, const std::string&)> walk =
            [&](QMenu& shown, const std::string& path) -> QAction* {
            const std::size_t slash = path.find('/');
            const std::string here = path.substr(0, slash);
            std::vector<std::string> entries;
            QAction* chosen = nullptr;
            QMenu* into = nullptr;
            for (QAction* action : shown.actions()) {
                const std::string text = action->text().toStdString();
                entries.push_back(action->isSeparator() ? "-"
                                                        : (action->isChecked() ? "* " : "") + text);
                if (action->isSeparator() || text != here)
                    continue;
                if (action->menu() != nullptr && slash != std::string::npos)
                    into = action->menu();
                else
                    chosen = action;
            }
            m_menus.push_back(entries);
            if (into != nullptr)
                return walk(*into, path.substr(slash + 1));
            return chosen;
        };
        return walk(menu, m_choose);
    });
}

PopupChooser::~PopupChooser() {
    InstallSafetyNet();
}

UrlRecorder::UrlRecorder() {
    platform::ui::InstallUrlOpener([this](const QUrl& url, const std::function<void()>&) {
        m_urls.push_back(url.toString().toStdString());
        return true;
    });
}

UrlRecorder::~UrlRecorder() {
    InstallSafetyNet();
}

} // namespace tarvik::test
