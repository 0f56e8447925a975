#include "tests/support/SimulatedMachineFixture.h"

#include "platform/Assert.h"

namespace testing_support {

SimulatedMachineFixture::SimulatedMachineFixture()
    : m_assertionsAtStart(platform::AssertionFailureCount()) {
    m_selected.emplace(m_machine);
}

SimulatedMachineFixture::~SimulatedMachineFixture() {
    m_selected.reset();
}

void SimulatedMachineFixture::PresentLptDevices(int count) {
    for (int n = 1; n <= sim::SimulatedPc::kMaxLptDevices; ++n)
        m_pc.SetLptDevice(n, n <= count ? sim::SimulatedPc::LptState::Present
                                        : sim::SimulatedPc::LptState::Absent);
}

int SimulatedMachineFixture::NewAssertionFailures() const {
    return platform::AssertionFailureCount() - m_assertionsAtStart;
}

} // namespace testing_support
