#include "platform/startup/SimulationSetup.h"

#include "base/Clock.h"
#include "sim/ChipStateFile.h"

#include <cstdio>

SimulatedPcSession::SimulatedPcSession(std::string statePath) : m_statePath(std::move(statePath)) {
    sim::ParallelPortHardware& port = m_pc.InstallPort(kPortBase, sim::PortKind::Ecp);
    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
    port.Attach(&m_adapter);
    m_machine = std::make_unique<platform::SimulatedMachine>(m_pc);
    m_machine->SetReportedPortBases({kPortBase});

    sim::ChipContents contents;
    sim::ChipStateResult loaded = sim::LoadChipState(m_statePath, contents);
    if (loaded.Ok()) {
        m_adapter.Chip().Memory().SetContents(contents);
    } else {
        m_saveAtEnd = false;
        m_messages += "The simulated chip starts erased: " + loaded.message +
                      " (the file is left as it is).\n";
    }
}

SimulatedPcSession::~SimulatedPcSession() {
    m_pc.PortAt(kPortBase)->Attach(nullptr);
    if (m_probe && !m_lineDump.Close(platform::CurrentClock().NowMicroseconds()))
        std::fprintf(stderr, "The line trace %s is not complete: %s\n", m_lineDumpPath.c_str(),
                     m_lineDump.Error().c_str());
    if (m_saveAtEnd && !Save())
        std::fputs(m_messages.c_str(), stderr);
}

bool SimulatedPcSession::TraceLines(const std::string& path) {
    if (!m_lineDump.Open(path)) {
        m_messages += "Cannot write the line trace " + path + ": " + m_lineDump.Error() + "\n";
        return false;
    }
    m_lineDumpPath = path;
    m_probe.emplace(m_lineDump, "adapter", sim::ProgrammingAdapterLines(), m_adapter);
    m_pc.PortAt(kPortBase)->Attach(&*m_probe);
    return true;
}

bool SimulatedPcSession::Save() {
    sim::ChipStateResult saved = sim::SaveChipState(m_statePath, m_adapter.Chip().Contents());
    if (saved.Ok())
        return true;
    m_messages += "The simulated chip could not be saved: " + saved.message + "\n";
    return false;
}
