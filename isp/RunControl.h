// How a front end stays alive while a programming run holds its thread, and how it stops
// the run. The link asks before every instruction and between the slices of every wait;
// a window repaints and answers the desktop there, a terminal may notice a signal. When a
// stop has been asked for, the next instruction is not sent: the link releases the chip
// (EndProgram) and throws RunStopped, which leaves the operation at once. Waits are never
// cut short, so a write or an erase already under way always gets its full time.
#pragma once

namespace isp {

class RunControl {
public:
    virtual ~RunControl() = default;
    // Called often (thousands of times per run): it must return quickly.
    virtual void KeepAlive() = 0;
    virtual bool StopRequested() const = 0;
};

// Thrown by the link when a run stops on request; the chip has been released.
struct RunStopped {};

} // namespace isp
