#include "tools/cli/Station.h"

#include "isp/RunControl.h"
#include "platform/AdapterWiring.h"
#include "tools/cli/Crc32.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/Programmer.h"

#include <cstdio>
#include <cstring>

namespace cli {

std::string PartNameForLog(const isp::Part& part) {
    return part.name;
}

std::string AdapterNameForLog(const CliOptions& options) {
    // A cable given pin by pin has no name of its own: its pins say which it was.
    if (!options.wiringText.empty())
        return "wiring " + platform::FormatAdapterWiring(options.adapter.wiring);
    return options.adapter.name;
}

Station::Station(const CliOptions& options) : m_o(options) {
    m_record.port = "LPT" + std::to_string(options.lpt);
    m_record.adapter = AdapterNameForLog(options);
    m_record.part = PartNameForLog(isp::DefaultPart()); // until the chip says which
    m_record.file = options.file;
}

Station::~Station() = default; // a number taken and not used is given back

void Station::OpenLog() {
    if (m_o.logPath.empty())
        return;
    if (const std::string error = m_log.Open(m_o.logPath); !error.empty())
        throw Failure{kUsageOrFile, error + "; nothing was written to the chip."};
    m_record.crc32 = FileCrc32(m_o.file);
}

void Station::TakeSerial() {
    if (!m_o.serial)
        return;
    const SerialPlacement& place = *m_o.serial;
    if (const std::string fault =
            SerialPlacementFault(place, formats::MemoryImage(place.memory).Size());
        !fault.empty())
        throw Failure{kUsageOrFile, fault};
    m_counter = std::make_unique<SerialCounter>(m_o.serialFile);
    std::string error;
    const auto number = m_counter->Take(error);
    if (!number)
        throw Failure{kUsageOrFile,
                      "no serial number: " + error + "; nothing was written to the chip."};
    m_reserved = std::make_unique<SerialReservation>(*m_counter, *number);
    if (!EncodeSerial(place, *number))
        throw Failure{kUsageOrFile, "serial number " + std::to_string(*number) + " of " +
                                        m_o.serialFile + " does not fit " +
                                        std::to_string(place.size) + " bytes (" +
                                        SerialEncodingName(place.encoding) + "), which hold " +
                                        std::to_string(LargestSerial(place)) + " at most"};
    m_record.serial = *number;
}

void Station::PlaceSerial(formats::MemoryImage& flash, formats::MemoryImage& eeprom) const {
    if (!m_reserved)
        return;
    const SerialPlacement& place = *m_o.serial;
    formats::MemoryImage& image = place.memory == formats::Memory::Flash ? flash : eeprom;
    const auto bytes = EncodeSerial(place, m_reserved->Number());
    for (std::size_t i = 0; i < bytes->size(); ++i)
        image.Set(place.address + i, (*bytes)[i]);
}

void Station::ChipIdentified(const isp::ChipIdentity& chip, const isp::Part& part) {
    if (!chip.SignatureHidden())
        m_record.signature = isp::SignatureText(chip.signature);
    m_record.part = PartNameForLog(part);
    if (!m_o.serial)
        return;
    const SerialPlacement& place = *m_o.serial;
    const std::size_t size =
        place.memory == formats::Memory::Flash ? part.nFlashBytes : part.nEepromBytes;
    if (const std::string fault = SerialPlacementFault(place, size); !fault.empty())
        throw Failure{kUsageOrFile, fault + " of the " + part.name + "; nothing was written."};
}

void Station::ChipVerified() {
    if (!m_reserved)
        return;
    m_verified = true;
    std::string error;
    if (!m_reserved->Used(error))
        throw Failure{kUsageOrFile, "the chip verified with serial number " +
                                        std::to_string(m_reserved->Number()) +
                                        ", but the counter could not be advanced: " + error +
                                        "; the number stays taken and is not handed out again."};
}

std::string Station::SerialSummary() const {
    if (!m_reserved)
        return {};
    const SerialPlacement& place = *m_o.serial;
    char text[160];
    std::snprintf(text, sizeof text, "Serial number %llu in the %s at 0x%04zX (%zu bytes, %s).",
                  static_cast<unsigned long long>(m_reserved->Number()),
                  place.memory == formats::Memory::Flash ? "flash" : "EEPROM", place.address,
                  place.size, SerialEncodingName(place.encoding).c_str());
    return text;
}

std::string Station::Record(const std::string& result, const std::string& message, double seconds) {
    if (!m_log.IsOpen())
        return {};
    m_record.time = UtcTimestamp();
    m_record.result = result;
    m_record.message = message;
    m_record.seconds = seconds;
    // A chip that failed used no number, and its line says none.
    if (result != "ok" && !m_verified)
        m_record.serial.reset();
    return m_log.Append(ChipRecordLine(m_record));
}

std::string StoppedBy(int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("stopped by SIG") + name
                           : "stopped by signal " + std::to_string(signal);
}

int RunRecorded(Station& station, const std::function<int()>& run,
                const std::function<double()>& seconds, const std::string& summary,
                std::FILE* err) {
    const auto record = [&](const char* result, const std::string& message) {
        if (const std::string error = station.Record(result, message, seconds()); !error.empty())
            std::fprintf(err, "tarvik-cli: %s\n", error.c_str());
    };
    int status = kDone;
    try {
        status = run();
    } catch (const Failure& failure) {
        record("failed", failure.message);
        throw;
    } catch (const Interrupted& interrupted) {
        record("stopped", StoppedBy(interrupted.signal));
        throw;
    } catch (const isp::RunStopped&) {
        record("stopped", StoppedBy(Programmer::StopSignal()));
        throw;
    }
    if (const std::string error = station.Record("ok", summary, seconds()); !error.empty())
        throw Failure{kUsageOrFile, error + "; the chip itself is done."};
    return status;
}

} // namespace cli
