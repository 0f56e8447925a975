// Modal runs of dialogs. Every modal dialog of the program runs through RunModal, so that
// tests can drive the real dialog inside its own modal loop (and never wait on one).
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace platform::ui {

// Runs the dialog modally and returns its result (QDialog::exec by default).
using ModalRunner = std::function<int(QDialog& dialog)>;
void InstallModalRunner(ModalRunner runner); // empty: back to QDialog::exec
int RunModal(QDialog& dialog);

// Runs a small dialog modally, owned by the main window while that is on screen (so that it
// stays above it and is centred over it), and by nothing otherwise.
int RunModalOverMainWindow(QDialog& dialog);

// The application's main window, owner of the dialogs shown while it is on screen.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

} // namespace platform::ui
