// The phases of a run in which a front end orders the steps itself (tarvik-cli): erase,
// write, verify, read, blank check, each a whole loop over its bytes on the part, showing
// through Progress (its caption, a range of its bytes, one step a byte, and the caption
// with " Ok" once it is through) and telling what went wrong through Messages, after which
// it returns FALSE. All run on a chip in programming mode; a stop asked for through the
// link's run control ends them before their next instruction.
#pragma once

#include "base/WinTypes.h"
#include "isp/Messages.h"
#include "isp/Part.h"
#include "isp/Progress.h"

#include <span>
#include <vector>

namespace isp {

class SerialLink;

enum class Memory { Flash, Eeprom };

struct ByteValue {
    DWORD nAddress;
    BYTE nValue;
};

class MemoryPhases {
public:
    MemoryPhases(SerialLink& link, const Part& part, Progress& progress, Messages& messages)
        : m_link(link), m_part(part), m_progress(progress), m_messages(messages) {}

    // "Erasing": Chip Erase, its wait, the RESET pulse and Programming Enable again; a
    // NoDevice message when the chip does not answer after it.
    BOOL Erase();
    // "Writing": each byte written and waited for by the link's timing (on a page-mode part
    // each page that holds one of the bytes, loaded whole: a byte not among them goes in as
    // 0xFF and leaves its cell as it is; the bar still steps a byte at a time); a ProgramError
    // message (the byte, the value written, the value read) at the first that the timing
    // found not done in time or holding another value.
    BOOL WriteFlash(std::span<const ByteValue> bytes);
    // "Writing": each EEPROM byte read first and written only when it differs (every write
    // wears the cell); nUnchanged counts those left as they were.
    BOOL UpdateEeprom(std::span<const ByteValue> bytes, std::size_t& nUnchanged);
    // "Verifying": a VerifyError message at the first byte that differs.
    BOOL Verify(Memory memory, std::span<const ByteValue> bytes);
    // "Reading": the whole memory of the part into bytes.
    BOOL Read(Memory memory, std::vector<BYTE>& bytes);
    // "Checking": a NotBlank message at the first flash byte that is not 0xFF.
    BOOL BlankCheck();

private:
    void Begin(const char* caption, std::size_t count);
    void Done(const char* caption);
    BYTE ReadByte(Memory memory, DWORD nAddress);
    BOOL WriteFlashPages(std::span<const ByteValue> bytes);
    // After a write: FALSE, after its message, when the timing found it failed.
    BOOL Written();

    SerialLink& m_link;
    const Part& m_part;
    Progress& m_progress;
    Messages& m_messages;
};

} // namespace isp
