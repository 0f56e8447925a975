// Program on a page-mode part: the same bytes as a byte at a time (whole words up to the one
// holding the last address, the image's bytes as they are), sent as pages. A page whose
// bytes are all 0xFF is not written: after an erase it holds them already, and without one
// loading 0xFF could not clear a bit. Bytes of the last page beyond the image's words are
// loaded as 0xFF, which leaves them as the chip holds them.
#include "isp/DeviceOperations.h"

#include "base/Clock.h"

#include "isp/Instructions.h"
#include "isp/PartOperations.h"
#include "isp/ProgressPercent.h"

#include <cstdio>
#include <vector>

namespace isp {

namespace {

const char* const kPageProgramErrorPattern =
    "Program Error at address 0x%04X: the chip holds 0x%02X, the file 0x%02X.\n\nThe chip may be "
    "locked (erase it first), or its writes need more time: raise the Byte delay.";

} // namespace

int DeviceOperations::WriteFlashPages(const FlashBytes& image, DWORD nLastAddress, float divisor) {
    const DWORD end = 2 * (nLastAddress / 2) + 2; // one past the last byte handled
    const DWORD pageBytes = m_part->nPageBytes;
    std::vector<BYTE> page(pageBytes);
    for (DWORD start = 0; start < end; start += pageBytes) {
        const DWORD stop = std::min(start + pageBytes, end);
        for (DWORD i = 0; i < pageBytes; ++i)
            page[i] = start + i < stop ? image[start + i] : 0xFF;
        if (!AllErased(page)) {
            std::uint64_t written = 0;
            WriteFlashPageAndWait(m_link, start, page, &written);
            // Whatever the timing waited, the page is read back no earlier than the part's
            // write time after its write (a page takes longer than the window's 4 ms).
            const std::uint64_t ready = written + m_part->LongestFlashWriteUs();
            const std::uint64_t now = platform::CurrentClock().NowMicroseconds();
            if (now < ready)
                m_link.Wait(static_cast<DWORD>((ready - now + 999) / 1000));
            for (DWORD b = start; b < stop; ++b) {
                const BYTE onChip = ReadFlashByte(m_link, b);
                if (onChip == image[b])
                    continue;
                char text[320];
                std::snprintf(text, sizeof text, kPageProgramErrorPattern, static_cast<unsigned>(b),
                              static_cast<unsigned>(onChip), static_cast<unsigned>(image[b]));
                m_messages.Show({MessageKind::ProgramError, text, b, image[b], onChip});
                return FALSE;
            }
        }
        for (DWORD b = start; b < stop; ++b) {
            char caption[32];
            std::snprintf(caption, sizeof caption, "Program Flash %d%%",
                          progress::PercentOfByte(b, divisor));
            m_progress.SetCaption(caption);
            m_progress.StepIt();
        }
    }
    return TRUE;
}

} // namespace isp
