// The engine's memory phases on a file's image, as every front of tarvik-cli runs them (its
// own commands and avrdude's -U operations): the bytes the image sets, in address order,
// shown on the terminal progress; a phase that did not get through ends the command as a
// Failure that says the failed check in words.
#pragma once

#include "formats/MemoryImage.h"
#include "isp/MemoryPhases.h"
#include "isp/Messages.h"
#include "isp/Part.h"
#include "tools/cli/PhaseFrontEnd.h"
#include "tools/cli/Programmer.h"

#include <functional>
#include <string>

namespace cli {

// A file for the chip is read into a memory as large as the part's, or, while the part is
// not known yet, as the largest part's of the table.
std::size_t ImageCapacity(formats::Memory memory, const isp::Part* part);

class ImagePhases {
public:
    // A write that did not take (a ProgramError message) in the front's own words: each
    // front names its own remedy.
    using WriteFailureWords = std::function<std::string(const isp::Message&)>;

    // On the programmer's link once its port is open.
    ImagePhases(Programmer& programmer, TerminalProgress& progress, WriteFailureWords words)
        : m_programmer(programmer), m_front(progress), m_words(std::move(words)) {}

    // Chip Erase, and the chip taken into programming mode again.
    void Erase(const isp::Part& part);
    // Flash bytes that are to be 0xFF are left out (skipped counts them): after an erase
    // they are 0xFF already, and without one writing 0xFF cannot change a flash bit. The
    // count of bytes written.
    std::size_t WriteFlash(const isp::Part& part, const formats::MemoryImage& image,
                           std::size_t& skipped);
    // An EEPROM byte is erased and rewritten by every write, so only the bytes that differ
    // from the image are written (unchanged counts the others). The count written.
    std::size_t WriteEeprom(const isp::Part& part, const formats::MemoryImage& image,
                            std::size_t& unchanged);
    // The count of bytes compared, all of them equal.
    std::size_t Verify(const isp::Part& part, const formats::MemoryImage& image);
    // The whole memory of the part.
    formats::MemoryImage Read(const isp::Part& part, formats::Memory memory);
    void BlankCheck(const isp::Part& part);

private:
    isp::MemoryPhases On(const isp::Part& part) {
        return isp::MemoryPhases(m_programmer.Link(), part, m_front, m_front);
    }
    void Through(BOOL ok);

    Programmer& m_programmer;
    PhaseFrontEnd m_front;
    WriteFailureWords m_words;
};

} // namespace cli
