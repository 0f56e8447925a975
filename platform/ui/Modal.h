// Modal runs of dialogs. Every modal dialog of the program runs through RunModal, so that
// tests can drive the real dialog inside its own modal loop (and never wait on one).
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace platform::ui {

// Runs the dialog modally and returns its result (ExecDialog by default).
using ModalRunner = std::function<int(QDialog& dialog)>;
void InstallModalRunner(ModalRunner runner); // empty: back to ExecDialog
int RunModal(QDialog& dialog);

// Shows the dialog and runs its loop until it is done; its result. A dialog runs modally
// (QDialog::exec). An application window (window type Qt::Window: the main window) is shown
// as an ordinary top-level window, modal for nothing, with its own taskbar entry; its loop
// ends when it is done all the same.
int ExecDialog(QDialog& dialog);

// Runs a small dialog modally, owned by the main window while that is on screen (so that it
// stays above it and is centred over it), and by nothing otherwise.
int RunModalOverMainWindow(QDialog& dialog);

// The application's main window, owner of the dialogs shown while it is on screen.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

} // namespace platform::ui
