// tarvik-cli's S-record reader on any bytes, for both memories. Properties checked on
// every input:
// - a refusal, and every warning, names a line that exists in the input (line ends are LF,
//   CR LF or a lone CR) or none, and says why;
// - what is accepted, written out again and read back, is the same image, byte for byte.
#include "formats/SRecord.h"
#include "formats/TextRecords.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const unsigned lines = formats::detail::LineCount(text);
    for (formats::Memory memory : {formats::Memory::Flash, formats::Memory::Eeprom}) {
        formats::MemoryImage image(memory);
        const formats::DecodeResult r = formats::DecodeSRecord(text, image);
        if (!r.ok) {
            if (r.line > lines || r.message.empty())
                std::abort();
            continue;
        }
        for (const formats::DecodeWarning& warning : r.warnings)
            if (warning.line > lines || warning.text.empty())
                std::abort();
        formats::MemoryImage back(memory);
        if (!formats::DecodeSRecord(formats::EncodeSRecord(image, image.End()), back).ok)
            std::abort();
        for (std::size_t a = 0; a < image.Size(); ++a)
            if (back.IsSet(a) != image.IsSet(a) || back.At(a) != image.At(a))
                std::abort();
    }
    return 0;
}
