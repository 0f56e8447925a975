#include "sim/ChipMemory.h"

namespace sim {

void ChipMemory::SetContents(const ChipContents& contents) {
    m_contents = contents;
    m_running = Operation::Nothing;
    m_busyUntil = 0;
}

void ChipMemory::SetGeometry(std::size_t flashBytes, std::size_t eepromBytes,
                             std::uint8_t flashBusy, std::uint8_t eepromBusyFirst,
                             std::uint8_t eepromBusySecond) {
    m_flashBytes = flashBytes;
    m_eepromBytes = eepromBytes;
    m_flashBusy = flashBusy;
    m_eepromBusyFirst = eepromBusyFirst;
    m_eepromBusySecond = eepromBusySecond;
}

void ChipMemory::SetStuckBits(std::size_t flashByte, std::uint8_t mask) {
    if (flashByte < kFlashBytes)
        m_stuck[flashByte] = mask;
}

void ChipMemory::SetUnerasableBits(std::size_t flashByte, std::uint8_t mask) {
    if (flashByte < kFlashBytes)
        m_unerasable[flashByte] = mask;
}

void ChipMemory::SetStuckBitsEverywhere(std::uint8_t mask) {
    m_stuck.fill(mask);
}

bool ChipMemory::ProgrammingLocked() const {
    return m_contents.lockBit1Programmed || m_contents.lockBit2Programmed;
}

bool ChipMemory::ReadingLocked() const {
    return m_contents.lockBit1Programmed && m_contents.lockBit2Programmed;
}

bool ChipMemory::CellBusy(Operation kind, std::size_t address, std::uint64_t now) const {
    if (!Busy(now))
        return false;
    // Every byte of a page being written reads busy.
    if (kind == Operation::FlashCell && m_running == Operation::FlashPage)
        return address - address % m_pageBytes == m_busyAddress;
    return m_running == Operation::Erase || (m_running == kind && m_busyAddress == address);
}

// While a cell is being written it reads the part's busy value: the programmer sees the
// written value only once the write is over. The erase reads 0xFF throughout, as erased
// cells do.
std::uint8_t ChipMemory::ReadFlash(std::size_t byteAddress, std::uint64_t now) const {
    byteAddress %= m_flashBytes;
    if (CellBusy(Operation::FlashCell, byteAddress, now))
        return m_running == Operation::FlashCell ? m_flashBusy : 0xFF;
    return m_contents.flash[byteAddress];
}

// An EEPROM write erases its cell first (the first half of its time), then writes it.
std::uint8_t ChipMemory::ReadEeprom(std::size_t address, std::uint64_t now) const {
    address %= m_eepromBytes;
    if (CellBusy(Operation::EepromCell, address, now)) {
        if (m_running == Operation::Erase)
            return 0xFF;
        const bool erasing = now < m_busySince + (m_busyUntil - m_busySince) / 2;
        return erasing ? m_eepromBusyFirst : m_eepromBusySecond;
    }
    return m_contents.eeprom[address];
}

WriteResult ChipMemory::Refusal(std::uint64_t now) const {
    if (Busy(now))
        return WriteResult::LostWhileBusy;
    if (ProgrammingLocked())
        return WriteResult::RefusedByLock;
    return WriteResult::Started;
}

void ChipMemory::Start(Operation what, std::size_t address, std::uint64_t duration,
                       std::uint64_t now) {
    m_running = what;
    m_busyAddress = address;
    m_busySince = now;
    m_busyUntil = now + duration;
    ++m_changes;
}

WriteResult ChipMemory::WriteFlash(std::size_t byteAddress, std::uint8_t data, std::uint64_t now) {
    byteAddress %= m_flashBytes;
    const WriteResult result = Refusal(now);
    if (result != WriteResult::Started)
        return result;
    std::uint8_t& cell = m_contents.flash[byteAddress];
    cell = static_cast<std::uint8_t>(cell & (data | m_stuck[byteAddress]));
    Start(Operation::FlashCell, byteAddress, m_timings.flashWrite, now);
    return result;
}

WriteResult ChipMemory::WriteEeprom(std::size_t address, std::uint8_t data, std::uint64_t now) {
    address %= m_eepromBytes;
    const WriteResult result = Refusal(now);
    if (result != WriteResult::Started)
        return result;
    m_contents.eeprom[address] = data;
    Start(Operation::EepromCell, address, m_timings.eepromWrite, now);
    return result;
}

WriteResult ChipMemory::WriteLockBits(bool programLockBit1, bool programLockBit2,
                                      std::uint64_t now) {
    // Locking further is allowed in every lock mode; only a running write stops it.
    if (Busy(now))
        return WriteResult::LostWhileBusy;
    m_contents.lockBit1Programmed =
        m_contents.lockBit1Programmed || (programLockBit1 && !m_lockBit1Worn);
    m_contents.lockBit2Programmed =
        m_contents.lockBit2Programmed || (programLockBit2 && !m_lockBit2Worn);
    Start(Operation::Fuses, 0, m_timings.fuseWrite, now);
    return WriteResult::Started;
}

WriteResult ChipMemory::WriteFstrt(bool programmed, std::uint64_t now) {
    const WriteResult result = Refusal(now);
    if (result != WriteResult::Started)
        return result;
    m_contents.fstrtProgrammed = programmed;
    Start(Operation::Fuses, 0, m_timings.fuseWrite, now);
    return result;
}

WriteResult ChipMemory::WriteFuseByte(std::uint8_t value, std::uint8_t mask, std::uint64_t now) {
    const WriteResult result = Refusal(now);
    if (result != WriteResult::Started)
        return result;
    m_contents.fuseByte = static_cast<std::uint8_t>((m_contents.fuseByte & ~mask) | (value & mask));
    Start(Operation::Fuses, 0, m_timings.fuseWrite, now);
    return result;
}

WriteResult ChipMemory::WriteFuseHighByte(std::uint8_t value, std::uint8_t mask,
                                          std::uint64_t now) {
    const WriteResult result = Refusal(now);
    if (result != WriteResult::Started)
        return result;
    m_contents.fuseHighByte =
        static_cast<std::uint8_t>((m_contents.fuseHighByte & ~mask) | (value & mask));
    Start(Operation::Fuses, 0, m_timings.fuseWrite, now);
    return result;
}

WriteResult ChipMemory::WriteLockByte(std::uint8_t value, std::uint64_t now) {
    if (Busy(now))
        return WriteResult::LostWhileBusy;
    m_contents.lockBit1Programmed =
        m_contents.lockBit1Programmed || ((value & 0x01) == 0 && !m_lockBit1Worn);
    m_contents.lockBit2Programmed =
        m_contents.lockBit2Programmed || ((value & 0x02) == 0 && !m_lockBit2Worn);
    m_contents.bootLockBits = static_cast<std::uint8_t>(m_contents.bootLockBits & (value >> 2));
    Start(Operation::Fuses, 0, m_timings.fuseWrite, now);
    return WriteResult::Started;
}

void ChipMemory::SetPageBytes(std::size_t pageBytes) {
    m_pageBytes = pageBytes <= m_pageBuffer.size() ? pageBytes : 0;
    ClearPageBuffer();
}

void ChipMemory::ClearPageBuffer() {
    m_pageBuffer.fill(0xFF);
}

WriteResult ChipMemory::LoadPageBuffer(std::size_t byteAddress, std::uint8_t data,
                                       std::uint64_t now) {
    if (Busy(now))
        return WriteResult::LostWhileBusy;
    if (m_pageBytes != 0)
        m_pageBuffer[byteAddress % m_pageBytes] = data;
    return WriteResult::Started;
}

WriteResult ChipMemory::WritePage(std::size_t byteAddress, std::uint64_t now) {
    if (m_pageBytes == 0)
        return WriteResult::Started;
    const WriteResult result = Refusal(now);
    if (result != WriteResult::Started) {
        ClearPageBuffer();
        return result;
    }
    byteAddress %= m_flashBytes;
    const std::size_t start = byteAddress - byteAddress % m_pageBytes;
    for (std::size_t i = 0; i < m_pageBytes; ++i) {
        std::uint8_t& cell = m_contents.flash[start + i];
        cell = static_cast<std::uint8_t>(cell & (m_pageBuffer[i] | m_stuck[start + i]));
    }
    ClearPageBuffer();
    Start(Operation::FlashPage, start, m_timings.flashWrite, now);
    return result;
}

void ChipMemory::ChipErase(std::uint64_t now, bool keepEeprom) {
    const std::array<std::uint8_t, kEepromBytes> eeprom = m_contents.eeprom;
    m_contents.Erase();
    if (keepEeprom)
        m_contents.eeprom = eeprom;
    for (std::size_t b = 0; b < kFlashBytes; ++b)
        m_contents.flash[b] = static_cast<std::uint8_t>(m_contents.flash[b] & ~m_unerasable[b]);
    Start(Operation::Erase, 0, m_timings.erase, now);
}

} // namespace sim
