#include "tools/cli/AvrdudeSession.h"

#include "base/Clock.h"
#include "formats/ImageFile.h"
#include "isp/PartOperations.h"
#include "platform/AtomicFile.h"
#include "tools/cli/ChipChecks.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/FuseGuard.h"
#include "tools/cli/ImagePhases.h"
#include "tools/cli/SessionValues.h"
#include "tools/cli/Station.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

using formats::Memory;
using formats::MemoryImage;

enum class Kind { Flash, Eeprom, Lock, Fuse, Signature, Calibration };

Kind KindOf(const std::string& memory) {
    if (memory == "flash")
        return Kind::Flash;
    if (memory == "eeprom")
        return Kind::Eeprom;
    if (memory == "lock")
        return Kind::Lock;
    if (memory == "signature")
        return Kind::Signature;
    if (memory == "calibration")
        return Kind::Calibration;
    return Kind::Fuse; // fuse, lfuse, hfuse, efuse
}

std::optional<formats::Format> FileFormat(char letter) {
    switch (letter) {
    case 'i':
        return formats::Format::IntelHex;
    case 's':
        return formats::Format::SRecord;
    case 'r':
        return formats::Format::Binary;
    case 'e':
        return formats::Format::Elf;
    default:
        return std::nullopt;
    }
}

// One -U with what its file gave, read before the chip is touched.
struct Step {
    MemoryOperation op;
    Kind kind;
    std::optional<MemoryImage> image; // flash and EEPROM: the bytes to write or compare
    std::vector<BYTE> values;         // the other memories: their bytes from address 0
    std::string formatName;           // of the file read
    bool serialOnly = false;          // the serial number alone, in an EEPROM no -U writes
};

class Session {
public:
    explicit Session(CommandContext& c)
        : m_c(c), m_o(c.options), m_s(c.options.session), m_p(c.programmer),
          m_start(platform::CurrentClock().NowMicroseconds()), m_station(c.options) {}

    // Run, with the chip's line in the log (--log) however the session ends.
    int RunLogged() {
        return RunRecorded(
            m_station, [this] { return Run(); },
            [this] {
                return static_cast<double>(platform::CurrentClock().NowMicroseconds() - m_start) /
                       1e6;
            },
            m_summary, m_c.err);
    }

private:
    isp::SerialLink& Link() { return m_p.Link(); }
    int Run();
    void Summary(const std::string& text) {
        m_summary += (m_summary.empty() ? "" : " ") + text;
        if (!m_o.quiet)
            std::fprintf(m_c.err, "%s\n", text.c_str());
    }
    void Verbose(const std::string& text) {
        if (m_o.verbose)
            std::fprintf(m_c.err, "%s\n", text.c_str());
    }
    std::string Name(const Step& step, bool reading) const {
        return step.op.format == 'm' ? std::string("the values given")
                                     : formats::StreamName(step.op.file, reading);
    }

    void Prepare(Step& step);
    void RequireMemory(const Step& step, const isp::Part& part) const;
    void Start();
    std::string WriteFailure(const isp::Message& m) const;
    void Write(const Step& step);
    void Read(const Step& step);
    std::vector<BYTE> ByteMemory(const Step& step);
    void WriteByteMemory(const Step& step);
    void WriteFuseByte(const Step& step, BYTE value);
    void Output(const Step& step, const MemoryImage& image, std::size_t end);
    void PlaceSerial(std::vector<Step>& steps);

    CommandContext& m_c;
    const CliOptions& m_o;
    const SessionOptions& m_s;
    Programmer& m_p;
    std::uint64_t m_start;
    const isp::Part* m_part = &isp::DefaultPart();
    ChipIdentity m_chip;
    bool m_erased = false;
    Station m_station;     // --serial, --serial-file and --log, as write has them
    std::string m_summary; // what the session said it did, for the log
    // The engine's phases for the flash and the EEPROM, shown through the terminal progress.
    ImagePhases m_phases{m_c.programmer, m_c.progress,
                         [this](const isp::Message& m) { return WriteFailure(m); }};
};

