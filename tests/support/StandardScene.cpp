#include "tests/support/StandardScene.h"

namespace testing_support {

sim::ParallelPortHardware& InstallStandardScene(sim::SimulatedPc& pc,
                                                sim::ConnectorDevice& device) {
    for (int n = 1; n <= sim::SimulatedPc::kMaxLptDevices; ++n)
        pc.SetLptDevice(n, n == 1 ? sim::SimulatedPc::LptState::Present
                                  : sim::SimulatedPc::LptState::Absent);
    sim::ParallelPortHardware& hardware = pc.InstallPort(kLpt1Base, sim::PortKind::Ecp);
    hardware.Attach(&device);
    return hardware;
}

StandardScene::StandardScene()
    : m_hardware(InstallStandardScene(m_pc, m_adapter)), m_machine(m_pc), m_selected(m_machine) {}

StandardScene::~StandardScene() {
    m_hardware.Attach(nullptr);
}

} // namespace testing_support
