// The device operations as one engine that every front end uses: erase, blank check,
// program, verify, auto, the lock bits, and the reads of the flash and of the chip's
// identity, each a complete programming run (the port opened for it, the reset sequence,
// Programming Enable, the instructions with their waits, the release of the chip). What
// they show goes through Progress and Messages, the port is opened through PortOpener, the
// timing is the link's policy.
#pragma once

#include "base/WinTypes.h"
#include "isp/ChipIdentity.h"
#include "isp/FlashImage.h"
#include "isp/Messages.h"
#include "isp/Part.h"
#include "isp/PortOpener.h"
#include "isp/Progress.h"
#include "isp/SerialLink.h"

#include <cstdint>

namespace isp {

enum class LockChoice { None, Lock1, Lock2 };

class DeviceOperations {
public:
    DeviceOperations(SerialLink& link, Progress& progress, Messages& messages,
                     PortOpener& portOpener)
        : m_link(link), m_progress(progress), m_messages(messages), m_portOpener(portOpener) {}

    SerialLink& Link() const { return m_link; }

    // The part every operation works on; the AT90S8535 until told otherwise. With
    // bConfirm, every run that writes (Erase, Program, the lock bits) first reads the
    // signature and refuses a chip of another part.
    void SetPart(const Part& part, bool bConfirm = false) {
        m_part = &part;
        m_bConfirmPart = bConfirm;
    }
    const Part& CurrentPart() const { return *m_part; }
    // A run of its own that reads the signature and takes the part it names for the
    // operations after it; FALSE, after its message, when no device answers or the signature
    // is no part of the table.
    BOOL DetectPart();

    // Each returns FALSE when its run did not get through: no port, no device, or the first
    // check that failed (Erase reads word 0 back, Program every byte it writes, the lock
    // operations the lock bits; Blank and Verify read the flash), after its message.
    BOOL Erase();
    BOOL Blank();
    BOOL Program(const FlashBytes& image, DWORD nLastAddress);
    BOOL Verify(const FlashBytes& image, DWORD nLastAddress);
    // Erase, then Blank; only when the chip is blank Program, then Verify. TRUE when Verify
    // passed.
    BOOL Auto(const FlashBytes& image, DWORD nLastAddress);
    // Lock 1 Bit (mode 2) or Lock 2 Bit (mode 3), on the port opened for the run as the flash
    // operations open theirs. With no choice only the message "No select Lock bit".
    void LockBit(LockChoice choice);

    // The whole flash of the part into image, every byte of it; FALSE, after its message, when the
    // chip is in lock mode 3 (its flash reads as the instructions' own address bytes). The caption
    // ends at the last percentage: what becomes of the bytes is the caller's.
    BOOL ReadFlash(FlashBytes& image);
    // The signature, the lock mode and the FSTRT fuse into chip.
    BOOL ReadIdentity(ChipIdentity& chip);

    // The writing of the image inside a programming run that has begun; FALSE, after its
    // message, at the first byte that does not read back as written.
    int WriteFlash(const FlashBytes& image, DWORD nLastAddress);
    // Reset and Programming Enable; FALSE, after telling the user and releasing the chip,
    // when no device answers. The reset's RESET pulse comes no earlier than
    // nPulseNotBeforeUs (see SerialLink::InitialReset).
    BOOL BeginProgrammingRun(std::uint64_t nPulseNotBeforeUs = 0);
    BOOL WriteLockBits(BYTE nSecondByte, const char* pszCaption, const char* pszCaptionOk);

private:
    // Opens the port for a flash operation; FALSE when it stays closed.
    BOOL OpenPort();
    // The bar of a read (its caption, nSteps steps of 1 from 0), then OpenPort.
    BOOL OpenPortForRead(const char* pszCaption, int nSteps);
    // FALSE, after its message, when the image reaches beyond the part's flash.
    BOOL ImageFits(DWORD nLastAddress);
    // BeginProgrammingRun, then for a run that writes the part's signature when it is to be
    // confirmed; FALSE, after its message and with the chip released, otherwise.
    BOOL BeginRunOnPart(std::uint64_t nPulseNotBeforeUs = 0);
    // WriteFlash on a page-mode part: a page at a time, each read back after its write, the
    // captions and the bar counting bytes as they do a byte at a time.
    int WriteFlashPages(const FlashBytes& image, DWORD nLastAddress, float divisor);
    // After Write Lock Bits: whether the bits asked for are there, as far as the part lets
    // it be seen.
    BOOL LockBitsTook(BYTE nSecondByte);

    SerialLink& m_link;
    Progress& m_progress;
    Messages& m_messages;
    PortOpener& m_portOpener;
    const Part* m_part = &DefaultPart();
    bool m_bConfirmPart = false;
};

} // namespace isp