// The file of a write or a verify read now, so that a file that cannot be read ends the run
// with nothing done on the chip; a file a read is to make is tried now too.
void Session::Prepare(Step& step) {
    const MemoryOperation& op = step.op;
    if (op.op == 'r') {
        if (const formats::FileResult r = formats::CheckImageDestination(op.file); !r.ok)
            throw Failure{kUsageOrFile, r.message + "; nothing was done on the chip."};
        return;
    }
    const bool wide = step.kind == Kind::Flash || step.kind == Kind::Eeprom;
    const Memory memory = step.kind == Kind::Flash ? Memory::Flash : Memory::Eeprom;
    MemoryImage image(memory, ImageCapacity(memory, ChosenPart(m_o)));
    if (op.format == 'm') {
        std::vector<BYTE> values;
        if (const std::string error = ImmediateValues(op.file, values); !error.empty())
            throw Failure{kUsageOrFile, "-U " + op.text + ": " + error};
        for (std::size_t a = 0; a < values.size() && a < image.Size(); ++a)
            image.Set(a, values[a]);
        if (values.size() > image.Size())
            throw Failure{kUsageOrFile, "-U " + op.text + ": more values than the memory holds"};
        step.formatName = "values";
    } else {
        const formats::FileResult r = formats::ReadImageFile(op.file, FileFormat(op.format), image);
        if (!r.ok)
            throw Failure{kUsageOrFile, r.message};
        for (const std::string& warning : r.warnings)
            std::fprintf(m_c.err, "tarvik-cli: warning: %s\n", warning.c_str());
        step.formatName = formats::FormatName(r.format);
    }
    Verbose("-U " + op.text + ": " + step.formatName + ", " + std::to_string(image.SetCount()) +
            " bytes");
    if (wide) {
        step.image = image;
        return;
    }
    for (std::size_t a = 0; a < image.End(); ++a)
        step.values.push_back(image.At(a));
    if (step.values.empty())
        throw Failure{kUsageOrFile, "-U " + op.text + ": no value for the " + op.memory};
}

// Whether the part has the memory, and the memory the operation; before anything is done.
void Session::RequireMemory(const Step& step, const isp::Part& part) const {
    const std::string& memory = step.op.memory;
    const std::string name = part.name;
    // A part with a low and a high fuse byte names them; one with a single fuse byte (or
    // with its fuse in the lock byte) calls it fuse. No part of the table has an efuse.
    const bool twoBytes = part.HasHighFuses();
    if (memory == "efuse" || ((memory == "lfuse" || memory == "hfuse") && !twoBytes))
        throw Failure{kUsageOrFile, "-U " + step.op.text + ": the " + name + " has no " + memory +
                                        (part.fuseAccess != isp::FuseAccess::None && !twoBytes
                                             ? "; its one fuse byte is -U fuse:..."
                                             : "")};
    if (memory == "fuse" && twoBytes)
        throw Failure{kUsageOrFile, "-U " + step.op.text + ": the " + name +
                                        " has two fuse bytes: -U lfuse:... and -U hfuse:..."};
    if (step.kind == Kind::Fuse && part.fuseAccess == isp::FuseAccess::None)
        throw Failure{kUsageOrFile, "-U " + step.op.text + ": the " + name +
                                        " has no fuse the serial "
                                        "interface reaches"};
    if (step.kind == Kind::Calibration && !part.bHasCalibration)
        throw Failure{kUsageOrFile,
                      "-U " + step.op.text + ": the " + name + " has no calibration byte"};
    if ((step.kind == Kind::Signature || step.kind == Kind::Calibration) && step.op.op == 'w')
        throw Failure{kUsageOrFile, "-U " + step.op.text + ": the " + memory + " is read-only"};
    const std::size_t size = step.kind == Kind::Flash       ? part.nFlashBytes
                             : step.kind == Kind::Eeprom    ? part.nEepromBytes
                             : step.kind == Kind::Signature ? 3
                                                            : 1;
    const std::size_t end = step.image ? step.image->End() : step.values.size();
    if (end > size)
        throw Failure{kUsageOrFile, "-U " + step.op.text + ": " + Name(step, true) + " gives " +
                                        std::to_string(end) + " bytes, the " + name + "'s " +
                                        memory + " has " + std::to_string(size)};
}

