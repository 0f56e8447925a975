// What makes a write a programming station's: the chip's serial number from the counter
// file (--serial, --serial-file) and its line in the log (--log). Both are prepared before
// the chip is touched, so that a counter or a log that cannot be had costs no chip.
#pragma once

#include "formats/MemoryImage.h"
#include "isp/ChipIdentity.h"
#include "isp/Part.h"
#include "tools/cli/ChipLog.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/SerialCounter.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cli {

class Station {
public:
    explicit Station(const CliOptions& options);
    ~Station();

    bool Logs() const { return m_log.IsOpen(); }

    // First of all, so that even a file that cannot be read has its line: opens the log;
    // Failure with status 2 when it cannot be.
    void OpenLog();
    // Before the chip: takes the next number; Failure with status 2 when it cannot be had,
    // or when it does not fit its place.
    void TakeSerial();
    // The serial number's bytes: into the flash image (over the file's bytes there), or
    // into eeprom, an image of the serial number alone. Nothing without --serial.
    void PlaceSerial(formats::MemoryImage& flash, formats::MemoryImage& eeprom) const;
    // The chip and the part it is; Failure with status 2 when the serial number's place is
    // beyond the part's memory.
    void ChipIdentified(const isp::ChipIdentity& chip, const isp::Part& part);
    // The chip verified with its number: the number is used up. Failure with status 2 when
    // the counter cannot be advanced (the number is not handed out again even then).
    void ChipVerified();
    // "Serial number 7 in the EEPROM at 0x01F0 (2 bytes, le)."; empty without --serial.
    std::string SerialSummary() const;

    // The chip's log line; result "ok", "failed" or "stopped". The reason when it could
    // not be written, empty when it was (or when there is no log).
    std::string Record(const std::string& result, const std::string& message, double seconds);

private:
    const CliOptions& m_o;
    ChipLog m_log;
    std::unique_ptr<SerialCounter> m_counter;
    std::unique_ptr<SerialReservation> m_reserved;
    ChipRecord m_record;
    bool m_verified = false; // the chip holds its number, whatever follows
};

// Runs a command with the chip's line in the log however it ends: "ok" with what the
// command said (summary), "failed" with the failure's message, "stopped" with the signal;
// the failure or the stop goes on to the caller after its line. A line that cannot be
// written after a chip that is done is a failure of its own (status 2).
int RunRecorded(Station& station, const std::function<int()>& run,
                const std::function<double()>& seconds, const std::string& summary, std::FILE* err);

// "stopped by SIGTERM", for the log.
std::string StoppedBy(int signal);

// The names a log line gives the part and the cable: the part's row, and the adapter chosen
// (--adapter, the user's default, or the pins of --wiring).
std::string PartNameForLog(const isp::Part& part);
std::string AdapterNameForLog(const CliOptions& options);

} // namespace cli
