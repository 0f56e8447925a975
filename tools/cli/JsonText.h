// JSON text for the chip log: strings quoted so that any file name, whatever its bytes,
// comes out as one valid JSON string on one line.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The quoted JSON string of text. Quotes, backslashes and control characters are escaped
// (a line end inside a name never breaks the line); valid UTF-8 passes as it is. A byte
// that is not part of valid UTF-8 becomes the escape of U+DC80 + its value less 0x80
// (\udc80 to \udcff), the convention of Python's surrogateescape: json.loads reads it,
// and os.fsencode gives back the very bytes of the name.
std::string JsonString(std::string_view text);

} // namespace cli
