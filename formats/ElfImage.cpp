#include "formats/ElfImage.h"

#include "formats/TextRecords.h"

#include <gelf.h>
#include <libelf.h>

#include <cstring>
#include <memory>
#include <vector>

namespace formats {

namespace {

using detail::Hex;

constexpr unsigned kMachineAvr = 83; // EM_AVR

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};

std::string LibelfError() {
    const char* text = elf_errmsg(-1);
    return text != nullptr ? text : "unknown libelf error";
}

// Copies bytes into the image at consecutive addresses from start. Two parts of the file
// that give the same address are a fault of the file, not a choice to make here.
DecodeResult Place(MemoryImage& image, std::vector<bool>& given, std::uint64_t start,
                   const std::uint8_t* bytes, std::uint64_t size, const std::string& what) {
    if (start >= image.Size() || size > image.Size() - start)
        return DecodeResult::Fail(0, what + " (" + Hex(start, 4) + " to " +
                                         Hex(start + size - 1, 4) + ") reaches outside " +
                                         MemoryDescription(image.Kind(), image.Size()));
    for (std::uint64_t i = 0; i < size; ++i) {
        const auto address = static_cast<std::size_t>(start + i);
        if (given[address])
            return DecodeResult::Fail(0, what + " gives " + Hex(address, 4) +
                                             ", which another part of the file gives too");
        given[address] = true;
        image.Set(address, bytes[i]);
    }
    return {};
}

DecodeResult ReadFlash(Elf* elf, MemoryImage& image) {
    std::size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0)
        return DecodeResult::Fail(0, "its program headers cannot be read: " + LibelfError());
    std::vector<bool> given(image.Size(), false);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr header;
        if (gelf_getphdr(elf, static_cast<int>(i), &header) == nullptr)
            return DecodeResult::Fail(0, "program header " + std::to_string(i) +
                                             " cannot be read: " + LibelfError());
        // Initialised data lives in the data space, but its initial values are loaded
        // from the flash at the segment's physical address, so that is what counts.
        if (header.p_type != PT_LOAD || header.p_filesz == 0 || header.p_paddr >= kElfDataSpaceBase)
            continue;
        Elf_Data* data = elf_getdata_rawchunk(elf, static_cast<int64_t>(header.p_offset),
                                              header.p_filesz, ELF_T_BYTE);
        const auto* bytes =
            data != nullptr ? static_cast<const std::uint8_t*>(data->d_buf) : nullptr;
        if (bytes == nullptr)
            return DecodeResult::Fail(0, "segment " + std::to_string(i) + " lies outside the file");
        DecodeResult placed = Place(image, given, header.p_paddr, bytes, header.p_filesz,
                                    "segment " + std::to_string(i));
        if (!placed.ok)
            return placed;
        any = true;
    }
    if (!any)
        return DecodeResult::Fail(0, "it has no loadable segment for the flash");
    return {};
}

DecodeResult ReadEeprom(Elf* elf, MemoryImage& image) {
    std::size_t names = 0;
    if (elf_getshdrstrndx(elf, &names) != 0)
        return DecodeResult::Fail(0, "its section names cannot be read: " + LibelfError());
    std::vector<bool> given(image.Size(), false);
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr;
         section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr)
            return DecodeResult::Fail(0, "a section header cannot be read: " + LibelfError());
        const char* name = elf_strptr(elf, names, header.sh_name);
        if (name == nullptr || std::strcmp(name, ".eeprom") != 0)
            continue;
        if (header.sh_type == SHT_NOBITS || header.sh_size == 0)
            return {}; // a program without EEPROM data: nothing for the EEPROM
        if (header.sh_addr < kElfEepromBase)
            return DecodeResult::Fail(0, "its .eeprom section is at " + Hex(header.sh_addr, 6) +
                                             ", not at " + Hex(kElfEepromBase, 6));
        Elf_Data* data = elf_getdata_rawchunk(elf, static_cast<int64_t>(header.sh_offset),
                                              header.sh_size, ELF_T_BYTE);
        if (data == nullptr || data->d_buf == nullptr)
            return DecodeResult::Fail(0, "its .eeprom section lies outside the file");
        return Place(image, given, header.sh_addr - kElfEepromBase,
                     static_cast<const std::uint8_t*>(data->d_buf), header.sh_size,
                     "the .eeprom section");
    }
    // avr-gcc leaves the section out of a program that declares no EEPROM data: the file
    // then holds nothing for the EEPROM, which is no fault of the file.
    return {};
}

} // namespace

bool LooksLikeElf(std::span<const std::uint8_t> content) {
    return content.size() >= 4 && content[0] == 0x7F && content[1] == 'E' && content[2] == 'L' &&
           content[3] == 'F';
}

DecodeResult DecodeElf(std::span<const std::uint8_t> content, MemoryImage& image) {
    if (elf_version(EV_CURRENT) == EV_NONE)
        return DecodeResult::Fail(0, "libelf is out of date: " + LibelfError());
    // libelf wants a writable buffer it may keep pointers into while the descriptor lives.
    std::vector<char> buffer(content.begin(), content.end());
    std::unique_ptr<Elf, ElfCloser> elf(elf_memory(buffer.data(), buffer.size()));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return DecodeResult::Fail(0, "not a readable ELF file: " + LibelfError());
    GElf_Ehdr header;
    if (gelf_getehdr(elf.get(), &header) == nullptr)
        return DecodeResult::Fail(0, "its ELF header cannot be read: " + LibelfError());
    if (header.e_machine != kMachineAvr)
        return DecodeResult::Fail(0, "an ELF file for machine " + std::to_string(header.e_machine) +
                                         ", not for the AVR");
    // libelf reads a file whose header tables are cut off as one without those tables; a
    // missing section table would then read as "no EEPROM data".
    const auto reaches = [&](std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
        return offset + count * size <= content.size();
    };
    if (!reaches(header.e_phoff, header.e_phnum, header.e_phentsize) ||
        !reaches(header.e_shoff, header.e_shnum, header.e_shentsize))
        return DecodeResult::Fail(0, "its header tables reach past its end: the file is cut "
                                     "short");
    return image.Kind() == Memory::Flash ? ReadFlash(elf.get(), image)
                                         : ReadEeprom(elf.get(), image);
}

} // namespace formats
