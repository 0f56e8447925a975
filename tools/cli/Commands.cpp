#include "tools/cli/Commands.h"

#include "base/Clock.h"
#include "formats/ImageFile.h"
#include "isp/Instructions.h"
#include "isp/RunControl.h"
#include "tools/cli/ChipChecks.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/Station.h"

#include <csignal>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace cli {

namespace {

using formats::Memory;
using formats::MemoryImage;

// printf into a string of whatever length it takes (a summary names the file's path).
std::string Format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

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
    MemoryImage ReadFile(Memory memory) {
        MemoryImage image(memory);
        const formats::FileResult r = formats::ReadImageFile(m_o.file, m_o.format, image);
        if (!r.ok)
            throw Failure{kUsageOrFile, r.message};
        for (const std::string& warning : r.warnings)
            std::fprintf(m_c.err, "tarvik-cli: warning: %s\n", warning.c_str());
        m_fileFormat = formats::FormatName(r.format);
        Verbose(m_o.file + ": " + m_fileFormat + ", " + std::to_string(image.SetCount()) +
                " bytes for the " + MemoryName(memory));
        return image;
    }

    // "blink.rom (Intel HEX)": the file as the summary names it.
    std::string FileAndFormat() const { return m_o.file + " (" + m_fileFormat + ")"; }

    // A file without a byte for the memory leaves it as it is and succeeds, so that a
    // Makefile's step for a program without EEPROM data goes through; true when said so.
    bool NothingFor(const MemoryImage& image, const char* done) {
        if (image.SetCount() != 0)
            return false;
        Summary(m_o.file + " holds no " + MemoryName(image.Kind()) + " data: nothing " + done);
        return true;
    }

    // Opens the port, takes the chip into programming mode and reads who it is.
    ChipIdentity Start() {
        m_p.OpenPort();
        Verbose("Port: " + m_p.PortDescription());
        Verbose("Timing: " + m_p.TimingDescription());
        m_p.Begin();
        const ChipIdentity chip = IdentifyChip(Link());
        Verbose("Signature: " + SignatureText(chip.signature) + " (" +
                SignatureMeaning(chip.signature) + "), lock mode " + std::to_string(chip.lockMode));
        return chip;
    }

    void Erase() {
        m_c.progress.Begin("Erasing", 1);
        Programmer::CheckStop();
        isp::ChipErase(Link());
        m_p.Timing().ChipEraseWait(Link());
        m_p.Restart();
        m_c.progress.End();
    }

    // After a write with the fast timing: a byte that did not read back ends the command.
    void CheckWritten() {
        if (isp::FastTiming* fast = m_p.Fast()) {
            if (const auto failure = fast->TakeFailure()) {
                m_c.progress.End(false);
                // A busy byte reads 0xFF; anything else is what the write left there. A
                // flash write only clears bits, so over an earlier one it leaves the AND.
                if (!failure->bEeprom && failure->nRead != 0xFF)
                    throw Failure{
                        kChipDisagreed,
                        Format("The flash byte at 0x%04X reads 0x%02X after 0x%02X was written%s",
                               failure->nAddress, failure->nRead, failure->nExpected,
                               m_o.noErase ? ": a write only clears bits, so a byte written "
                                             "before needs an erase (write without --no-erase)."
                                           : "."),
                    };
                throw Failure{
                    kChipDisagreed,
                    Format("The %s byte at 0x%04X did not read back in time: it reads 0x%02X, "
                           "0x%02X was written (waited %u ms; --byte-delay waits longer).",
                           failure->bEeprom ? "EEPROM" : "flash", failure->nAddress, failure->nRead,
                           failure->nExpected,
                           static_cast<unsigned>(fast->ByteWaitBoundMicroseconds() / 1000))};
            }
        }
    }

    BYTE ReadByte(Memory memory, std::size_t address) {
        Programmer::CheckStop();
        return memory == Memory::Flash ? isp::ReadFlashByte(Link(), static_cast<DWORD>(address))
                                       : isp::ReadEepromByte(Link(), static_cast<DWORD>(address));
    }

