#include "tools/cli/Commands.h"

#include "base/Clock.h"
#include "formats/ImageFile.h"
#include "isp/PartOperations.h"
#include "isp/RunControl.h"
#include "tools/cli/AvrdudeSession.h"
#include "tools/cli/ChipChecks.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/FuseGuard.h"
#include "tools/cli/FuseRecord.h"
#include "tools/cli/ImagePhases.h"
#include "tools/cli/SessionValues.h"
#include "tools/cli/Station.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace cli {

namespace {

using formats::Memory;
using formats::MemoryImage;

const char* MemoryName(Memory memory) {
    return memory == Memory::Flash ? "flash" : "EEPROM";
}

class CommandRun {
public:
    explicit CommandRun(CommandContext& c)
        : m_c(c), m_o(c.options), m_p(c.programmer),
          m_start(platform::CurrentClock().NowMicroseconds()), m_station(c.options) {}

    int Run();
    // Run, with the chip's line in the log of a station's write however the command ends.
    int RunLogged();

private:
    isp::SerialLink& Link() { return m_p.Link(); }

    double Seconds() const {
        return static_cast<double>(platform::CurrentClock().NowMicroseconds() - m_start) / 1e6;
    }
    void Summary(const std::string& text) {
        m_summary += (m_summary.empty() ? "" : " ") + text;
        if (!m_o.quiet)
            std::fprintf(m_c.err, "%s\n", text.c_str());
    }
    void Verbose(const std::string& text) {
        if (m_o.verbose)
            std::fprintf(m_c.err, "%s\n", text.c_str());
    }

    // Reads the command's file before anything is sent to the chip: a file that cannot be
    // read ends the command with nothing done. Its warnings are said even with -q.
    // elfEeprom, when given, receives an ELF file's EEPROM data.
    MemoryImage ReadFile(Memory memory, MemoryImage* elfEeprom = nullptr) {
        return ReadFileAt(memory, m_o.file, m_fileFormat, elfEeprom);
    }
    MemoryImage ReadFileAt(Memory memory, const std::string& path, std::string& formatName,
                           MemoryImage* elfEeprom = nullptr) {
        MemoryImage image(memory, ImageCapacity(memory, ChosenPart(m_o)));
        const formats::FileResult r =
            elfEeprom != nullptr ? formats::ReadImageFile(path, m_o.format, image, *elfEeprom)
                                 : formats::ReadImageFile(path, m_o.format, image);
        if (!r.ok)
            throw Failure{kUsageOrFile, r.message};
        for (const std::string& warning : r.warnings)
            std::fprintf(m_c.err, "tarvik-cli: warning: %s\n", warning.c_str());
        formatName = formats::FormatName(r.format);
        Verbose(formats::StreamName(path, true) + ": " + formatName + ", " +
                std::to_string(image.SetCount()) + " bytes for the " + MemoryName(memory));
        // With --part the file is judged before the port is opened.
        if (const isp::Part* chosen = ChosenPart(m_o))
            RequireFits(image, *chosen, path);
        return image;
    }

    // "blink.rom (Intel HEX)": the file as the summary names it.
    std::string FileAndFormat() const {
        return formats::StreamName(m_o.file, true) + " (" + m_fileFormat + ")";
    }

    // A file without a byte for the memory leaves it as it is and succeeds, so that a
    // Makefile's step for a program without EEPROM data goes through; true when said so.
    bool NothingFor(const MemoryImage& image, const char* done) {
        if (image.SetCount() != 0)
            return false;
        Summary(formats::StreamName(m_o.file, true) + " holds no " + MemoryName(image.Kind()) +
                " data: nothing " + done);
        return true;
    }

    // An image that reaches beyond the part's memory ends the command with status 2.
    void RequireFits(const MemoryImage& image, const isp::Part& part) {
        RequireFits(image, part, m_o.file);
    }
    void RequireFits(const MemoryImage& image, const isp::Part& part, const std::string& path) {
        const std::size_t size =
            image.Kind() == Memory::Flash ? part.nFlashBytes : part.nEepromBytes;
        if (image.End() <= size)
            return;
        // The file reader's own words for a file too large for this memory, where it has
        // them ("the file has 600 bytes, more than the 512 of the 512-byte EEPROM").
        MemoryImage sized(image.Kind(), size);
        if (path != "-") // a standard input already read cannot be read again
            if (const formats::FileResult r = formats::ReadImageFile(path, m_o.format, sized);
                !r.ok)
                throw Failure{kUsageOrFile, r.message};
        throw Failure{kUsageOrFile,
                      SessionText("%s reaches %s byte 0x%04zX: the file holds %zu bytes of %s, the "
                                  "%s's %s has %zu.",
                                  formats::StreamName(path, true).c_str(), MemoryName(image.Kind()),
                                  image.End() - 1, image.End(), MemoryName(image.Kind()), part.name,
                                  MemoryName(image.Kind()), size)};
    }

