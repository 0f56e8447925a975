// Writes an AVR ELF file laid out as avr-gcc links one, for the end-to-end tests (no AVR
// toolchain is needed to build or test the project): make-test-elf OUT FLASH.bin
// [EEPROM.bin]. The flash bytes become a code segment at 0, with the last 16 bytes split off
// as initialised data loaded from the flash; the EEPROM bytes the .eeprom section.
#include "tests/formats/ElfBuilder.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

std::vector<std::uint8_t> Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make-test-elf OUT FLASH.bin [EEPROM.bin]\n";
        return 2;
    }
    std::vector<std::uint8_t> flash = Slurp(argv[2]);
    const std::size_t split = flash.size() > 16 ? flash.size() - 16 : flash.size();
    const std::vector<std::uint8_t> text(flash.begin(), flash.begin() + split);
    const std::vector<std::uint8_t> data(flash.begin() + split, flash.end());
    const std::vector<std::uint8_t> eeprom =
        argc > 3 ? Slurp(argv[3]) : std::vector<std::uint8_t>{0x01};
    const auto file = clitest::ElfBuilder::Typical(text, data, eeprom).Build();
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return 0;
}
