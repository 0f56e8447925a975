// LPT1, a PS/2 port at 0x378, open in a CParallelPort on the simulated PC with the virtual
// clock; tests plug a scripted peer into its connector to play the other PC.
#pragma once

#include "port/ParallelPort.h"
#include "sim/ScriptedPeer.h"
#include "tests/support/SimulatedMachineFixture.h"

#include <cstdint>
#include <optional>
#include <vector>

class NibblePortFixture : public testing_support::SimulatedMachineFixture {
protected:
    explicit NibblePortFixture(sim::PortKind kind = sim::PortKind::Ps2,
                               sim::PortOptions options = {})
        : m_hardware(m_pc.InstallPort(0x378, kind, options)) {
        PresentLptDevices(1);
        m_port.emplace();
        m_port->Open(1);
    }
    ~NibblePortFixture() override { m_hardware.Attach(nullptr); }

    // Plugs the peer in with our handshake line at the idle level, and starts afresh.
    void Plug(sim::ScriptedPeer& peer, int nData = 0x08) {
        m_port->WriteData(nData);
        m_hardware.Attach(&peer);
        m_trace.Clear();
    }
    // The port's data-line changes after the moment it was plugged in.
    static std::vector<std::uint8_t> WritesAfterPlug(const sim::ScriptedPeer& peer) {
        const std::vector<std::uint8_t> all = peer.DataLineValues();
        return {all.begin() + 1, all.end()};
    }
    std::uint64_t NowMicroseconds() { return m_clock->NowMicroseconds(); }

    static constexpr std::uint64_t kMs = 1000; // microseconds

    sim::ParallelPortHardware& m_hardware;
    std::optional<CParallelPort> m_port;
};