    // Opens the port, takes the chip into programming mode and reads who it is: its
    // signature chooses the part (or confirms --part), then the part tells the rest.
    ChipIdentity Start(bool allowLocked = false) {
        m_p.OpenPort();
        Verbose("Port: " + m_p.PortDescription());
        Verbose("Adapter: " + m_o.adapter.name + " (" + m_o.adapter.description +
                "): " + platform::DescribeAdapterWiring(m_o.adapter.wiring));
        m_p.Begin(ChosenPart(m_o));
        // The chip answers: whatever fuse write was feared to lock it out did not.
        ClearFuseLockOut(m_o);
        m_part = &IdentifyPart(Link(), m_o, allowLocked);
        m_p.SetPart(*m_part);
        Verbose("Part: " + std::string(m_part->name));
        Verbose("Timing: " + m_p.TimingDescription());
        const ChipIdentity chip = IdentifyChip(Link(), *m_part);
        Verbose("Signature: " + SignatureText(chip.signature) + " (" +
                SignatureMeaning(chip.signature) + "), lock mode " + std::to_string(chip.lockMode));
        return chip;
    }

    // A flash or EEPROM byte that did not take, in this command's words. A byte still
    // being written reads the part's busy value; anything else is what the write left
    // there. A flash write only clears bits, so over an earlier one it leaves the AND.
    std::string WriteFailure(const isp::Message& m) {
        const char* memory = m.bEeprom ? "EEPROM" : "flash";
        if (!m.bEeprom && m.nActual != m_part->nFlashBusy)
            return SessionText("The flash byte at 0x%04X reads 0x%02X after 0x%02X was written%s",
                               static_cast<unsigned>(m.nByte), m.nActual, m.nExpected,
                               m_o.noErase ? ": a write only clears bits, so a byte written "
                                             "before needs an erase (write without --no-erase)."
                                           : ".");
        isp::FastTiming* fast = m_p.Fast();
        const std::uint64_t waited = fast == nullptr
                                         ? 0
                                         : (m.bEeprom ? fast->EepromWaitBoundMicroseconds()
                                                      : fast->ByteWaitBoundMicroseconds());
        return SessionText("The %s byte at 0x%04X did not read back in time: it reads 0x%02X, "
                           "0x%02X was written (waited %u ms; --byte-delay waits longer).",
                           memory, static_cast<unsigned>(m.nByte), m.nActual, m.nExpected,
                           static_cast<unsigned>(waited / 1000));
    }

    void Erase() { m_phases.Erase(*m_part); }

    // The low and high fuse bytes of a part that has both, as the engine reads them.
    isp::FuseBytes FuseBytes() {
        return isp::ReadFuseBytes(Link(), [] { Programmer::CheckStop(); });
    }

    std::size_t PartSize(Memory memory) const {
        return memory == Memory::Flash ? m_part->nFlashBytes : m_part->nEepromBytes;
    }

    std::size_t WriteFlash(const MemoryImage& image, std::size_t& skipped) {
        return m_phases.WriteFlash(*m_part, image, skipped);
    }
    std::size_t WriteEeprom(const MemoryImage& image, std::size_t& unchanged) {
        return m_phases.WriteEeprom(*m_part, image, unchanged);
    }
    std::size_t Verify(const MemoryImage& image) { return m_phases.Verify(*m_part, image); }
    MemoryImage ReadMemory(Memory memory) { return m_phases.Read(*m_part, memory); }

    void SaveFile(const MemoryImage& image, std::size_t end) {
        const formats::Format format = m_o.format.value_or(formats::FormatForName(m_o.file));
        const formats::FileResult r = formats::WriteImageFile(m_o.file, image, end, format);
        // A reader of the standard output that went away is a closed output, as for info.
        if (!r.ok && Programmer::StopSignal() == SIGPIPE)
            throw Interrupted{SIGPIPE};
        if (!r.ok)
            throw Failure{kUsageOrFile, r.message};
        Summary(SessionText("Read %zu bytes of the %s into %s (%s) in %.1f s.", end,
                            MemoryName(image.Kind()), formats::StreamName(m_o.file, false).c_str(),
                            formats::FormatName(format).c_str(), Seconds()));
    }

    std::string PollingDetails() {
        isp::FastTiming* fast = m_p.Fast();
        if (fast == nullptr || fast->Statistics().nPolled == 0)
            return {};
        const auto& s = fast->Statistics();
        return SessionText(
            "Polling: %u writes read back after %.2f ms on average (%.2f reads each), "
            "%u waited out in full.",
            s.nPolled, static_cast<double>(s.nWaitMicroseconds) / s.nPolled / 1000.0,
            static_cast<double>(s.nPollReads) / s.nPolled, s.nWaited);
    }