    // Flash bytes that are to be 0xFF are left out: after the erase they are 0xFF already,
    // and without it writing 0xFF cannot change a flash bit.
    std::size_t WriteFlash(const MemoryImage& image, std::size_t& skipped) {
        std::vector<std::size_t> todo;
        for (std::size_t a = 0; a < image.Size(); ++a)
            if (image.IsSet(a)) {
                if (image.At(a) == 0xFF)
                    ++skipped;
                else
                    todo.push_back(a);
            }
        m_c.progress.Begin("Writing", todo.size());
        for (std::size_t i = 0; i < todo.size(); ++i) {
            Programmer::CheckStop();
            const auto a = static_cast<DWORD>(todo[i]);
            isp::WriteFlashByte(Link(), a, image.At(a));
            m_p.Timing().FlashWriteWait(Link(), a, image.At(a));
            CheckWritten();
            m_c.progress.Advance(i + 1);
        }
        m_c.progress.End();
        return todo.size();
    }

    // An EEPROM byte is erased and rewritten by every write, so only the bytes that differ
    // from the file are written: fewer waits and less wear.
    std::size_t WriteEeprom(const MemoryImage& image, std::size_t& unchanged) {
        std::size_t written = 0;
        m_c.progress.Begin("Writing", image.SetCount());
        std::size_t done = 0;
        for (std::size_t a = 0; a < image.Size(); ++a) {
            if (!image.IsSet(a))
                continue;
            if (ReadByte(Memory::Eeprom, a) == image.At(a)) {
                ++unchanged;
            } else {
                Programmer::CheckStop();
                isp::WriteEepromByte(Link(), static_cast<DWORD>(a), image.At(a));
                m_p.Timing().EepromWriteWait(Link(), static_cast<DWORD>(a), image.At(a));
                CheckWritten();
                ++written;
            }
            m_c.progress.Advance(++done);
        }
        m_c.progress.End();
        return written;
    }

    std::size_t Verify(const MemoryImage& image) {
        m_c.progress.Begin("Verifying", image.SetCount());
        std::size_t done = 0;
        for (std::size_t a = 0; a < image.Size(); ++a) {
            if (!image.IsSet(a))
                continue;
            const BYTE got = ReadByte(image.Kind(), a);
            if (got != image.At(a)) {
                m_c.progress.End(false);
                throw Failure{kChipDisagreed,
                              Format("Verify failed at %s byte 0x%04X: the file has 0x%02X, the "
                                     "chip reads 0x%02X.",
                                     MemoryName(image.Kind()), static_cast<unsigned>(a),
                                     image.At(a), got)};
            }
            m_c.progress.Advance(++done);
        }
        m_c.progress.End();
        return done;
    }

    MemoryImage ReadMemory(Memory memory) {
        MemoryImage image(memory);
        m_c.progress.Begin("Reading", image.Size());
        for (std::size_t a = 0; a < image.Size(); ++a) {
            image.Set(a, ReadByte(memory, a));
            m_c.progress.Advance(a + 1);
        }
        m_c.progress.End();
        return image;
    }

    void SaveFile(const MemoryImage& image, std::size_t end) {
        const formats::Format format = m_o.format.value_or(formats::FormatForName(m_o.file));
        const formats::FileResult r = formats::WriteImageFile(m_o.file, image, end, format);
        if (!r.ok)
            throw Failure{kUsageOrFile, r.message};
        Summary(Format("Read %zu bytes of the %s into %s (%s) in %.1f s.", end,
                       MemoryName(image.Kind()), m_o.file.c_str(),
                       formats::FormatName(format).c_str(), Seconds()));
    }