void Session::Start() {
    m_p.OpenPort();
    Verbose("Port: " + m_p.PortDescription());
    m_p.Begin(ChosenPart(m_o));
    m_part = &IdentifyPart(Link(), m_o, true);
    m_p.SetPart(*m_part);
    Verbose("Part: " + std::string(m_part->name));
    Verbose("Timing: " + m_p.TimingDescription());
    m_chip = IdentifyChip(Link(), *m_part);
    Verbose("Signature: " + SignatureText(m_chip.signature) + ", lock mode " +
            std::to_string(m_chip.lockMode));
}

// A byte that did not take. A byte still being written reads the part's busy value (0x7F on
// some parts); a flash write only clears bits, so a byte that reads anything else was
// written before without an erase.
std::string Session::WriteFailure(const isp::Message& m) const {
    return SessionText("The %s byte at 0x%04X reads 0x%02X after 0x%02X was written%s",
                       m.bEeprom ? "EEPROM" : "flash", static_cast<unsigned>(m.nByte), m.nActual,
                       m.nExpected,
                       !m.bEeprom && m.nActual != m_part->nFlashBusy
                           ? ": a flash write only clears bits, so a byte written "
                             "before (by an earlier -U, or with -D) needs an erase."
                           : ".");
}

// Flash bytes of 0xFF are left out (an erased byte is 0xFF, and writing 0xFF changes no
// bit); EEPROM bytes that hold their value already are left out too.
void Session::Write(const Step& step) {
    const MemoryImage& image = *step.image;
    const bool flash = image.Kind() == Memory::Flash;
    std::size_t skipped = 0;
    const std::size_t written = flash ? m_phases.WriteFlash(*m_part, image, skipped)
                                      : m_phases.WriteEeprom(*m_part, image, skipped);
    const std::size_t verified = m_o.noVerify ? 0 : m_phases.Verify(*m_part, image);
    Summary(SessionText("%s: wrote %zu bytes from %s (%s), skipped %zu (%s), verified %zu.",
                        step.op.memory.c_str(), written, Name(step, true).c_str(),
                        step.formatName.c_str(), skipped, flash ? "0xFF" : "unchanged", verified));
}

// The bytes of a memory of one or three bytes, as the chip holds them now.
std::vector<BYTE> Session::ByteMemory(const Step& step) {
    const isp::Part& part = *m_part;
    switch (step.kind) {
    case Kind::Signature:
        return {m_chip.signature.begin(), m_chip.signature.end()};
    case Kind::Calibration:
        return {m_chip.calibration};
    case Kind::Fuse:
        if (!m_chip.hasFuses)
            throw Failure{kChipDisagreed, std::string("The ") + part.name +
                                              " has no fuse the serial interface can read."};
        return {step.op.memory == "hfuse" ? m_chip.highFuses : m_chip.fuses};
    case Kind::Lock:
        if (!m_chip.lockBitsRead && m_chip.lockMode != 3)
            throw Failure{kChipDisagreed,
                          std::string("The ") + part.name + " cannot read its lock bits."};
        return {LockByte(m_chip.lockMode)};
    default:
        return {};
    }
}

