// What a device operation shows while it runs: its caption and a bar with a range, a step
// and a position. The window forwards each call to its progress control unchanged; a
// terminal front end draws its own bar from the same calls.
#pragma once

#include <string>

namespace isp {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetCaption(const std::string& text) = 0;
    // The bounds travel as 16-bit values, as a progress bar's range does.
    virtual void SetRange(int nLower, int nUpper) = 0;
    virtual void SetStep(int nStep) = 0;
    virtual void SetPos(int nPos) = 0;
    virtual void StepIt() = 0;
};

// Shows nothing: for callers that only want the result.
class NoProgress : public Progress {
public:
    void SetCaption(const std::string&) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void SetPos(int) override {}
    void StepIt() override {}
};

} // namespace isp
