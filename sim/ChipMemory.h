// The AT90S8535's nonvolatile memories behind its serial programming interface: flash,
// EEPROM, lock bits and fuse, with the self-timed writes of the real array.
//
// A write starts at once and keeps the memory busy for its write time: meanwhile the cell
// being written reads the part's busy value and any other write is lost. The cell holds its new
// value as soon as the write starts; only the reading is hidden, which is all that shows from the
// outside, and a write that has started always completes (it is self-timed).
#pragma once

#include "sim/ChipContents.h"

#include <cstddef>
#include <cstdint>

namespace sim {

// Write times of the array, in microseconds.
struct ChipTimings {
    std::uint64_t flashWrite = 4'000;  // t_WD_FLASH
    std::uint64_t eepromWrite = 4'000; // t_WD_EEPROM
    std::uint64_t erase = 18'000;      // t_WD_ERASE
    std::uint64_t fuseWrite = 4'000;   // lock bits and the FSTRT fuse
};

enum class WriteResult {
    Started,
    LostWhileBusy, // an earlier write or the erase was still running
    RefusedByLock, // a lock bit forbids programming
};

class ChipMemory {
public:
    const ChipContents& Contents() const { return m_contents; }
    // Replaces everything the chip keeps (a chip taken from a drawer: nothing is running).
    // It does not count as a change.
    void SetContents(const ChipContents& contents);
    // How many writes and erases have been started so far: a different count means the
    // memories may hold something new.
    std::uint64_t Changes() const { return m_changes; }

    // The part's memories: how many bytes of each it has (the rest of an address is
    // ignored) and what a cell reads while it is written (the EEPROM's first value while
    // the cell is erased, the second while it is written).
    void SetGeometry(std::size_t flashBytes, std::size_t eepromBytes, std::uint8_t flashBusy,
                     std::uint8_t eepromBusyFirst, std::uint8_t eepromBusySecond);
    std::size_t FlashBytes() const { return m_flashBytes; }
    std::size_t EepromBytes() const { return m_eepromBytes; }

    const ChipTimings& Timings() const { return m_timings; }
    void SetTimings(const ChipTimings& timings) { m_timings = timings; }

    // Flash bits that stay 1 whatever is written (worn or faulty cells).
    void SetStuckBits(std::size_t flashByte, std::uint8_t mask);
    void SetStuckBitsEverywhere(std::uint8_t mask);
    std::uint8_t StuckBits(std::size_t flashByte) const { return m_stuck[flashByte % kFlashBytes]; }
    // Flash bits that stay 0 through a chip erase (a cell that no longer erases).
    void SetUnerasableBits(std::size_t flashByte, std::uint8_t mask);

    // Lock bits that no longer program (a worn fuse cell): Write Lock Bits is taken and
    // runs its time, but the bit keeps reading unprogrammed.
    void SetLockBitsThatWillNotProgram(bool lockBit1, bool lockBit2) {
        m_lockBit1Worn = lockBit1;
        m_lockBit2Worn = lockBit2;
    }

    // Lock mode 2 or 3 (any lock bit programmed): flash, EEPROM and fuse writes are refused.
    bool ProgrammingLocked() const;
    // Lock mode 3 (both lock bits programmed): memories and signature cannot be read.
    bool ReadingLocked() const;
    bool Busy(std::uint64_t now) const { return now < m_busyUntil; }

    std::uint8_t ReadFlash(std::size_t byteAddress, std::uint64_t now) const;
    std::uint8_t ReadEeprom(std::size_t address, std::uint64_t now) const;

    // Flash bits can only be cleared by a write: the cell becomes old AND data.
    WriteResult WriteFlash(std::size_t byteAddress, std::uint8_t data, std::uint64_t now);
    // An EEPROM write erases its byte first, so the cell becomes data.
    WriteResult WriteEeprom(std::size_t address, std::uint8_t data, std::uint64_t now);
    // Lock bits can only be programmed; only Chip Erase clears them.
    WriteResult WriteLockBits(bool programLockBit1, bool programLockBit2, std::uint64_t now);
    WriteResult WriteFstrt(bool programmed, std::uint64_t now);
    // The fuse byte's bits in mask become those of value.
    WriteResult WriteFuseByte(std::uint8_t value, std::uint8_t mask, std::uint64_t now);
    // The high fuse byte's bits in mask become those of value.
    WriteResult WriteFuseHighByte(std::uint8_t value, std::uint8_t mask, std::uint64_t now);
    // The ATmega lock byte, 11BB BB21: each 0 programs its bit (LB1 bit 0, LB2 bit 1, the
    // boot lock bits above them); a 1 leaves a bit as it is.
    WriteResult WriteLockByte(std::uint8_t value, std::uint64_t now);

    // The page-mode parts. pageBytes is the page size (0: a byte at a time). The page
    // buffer holds 0xFF after power-up and after every page write; Load Program Memory
    // Page puts a byte into it at the byte's place in its page, Write Program Memory Page
    // writes the whole buffer into the page that holds byteAddress (bits only clear, as a
    // byte write does) and keeps that page busy for the flash write time. A page written
    // with nothing loaded writes 0xFF: it changes nothing.
    void SetPageBytes(std::size_t pageBytes);
    std::size_t PageBytes() const { return m_pageBytes; }
    // A load while a write or the erase runs is lost, as the datasheets' wait before the
    // next page says.
    WriteResult LoadPageBuffer(std::size_t byteAddress, std::uint8_t data, std::uint64_t now);
    WriteResult WritePage(std::size_t byteAddress, std::uint64_t now);
    void ClearPageBuffer();

    // Always accepted, also while locked or busy; it is the way out of the lock modes. With
    // keepEeprom (the EESAVE fuse programmed) the EEPROM keeps its bytes.
    void ChipErase(std::uint64_t now, bool keepEeprom = false);

private:
    enum class Operation { Nothing, FlashCell, EepromCell, Erase, Fuses, FlashPage };
    WriteResult Refusal(std::uint64_t now) const;
    void Start(Operation what, std::size_t address, std::uint64_t duration, std::uint64_t now);
    bool CellBusy(Operation kind, std::size_t address, std::uint64_t now) const;

    ChipContents m_contents;
    ChipTimings m_timings;
    std::array<std::uint8_t, kFlashBytes> m_stuck{};
    std::array<std::uint8_t, kFlashBytes> m_unerasable{};
    bool m_lockBit1Worn = false;
    bool m_lockBit2Worn = false;
    Operation m_running = Operation::Nothing;
    std::size_t m_busyAddress = 0;
    std::uint64_t m_busyUntil = 0;
    std::uint64_t m_changes = 0;
    std::size_t m_flashBytes = 8192; // the AT90S8535's, until SetGeometry
    std::size_t m_eepromBytes = 512;
    std::uint8_t m_flashBusy = 0xFF;
    std::uint8_t m_eepromBusyFirst = 0x00;
    std::uint8_t m_eepromBusySecond = 0xFF;
    std::uint64_t m_busySince = 0;
    std::size_t m_pageBytes = 0;
    std::array<std::uint8_t, 256> m_pageBuffer{};
};

} // namespace sim
