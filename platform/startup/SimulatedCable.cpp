#include "platform/startup/SimulatedCable.h"

#include "base/Clock.h"
#include "platform/startup/LineTraceFile.h"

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

bool SimulatedCable::TraceLines(const std::string& path, std::string& error,
                                const std::vector<platform::FileInUse>& inputs) {
    std::unique_ptr<sim::DumpOutput> file = OpenLineTraceFile(path, inputs, error);
    if (file == nullptr)
        return false;
    m_dump.Open(std::move(file));
    m_probe1.emplace(m_dump, "LPT1", sim::NibbleCableLines(), m_cable.EndA());
    m_probe2.emplace(m_dump, "LPT2", sim::NibbleCableLines(), m_cable.EndB());
    m_lpt1.Attach(&*m_probe1);
    m_lpt2.Attach(&*m_probe2);
    return true;
}

bool SimulatedCable::FinishTrace(std::string& error) {
    if (!m_probe1)
        return true;
    m_lpt1.Attach(&m_cable.EndA());
    m_lpt2.Attach(&m_cable.EndB());
    m_probe1.reset();
    m_probe2.reset();
    if (m_dump.Close(platform::CurrentClock().NowMicroseconds()))
        return true;
    error = m_dump.Error();
    return false;
}
