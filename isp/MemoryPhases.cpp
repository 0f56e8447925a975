#include "isp/MemoryPhases.h"

#include <algorithm>

#include "isp/Instructions.h"
#include "isp/PartOperations.h"
#include "isp/SerialLink.h"

#include <algorithm>
#include <string>

namespace isp {

namespace {

const char* const kErasing = "Erasing";
const char* const kWriting = "Writing";
const char* const kVerifying = "Verifying";
const char* const kReading = "Reading";
const char* const kChecking = "Checking";

} // namespace

void MemoryPhases::Begin(const char* caption, std::size_t count) {
    m_progress.SetCaption(caption);
    m_progress.SetRange(0, static_cast<int>(count));
    m_progress.SetStep(1);
    m_progress.SetPos(0);
}

void MemoryPhases::Done(const char* caption) {
    m_progress.SetCaption(std::string(caption) + " Ok");
}

BYTE MemoryPhases::ReadByte(Memory memory, DWORD nAddress) {
    return memory == Memory::Flash ? ReadFlashByte(m_link, nAddress)
                                   : ReadEepromByte(m_link, nAddress);
}

BOOL MemoryPhases::Written() {
    const std::optional<WriteFailure> failure = m_link.Timing().TakeWriteFailure();
    if (!failure)
        return TRUE;
    Message message{MessageKind::ProgramError, "A written byte did not read back.",
                    failure->nAddress, failure->nExpected, failure->nRead};
    message.bEeprom = failure->bEeprom;
    m_messages.Show(message);
    return FALSE;
}

BOOL MemoryPhases::Erase() {
    Begin(kErasing, 1);
    m_link.Checkpoint();
    if (!EraseChip(m_link, m_part)) {
        m_messages.Show({MessageKind::NoDevice, "The chip stopped answering after the erase."});
        return FALSE;
    }
    m_progress.StepIt();
    Done(kErasing);
    return TRUE;
}

BOOL MemoryPhases::WriteFlash(std::span<const ByteValue> bytes) {
    if (m_part.PageMode())
        return WriteFlashPages(bytes);
    Begin(kWriting, bytes.size());
    for (const ByteValue& b : bytes) {
        WriteFlashByteAndWait(m_link, b.nAddress, b.nValue);
        if (!Written())
            return FALSE;
        m_progress.StepIt();
    }
    Done(kWriting);
    return TRUE;
}

// The bytes come in address order; each run of them within one page is one page write,
// polled on a byte of the page that is not 0xFF.
BOOL MemoryPhases::WriteFlashPages(std::span<const ByteValue> bytes) {
    Begin(kWriting, bytes.size());
    const DWORD pageBytes = m_part.nPageBytes;
    std::vector<BYTE> page(pageBytes);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const DWORD start = bytes[i].nAddress - bytes[i].nAddress % pageBytes;
        std::fill(page.begin(), page.end(), BYTE{0xFF});
        std::size_t inPage = 0;
        while (i + inPage < bytes.size() && bytes[i + inPage].nAddress < start + pageBytes) {
            page[bytes[i + inPage].nAddress - start] = bytes[i + inPage].nValue;
            ++inPage;
        }
        m_link.Checkpoint();
        WriteFlashPageAndWait(m_link, start, page);
        if (!Written())
            return FALSE;
        for (std::size_t k = 0; k < inPage; ++k)
            m_progress.StepIt();
        i += inPage;
    }
    Done(kWriting);
    return TRUE;
}

BOOL MemoryPhases::UpdateEeprom(std::span<const ByteValue> bytes, std::size_t& nUnchanged) {
    Begin(kWriting, bytes.size());
    for (const ByteValue& b : bytes) {
        if (ReadEepromByte(m_link, b.nAddress) == b.nValue) {
            ++nUnchanged;
        } else {
            WriteEepromByteAndWait(m_link, b.nAddress, b.nValue);
            if (!Written())
                return FALSE;
        }
        m_progress.StepIt();
    }
    Done(kWriting);
    return TRUE;
}

BOOL MemoryPhases::Verify(Memory memory, std::span<const ByteValue> bytes) {
    Begin(kVerifying, bytes.size());
    for (const ByteValue& b : bytes) {
        const BYTE got = ReadByte(memory, b.nAddress);
        if (got != b.nValue) {
            Message message{MessageKind::VerifyError, "Verify Error", b.nAddress, b.nValue, got};
            message.bEeprom = memory == Memory::Eeprom;
            m_messages.Show(message);
            return FALSE;
        }
        m_progress.StepIt();
    }
    Done(kVerifying);
    return TRUE;
}

BOOL MemoryPhases::Read(Memory memory, std::vector<BYTE>& bytes) {
    const DWORD size = memory == Memory::Flash ? m_part.nFlashBytes : m_part.nEepromBytes;
    bytes.assign(size, 0xFF);
    Begin(kReading, size);
    for (DWORD a = 0; a < size; ++a) {
        bytes[a] = ReadByte(memory, a);
        m_progress.StepIt();
    }
    Done(kReading);
    return TRUE;
}

BOOL MemoryPhases::BlankCheck() {
    Begin(kChecking, m_part.nFlashBytes);
    for (DWORD a = 0; a < m_part.nFlashBytes; ++a) {
        const BYTE got = ReadFlashByte(m_link, a);
        if (got != 0xFF) {
            m_messages.Show({MessageKind::NotBlank, "Not Blank", a, 0xFF, got});
            return FALSE;
        }
        m_progress.StepIt();
    }
    Done(kChecking);
    return TRUE;
}

} // namespace isp
