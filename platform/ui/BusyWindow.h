// A window that is busy with a long command on its own thread: while a BusyWindow lives,
// the window goes on painting and answering the desktop whenever KeepAlive runs the event
// loop, but every click, key, wheel turn, touch and menu request aimed at it or at one of
// its controls is taken and thrown away, so that nothing given meanwhile is carried out
// later. Two inputs are the exception: Escape and the close box (or the desktop's close)
// call onStop, and are thrown away as well; what stopping means is the owner's business.
// A dialog's reject() or done() arrives as a close as well (Qt sends the close event from
// done), so QuitOnSignals, which rejects every open dialog, stops the command the same way.
// Other windows (a message box the command shows, say) get their input as usual.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QEvent;
class QWidget;

namespace platform::ui {

class BusyWindow final : public QObject {
public:
    BusyWindow(QWidget& window, std::function<void()> onStop);
    ~BusyWindow() override;
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // Delivers what is waiting: paints, the desktop's requests, timers, and the input that
    // is dropped here. Returns quickly when nothing waits.
    static void KeepAlive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Targets(QObject* watched) const;

    QPointer<QWidget> m_window;
    std::function<void()> m_onStop;
    bool m_hadCursor;
};

} // namespace platform::ui
