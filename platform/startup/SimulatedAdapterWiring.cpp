#include "platform/startup/SimulatedAdapterWiring.h"

namespace platform {

sim::CableWiring ToCableWiring(const std::string& name, const AdapterWiring& wiring) {
    auto line = [](const WiredLine& l) { return sim::CableLine{l.pin, l.inverted}; };
    sim::CableWiring cable;
    cable.name = name;
    cable.reset = line(wiring.reset);
    cable.sck = line(wiring.sck);
    cable.mosi = line(wiring.mosi);
    cable.miso = line(wiring.miso);
    cable.vcc = wiring.vcc;
    cable.bufferEnable = wiring.buffers;
    cable.leds = wiring.leds;
    return cable;
}

} // namespace platform
