// What a file says about one of the chip's memories: for every address of the flash or of
// the EEPROM, whether the file gives a byte there and which. Bytes the file does not give
// are left alone by a write and not compared by a verify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

enum class Memory { Flash, Eeprom };

inline constexpr std::size_t kFlashBytes = 8192; // 4096 words, low byte first
inline constexpr std::size_t kEepromBytes = 512;
// Where avr-gcc's linker puts the EEPROM's contents in an ELF file's address space.
inline constexpr std::uint64_t kElfEepromBase = 0x810000;
// Addresses from here up are the data space, the EEPROM and the fuses, never the flash.
inline constexpr std::uint64_t kElfDataSpaceBase = 0x800000;

std::size_t Capacity(Memory memory);
// "the 8 KB flash" or "the 512-byte EEPROM", for messages; with a capacity, a memory of that
// size ("the 32 KB flash").
std::string MemoryDescription(Memory memory);
std::string MemoryDescription(Memory memory, std::size_t capacity);

class MemoryImage {
public:
    explicit MemoryImage(Memory memory);
    // A memory of another size than the AT90S8535's (a larger part's).
    MemoryImage(Memory memory, std::size_t capacity);

    Memory Kind() const { return m_memory; }
    std::size_t Size() const { return m_bytes.size(); }
    bool IsSet(std::size_t address) const { return m_set[address]; }
    // The byte at an address; 0xFF (the erased value) where the file gives none.
    std::uint8_t At(std::size_t address) const { return m_bytes[address]; }
    void Set(std::size_t address, std::uint8_t value);
    // How many addresses the file gives.
    std::size_t SetCount() const { return m_setCount; }
    // One past the highest address the file gives; 0 for an image without data.
    std::size_t End() const;

private:
    Memory m_memory;
    std::vector<std::uint8_t> m_bytes;
    std::vector<bool> m_set;
    std::size_t m_setCount = 0;
};

// One past the last byte that is not the erased value 0xFF: where a file of a memory read
// from the chip ends, since the erased rest of it says nothing. 0 when every byte is 0xFF.
std::size_t EndWithoutErasedTail(const MemoryImage& image);

// Something a decoder read past without refusing the file, for the user to hear about: what
// it left unread, what may be missing.
struct DecodeWarning {
    unsigned line = 0; // as for DecodeResult::line
    std::string text;
};

// A decoder's verdict. line is the 1-based line of a text file's bad record, 0 where the
// fault has no line (a binary or ELF file, or the file as a whole).
struct DecodeResult {
    bool ok = true;
    unsigned line = 0;
    std::string message;
    std::vector<DecodeWarning> warnings;

    static DecodeResult Fail(unsigned line, std::string message) {
        return {false, line, std::move(message), {}};
    }
};

} // namespace formats
