#include "platform/ui/Modal.h"

#include <QDialog>
#include <QEventLoop>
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
    return ExecDialog(dialog);
}

int ExecDialog(QDialog& dialog) {
    if (dialog.windowType() != Qt::Window)
        return dialog.exec();
    // QDialog::exec would make the window application-modal, which desktops show as a
    // dialog of some other window. The same loop, without the modality.
    QEventLoop loop;
    QPointer<QDialog> guard(&dialog);
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog.setResult(0);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    return guard ? guard->result() : 0;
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
