#include "platform/startup/SimulatedCable.h"

SimulatedCable::SimulatedCable()
    : m_lpt1(m_pc.InstallPort(0x378, sim::PortKind::Ps2)),
      m_lpt2(m_pc.InstallPort(0x278, sim::PortKind::Ps2)), m_machine(m_pc), m_selected(m_machine) {
    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
    m_pc.SetLptDevice(2, sim::SimulatedPc::LptState::Present);
    m_cable.Connect(m_lpt1, m_lpt2);
}

SimulatedCable::~SimulatedCable() {
    m_lpt1.Attach(nullptr);
    m_lpt2.Attach(nullptr);
}
