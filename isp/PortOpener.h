// How a flash operation gets its port: just before the reset sequence it asks the front end
// to open the chosen port on the link's CParallelPort. The window reads the stored choice
// again (and may only ask for one); a command line opens the port it was given. When the
// port is still closed afterwards the operation ends at once, touching no register.
#pragma once

namespace isp {

class PortOpener {
public:
    virtual ~PortOpener() = default;
    // May throw CParallelException; the operation does not catch it.
    virtual void OpenForRun() = 0;
};

// Uses the port as it is.
class PortAlreadyOpen : public PortOpener {
public:
    void OpenForRun() override {}
};

} // namespace isp
