// The order of every caption, bar call, instruction and wait below is what the window's
// users and tests see; each operation keeps its own (Erase steps the bar before its wait,
// the lock operations after the release).
#include "isp/DeviceOperations.h"

#include "base/Clock.h"
#include "isp/Instructions.h"
#include "isp/PartOperations.h"
#include "isp/ProgressPercent.h"
#include "port/ParallelPort.h"

#include <algorithm>
#include <cstdio>

namespace isp {

namespace {

const char* const kNoDeviceText =
    "No device answers.\n\nCheck that the adapter is plugged into the selected port, that the "
    "chip has power, and try a larger bit delay.";
const char* const kEraseIncompleteText =
    "Erase did not complete: the chip still holds data.\n\nRaise the Byte delay and erase again.";
const char* const kProgramErrorPattern =
    "Program Error at address 0x%04X: the chip holds 0x%02X, the file 0x%02X.\n\nThe chip may be "
    "locked (erase it first), or its writes need more time: raise the Byte delay.";
const char* const kLockBitsPattern = "The lock bits did not take: the chip reads 0x%02X.";
const char* const kFlashLockedText =
    "The chip is in lock mode 3: its flash cannot be read.\n\nErase unlocks the chip (and "
    "clears the flash and the EEPROM).";
const char* const kImageTooLargePattern =
    "The image does not fit the %s: it reaches byte 0x%04X, the chip's flash holds %u bytes.";
const char* const kLockUncheckedPattern =
    "The %s cannot read its lock bits back: whether it now refuses programming could not be "
    "checked.";
const char* const kWrongPartPattern =
    "The chip's signature is %s (%s), not the %s's (%s) chosen under Chip Type.\n\nChoose the "
    "chip's part, or Detect from the chip, under Chip Type in the window menu.";
const char* const kUnknownPartPattern =
    "The chip's signature is %s, which is no part in Tarvik's table.\n\nChoose its part under "
    "Chip Type in the window menu.";
const char* const kNoPortText =
    "No port is chosen.\n\nChoose Lpt1, Lpt2 or Lpt3 under Lpt Port, then click Lock Bit again.";

template <typename... Values> std::string Format(const char* pattern, Values... values) {
    char text[320];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

// A stop asked for between two runs (Auto's steps) ends here, before the port is opened.
BOOL DeviceOperations::OpenPort() {
    m_link.Checkpoint();
    m_portOpener.OpenForRun();
    return m_link.Port().IsOpen();
}

BOOL DeviceOperations::BeginProgrammingRun(std::uint64_t nPulseNotBeforeUs) {
    // A part that gives no echo answers when its signature reads back.
    if (EnterProgramming(m_link, m_part, nPulseNotBeforeUs))
        return TRUE;
    m_messages.Show({MessageKind::NoDevice, kNoDeviceText});
    m_link.EndProgram();
    return FALSE;
}

BOOL DeviceOperations::BeginRunOnPart(std::uint64_t nPulseNotBeforeUs) {
    if (!BeginProgrammingRun(nPulseNotBeforeUs))
        return FALSE;
    if (!m_bConfirmPart)
        return TRUE;
    const std::array<BYTE, 3> signature = ReadSignature(m_link);
    if (signature == m_part->signature)
        return TRUE;
    const Part* found = PartWithSignature(signature);
    m_messages.Show({MessageKind::WrongPart,
                     Format(kWrongPartPattern, SignatureText(signature).c_str(),
                            found != nullptr ? found->name : "no part in Tarvik's table",
                            m_part->name, SignatureText(m_part->signature).c_str())});
    m_link.EndProgram();
    return FALSE;
}

BOOL DeviceOperations::DetectPart() {
    if (!OpenPort())
        return FALSE;
    TimingRun run(m_link.Timing());
    m_link.InitialReset();
    if (!m_link.ProgramEnable(AnswersWithoutEcho(m_link, nullptr))) {
        m_messages.Show({MessageKind::NoDevice, kNoDeviceText});
        m_link.EndProgram();
        return FALSE;
    }
    const std::array<BYTE, 3> signature = ReadSignature(m_link);
    m_link.EndProgram();
    const Part* found = PartWithSignature(signature);
    if (found == nullptr) {
        m_messages.Show({MessageKind::UnknownPart,
                         Format(kUnknownPartPattern, SignatureText(signature).c_str())});
        return FALSE;
    }
    m_part = found;
    m_bConfirmPart = false;
    return TRUE;
}

BOOL DeviceOperations::Erase() {
    m_progress.SetCaption("Erase");
    m_progress.SetRange(0, 1);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    if (!OpenPort())
        return FALSE;
    TimingRun run(m_link.Timing());
    if (!BeginRunOnPart())
        return FALSE;
    ChipErase(m_link);
    const std::uint64_t erased = platform::CurrentClock().NowMicroseconds();
    m_progress.StepIt();
    m_link.Timing().ChipEraseWait(m_link);
    // The AT90S parts take no instruction after Chip Erase until RESET has had a positive
    // pulse: once the erase is over, programming mode is entered again from the reset
    // sequence. The ATmegas go on once the erase's wait is over.
    if (m_part->bEraseNeedsResetPulse &&
        !BeginProgrammingRun(erased + m_part->LongestChipEraseUs()))
        return FALSE;
    // Word 0 only: enough to see an erase that did not run or did not finish in its wait,
    // at the cost of two instructions. Blank is the full check, and Auto runs it. Both
    // bytes are read every time, so that the run is the same whatever they hold.
    const BYTE low = ReadFlashByte(m_link, 0);
    const BYTE high = ReadFlashByte(m_link, 1);
    if (low != 0xFF || high != 0xFF) {
        const DWORD at = low != 0xFF ? 0 : 1;
        m_messages.Show(
            {MessageKind::EraseIncomplete, kEraseIncompleteText, at, 0xFF, at == 0 ? low : high});
        m_link.EndProgram();
        return FALSE;
    }
    m_link.EndProgram();
    m_progress.SetCaption("Erase Ok");
    return TRUE;
}

BOOL DeviceOperations::Blank() {
    m_progress.SetCaption("Blank Check");
    m_progress.SetPos(0);
    const DWORD words = m_part->FlashWords();
    m_progress.SetRange(0, static_cast<int>(words));
    m_progress.SetStep(1);
    if (!OpenPort())
        return FALSE;
    TimingRun run(m_link.Timing());
    if (!BeginProgrammingRun())
        return FALSE;
    for (DWORD w = 0; w < words; ++w) {
        for (DWORD b = 2 * w; b < 2 * w + 2; ++b) {
            const BYTE value = ReadFlashByte(m_link, b);
            if (value != 0xFF) {
                m_messages.Show({MessageKind::NotBlank, "Not Blank", b, 0xFF, value});
                m_link.EndProgram();
                return FALSE;
            }
        }
        // 4096 words keep the window's divisor of 41 (0 % to 99 %); other sizes count the
        // share of the words before this one.
        const DWORD percent = words == 4096 ? w / 41 : w * 100 / words;
        m_progress.SetCaption(Format("Blank Check %d%%", static_cast<int>(percent)));
        m_progress.StepIt();
    }
    m_link.EndProgram();
    m_progress.SetCaption("Blank Ok");
    return TRUE;
}

BOOL DeviceOperations::ImageFits(DWORD nLastAddress) {
    if (nLastAddress < m_part->nFlashBytes)
        return TRUE;
    m_messages.Show(
        {MessageKind::ImageTooLarge,
         Format(kImageTooLargePattern, m_part->name, static_cast<unsigned>(nLastAddress),
                static_cast<unsigned>(m_part->nFlashBytes)),
         nLastAddress});
    return FALSE;
}

BOOL DeviceOperations::Program(const FlashBytes& image, DWORD nLastAddress) {
    if (!ImageFits(nLastAddress))
        return FALSE;
    if (!OpenPort())
        return FALSE;
    TimingRun run(m_link.Timing());
    if (!BeginRunOnPart())
        return FALSE;
    if (!WriteFlash(image, nLastAddress)) {
        m_link.EndProgram();
        return FALSE;
    }
    m_link.EndProgram();
    m_progress.SetCaption("Program Flash Ok");
    return TRUE;
}

// Whole words up to the one holding the last address, both bytes of each, 0xFF included.
// Each byte is read back once its write has had its wait: a locked chip, a bit that no
// longer programs or a write slower than the wait all show there, on the byte they spoil,
// and the run stops.
int DeviceOperations::WriteFlash(const FlashBytes& image, DWORD nLastAddress) {
    m_progress.SetCaption("Program Flash");
    m_progress.SetPos(0);
    m_progress.SetRange(0, static_cast<int>(nLastAddress & 0xFFFF));
    m_progress.SetStep(1);
    const float divisor = progress::PercentDivisor(nLastAddress);
    if (m_part->PageMode())
        return WriteFlashPages(image, nLastAddress, divisor);
    for (DWORD w = 0; 2 * w < nLastAddress + 1; ++w) {
        for (DWORD b = 2 * w; b < 2 * w + 2; ++b) {
            WriteFlashByte(m_link, b, image[b]);
            m_link.Timing().FlashWriteWait(m_link, b, image[b]);
            const BYTE onChip = ReadFlashByte(m_link, b);
            if (onChip != image[b]) {
                m_messages.Show(
                    {MessageKind::ProgramError,
                     Format(kProgramErrorPattern, static_cast<unsigned>(b),
                            static_cast<unsigned>(onChip), static_cast<unsigned>(image[b])),
                     b, image[b], onChip});
                return FALSE;
            }
            m_progress.SetCaption(
                Format("Program Flash %d%%", progress::PercentOfByte(b, divisor)));
            m_progress.StepIt();
        }
    }
    return TRUE;
}

BOOL DeviceOperations::Verify(const FlashBytes& image, DWORD nLastAddress) {
    m_progress.SetCaption("Verfy Flash");
    m_progress.SetPos(0);
    m_progress.SetRange(0, static_cast<int>((nLastAddress + 1) & 0xFFFF));
    m_progress.SetStep(1);
    if (!ImageFits(nLastAddress))
        return FALSE;
    if (!OpenPort())
        return FALSE;
    TimingRun run(m_link.Timing());
    if (!BeginProgrammingRun())
        return FALSE;
    const float divisor = progress::PercentDivisor(nLastAddress);
    for (DWORD w = 0; 2 * w < nLastAddress + 1; ++w) {
        for (DWORD b = 2 * w; b < 2 * w + 2; ++b) {
            const BYTE value = ReadFlashByte(m_link, b);
            if (value != image[b]) {
                m_messages.Show({MessageKind::VerifyError, "Verify Error", b, image[b], value});
                m_link.EndProgram();
                return FALSE;
            }
            m_progress.SetCaption(Format("Verify Flash %d%%", progress::PercentOfByte(b, divisor)));
            m_progress.StepIt();
        }
    }
    m_link.EndProgram();
    m_progress.SetCaption("Verfify Ok");
    return TRUE;
}

BOOL DeviceOperations::OpenPortForRead(const char* pszCaption, int nSteps) {
    m_progress.SetCaption(pszCaption);
    m_progress.SetPos(0);
    m_progress.SetRange(0, nSteps);
    m_progress.SetStep(1);
    return OpenPort();
}

// The identity first: in lock mode 3 every read would give back its own address byte, and
// a file of those bytes would look like a program.
BOOL DeviceOperations::ReadFlash(FlashBytes& image) {
    // The window's image holds the first 8 KB of a larger part's flash.
    const DWORD bytes = std::min<DWORD>(m_part->nFlashBytes, static_cast<DWORD>(image.size()));
    if (!OpenPortForRead("Read Flash", static_cast<int>(bytes)))
        return FALSE;
    TimingRun run(m_link.Timing());
    if (!BeginProgrammingRun())
        return FALSE;
    if (ReadChipIdentity(m_link, *m_part).lockMode == 3) {
        m_messages.Show({MessageKind::FlashLocked, kFlashLockedText});
        m_link.EndProgram();
        return FALSE;
    }
    // The share of the flash read before this byte, 0 % to 99 %, as Blank Check counts.
    for (DWORD b = 0; b < bytes; ++b) {
        image[b] = ReadFlashByte(m_link, b);
        m_progress.SetCaption(Format("Read Flash %d%%", static_cast<int>(b * 100 / bytes)));
        m_progress.StepIt();
    }
    m_link.EndProgram();
    return TRUE;
}

BOOL DeviceOperations::ReadIdentity(ChipIdentity& chip) {
    if (!OpenPortForRead("Chip Information", 1))
        return FALSE;
    TimingRun run(m_link.Timing());
    if (!BeginProgrammingRun())
        return FALSE;
    chip = ReadChipIdentity(m_link, *m_part);
    m_link.EndProgram();
    m_progress.StepIt();
    m_progress.SetCaption("Chip Information Ok");
    return TRUE;
}

// An image too large for the part is refused before the erase, which would leave the chip
// empty.
BOOL DeviceOperations::Auto(const FlashBytes& image, DWORD nLastAddress) {
    if (!ImageFits(nLastAddress))
        return FALSE;
    if (!Erase())
        return FALSE;
    if (Blank() && Program(image, nLastAddress))
        return Verify(image, nLastAddress);
    return FALSE;
}

void DeviceOperations::LockBit(LockChoice choice) {
    switch (choice) {
    case LockChoice::Lock1: // LB1: bit 1 of the second byte cleared
        WriteLockBits(static_cast<BYTE>(m_part->nLockWriteBase & ~0x02), "Lock 1 Bit",
                      "Lock 1 Bit Ok");
        break;
    case LockChoice::Lock2: // LB1 and LB2: bits 1 and 2 cleared
        WriteLockBits(static_cast<BYTE>(m_part->nLockWriteBase & ~0x06), "Lock 2 Bit",
                      "Lock 2 Bit Ok");
        break;
    case LockChoice::None:
        m_messages.Show({MessageKind::NoLockBitChosen, "No select Lock bit"});
        break;
    }
}

BOOL DeviceOperations::WriteLockBits(BYTE nSecondByte, const char* pszCaption,
                                     const char* pszCaptionOk) {
    m_progress.SetCaption(pszCaption);
    m_progress.SetPos(0);
    m_progress.SetRange(0, 1);
    m_progress.SetStep(1);
    // The chosen port, opened as the flash operations open theirs: a port picked since the
    // last run is the one written to. It stays closed only when no port is chosen at all.
    if (!OpenPort()) {
        m_messages.Show({MessageKind::NoPort, kNoPortText});
        return FALSE;
    }
    TimingRun run(m_link.Timing());
    if (!BeginRunOnPart())
        return FALSE;
    SendLockBits(m_link, *m_part, nSecondByte);
    m_link.Timing().LockBitsWait(m_link);
    if (!LockBitsTook(nSecondByte)) {
        m_link.EndProgram();
        return FALSE;
    }
    m_link.EndProgram();
    m_progress.StepIt();
    m_progress.SetCaption(pszCaptionOk);
    // Lock mode 2 leaves nothing a read can see on a part without a read of its lock bits.
    if (!m_part->LockBitsReadable() && (nSecondByte & 0x04) != 0)
        m_messages.Show(
            {MessageKind::LockBitsUnchecked, Format(kLockUncheckedPattern, m_part->name)});
    return TRUE;
}

// Each bit the instruction asked for (a 0 in bit 1 of the second byte asks for LB1, a 0 in
// bit 2 for LB2) must read programmed (0) before the chip is released. A part that cannot
// read its lock bits shows lock mode 3 by hiding its signature.
BOOL DeviceOperations::LockBitsTook(BYTE nSecondByte) {
    const bool askedLb1 = (nSecondByte & 0x02) == 0;
    const bool askedLb2 = (nSecondByte & 0x04) == 0;
    BYTE shown = 0;
    bool took = true;
    switch (m_part->lockRead) {
    case LockRead::Bits7And6:
    case LockRead::Bits2And1:
    case LockRead::Bits1And0: {
        const LockRead read = m_part->lockRead;
        const BYTE lb1 = read == LockRead::Bits7And6   ? 0x80
                         : read == LockRead::Bits2And1 ? 0x02
                                                       : 0x01;
        const BYTE lb2 = read == LockRead::Bits7And6   ? 0x40
                         : read == LockRead::Bits2And1 ? 0x04
                                                       : 0x02;
        shown = ReadLockAndFuseBits(m_link);
        took = !((askedLb1 && (shown & lb1) != 0) || (askedLb2 && (shown & lb2) != 0));
        break;
    }
    case LockRead::NotReadable:
        if (askedLb1 && askedLb2) {
            const ChipIdentity chip = ReadChipIdentity(m_link, *m_part);
            shown = chip.signature[2];
            took = chip.lockMode == 3;
        }
        break;
    }
    if (took)
        return TRUE;
    m_messages.Show({MessageKind::LockBitsNotTaken,
                     Format(kLockBitsPattern, static_cast<unsigned>(shown)), 0, 0, shown});
    return FALSE;
}

} // namespace isp
