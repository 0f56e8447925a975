#include "platform/ui/Modal.h"

#include <QDialog>
#include <QPointer>

namespace platform::ui {

namespace {
ModalRunner g_runner;
QPointer<QWidget> g_mainWindow;
} // namespace

void InstallModalRunner(ModalRunner runner) {
    g_runner = std::move(runner);
}

int RunModal(QDialog& dialog) {
    if (g_runner)
        return g_runner(dialog);
    return dialog.exec();
}

int RunModalOverMainWindow(QDialog& dialog) {
    QWidget* owner = MainWindow();
    const bool owned = owner != nullptr && owner != &dialog && owner->isVisible() &&
                       dialog.parentWidget() == nullptr;
    if (owned)
        dialog.setParent(owner, dialog.windowFlags());
    const int result = RunModal(dialog);
    if (owned)
        dialog.setParent(nullptr, dialog.windowFlags());
    return result;
}

void SetMainWindow(QWidget* window) {
    g_mainWindow = window;
}

QWidget* MainWindow() {
    return g_mainWindow.data();
}

} // namespace platform::ui
