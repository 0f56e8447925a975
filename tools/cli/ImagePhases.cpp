#include "tools/cli/ImagePhases.h"

#include "tools/cli/ExitStatus.h"
#include "tools/cli/SessionValues.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace cli {

namespace {

using formats::Memory;
using formats::MemoryImage;

isp::Memory EngineMemory(Memory memory) {
    return memory == Memory::Flash ? isp::Memory::Flash : isp::Memory::Eeprom;
}

// The bytes the image gives, in address order.
std::vector<isp::ByteValue> BytesOf(const MemoryImage& image) {
    std::vector<isp::ByteValue> bytes;
    for (std::size_t a = 0; a < image.Size(); ++a)
        if (image.IsSet(a))
            bytes.push_back({static_cast<DWORD>(a), image.At(a)});
    return bytes;
}

} // namespace

std::size_t ImageCapacity(Memory memory, const isp::Part* part) {
    if (part != nullptr)
        return memory == Memory::Flash ? part->nFlashBytes : part->nEepromBytes;
    std::size_t largest = 0;
    for (const isp::Part& each : isp::Parts())
        largest = std::max<std::size_t>(largest, memory == Memory::Flash ? each.nFlashBytes
                                                                         : each.nEepromBytes);
    return largest;
}

void ImagePhases::Through(BOOL ok) {
    if (ok)
        return;
    const std::optional<isp::Message> failed = m_front.TakeMessage();
    if (!failed)
        throw Failure{kChipDisagreed, "The chip did not do what was asked."};
    const isp::Message& m = *failed;
    switch (m.kind) {
    case isp::MessageKind::NoDevice:
        throw Failure{kPortOrAdapter, "The chip stopped answering after the erase: "
                                      "Programming Enable was not echoed in 32 attempts."};
    case isp::MessageKind::NotBlank:
        throw Failure{kChipDisagreed,
                      SessionText("Not blank: the flash byte at 0x%04X reads 0x%02X.",
                                  static_cast<unsigned>(m.nByte), m.nActual)};
    case isp::MessageKind::VerifyError:
        throw Failure{kChipDisagreed,
                      SessionText("Verify failed at %s byte 0x%04X: the file has 0x%02X, the "
                                  "chip reads 0x%02X.",
                                  m.bEeprom ? "EEPROM" : "flash", static_cast<unsigned>(m.nByte),
                                  m.nExpected, m.nActual)};
    case isp::MessageKind::ProgramError:
        throw Failure{kChipDisagreed, m_words(m)};
    default:
        throw Failure{kChipDisagreed, m.text};
    }
}

void ImagePhases::Erase(const isp::Part& part) {
    Through(On(part).Erase());
}

std::size_t ImagePhases::WriteFlash(const isp::Part& part, const MemoryImage& image,
                                    std::size_t& skipped) {
    std::vector<isp::ByteValue> todo;
    for (const isp::ByteValue& b : BytesOf(image)) {
        if (b.nValue == 0xFF)
            ++skipped;
        else
            todo.push_back(b);
    }
    Through(On(part).WriteFlash(todo));
    return todo.size();
}

std::size_t ImagePhases::WriteEeprom(const isp::Part& part, const MemoryImage& image,
                                     std::size_t& unchanged) {
    const std::vector<isp::ByteValue> bytes = BytesOf(image);
    const std::size_t before = unchanged;
    Through(On(part).UpdateEeprom(bytes, unchanged));
    return bytes.size() - (unchanged - before);
}

std::size_t ImagePhases::Verify(const isp::Part& part, const MemoryImage& image) {
    const std::vector<isp::ByteValue> bytes = BytesOf(image);
    Through(On(part).Verify(EngineMemory(image.Kind()), bytes));
    return bytes.size();
}

MemoryImage ImagePhases::Read(const isp::Part& part, Memory memory) {
    std::vector<BYTE> bytes;
    Through(On(part).Read(EngineMemory(memory), bytes));
    MemoryImage image(memory, bytes.size());
    for (std::size_t a = 0; a < bytes.size(); ++a)
        image.Set(a, bytes[a]);
    return image;
}

void ImagePhases::BlankCheck(const isp::Part& part) {
    Through(On(part).BlankCheck());
}

} // namespace cli