    std::string PollingDetails() {
        isp::FastTiming* fast = m_p.Fast();
        if (fast == nullptr || fast->Statistics().nPolled == 0)
            return {};
        const auto& s = fast->Statistics();
        return Format("Polling: %u writes read back after %.2f ms on average (%.2f reads each), "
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

    CommandContext& m_c;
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
    case cli::Command::Probe:
    case cli::Command::None:
        break;
    }
    return kUsageOrFile;
}

int CommandRun::Info() {
    const ChipIdentity chip = Start();
    std::fprintf(m_c.out, "Port:       %s\n", m_p.PortDescription().c_str());
    if (chip.SignatureHidden())
        std::fprintf(m_c.out, "Signature:  unreadable (lock mode 3; 'tarvik-cli erase' unlocks "
                              "the chip and clears it)\n");
    else
        std::fprintf(m_c.out, "Signature:  %s (%s)\n", SignatureText(chip.signature).c_str(),
                     SignatureMeaning(chip.signature).c_str());
    std::fprintf(m_c.out, "Lock mode:  %s\n", LockModeMeaning(chip.lockMode).c_str());
    std::fprintf(m_c.out, "FSTRT fuse: %s\n", FstrtMeaning(chip.fstrtProgrammed).c_str());
    return kDone;
}

int CommandRun::EraseCommand() {
    const ChipIdentity chip = Start();
    RequireAt90s8535(chip, m_o.force, true);
    Erase();
    const ChipIdentity after = IdentifyChip(Link());
    if (after.lockMode != 1)
        throw Failure{kChipDisagreed, "The chip still reads lock mode " +
                                          std::to_string(after.lockMode) + " after the erase."};
    Summary(Format("Erased in %.1f s%s.", Seconds(),
                   chip.lockMode != 1 ? " (the lock bits are cleared)" : ""));
    return kDone;
}

int CommandRun::Blank() {
    const ChipIdentity chip = Start();
    RequireReadable(chip);
    m_c.progress.Begin("Checking", formats::kFlashBytes);
    for (std::size_t a = 0; a < formats::kFlashBytes; ++a) {
        const BYTE got = ReadByte(Memory::Flash, a);
        if (got != 0xFF) {
            m_c.progress.End(false);
            throw Failure{kChipDisagreed,
                          Format("Not blank: the flash byte at 0x%04X reads 0x%02X.",
                                 static_cast<unsigned>(a), got)};
        }
        m_c.progress.Advance(a + 1);
    }
    m_c.progress.End();
    Summary(Format("Blank: all 8192 bytes of the flash read 0xFF (%.1f s).", Seconds()));
    return kDone;
}

int CommandRun::Write() {
    MemoryImage image = ReadFile(Memory::Flash);
    if (NothingFor(image, "written"))
        return kDone;
    m_station.Prepare();
    MemoryImage serialEeprom(Memory::Eeprom);
    m_station.PlaceSerial(image, serialEeprom);
    const ChipIdentity chip = Start();
    m_station.ChipIdentified(chip);
    RequireAt90s8535(chip, m_o.force, false);
    if (m_o.noErase)
        RequireProgrammable(chip);
    else
        Erase();
    std::size_t skipped = 0;
    const std::size_t written = WriteFlash(image, skipped);
    std::size_t verified = 0;
    if (!m_o.noVerify)
        verified = Verify(image);
    // The erase left the EEPROM blank, so a serial number there is written after the flash.
    if (serialEeprom.SetCount() != 0) {
        std::size_t unchanged = 0;
        WriteEeprom(serialEeprom, unchanged);
        Verify(serialEeprom);
    }
    m_station.ChipVerified();
    if (const std::string details = PollingDetails(); !details.empty())
        Verbose(details);
    Summary(Format("Wrote %zu bytes from %s, skipped %zu (0xFF), verified %zu, in %.1f s.", written,
                   FileAndFormat().c_str(), skipped, verified, Seconds()));
    if (const std::string serial = m_station.SerialSummary(); !serial.empty())
        Summary(serial);
    return kDone;
}

int CommandRun::RunLogged() {
    const auto record = [this](const char* result, const std::string& message) {
        if (const std::string error = m_station.Record(result, message, Seconds()); !error.empty())
            std::fprintf(m_c.err, "tarvik-cli: %s\n", error.c_str());
    };
    int status = kDone;
    try {
        status = Run();
    } catch (const Failure& failure) {
        record("failed", failure.message);
        throw;
    } catch (const Interrupted& interrupted) {
        record("stopped", std::string("stopped by SIG") + sigabbrev_np(interrupted.signal));
        throw;
    } catch (const isp::RunStopped&) {
        record("stopped", std::string("stopped by SIG") + sigabbrev_np(Programmer::StopSignal()));
        throw;
    }
    if (const std::string error = m_station.Record("ok", m_summary, Seconds()); !error.empty())
        throw Failure{kUsageOrFile, error + "; the chip itself is done."};
    return status;
}

int CommandRun::VerifyCommand(Memory memory) {
    const MemoryImage image = ReadFile(memory);
    if (NothingFor(image, "verified"))
        return kDone;
    const ChipIdentity chip = Start();
    RequireReadable(chip);
    const std::size_t verified = Verify(image);
    Summary(Format("Verified %zu bytes of the %s in %.1f s: they match %s.", verified,
                   MemoryName(memory), Seconds(), FileAndFormat().c_str()));
    return kDone;
}

int CommandRun::Read(Memory memory) {
    // A file that cannot be made is found before the chip is read, not after.
    if (const formats::FileResult r = formats::CheckImageDestination(m_o.file); !r.ok)
        throw Failure{kUsageOrFile, r.message + "; nothing was read from the chip."};
    const ChipIdentity chip = Start();
    RequireReadable(chip);
    const MemoryImage image = ReadMemory(memory);
    m_p.Release();
    // The erased rest of the flash says nothing; the EEPROM is always read whole.
    const std::size_t end =
        memory == Memory::Flash && !m_o.all ? formats::EndWithoutErasedTail(image) : image.Size();
    SaveFile(image, end);
    return kDone;
}

int CommandRun::EepromWrite() {
    const MemoryImage image = ReadFile(Memory::Eeprom);
    if (NothingFor(image, "written"))
        return kDone;
    const ChipIdentity chip = Start();
    RequireAt90s8535(chip, m_o.force, false);
    RequireProgrammable(chip);
    std::size_t unchanged = 0;
    const std::size_t written = WriteEeprom(image, unchanged);
    std::size_t verified = 0;
    if (!m_o.noVerify)
        verified = Verify(image);
    if (const std::string details = PollingDetails(); !details.empty())
        Verbose(details);
    Summary(Format("Wrote %zu EEPROM bytes from %s, skipped %zu (unchanged), verified %zu, in "
                   "%.1f s.",
                   written, FileAndFormat().c_str(), unchanged, verified, Seconds()));
    return kDone;
}

int CommandRun::Lock() {
    const ChipIdentity chip = Start();
    if (chip.lockMode >= m_o.lockMode) {
        Summary("The chip is in lock mode " + std::to_string(chip.lockMode) + " already.");
        return kDone;
    }
    RequireAt90s8535(chip, m_o.force, false);
    Programmer::CheckStop();
    isp::WriteLockBits(Link(),
                       m_o.lockMode == 2 ? isp::at90s8535::kLockMode2 : isp::at90s8535::kLockMode3);
    m_p.Timing().LockBitsWait(Link());
    const ChipIdentity after = IdentifyChip(Link());
    if (after.lockMode < m_o.lockMode)
        throw Failure{kChipDisagreed, "The chip reads lock mode " + std::to_string(after.lockMode) +
                                          " after writing the lock bits for mode " +
                                          std::to_string(m_o.lockMode) + "."};
    Summary("Lock mode " + LockModeMeaning(m_o.lockMode) +
            " set; only 'tarvik-cli erase' undoes it.");
    return kDone;
}

int CommandRun::Fuse() {
    const ChipIdentity chip = Start();
    RequireAt90s8535(chip, m_o.force, false);
    RequireProgrammable(chip);
    Programmer::CheckStop();
    isp::WriteFstrt(Link(), m_o.fstrtOn ? TRUE : FALSE);
    m_p.Timing().FuseWriteWait(Link());
    const ChipIdentity after = IdentifyChip(Link());
    if (after.fstrtProgrammed != m_o.fstrtOn)
        throw Failure{kChipDisagreed, std::string("The FSTRT fuse still reads ") +
                                          (after.fstrtProgrammed ? "programmed" : "unprogrammed") +
                                          "."};
    Summary("FSTRT fuse " + FstrtMeaning(m_o.fstrtOn) + ".");
    return kDone;
}

} // namespace

int RunCommand(CommandContext& context) {
    if (context.options.command == cli::Command::Probe)
        return RunProbe(context);
    CommandRun command(context);
    return command.RunLogged();
}

} // namespace cli