    int Info();
    int EraseCommand();
    int Blank();
    int Write();
    int VerifyCommand(Memory memory);
    int Read(Memory memory);
    int EepromWrite();
    int Lock();
    int Fuse();
    int FuseRead();
    int FuseByteCommand();
    std::optional<MemoryImage> EraseKeepingEeprom(const ChipIdentity& chip);
    // The guarded write of one fuse byte of a part with two: the bytes read three times and
    // compared, the change shown and judged, written, read back.
    int WriteFuseByteGuarded(const ChipIdentity& chip, FuseByteKind kind, BYTE wanted);
    int Parts();
    // The fuse byte a `fuse` command asks for, from what the chip holds now.
    BYTE FuseWanted(const ChipIdentity& chip);

    CommandContext& m_c;
    const isp::Part* m_part = &isp::DefaultPart();
    // The engine's phases on the part, shown through the terminal progress.
    ImagePhases m_phases{m_c.programmer, m_c.progress,
                         [this](const isp::Message& m) { return WriteFailure(m); }};
    const CliOptions& m_o;
    Programmer& m_p;
    std::uint64_t m_start;
    std::string m_fileFormat; // of the file read, for the summary
    Station m_station;
    std::string m_summary; // what the command said it did, for the log
};

int CommandRun::Run() {
    switch (m_o.command) {
    case cli::Command::Info:
        return Info();
    case cli::Command::Erase:
        return EraseCommand();
    case cli::Command::Blank:
        return Blank();
    case cli::Command::Write:
        return Write();
    case cli::Command::Verify:
        return VerifyCommand(Memory::Flash);
    case cli::Command::Read:
        return Read(Memory::Flash);
    case cli::Command::EepromRead:
        return Read(Memory::Eeprom);
    case cli::Command::EepromWrite:
        return EepromWrite();
    case cli::Command::EepromVerify:
        return VerifyCommand(Memory::Eeprom);
    case cli::Command::Lock:
        return Lock();
    case cli::Command::FuseFstrt:
        return Fuse();
    case cli::Command::FuseRead:
        return FuseRead();
    case cli::Command::FuseByte:
        return FuseByteCommand();
    case cli::Command::Parts:
        return Parts();
    case cli::Command::Probe:
    case cli::Command::Adapters:
    case cli::Command::Session:
    case cli::Command::None:
        break;
    }
    return kUsageOrFile;
}

int CommandRun::Info() {
    const ChipIdentity chip = Start(true);
    const isp::Part& part = *m_part;
    std::fprintf(m_c.out, "Port:       %s\n", m_p.PortDescription().c_str());
    if (chip.SignatureHidden())
        std::fprintf(m_c.out, "Signature:  unreadable (lock mode 3; 'tarvik-cli erase' unlocks "
                              "the chip and clears it)\n");
    else
        std::fprintf(m_c.out, "Signature:  %s (%s)\n", SignatureText(chip.signature).c_str(),
                     SignatureMeaning(chip.signature).c_str());
    if (!chip.SignatureHidden())
        std::fprintf(m_c.out, "Memories:   %s flash, %s EEPROM\n", part.FlashSizeText().c_str(),
                     part.EepromSizeText().c_str());
    if (chip.lockBitsRead || chip.lockMode == 3)
        std::fprintf(m_c.out, "Lock mode:  %s\n", LockModeMeaning(chip.lockMode).c_str());
    else
        std::fprintf(m_c.out, "Lock bits: not readable on the %s\n", part.name);
    if (chip.SignatureHidden())
        return kDone;
    if (part.fuseAccess == isp::FuseAccess::BitZeroOfLockByte) {
        // The one fuse of these parts, under its own name.
        const isp::FuseBit& fuse = part.Fuses().back();
        const bool programmed = (chip.fuses & fuse.nMask) == 0;
        const std::string label = std::string(fuse.name) + " fuse:";
        std::fprintf(m_c.out, "%-12s%s (%s)\n", label.c_str(),
                     programmed ? "programmed" : "unprogrammed",
                     programmed ? fuse.pszProgrammed : fuse.pszUnprogrammed);
    } else if (chip.hasHighFuses) {
        std::fprintf(m_c.out, "Fuses:      low 0x%02X: %s\n", chip.fuses,
                     isp::FuseBitsText(part, chip.fuses, ", ").c_str());
        std::fprintf(m_c.out, "            high 0x%02X: %s\n", chip.highFuses,
                     isp::FuseBitsText(part.HighFuses(), chip.highFuses, ", ").c_str());
        std::fprintf(m_c.out, "Clock:      %s\n", isp::ClockSourceText(part, chip.fuses).c_str());
    } else if (chip.hasFuses) {
        std::fprintf(m_c.out, "Fuses:      0x%02X: %s\n", chip.fuses,
                     isp::FuseBitsText(part, chip.fuses, ", ").c_str());
    } else {
        std::fprintf(m_c.out, "Fuses:      none the serial interface reaches on the %s\n",
                     part.name);
    }
    if (chip.nCalibrations > 1) {
        std::string bytes;
        for (unsigned i = 0; i < chip.nCalibrations; ++i)
            bytes += SessionText("%s0x%02X", i == 0 ? "" : " ", chip.calibrations[i]);
        std::fprintf(m_c.out, "Calibration: %s (the RC oscillator at 1, 2, 4 and 8 MHz)\n",
                     bytes.c_str());
    } else if (chip.hasCalibration) {
        std::fprintf(m_c.out, "Calibration: 0x%02X\n", chip.calibration);
    }
    return kDone;
}

// One line a part: the sizes in bytes, the values a byte reads while it is written (the
// flash's, the EEPROM's while its cell is erased and then written), the names it goes by.
int CommandRun::Parts() {
    std::fprintf(m_c.out, "Part       Signature   Flash  EEPROM  Busy: flash  EEPROM  Names\n");
    for (const isp::Part& part : isp::Parts()) {
        std::string ids;
        for (const char* id : part.ids)
            if (id != nullptr)
                ids += (ids.empty() ? "" : ", ") + std::string(id);
        std::fprintf(m_c.out, "%-10s %s  %6u  %6u        %02X     %02X %02X   %s\n", part.name,
                     SignatureText(part.signature).c_str(), part.nFlashBytes, part.nEepromBytes,
                     part.nFlashBusy, part.nEepromBusyFirst, part.nEepromBusySecond, ids.c_str());
    }
    return kDone;
}

int CommandRun::EraseCommand() {
    const ChipIdentity chip = Start(true);
    Erase();
    // A chip whose lock mode 3 hid its signature shows it now: the part is told again.
    m_part = &IdentifyPart(Link(), m_o, false);
    m_p.SetPart(*m_part);
    const ChipIdentity after = IdentifyChip(Link(), *m_part);
    if (after.lockMode != 1)
        throw Failure{kChipDisagreed, "The chip still reads lock mode " +
                                          std::to_string(after.lockMode) + " after the erase."};
    Summary(SessionText("Erased in %.1f s%s.", Seconds(),
                        chip.lockMode != 1 ? " (the lock bits are cleared)" : ""));
    return kDone;
}

int CommandRun::Blank() {
    const ChipIdentity chip = Start(true);
    RequireReadable(chip);
    const std::size_t size = m_part->nFlashBytes;
    m_phases.BlankCheck(*m_part);
    Summary(SessionText("Blank: all %zu bytes of the flash read 0xFF (%.1f s).", size, Seconds()));
    return kDone;
}

// The flash from FILE, then the EEPROM from --eeprom's file or from the ELF file's .eeprom
// section, in one session: after the erase, which clears the EEPROM too.
int CommandRun::Write() {
    m_station.OpenLog();
    MemoryImage elfEeprom(Memory::Eeprom, ImageCapacity(Memory::Eeprom, ChosenPart(m_o)));
    MemoryImage image = ReadFile(Memory::Flash, &elfEeprom);
    std::optional<MemoryImage> eeprom;
    std::string eepromName;
    std::string eepromFormat;
    std::size_t elfEepromLeft = 0; // the ELF file's EEPROM bytes that are not written
    if (m_o.flashOnly || !m_o.eepromFile.empty()) {
        elfEepromLeft = elfEeprom.SetCount();
    } else if (elfEeprom.SetCount() != 0) {
        if (const isp::Part* chosen = ChosenPart(m_o))
            RequireFits(elfEeprom, *chosen);
        eeprom = elfEeprom;
        eepromName = m_o.file;
        eepromFormat = m_fileFormat;
    }
    if (!m_o.eepromFile.empty()) {
        eeprom = ReadFileAt(Memory::Eeprom, m_o.eepromFile, eepromFormat);
        eepromName = m_o.eepromFile;
    }
    const auto sayLeft = [&] {
        if (elfEepromLeft != 0)
            Summary(
                SessionText("The %zu bytes of EEPROM data in %s were not written (%s).",
                            elfEepromLeft, formats::StreamName(m_o.file, true).c_str(),
                            m_o.flashOnly ? "--flash-only" : "--eeprom gave the EEPROM's file"));
    };
    if (!eeprom && NothingFor(image, "written")) {
        sayLeft();
        return kDone;
    }
    m_station.TakeSerial();
    MemoryImage serialEeprom(Memory::Eeprom);
    m_station.PlaceSerial(image, serialEeprom);
    const bool flashData = image.SetCount() != 0;
    const ChipIdentity chip = Start();
    m_station.ChipIdentified(chip, *m_part);
    RequireFits(image, *m_part);
    std::optional<MemoryImage> kept; // the EEPROM read before the erase, to write back
    if (eeprom)
        RequireFits(*eeprom, *m_part, eepromName);
    // Without flash data there is nothing to erase for: the EEPROM's bytes are written over.
    if (m_o.noErase || !flashData)
        RequireProgrammable(chip);
    else if (m_o.keepEeprom)
        kept = EraseKeepingEeprom(chip);
    else
        Erase();
    std::size_t skipped = 0;
    std::size_t written = 0;
    std::size_t verified = 0;
    std::size_t eepromWritten = 0;
    std::size_t eepromUnchanged = 0;
    std::size_t eepromVerified = 0;
    std::string eepromSaid;
    // From the erase to the write-back the EEPROM lives in its file: whatever ends the
    // command meanwhile, the user hears where it is.
    try {
        if (flashData) {
            written = WriteFlash(image, skipped);
            if (!m_o.noVerify)
                verified = Verify(image);
        }
        if (kept) {
            std::size_t unchanged = 0;
            const std::size_t back = WriteEeprom(*kept, unchanged);
            Verify(*kept);
            std::error_code ec;
            std::filesystem::remove(KeptEepromPath(m_o), ec);
            eepromSaid =
                SessionText(" The EEPROM was kept: %zu bytes written back and verified.", back);
        } else if (m_o.keepEeprom) {
            eepromSaid = " The EEPROM was kept by EESAVE.";
        }
        if (eeprom && eeprom->SetCount() != 0) {
            eepromWritten = WriteEeprom(*eeprom, eepromUnchanged);
            if (!m_o.noVerify)
                eepromVerified = Verify(*eeprom);
        }
        // The erase left the EEPROM blank (or kept it), so a serial number there is written
        // after the flash (and after the EEPROM's file, over its bytes at the number's place).
        if (serialEeprom.SetCount() != 0) {
            std::size_t unchanged = 0;
            WriteEeprom(serialEeprom, unchanged);
            Verify(serialEeprom);
        }
    } catch (...) {
        if (kept)
            std::fprintf(m_c.err,
                         "tarvik-cli: the EEPROM as it was before the erase is saved in %s; "
                         "'tarvik-cli eeprom write %s' writes it back.\n",
                         KeptEepromPath(m_o).c_str(), KeptEepromPath(m_o).c_str());
        throw;
    }
    m_station.ChipVerified();
    if (const std::string details = PollingDetails(); !details.empty())
        Verbose(details);
    if (flashData)
        Summary(SessionText("Wrote %zu bytes from %s, skipped %zu (0xFF), verified %zu, in %.1f s.",
                            written, FileAndFormat().c_str(), skipped, verified, Seconds()) +
                eepromSaid);
    else
        NothingFor(image, "written");
    if (eeprom && eeprom->SetCount() != 0)
        Summary(
            SessionText("Wrote %zu EEPROM bytes from %s (%s), skipped %zu (unchanged), verified "
                        "%zu.",
                        eepromWritten, formats::StreamName(eepromName, true).c_str(),
                        eepromFormat.c_str(), eepromUnchanged, eepromVerified));
    else if (eeprom)
        Summary(formats::StreamName(eepromName, true) + " holds no EEPROM data: nothing written");
    sayLeft();
    if (const std::string serial = m_station.SerialSummary(); !serial.empty())
        Summary(serial);
    return kDone;
}

// The erase of write --keep-eeprom. A part with EESAVE (and no lock bit that keeps its fuses
// from being written) has the fuse programmed for the erase and given back its old value
// after it. Any other part has its EEPROM read and saved into a file first, for the
// caller to write back after the flash.
std::optional<MemoryImage> CommandRun::EraseKeepingEeprom(const ChipIdentity& chip) {
    const isp::FuseBit* eesave = m_part->HasHighFuses() ? m_part->HighFuse("EESAVE") : nullptr;
    if (eesave != nullptr && chip.lockMode == 1) {
        const BYTE high = FuseBytes().high;
        const bool wasProgrammed = (high & eesave->nMask) == 0;
        const auto setHigh = [&](BYTE value) {
            Programmer::CheckStop();
            isp::WriteHighFuses(Link(), *m_part, value);
            if (FuseBytes().high != value)
                throw Failure{
                    kChipDisagreed,
                    SessionText("The high fuse byte did not take 0x%02X for the erase that "
                                "keeps the EEPROM; nothing was erased.",
                                value)};
        };
        if (!wasProgrammed)
            setHigh(static_cast<BYTE>(high & ~eesave->nMask));
        Erase();
        if (!wasProgrammed)
            setHigh(high);
        Verbose("EESAVE programmed for the erase kept the EEPROM.");
        return std::nullopt;
    }
    RequireReadable(chip);
    MemoryImage eeprom = ReadMemory(Memory::Eeprom);
    const std::string path = KeptEepromPath(m_o);
    if (const formats::FileResult r =
            formats::WriteImageFile(path, eeprom, eeprom.Size(), formats::Format::IntelHex);
        !r.ok)
        throw Failure{kUsageOrFile, "The EEPROM could not be kept in " + path + " (" + r.message +
                                        "); nothing was erased."};
    Verbose("The EEPROM is kept in " + path + " until it is written back.");
    Erase();
    return eeprom;
}

int CommandRun::RunLogged() {
    // m_summary is read once Run() is over: it holds what the command said by then.
    return RunRecorded(
        m_station, [this] { return Run(); }, [this] { return Seconds(); }, m_summary, m_c.err);
}

int CommandRun::VerifyCommand(Memory memory) {
    const MemoryImage image = ReadFile(memory);
    if (NothingFor(image, "verified"))
        return kDone;
    const ChipIdentity chip = Start(true);
    RequireFits(image, *m_part);
    RequireReadable(chip);
    const std::size_t verified = Verify(image);
    Summary(SessionText("Verified %zu bytes of the %s in %.1f s: they match %s.", verified,
                        MemoryName(memory), Seconds(), FileAndFormat().c_str()));
    return kDone;
}

int CommandRun::Read(Memory memory) {
    // A file that cannot be made is found before the chip is read, not after.
    if (const formats::FileResult r = formats::CheckImageDestination(m_o.file); !r.ok)
        throw Failure{kUsageOrFile, r.message + "; nothing was read from the chip."};
    const ChipIdentity chip = Start(true);
    RequireReadable(chip);
    const MemoryImage image = ReadMemory(memory);
    m_p.Release();
    // The erased rest of the flash says nothing; the EEPROM is always read whole.
    const std::size_t end = memory == Memory::Flash && !m_o.all
                                ? formats::EndWithoutErasedTail(image)
                                : PartSize(memory);
    SaveFile(image, end);
    return kDone;
}

int CommandRun::EepromWrite() {
    const MemoryImage image = ReadFile(Memory::Eeprom);
    if (NothingFor(image, "written"))
        return kDone;
    const ChipIdentity chip = Start();
    RequireFits(image, *m_part);
    RequireProgrammable(chip);
    std::size_t unchanged = 0;
    const std::size_t written = WriteEeprom(image, unchanged);
    std::size_t verified = 0;
    if (!m_o.noVerify)
        verified = Verify(image);
    if (const std::string details = PollingDetails(); !details.empty())
        Verbose(details);
    Summary(SessionText("Wrote %zu EEPROM bytes from %s, skipped %zu (unchanged), verified %zu, in "
                        "%.1f s.",
                        written, FileAndFormat().c_str(), unchanged, verified, Seconds()));
    return kDone;
}

// On a part that cannot read its lock bits, lock mode 3 shows as the hidden signature;
// lock mode 2 leaves nothing to read, and the summary says so.
int CommandRun::Lock() {
    const ChipIdentity chip = Start(true);
    if (chip.lockMode >= m_o.lockMode) {
        Summary("The chip is in lock mode " + std::to_string(chip.lockMode) + " already.");
        return kDone;
    }
    Programmer::CheckStop();
    isp::WriteLockMode(Link(), *m_part, m_o.lockMode);
    const ChipIdentity after = IdentifyChip(Link(), *m_part);
    const bool checkable = m_part->LockBitsReadable() || m_o.lockMode == 3;
    if (checkable && after.lockMode < m_o.lockMode)
        throw Failure{kChipDisagreed, "The chip reads lock mode " + std::to_string(after.lockMode) +
                                          " after writing the lock bits for mode " +
                                          std::to_string(m_o.lockMode) + "."};
    Summary("Lock mode " + LockModeMeaning(m_o.lockMode) +
            " set; only 'tarvik-cli erase' undoes it" +
            (checkable ? "."
                       : std::string("; the ") + m_part->name +
                             " cannot read its lock bits, so it was not checked."));
    return kDone;
}

BYTE CommandRun::FuseWanted(const ChipIdentity& chip) {
    const isp::Part& part = *m_part;
    if (part.fuseAccess == isp::FuseAccess::None)
        throw Failure{kChipDisagreed, std::string("The ") + part.name +
                                          " has no fuse the serial interface can write."};
    BYTE fuses = chip.fuses;
    if (m_o.fuseValue) {
        if (part.fuseAccess == isp::FuseAccess::BitZeroOfLockByte)
            throw Failure{kUsageOrFile, std::string("The ") + part.name + "'s one fuse is " +
                                            part.Fuses().back().name + ": fuse " +
                                            part.Fuses().back().name + " on|off."};
        return static_cast<BYTE>(*m_o.fuseValue);
    }
    for (const isp::FuseBit& bit : part.Fuses()) {
        std::string name;
        for (const char* c = bit.name; *c != '\0'; ++c)
            name += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        if (name != m_o.fuseName)
            continue;
        if (!bit.bWritable)
            throw Failure{kChipDisagreed,
                          std::string(bit.name) + " cannot be changed over the serial interface."};
        return static_cast<BYTE>(m_o.fstrtOn ? fuses & ~bit.nMask : fuses | bit.nMask);
    }
    std::string names;
    for (const isp::FuseBit& bit : part.Fuses())
        if (bit.bWritable)
            names += (names.empty() ? "" : ", ") + std::string(bit.name);
    throw Failure{kUsageOrFile, std::string("The ") + part.name + " has no fuse named '" +
                                    m_o.fuseName + "'; its fuses: " + names + "."};
}

int CommandRun::Fuse() {
    const ChipIdentity chip = Start();
    if (m_part->HasHighFuses()) {
        if (m_o.fuseValue)
            throw Failure{kUsageOrFile, std::string("The ") + m_part->name +
                                            " has two fuse bytes: fuse low VALUE or fuse high "
                                            "VALUE."};
        // A bit by name, in whichever byte holds it.
        for (const FuseByteKind kind : {FuseByteKind::Low, FuseByteKind::High}) {
            const auto bits = kind == FuseByteKind::Low ? m_part->Fuses() : m_part->HighFuses();
            const BYTE now = kind == FuseByteKind::Low ? chip.fuses : chip.highFuses;
            for (const isp::FuseBit& bit : bits) {
                std::string name;
                for (const char* c = bit.name; *c != '\0'; ++c)
                    name += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
                if (name == m_o.fuseName)
                    return WriteFuseByteGuarded(
                        chip, kind,
                        static_cast<BYTE>(m_o.fstrtOn ? now & ~bit.nMask : now | bit.nMask));
            }
        }
        throw Failure{kUsageOrFile, std::string("The ") + m_part->name + " has no fuse named '" +
                                        m_o.fuseName +
                                        "'; 'tarvik-cli fuse read' lists its fuses."};
    }
    RequireProgrammable(chip);
    const BYTE wanted = FuseWanted(chip);
    Programmer::CheckStop();
    isp::WriteFuses(Link(), *m_part, wanted);
    const ChipIdentity after = IdentifyChip(Link(), *m_part);
    // Only the bits the serial interface writes are compared.
    BYTE writable = 0;
    for (const isp::FuseBit& bit : m_part->Fuses())
        if (bit.bWritable)
            writable = static_cast<BYTE>(writable | bit.nMask);
    if ((after.fuses & writable) != (wanted & writable)) {
        if (m_part->fuseAccess == isp::FuseAccess::BitZeroOfLockByte)
            throw Failure{kChipDisagreed,
                          std::string("The ") + m_part->Fuses().back().name + " fuse still reads " +
                              ((after.fuses & 0x01) == 0 ? "programmed" : "unprogrammed") + "."};
        throw Failure{kChipDisagreed, SessionText("The fuses read 0x%02X after 0x%02X was written.",
                                                  after.fuses, wanted)};
    }
    std::string said;
    if (m_part->fuseAccess == isp::FuseAccess::BitZeroOfLockByte) {
        const isp::FuseBit& fuse = m_part->Fuses().back();
        const bool programmed = (wanted & fuse.nMask) == 0;
        said = std::string(fuse.name) + " fuse " +
               (programmed ? "programmed (" : "unprogrammed (") +
               (programmed ? fuse.pszProgrammed : fuse.pszUnprogrammed) + ").";
    } else {
        said =
            SessionText("Fuses 0x%02X: ", wanted) + isp::FuseBitsText(*m_part, wanted, ", ") + ".";
    }
    if (m_part->bFusePowerCycle)
        said += std::string(" The ") + m_part->name +
                " takes a changed fuse only at its next power-up: switch the board off and on.";
    Summary(said);
    return kDone;
}

int CommandRun::FuseRead() {
    const ChipIdentity chip = Start(true);
    RequireReadable(chip);
    if (!chip.hasFuses)
        throw Failure{kChipDisagreed, std::string("The ") + m_part->name +
                                          " has no fuse the serial interface can read."};
    if (chip.hasHighFuses) {
        std::fprintf(m_c.out, "Fuses of the %s: low 0x%02X, high 0x%02X\nClock: %s\n", m_part->name,
                     chip.fuses, chip.highFuses, isp::ClockSourceText(*m_part, chip.fuses).c_str());
        std::fprintf(m_c.out, "Low fuse byte 0x%02X:\n%s\nHigh fuse byte 0x%02X:\n%s\n", chip.fuses,
                     isp::FuseBitsText(*m_part, chip.fuses).c_str(), chip.highFuses,
                     isp::FuseBitsText(m_part->HighFuses(), chip.highFuses).c_str());
        return kDone;
    }
    std::fprintf(m_c.out, "Fuses of the %s: 0x%02X\n%s\n", m_part->name, chip.fuses,
                 isp::FuseBitsText(*m_part, chip.fuses).c_str());
    return kDone;
}

int CommandRun::FuseByteCommand() {
    const ChipIdentity chip = Start();
    if (!m_part->HasHighFuses())
        throw Failure{kUsageOrFile, std::string("The ") + m_part->name +
                                        " has no low and high fuse bytes: 'tarvik-cli fuse read' "
                                        "shows what it has."};
    return WriteFuseByteGuarded(chip, m_o.fuseHigh ? FuseByteKind::High : FuseByteKind::Low,
                                static_cast<BYTE>(*m_o.fuseValue));
}

int CommandRun::WriteFuseByteGuarded(const ChipIdentity& chip, FuseByteKind kind, BYTE wanted) {
    // Three reads of both bytes before anything is written: a cable that garbles a bit now
    // and then would make the old value, and so the bits kept, a guess.
    BYTE lows[3];
    BYTE highs[3];
    for (int i = 0; i < 3; ++i) {
        const isp::FuseBytes bytes = FuseBytes();
        lows[i] = bytes.low;
        highs[i] = bytes.high;
    }
    if (lows[0] != lows[1] || lows[1] != lows[2] || highs[0] != highs[1] || highs[1] != highs[2])
        throw Failure{
            kChipDisagreed,
            SessionText("The fuses read differently three times (low 0x%02X, 0x%02X, 0x%02X; "
                        "high 0x%02X, 0x%02X, 0x%02X): the cable or the adapter garbles "
                        "bits. Nothing was written; try a shorter cable or --sck-us 20.",
                        lows[0], lows[1], lows[2], highs[0], highs[1], highs[2])};
    RequireProgrammable(chip);
    const BYTE old = kind == FuseByteKind::Low ? lows[0] : highs[0];
    const char* which = FuseByteName(kind);
    const FuseVerdict verdict = JudgeFuseByte(*m_part, kind, lows[0], old, wanted);
    if (old == wanted) {
        Summary(SessionText("The %s fuse byte is 0x%02X already: nothing written.", which, old));
        return kDone;
    }
    std::string change = SessionText("The %s fuse byte of the %s: 0x%02X -> 0x%02X", which,
                                     m_part->name, old, wanted);
    for (const std::string& line : verdict.changes)
        change += "\n  " + line;
    Summary(change);
    if (!verdict.refusal.empty())
        throw Failure{kUsageOrFile, verdict.refusal + " Nothing was written."};
    if (!verdict.needsYes.empty() && !m_o.yes)
        throw Failure{kUsageOrFile,
                      verdict.needsYes + " Nothing was written; --yes writes it all the same."};
    Programmer::CheckStop();
    if (kind == FuseByteKind::Low)
        isp::WriteFuses(Link(), *m_part, wanted);
    else
        isp::WriteHighFuses(Link(), *m_part, wanted);
    const isp::FuseBytes now = FuseBytes();
    const BYTE after = kind == FuseByteKind::Low ? now.low : now.high;
    if (after != wanted)
        throw Failure{kChipDisagreed, SessionText("The %s fuse byte reads 0x%02X after 0x%02X was "
                                                  "written.",
                                                  which, after, wanted)};
    if (verdict.locksOut) {
        RecordFuseLockOut(m_o, SessionText("the %s fuse byte of the %s was set to 0x%02X: ", which,
                                           m_part->name, wanted) +
                                   verdict.needsYes);
        Summary(
            SessionText("Written and read back. From its next reset the %s will no longer answer "
                        "here unless the board has what it now needs.",
                        m_part->name));
    } else {
        Summary("Written and read back.");
    }
    return kDone;
}

} // namespace

int RunCommand(CommandContext& context) {
    if (context.options.command == cli::Command::Probe)
        return RunProbe(context);
    if (context.options.command == cli::Command::Session)
        return RunSession(context);
    CommandRun command(context);
    return command.RunLogged();
}

} // namespace cli
