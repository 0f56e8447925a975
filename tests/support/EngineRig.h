// The programming engine without a window, for tests, benchmarks and fuzz targets: a port,
// the window's timing on two delay factors, the link and the device operations, with a
// front end that records every progress call and message in order. The machine must be
// selected before the rig is made (the port detects the ports when it is constructed).
#pragma once

#include "isp/DeviceOperations.h"
#include "isp/SerialLink.h"
#include "isp/WindowTiming.h"
#include "port/ParallelPort.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class RecordingFrontEnd : public isp::Progress, public isp::Messages, public isp::PortOpener {
public:
    void SetCaption(const std::string& text) override;
    void SetRange(int nLower, int nUpper) override;
    void SetStep(int nStep) override;
    void SetPos(int nPos) override;
    void StepIt() override;
    void Show(const isp::Message& message) override;
    void OpenForRun() override;

    // Every call in order: "caption Erase", "range 0 1", "step 1", "pos 0", "stepit",
    // "message Not Blank", "open".
    std::vector<std::string> calls;
    std::vector<std::string> captions;
    std::vector<isp::Message> messages;
    // What OpenForRun does; nothing unless set.
    std::function<void()> open;
    // Called after each recorded call, to look at the scene at that moment.
    std::function<void(const std::string& call)> observe;

private:
    void Record(std::string call);
};

class EngineRig {
public:
    // The port opener opens LPT1.
    EngineRig();

    // The image holds bytes 0..last of a pattern, the rest 0, as a load would leave it.
    void LoadPattern(DWORD last);
    static BYTE PatternByte(DWORD b) { return static_cast<BYTE>((b * 37 + 11) ^ (b >> 8)); }

    CParallelPort port;
    UINT nDelayBit = 1;
    UINT nDelayByte = 1;
    isp::WindowTiming timing{nDelayBit, nDelayByte};
    isp::SerialLink link{port, timing};
    RecordingFrontEnd frontEnd;
    isp::DeviceOperations operations{link, frontEnd, frontEnd, frontEnd};
    isp::FlashBytes image{};
    DWORD nLastAddress = 0;
};

} // namespace testing_support
