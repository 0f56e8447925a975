// SIGINT, SIGTERM and SIGHUP end the window program the way closing its window does, so
// that everything a normal end does (the simulated chip saved, the port released) still
// happens. The handler itself only writes to a pipe; the event loop reads it and closes
// every open dialog, innermost first.
#pragma once

#include <QObject>

class QSocketNotifier;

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

private:
    void OnSignal();

    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};

} // namespace platform::ui