// A low or high fuse byte, judged as tarvik-cli's fuse command judges it: a change of
// SPIEN is never written, and a value that would leave the chip unreachable on a board that
// lacks what it asks for (a disabled reset pin, another clock source) is refused here, where
// nothing confirms it; `tarvik-cli fuse low|high VALUE --yes` writes it.
void Session::WriteFuseByte(const Step& step, BYTE value) {
    const FuseByteKind kind = step.op.memory == "hfuse" ? FuseByteKind::High : FuseByteKind::Low;
    const BYTE old = kind == FuseByteKind::High ? m_chip.highFuses : m_chip.fuses;
    const FuseVerdict verdict = JudgeFuseByte(*m_part, kind, m_chip.fuses, old, value);
    if (!verdict.refusal.empty())
        throw Failure{kUsageOrFile,
                      "-U " + step.op.text + ": " + verdict.refusal + " Nothing was written."};
    if (!verdict.needsYes.empty() && !m_o.yes)
        throw Failure{kUsageOrFile, "-U " + step.op.text + ": " + verdict.needsYes +
                                        " Nothing was written; 'tarvik-cli fuse " +
                                        FuseByteName(kind) + " VALUE --yes' writes it."};
    if (kind == FuseByteKind::High)
        isp::WriteHighFuses(Link(), *m_part, value);
    else
        isp::WriteFuses(Link(), *m_part, value);
}

void Session::WriteByteMemory(const Step& step) {
    const BYTE value = step.values.front();
    Programmer::CheckStop();
    if (step.kind == Kind::Lock) {
        const int mode = LockModeOfByte(value);
        if (mode == 0)
            throw Failure{kUsageOrFile,
                          SessionText("-U %s: 0x%02X is no lock byte: LB2 (bit 2) is programmed "
                                      "only with LB1 (bit 1)",
                                      step.op.text.c_str(), value)};
        if (mode < m_chip.lockMode)
            throw Failure{kChipDisagreed,
                          SessionText("lock: the chip is in lock mode %d; only an erase (-e) "
                                      "clears lock bits, 0x%02X asks for mode %d.",
                                      m_chip.lockMode, value, mode)};
        if (mode > m_chip.lockMode)
            isp::WriteLockMode(Link(), *m_part, mode);
    } else if (m_part->HasHighFuses()) {
        WriteFuseByte(step, value);
    } else if (!isp::WriteFuses(Link(), *m_part, value)) {
        throw Failure{kChipDisagreed, std::string("The ") + m_part->name +
                                          " has no fuse the serial interface can write."};
    }
    m_chip = IdentifyChip(Link(), *m_part);
    Summary(SessionText("%s: wrote 0x%02X from %s.", step.op.memory.c_str(), value,
                        Name(step, true).c_str()));
    if (!m_o.noVerify &&
        !(step.kind == Kind::Lock && !m_part->LockBitsReadable() && LockModeOfByte(value) != 3)) {
        const std::vector<BYTE> now = ByteMemory(step);
        BYTE mask = 0xFF;
        if (step.kind == Kind::Lock)
            mask = 0x06;
        if (step.kind == Kind::Fuse) {
            mask = 0;
            for (const isp::FuseBit& bit :
                 step.op.memory == "hfuse" ? m_part->HighFuses() : m_part->Fuses())
                if (bit.bWritable)
                    mask = static_cast<BYTE>(mask | bit.nMask);
        }
        if ((now.front() & mask) != (value & mask))
            throw Failure{kChipDisagreed, SessionText("%s: reads 0x%02X after 0x%02X was written.",
                                                      step.op.memory.c_str(), now.front(), value)};
    }
}

