// The link on other cables' pins: each line primitive is one write of one register that
// moves only its own pin (two for ClearReset when RESET and SCK share a register), to the
// level the cable needs, inverted where the cable inverts; the cable's VCC, buffer and lamp
// pins are held for a run and released after it.
#include "isp/Adapters.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"

#include "sim/Connector.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

// Counts the port's writes and keeps the connector's output pins after the last one.
class PinWatcher : public sim::ConnectorDevice {
public:
    void OutputsChanged(const sim::ConnectorOutputs& outputs) override {
        ++writes;
        last = outputs;
    }
    std::uint8_t StatusLines() override { return sim::kAllStatusLines; }
    std::map<int, bool> OutputPins() const {
        std::map<int, bool> pins;
        for (int pin : {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 16, 17})
            pins[pin] = sim::OutputPinLevel(last, pin);
        return pins;
    }
    int writes = 0;
    sim::ConnectorOutputs last;
};

class SerialLinkWiringTest : public testing_support::SimulatedMachineFixture {
protected:
    SerialLinkWiringTest() : m_hardware(m_pc.InstallPort(0x378, sim::PortKind::Ecp)) {
        PresentLptDevices(1);
        m_hardware.Attach(&m_watcher);
        m_rig.emplace();
        m_rig->port.Open(1);
    }
    ~SerialLinkWiringTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }
    static const isp::Adapter& Row(const char* name) {
        const isp::Adapter* row = isp::AdapterCatalogue().Find(name);
        EXPECT_NE(row, nullptr) << name;
        return row != nullptr ? *row : isp::DefaultAdapter();
    }
    // The pins a step changed, with their new levels, and the number of writes it made.
    std::pair<std::map<int, bool>, int> Step(const std::function<void()>& step) {
        const std::map<int, bool> before = m_watcher.OutputPins();
        const int writes = m_watcher.writes;
        step();
        std::map<int, bool> changed;
        for (const auto& [pin, level] : m_watcher.OutputPins())
            if (before.at(pin) != level)
                changed[pin] = level;
        return {changed, m_watcher.writes - writes};
    }

    sim::ParallelPortHardware& m_hardware;
    PinWatcher m_watcher;
    std::optional<testing_support::EngineRig> m_rig;
};

TEST_F(SerialLinkWiringTest, EachPrimitiveWritesOneRegisterAndMovesOnlyItsPins) {
    struct Case {
        const char* adapter;
        int reset, sck, mosi; // pins
        bool invReset, invSck, invMosi;
        bool clearResetTakesSck; // RESET and SCK in one register
    };
    const Case cases[] = {
        {"tarvik", 3, 2, 1, false, false, false, true},
        {"dapa", 16, 1, 2, false, false, false, true},
        {"89isp", 17, 1, 2, false, false, false, true},
        {"atisp", 6, 8, 7, true, true, true, true},
        {"ere-isp-avr", 4, 3, 2, true, false, false, true},
        {"blaster", 3, 2, 8, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        isp::SerialLink& link = m_rig->link;
        link.SetWiring(Row(c.adapter).wiring);
        // Every line high first, whatever the pins held.
        m_rig->port.WriteData(0x00);
        m_rig->port.WriteControl(0x00);
        link.SetClock();
        link.SetReset();
        link.OffLedProgram();
        using Pins = std::map<int, bool>;
        const std::pair<Pins, int> clearClock = Step([&] { link.ClearClock(); });
        EXPECT_EQ(clearClock, std::make_pair(Pins{{c.sck, c.invSck}}, 1));
        EXPECT_EQ(Step([&] { link.SetClock(); }), std::make_pair(Pins{{c.sck, !c.invSck}}, 1));
        EXPECT_EQ(Step([&] { link.SetMosi(false); }), std::make_pair(Pins{{c.mosi, c.invMosi}}, 1));
        EXPECT_EQ(Step([&] { link.OffLedProgram(); }),
                  std::make_pair(Pins{{c.mosi, !c.invMosi}}, 1));
        const Pins clearReset = c.clearResetTakesSck
                                    ? Pins{{c.reset, c.invReset}, {c.sck, c.invSck}}
                                    : Pins{{c.reset, c.invReset}};
        EXPECT_EQ(Step([&] { link.ClearReset(); }), std::make_pair(clearReset, 1));
        EXPECT_EQ(Step([&] { link.SetReset(); }), std::make_pair(Pins{{c.reset, !c.invReset}}, 1));
    }
}

// Tarvik's own cable has no VCC, buffer or lamp pins: a run starts and ends with exactly the
// writes it always made, and nothing but the four lines moves.
TEST_F(SerialLinkWiringTest, TarviksOwnCableAddsNoWritesToARun) {
    isp::SerialLink& link = m_rig->link;
    m_rig->nDelayBit = 0;
    const auto [resetPins, resetWrites] = Step([&] { link.InitialReset(); });
    EXPECT_EQ(resetWrites, 4);
    const auto [endPins, endWrites] = Step([&] { link.EndProgram(); });
    EXPECT_EQ(endWrites, 3);
    for (const auto& [pin, level] : endPins)
        EXPECT_TRUE(pin == 1 || pin == 2 || pin == 3) << "pin " << pin;
}

// The STK200 with its lamp: the buffer enables (D2, D3) go low and the lamp (D6) on in one
// write before the reset sequence; after the release both enables are high, the lamp off,
// and SCK, MOSI and RESET high.
TEST_F(SerialLinkWiringTest, TheCablesOwnPinsAreHeldForTheRunAndReleasedAfter) {
    isp::SerialLink& link = m_rig->link;
    m_rig->nDelayBit = 0;
    link.SetWiring(Row("pony-stk200").wiring);
    m_rig->port.WriteData(0x0C); // buffers off (D2, D3 high), lamp off (D6 low)
    using Pins = std::map<int, bool>;
    EXPECT_EQ(Step([&] { link.HoldCable(); }),
              std::make_pair(Pins{{4, false}, {5, false}, {8, true}}, 1));
    m_rig->port.WriteData(0x0C);
    link.InitialReset();
    EXPECT_FALSE(m_watcher.OutputPins().at(4));
    EXPECT_FALSE(m_watcher.OutputPins().at(5));
    EXPECT_TRUE(m_watcher.OutputPins().at(8));
    link.EndProgram();
    const Pins after = m_watcher.OutputPins();
    EXPECT_TRUE(after.at(4) && after.at(5)) << "buffers released";
    EXPECT_FALSE(after.at(8)) << "lamp off";
    EXPECT_TRUE(after.at(6) && after.at(7) && after.at(9)) << "SCK, MOSI, RESET high";

    // A cable that asks for its supply to go at the end drops it; by default it stays.
    platform::AdapterWiring bsd = Row("bsd").wiring;
    link.SetWiring(bsd);
    link.InitialReset();
    link.EndProgram();
    EXPECT_TRUE(m_watcher.OutputPins().at(2) && m_watcher.OutputPins().at(5));
    bsd.vccOffAtEnd = true;
    link.SetWiring(bsd);
    link.InitialReset();
    link.EndProgram();
    for (int pin : {2, 3, 4, 5})
        EXPECT_FALSE(m_watcher.OutputPins().at(pin)) << "pin " << pin;
}

} // namespace
