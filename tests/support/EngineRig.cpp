#include "tests/support/EngineRig.h"

namespace testing_support {

void RecordingFrontEnd::Record(std::string call) {
    calls.push_back(std::move(call));
    if (observe)
        observe(calls.back());
}

void RecordingFrontEnd::SetCaption(const std::string& text) {
    captions.push_back(text);
    Record("caption " + text);
}

void RecordingFrontEnd::SetRange(int nLower, int nUpper) {
    Record("range " + std::to_string(nLower) + " " + std::to_string(nUpper));
}

void RecordingFrontEnd::SetStep(int nStep) {
    Record("step " + std::to_string(nStep));
}

void RecordingFrontEnd::SetPos(int nPos) {
    Record("pos " + std::to_string(nPos));
}

void RecordingFrontEnd::StepIt() {
    Record("stepit");
}

void RecordingFrontEnd::Show(const isp::Message& message) {
    messages.push_back(message);
    Record("message " + message.text);
}

void RecordingFrontEnd::OpenForRun() {
    if (open)
        open();
    Record("open");
}

EngineRig::EngineRig() {
    frontEnd.open = [this] { port.Open(1); };
}

void EngineRig::LoadPattern(DWORD last) {
    image.fill(0);
    for (DWORD b = 0; b <= last; ++b)
        image[b] = PatternByte(b);
    nLastAddress = last;
}

} // namespace testing_support