// A read memory into its file: i, s, r as image files (raw binary when no format is
// given), h, d, o, b as the values in text.
void Session::Output(const Step& step, const MemoryImage& image, std::size_t end) {
    const char format = step.op.format == 0 ? 'r' : step.op.format;
    const std::string& path = step.op.file;
    std::string said;
    if (const auto imageFormat = FileFormat(format)) {
        const formats::FileResult r = formats::WriteImageFile(path, image, end, *imageFormat);
        if (!r.ok && Programmer::StopSignal() == SIGPIPE)
            throw Interrupted{SIGPIPE};
        if (!r.ok)
            throw Failure{kUsageOrFile, r.message};
        said = formats::FormatName(*imageFormat);
    } else {
        std::vector<BYTE> bytes;
        for (std::size_t a = 0; a < end; ++a)
            bytes.push_back(image.At(a));
        const std::string text = ValuesText(bytes, format);
        int error = 0;
        struct stat info {};
        if (formats::IsStandardStream(path)) {
            if (std::fwrite(text.data(), 1, text.size(), m_c.out) != text.size() ||
                std::fflush(m_c.out) != 0)
                error = errno;
        } else if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            std::FILE* f = std::fopen(path.c_str(), "w");
            if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size())
                error = errno;
            if (f != nullptr && std::fclose(f) != 0 && error == 0)
                error = errno;
        } else {
            error = platform::WriteFileAtomically(path, text, platform::NewFile::Shared);
        }
        if (error != 0 && Programmer::StopSignal() == SIGPIPE)
            throw Interrupted{SIGPIPE};
        if (error != 0)
            throw Failure{kUsageOrFile,
                          formats::StreamName(path, false) + ": " + std::strerror(error)};
        said = "values";
    }
    Summary(SessionText("%s: read %zu bytes into %s (%s).", step.op.memory.c_str(), end,
                        formats::StreamName(path, false).c_str(), said.c_str()));
}

void Session::Read(const Step& step) {
    RequireReadable(m_chip);
    MemoryImage image(step.kind == Kind::Flash ? Memory::Flash : Memory::Eeprom);
    std::size_t end = 0;
    if (step.kind == Kind::Flash || step.kind == Kind::Eeprom) {
        image = m_phases.Read(*m_part, image.Kind());
        // The erased rest of the flash says nothing, as a read of it leaves it out.
        end = step.kind == Kind::Flash ? formats::EndWithoutErasedTail(image) : image.End();
    } else {
        const std::vector<BYTE> bytes = ByteMemory(step);
        for (std::size_t a = 0; a < bytes.size(); ++a)
            image.Set(a, bytes[a]);
        end = bytes.size();
    }
    Output(step, image, end);
}

// The serial number goes over the bytes of the last -U that writes its memory, so that it
// is written and verified with them; an EEPROM that no -U writes gets a step of its own
// after the last flash write. --serial is refused without a flash write.
void Session::PlaceSerial(std::vector<Step>& steps) {
    if (!m_o.serial)
        return;
    const Kind kind = m_o.serial->memory == Memory::Flash ? Kind::Flash : Kind::Eeprom;
    std::optional<std::size_t> last;
    std::size_t lastFlash = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].op.op != 'w' || !steps[i].image)
            continue;
        if (steps[i].kind == kind)
            last = i;
        if (steps[i].kind == Kind::Flash)
            lastFlash = i;
    }
    MemoryImage flash(Memory::Flash);
    MemoryImage eeprom(Memory::Eeprom);
    if (last) {
        m_station.PlaceSerial(kind == Kind::Flash ? *steps[*last].image : flash,
                              kind == Kind::Eeprom ? *steps[*last].image : eeprom);
        return;
    }
    m_station.PlaceSerial(flash, eeprom);
    MemoryOperation op{"eeprom", 'w', "", 0, "--serial"};
    Step step{op, Kind::Eeprom, eeprom, {}, "serial number", true};
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(lastFlash + 1), std::move(step));
}

