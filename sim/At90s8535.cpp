#include "sim/At90s8535.h"

#include "base/Clock.h"

namespace sim {

namespace {

constexpr std::uint8_t kEnable1 = 0xAC;
constexpr std::uint8_t kEnable2 = 0x53;
constexpr std::uint8_t kReadFlashLow = 0x20;
constexpr std::uint8_t kReadFlashHigh = 0x28;
constexpr std::uint8_t kWriteFlashLow = 0x40;
constexpr std::uint8_t kWriteFlashHigh = 0x48;
constexpr std::uint8_t kReadEeprom = 0xA0;
constexpr std::uint8_t kWriteEeprom = 0xC0;
constexpr std::uint8_t kReadLockAndFuses = 0x58;
constexpr std::uint8_t kReadSignature = 0x30;
constexpr std::uint8_t kReadFuses = 0x50;
constexpr std::uint8_t kReadCalibration = 0x38;
constexpr std::uint8_t kWritePage = 0x4C;

constexpr unsigned kFrameBits = 32;

std::size_t FlashByte(std::uint8_t op, std::uint8_t high, std::uint8_t low) {
    const std::size_t word = (static_cast<std::size_t>(high & 0x3F) << 8) | low;
    return 2 * word + ((op & 0x08) != 0 ? 1 : 0);
}

std::size_t EepromAddress(std::uint8_t high, std::uint8_t low) {
    return (static_cast<std::size_t>(high & 0x03) << 8) | low;
}

// The clock CKSEL3..0 asks of the board; None for the chip's own RC oscillator.
BoardClock ClockNeeded(std::uint8_t cksel) {
    if (cksel == 0x0)
        return BoardClock::ExternalClock;
    if (cksel <= 0x4)
        return BoardClock::None;
    if (cksel <= 0x8)
        return BoardClock::ExternalRc;
    if (cksel == 0x9)
        return BoardClock::LowFrequencyCrystal;
    return BoardClock::Crystal;
}

} // namespace

void At90s8535::SetPart(const PartModel& part) {
    m_part = &part;
    m_signature = part.signature;
    m_memory.SetGeometry(part.flashBytes, part.eepromBytes, part.flashBusy, part.eepromBusyFirst,
                         part.eepromBusySecond);
    m_memory.SetTimings(part.timings);
    m_memory.SetPageBytes(part.pageBytes);
}

bool At90s8535::FusesLockOut() const {
    const ChipContents& c = m_memory.Contents();
    if (m_part->rstdisblMask != 0 && (c.fuseHighByte & m_part->rstdisblMask) == 0)
        return true;
    if (m_part->ckselInLowFuse) {
        const BoardClock needed = ClockNeeded(c.fuseByte & 0x0F);
        return needed != BoardClock::None && needed != m_boardClock;
    }
    return false;
}

std::uint64_t At90s8535::Now() {
    return platform::CurrentClock().NowMicroseconds();
}

void At90s8535::SetPins(bool sck, bool reset, bool mosi) {
    if (!m_powered) {
        m_powered = true;
        m_sck = sck;
        m_reset = reset;
        m_mosi = mosi;
        if (!reset)
            ResetFell(sck); // power-up in reset: a proper reset only with SCK low
        return;
    }
    if (reset != m_reset) {
        m_reset = reset;
        if (reset)
            LeaveReset();
        else
            ResetFell(m_sck);
    }
    m_mosi = mosi;
    if (sck != m_sck) {
        m_sck = sck;
        // The programming logic ignores SCK until it has had its time after the reset.
        if (m_listening && Now() >= m_readyAt) {
            if (sck)
                RisingEdge();
            else
                FallingEdge();
        }
    }
}

void At90s8535::PowerOff() {
    LeaveReset();
    m_powered = false;
}

// A reset only starts the serial interface cleanly while SCK is low; with SCK high the
// chip's framing is undefined, and it does not listen until a proper reset.
void At90s8535::ResetFell(bool sckWasHigh) {
    m_programming = false;
    m_misoDriven = false;
    m_outDrive = false;
    m_outBits = 8;
    m_shift = 0;
    m_frame = {};
    m_frameEchoes = false;
    m_missNextEdge = false;
    // The fuses in force since the chip last ran: a RESET pin that is an I/O pin does not
    // reset it, and a chip without its clock cannot shift.
    m_listening = !sckWasHigh && !FusesLockOut();
    if (!m_listening)
        return;
    m_memory.ClearPageBuffer();
    m_readyAt = Now() + kResetToEnableMicroseconds;
    if (m_outOfSyncEnables == 0)
        m_bit = 0;
    else if (m_outOfSyncEnables < kFrameBits)
        m_bit = kFrameBits - m_outOfSyncEnables;
    else
        m_bit = 1;
}

void At90s8535::LeaveReset() {
    m_listening = false;
    m_programming = false;
    m_awaitingResetPulse = false;
    m_misoDriven = false; // MISO is an ordinary port pin of the running program again
    if (m_memory.Changes() != m_changesReported) {
        m_changesReported = m_memory.Changes();
        if (m_changeHandler)
            m_changeHandler();
    }
}

void At90s8535::RisingEdge() {
    if (m_missNextEdge) {
        m_missNextEdge = false;
        return;
    }
    m_shift = static_cast<std::uint8_t>((m_shift << 1) | (m_mosi ? 1 : 0));
    ++m_bit;
    if (m_bit % 8 == 0)
        ByteReceived(m_bit / 8 - 1, m_shift);
    if (m_bit == kFrameBits)
        m_bit = 0;
}

// MISO takes the next bit of the outgoing byte after each falling edge, so the programmer
// finds it there before the next rising edge.
void At90s8535::FallingEdge() {
    if (m_outBits >= 8)
        return;
    if (m_outBits == 0)
        m_misoDriven = m_outDrive;
    m_misoLevel = ((m_out >> (7 - m_outBits)) & 0x01) != 0;
    ++m_outBits;
}

void At90s8535::LoadOutput(std::uint8_t byte, bool drive) {
    m_out = byte;
    m_outBits = 0;
    m_outDrive = drive;
}

void At90s8535::ByteReceived(unsigned index, std::uint8_t byte) {
    m_frame[index] = byte;
    switch (index) {
    case 0:
        m_frameEchoes = m_programming || byte == kEnable1;
        LoadOutput(byte, m_frameEchoes && m_part->echoes);
        break;
    case 1:
        LoadOutput(byte, m_frameEchoes && m_part->echoes);
        break;
    case 2:
        // The address is complete: a read's answer replaces the echo in the fourth byte. A
        // part without the echo drives MISO only for that answer.
        LoadOutput(m_programming && !m_awaitingResetPulse ? ReadAnswer() : byte,
                   m_frameEchoes && (m_part->echoes || m_programming));
        break;
    default:
        FrameReceived();
        break;
    }
}

void At90s8535::FrameReceived() {
    ++m_counters.framesReceived;
    if (m_programming) {
        ++m_counters.instructions;
        if (m_awaitingResetPulse)
            ++m_counters.ignoredAfterErase;
        else
            Execute();
    } else if (m_frame[0] == kEnable1 && m_frame[1] == kEnable2) {
        m_programming = true;
        ++m_counters.instructions;
        ++m_counters.programmingEnables;
    } else if (m_outOfSyncEnables >= kFrameBits) {
        m_missNextEdge = true;
    }
    LoadOutput(m_frame[3], m_programming && m_part->echoes);
}

// The answer of a read instruction; any other instruction keeps echoing. In lock mode 3
// the memories stay hidden and the chip goes on echoing the byte it received.
std::uint8_t At90s8535::ReadAnswer() const {
    const std::uint8_t op = m_frame[0];
    const std::uint8_t high = m_frame[1];
    const std::uint8_t low = m_frame[2];
    const bool hidden = m_memory.ReadingLocked();
    switch (op) {
    case kReadFlashLow:
    case kReadFlashHigh:
        return hidden ? low : m_memory.ReadFlash(FlashByte(op, high, low), Now());
    case kReadEeprom:
        return hidden ? low : m_memory.ReadEeprom(EepromAddress(high, low), Now());
    case kReadSignature:
        if (hidden)
            return low;
        return (low & 0x03) < m_signature.size() ? m_signature[low & 0x03] : 0xFF;
    case kReadLockAndFuses: {
        const ChipContents& c = m_memory.Contents();
        if (m_part->fuseWrite == FuseWrite::LowAndHigh && (high & 0x08) != 0)
            return c.fuseHighByte; // Read Fuse High Bits: 0x58 0x08
        switch (m_part->lockRead) {
        case LockBitsRead::Bits7And6: {
            // Bit 7 LB1, bit 6 LB2, bit 5 SPIEN, bit 0 the fuse; 0 = programmed. SPIEN is
            // programmed, or the chip would not talk; the unused bits read 1.
            unsigned value = 0xDF;
            if (c.lockBit1Programmed)
                value &= ~0x80u;
            if (c.lockBit2Programmed)
                value &= ~0x40u;
            if (c.fstrtProgrammed)
                value &= ~0x01u;
            return static_cast<std::uint8_t>(value);
        }
        case LockBitsRead::Bits2And1: {
            unsigned value = 0xFF;
            if (c.lockBit1Programmed)
                value &= ~0x02u;
            if (c.lockBit2Programmed)
                value &= ~0x04u;
            return static_cast<std::uint8_t>(value);
        }
        case LockBitsRead::Bits1And0: {
            // xxBB BB21; the two unused bits read 1.
            unsigned value = 0xC0u | (static_cast<unsigned>(c.bootLockBits & 0x0F) << 2) | 0x03u;
            if (c.lockBit1Programmed)
                value &= ~0x01u;
            if (c.lockBit2Programmed)
                value &= ~0x02u;
            return static_cast<std::uint8_t>(value);
        }
        case LockBitsRead::None:
            break;
        }
        return low;
    }
    case kReadFuses:
        if (m_part->fuseWrite == FuseWrite::SecondByteLowBits ||
            m_part->fuseWrite == FuseWrite::FourthByte ||
            (m_part->fuseWrite == FuseWrite::LowAndHigh && (high & 0x08) == 0))
            return m_memory.Contents().fuseByte;
        return low;
    case kReadCalibration:
        if (m_part->calibrationCount != 0)
            return m_part->calibrations[low % m_part->calibrationCount];
        return m_part->hasCalibration ? m_part->calibration : low;
    default:
        return low;
    }
}

void At90s8535::Execute() {
    const std::uint8_t op = m_frame[0];
    const std::uint8_t second = m_frame[1];
    const std::uint64_t now = Now();
    switch (op) {
    case kEnable1:
        if ((second & 0xE0) == 0x80) { // Chip Erase: 100x xxxx
            // EESAVE, where the part has it, keeps the EEPROM as soon as it is programmed.
            const bool keepEeprom = m_part->eesaveMask != 0 &&
                                    (m_memory.Contents().fuseHighByte & m_part->eesaveMask) == 0;
            m_memory.ChipErase(now, keepEeprom);
            m_awaitingResetPulse = m_part->eraseNeedsResetPulse;
        } else if ((second & 0xE0) == 0xE0 && m_part->lockRead == LockBitsRead::Bits1And0)
            Count(m_memory.WriteLockByte(m_frame[3], now)); // 111x xxxx, 11BB BB21 last
        else if ((second & 0xE0) == 0xE0) // Write Lock Bits: 111x x21x, 0 programs
            Count(m_memory.WriteLockBits((second & 0x02) == 0, (second & 0x04) == 0, now));
        else if ((second & 0xE0) == 0xA0) // Write Fuse Bits: 101x xxxx
            WriteFuses(second);
        break; // Programming Enable again, or nothing the chip knows
    case kWriteFlashLow:
    case kWriteFlashHigh:
        // On a page-mode part these load the page buffer (Load Program Memory Page).
        if (m_memory.PageBytes() != 0)
            Count(m_memory.LoadPageBuffer(FlashByte(op, second, m_frame[2]), m_frame[3], now));
        else
            Count(m_memory.WriteFlash(FlashByte(op, second, m_frame[2]), m_frame[3], now));
        break;
    case kWritePage:
        if (m_memory.PageBytes() != 0)
            Count(m_memory.WritePage(FlashByte(kWriteFlashLow, second, m_frame[2]), now));
        break;
    case kWriteEeprom:
        Count(m_memory.WriteEeprom(EepromAddress(second, m_frame[2]), m_frame[3], now));
        break;
    default:
        break; // reads answered already; unknown instructions do nothing
    }
}

// Each part carries its fuses in the instruction its own way; 0 programs a bit.
void At90s8535::WriteFuses(std::uint8_t second) {
    const std::uint64_t now = Now();
    switch (m_part->fuseWrite) {
    case FuseWrite::BitZero: // 1011 111F
        if ((second & 0xFE) == 0xBE)
            Count(m_memory.WriteFstrt((second & 0x01) == 0, now));
        break;
    case FuseWrite::SecondByteLowBits: // 101b bbbb
        Count(m_memory.WriteFuseByte(second, m_part->fuseWritable, now));
        break;
    case FuseWrite::FourthByte:
        Count(m_memory.WriteFuseByte(m_frame[3], m_part->fuseWritable, now));
        break;
    case FuseWrite::LowAndHigh: // 1010 0000 the low byte, 1010 1000 the high byte
        if (second == 0xA0)
            Count(m_memory.WriteFuseByte(m_frame[3], m_part->fuseWritable, now));
        else if (second == 0xA8)
            Count(m_memory.WriteFuseHighByte(m_frame[3], m_part->fuseHighWritable, now));
        break;
    case FuseWrite::None:
        break;
    }
}

void At90s8535::Count(WriteResult result) {
    if (result == WriteResult::LostWhileBusy)
        ++m_counters.writesLost;
    else if (result == WriteResult::RefusedByLock)
        ++m_counters.writesRefused;
}

} // namespace sim
