// SIGINT, SIGTERM and SIGHUP end the window program the way closing its window does, so
// that everything a normal end does (the simulated chip saved, the port released) still
// happens. The handler itself only writes to a pipe; the event loop reads it and closes
// every open dialog, innermost first, and from then on every dialog that opens (a box
// that was on its way, the main window that was about to appear) until the program ends.
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace platform::ui {

class QuitOnSignals : public QObject {
public:
    QuitOnSignals();
    // Puts the signals' earlier handling back.
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // The signal that arrived last, 0 for none.
    int Received() const { return m_received; }
    // The status for a program that ends now: once a signal has closed it, 128 + the signal
    // (130 for SIGINT, 143 SIGTERM, 129 SIGHUP), as a shell reports a program the signal
    // ended and as tarvik-cli ends; otherwise status.
    int ExitStatus(int status) const { return m_received != 0 ? 128 + m_received : status; }

private:
    void OnSignal();
    static void CloseDialogs();

    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_closer = nullptr;
    int m_received = 0;
};

} // namespace platform::ui
