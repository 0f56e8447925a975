// tarvik-cli's ELF reader (libelf underneath) on any bytes, for both memories: it must
// neither crash nor read outside the input, and every refusal says why. Inputs that do
// not start with the ELF magic are given it, so that the fuzzer spends its time inside
// the ELF structures.
#include "formats/ElfImage.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    if (!formats::LooksLikeElf(file)) {
        const std::uint8_t magic[4] = {0x7F, 'E', 'L', 'F'};
        file.insert(file.begin(), magic, magic + 4);
    }
    for (formats::Memory memory : {formats::Memory::Flash, formats::Memory::Eeprom}) {
        formats::MemoryImage image(memory);
        const formats::DecodeResult r = formats::DecodeElf(file, image);
        if (!r.ok && r.message.empty())
            std::abort();
        // A file that reads must give the flash something; a program may have no EEPROM data.
        if (r.ok && memory == formats::Memory::Flash && image.SetCount() == 0)
            std::abort();
    }
    return 0;
}
