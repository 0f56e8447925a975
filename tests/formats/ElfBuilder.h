// Builds small AVR ELF files the way avr-gcc's linker lays them out (little-endian ELF32,
// program headers after the ELF header, section headers at the end), with hooks to spoil
// them the ways a damaged or foreign file is spoilt.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace clitest {

class ElfBuilder {
public:
    struct Segment {
        std::uint32_t paddr;
        std::uint32_t vaddr;
        std::vector<std::uint8_t> bytes;
        std::uint32_t memsz = 0; // 0: the size of bytes
        std::uint32_t type = PT_LOAD;
    };
    struct Section {
        std::string name;
        std::uint32_t addr;
        std::vector<std::uint8_t> bytes;
        std::uint32_t type = SHT_PROGBITS;
    };

    std::uint16_t machine = EM_AVR;
    std::vector<Segment> segments;
    std::vector<Section> sections;
    // Added to the file offset of segment 0 (to point it outside the file).
    std::uint32_t segmentOffsetShift = 0;

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> file(sizeof(Elf32_Ehdr) + segments.size() * sizeof(Elf32_Phdr));
        // Segment bytes, then section bytes, then the section name table.
        std::vector<std::uint32_t> segmentOffsets;
        for (const Segment& s : segments) {
            segmentOffsets.push_back(static_cast<std::uint32_t>(file.size()));
            file.insert(file.end(), s.bytes.begin(), s.bytes.end());
        }
        std::vector<std::uint32_t> sectionOffsets;
        for (const Section& s : sections) {
            sectionOffsets.push_back(static_cast<std::uint32_t>(file.size()));
            if (s.type != SHT_NOBITS)
                file.insert(file.end(), s.bytes.begin(), s.bytes.end());
        }
        std::string names(1, '\0');
        std::vector<std::uint32_t> nameOffsets;
        for (const Section& s : sections) {
            nameOffsets.push_back(static_cast<std::uint32_t>(names.size()));
            names += s.name + '\0';
        }
        const auto shstrtabName = static_cast<std::uint32_t>(names.size());
        names += std::string(".shstrtab") + '\0';
        const auto namesOffset = static_cast<std::uint32_t>(file.size());
        file.insert(file.end(), names.begin(), names.end());
        while (file.size() % 4 != 0)
            file.push_back(0);
        const auto sectionHeaders = static_cast<std::uint32_t>(file.size());

        std::vector<Elf32_Shdr> shdrs(1); // index 0 is the null section
        for (std::size_t i = 0; i < sections.size(); ++i) {
            Elf32_Shdr h{};
            h.sh_name = nameOffsets[i];
            h.sh_type = sections[i].type;
            h.sh_flags = SHF_ALLOC | SHF_WRITE;
            h.sh_addr = sections[i].addr;
            h.sh_offset = sectionOffsets[i];
            h.sh_size = static_cast<std::uint32_t>(sections[i].bytes.size());
            h.sh_addralign = 1;
            shdrs.push_back(h);
        }
        Elf32_Shdr strtab{};
        strtab.sh_name = shstrtabName;
        strtab.sh_type = SHT_STRTAB;
        strtab.sh_offset = namesOffset;
        strtab.sh_size = static_cast<std::uint32_t>(names.size());
        strtab.sh_addralign = 1;
        shdrs.push_back(strtab);
        Append(file, shdrs.data(), shdrs.size() * sizeof(Elf32_Shdr));

        Elf32_Ehdr e{};
        std::memcpy(e.e_ident, ELFMAG, SELFMAG);
        e.e_ident[EI_CLASS] = ELFCLASS32;
        e.e_ident[EI_DATA] = ELFDATA2LSB;
        e.e_ident[EI_VERSION] = EV_CURRENT;
        e.e_type = ET_EXEC;
        e.e_machine = machine;
        e.e_version = EV_CURRENT;
        e.e_phoff = segments.empty() ? 0 : sizeof(Elf32_Ehdr);
        e.e_shoff = sectionHeaders;
        e.e_ehsize = sizeof(Elf32_Ehdr);
        e.e_phentsize = sizeof(Elf32_Phdr);
        e.e_phnum = static_cast<std::uint16_t>(segments.size());
        e.e_shentsize = sizeof(Elf32_Shdr);
        e.e_shnum = static_cast<std::uint16_t>(shdrs.size());
        e.e_shstrndx = static_cast<std::uint16_t>(shdrs.size() - 1);
        std::memcpy(file.data(), &e, sizeof e);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            Elf32_Phdr p{};
            p.p_type = segments[i].type;
            p.p_offset = segmentOffsets[i] + (i == 0 ? segmentOffsetShift : 0);
            p.p_vaddr = segments[i].vaddr;
            p.p_paddr = segments[i].paddr;
            p.p_filesz = static_cast<std::uint32_t>(segments[i].bytes.size());
            p.p_memsz = segments[i].memsz != 0 ? segments[i].memsz : p.p_filesz;
            p.p_flags = PF_R | PF_X;
            p.p_align = 1;
            std::memcpy(file.data() + sizeof(Elf32_Ehdr) + i * sizeof(Elf32_Phdr), &p, sizeof p);
        }
        return file;
    }

    // What avr-gcc links for a small program: code at 0, initialised data loaded from the
    // flash right after it, uninitialised data, and EEPROM contents.
    static ElfBuilder Typical(const std::vector<std::uint8_t>& text,
                              const std::vector<std::uint8_t>& data,
                              const std::vector<std::uint8_t>& eeprom) {
        ElfBuilder b;
        b.segments.push_back({0, 0, text});
        b.segments.push_back({static_cast<std::uint32_t>(text.size()), 0x800060, data});
        b.segments.push_back({0x800060u + static_cast<std::uint32_t>(data.size()),
                              0x800060u + static_cast<std::uint32_t>(data.size()),
                              {},
                              16});
        b.segments.push_back({0x810000, 0x810000, eeprom});
        b.sections.push_back({".text", 0, text});
        b.sections.push_back({".data", 0x800060, data});
        b.sections.push_back({".bss", 0x800060u + static_cast<std::uint32_t>(data.size()),
                              std::vector<std::uint8_t>(16), SHT_NOBITS});
        b.sections.push_back({".eeprom", 0x810000, eeprom});
        return b;
    }

private:
    static void Append(std::vector<std::uint8_t>& file, const void* p, std::size_t n) {
        const auto* bytes = static_cast<const std::uint8_t*>(p);
        file.insert(file.end(), bytes, bytes + n);
    }
};

} // namespace clitest