int Session::Run() {
    // First of all, so that even a file that cannot be read has its line.
    m_station.OpenLog();
    std::vector<Step> steps;
    bool standardInput = false;
    for (const MemoryOperation& op : m_s.operations) {
        Step step{op, KindOf(op.memory), std::nullopt, {}, {}};
        if (op.op != 'r' && op.format != 'm' && formats::IsStandardStream(op.file)) {
            if (standardInput)
                throw Failure{kUsageOrFile,
                              "-U " + op.text + ": only one -U can read the standard input"};
            standardInput = true;
        }
        Prepare(step);
        if (const isp::Part* chosen = ChosenPart(m_o))
            RequireMemory(step, *chosen);
        steps.push_back(std::move(step));
    }
    m_station.TakeSerial(); // before the chip: a number that cannot be had costs no chip
    PlaceSerial(steps);

    Start();
    m_station.ChipIdentified(m_chip, *m_part);
    for (const Step& step : steps)
        if (!step.serialOnly)
            RequireMemory(step, *m_part);
    bool writesFlash = false;
    bool writes = false;
    for (const Step& step : steps) {
        // A file without flash data writes nothing, so it needs no erase either.
        writesFlash = writesFlash || (step.kind == Kind::Flash && step.op.op == 'w' &&
                                      step.image->SetCount() != 0);
        writes = writes || step.op.op == 'w';
    }
    // One erase before the first operation, as avrdude does: an EEPROM written by an
    // earlier -U of the run is not erased again by a later flash write.
    if ((m_s.erase || (writesFlash && !m_s.noAutoErase)) && !m_s.noWrite) {
        m_phases.Erase(*m_part);
        m_erased = true;
        m_part = &IdentifyPart(Link(), m_o, false);
        m_p.SetPart(*m_part);
        m_chip = IdentifyChip(Link(), *m_part);
        Summary("Erased the chip.");
    } else if (m_s.erase || writesFlash) {
        Summary("The erase is skipped (-n).");
    }
    if (writes && !m_s.noWrite && !m_erased)
        RequireProgrammable(m_chip);

    for (const Step& step : steps) {
        if (step.op.op == 'w' && m_s.noWrite) {
            Summary("-U " + step.op.text + ": not written (-n).");
            continue;
        }
        if (step.serialOnly) {
            std::size_t unchanged = 0;
            m_phases.WriteEeprom(*m_part, *step.image, unchanged);
            m_phases.Verify(*m_part, *step.image);
        } else if (step.op.op == 'r') {
            Read(step);
        } else if (step.image && step.image->SetCount() == 0) {
            // A Makefile's .eep of a program without EEPROM data: nothing to do, and said.
            Summary(step.op.memory + ": " + Name(step, true) + " holds no " +
                    (step.kind == Kind::Flash ? "flash" : "EEPROM") + " data: nothing " +
                    (step.op.op == 'w' ? "written." : "verified."));
        } else if (step.image) {
            if (step.op.op == 'w') {
                Write(step);
            } else {
                RequireReadable(m_chip);
                const std::size_t verified = m_phases.Verify(*m_part, *step.image);
                Summary(SessionText("%s: verified %zu bytes: they match %s (%s).",
                                    step.op.memory.c_str(), verified, Name(step, true).c_str(),
                                    step.formatName.c_str()));
            }
        } else if (step.op.op == 'w') {
            WriteByteMemory(step);
        } else {
            RequireReadable(m_chip);
            const std::vector<BYTE> now = ByteMemory(step);
            for (std::size_t i = 0; i < step.values.size(); ++i)
                if (now[i] != step.values[i])
                    throw Failure{kChipDisagreed,
                                  SessionText("Verify failed at %s byte %zu: the file has 0x%02X, "
                                              "the chip reads 0x%02X.",
                                              step.op.memory.c_str(), i, step.values[i], now[i])};
            Summary(SessionText("%s: verified %zu bytes: they match %s.", step.op.memory.c_str(),
                                step.values.size(), Name(step, true).c_str()));
        }
    }
    m_station.ChipVerified(); // every write verified: the number is used up
    if (const isp::FastTiming* fast = m_p.Fast(); fast != nullptr && fast->Statistics().nPolled)
        Verbose(SessionText("Polling: %u writes read back, %u waited out in full.",
                            fast->Statistics().nPolled, fast->Statistics().nWaited));
    m_p.Release();
    if (m_s.holdReset)
        Link().ClearReset(); // -E reset: the chip stays in reset once the session is over
    if (const std::string serial = m_station.SerialSummary(); !serial.empty())
        Summary(serial);
    Summary(SessionText("Done: %zu operations in %.1f s.", m_s.operations.size(),
                        static_cast<double>(platform::CurrentClock().NowMicroseconds() - m_start) /
                            1e6));
    return kDone;
}

} // namespace

int RunSession(CommandContext& context) {
    Session session(context);
    return session.RunLogged();
}

} // namespace cli
