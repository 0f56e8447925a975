#include "formats/RawBinary.h"

namespace formats {

DecodeResult DecodeRawBinary(std::span<const std::uint8_t> content, MemoryImage& image) {
    if (content.empty())
        return DecodeResult::Fail(0, "the file is empty");
    if (content.size() > image.Size())
        return DecodeResult::Fail(0, "the file has " + std::to_string(content.size()) +
                                         " bytes, more than the " + std::to_string(image.Size()) +
                                         " of " + MemoryDescription(image.Kind(), image.Size()));
    for (std::size_t i = 0; i < content.size(); ++i)
        image.Set(i, content[i]);
    return {};
}

std::string EncodeRawBinary(const MemoryImage& image, std::size_t end) {
    std::string bytes(end, '\xFF');
    for (std::size_t a = 0; a < end; ++a)
        bytes[a] = static_cast<char>(image.At(a));
    return bytes;
}

} // namespace formats
