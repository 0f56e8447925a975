// The window menu's chip entries. Both are programming runs like the buttons' (the port
// opened by SetLpt, the window's timing and bar, the chip released at the end, Escape or
// the close box stopping them at the next instruction); neither touches the loaded image.
#include "app/tarvikDlg.h"

#include "formats/ImageFile.h"
#include "isp/ChipIdentity.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr char kReadOk[] = "Read Flash Ok";
constexpr char kWriteFailedText[] = "The flash was read, but the file could not be written.\n\n";

std::string ChipInformationText(const isp::ChipIdentity& chip) {
    std::string text;
    if (chip.SignatureHidden())
        text = "Signature: unreadable (the chip is in lock mode 3)\n";
    else
        text = "Signature: " + isp::SignatureText(chip.signature) + " (" +
               isp::SignatureMeaning(chip.signature) + ")\n";
    const isp::Part& part = *chip.part;
    if (chip.lockBitsRead || chip.lockMode == 3)
        text += "Lock mode: " + isp::LockModeMeaning(chip.lockMode);
    else
        text += std::string("Lock bits: not readable on the ") + part.name;
    // The fuses as the part tells them: the AT90S8535's FSTRT as the window always said it.
    // A part that hides its signature and cannot read its lock bits says nothing more.
    const bool told = chip.lockBitsRead || !chip.SignatureHidden();
    if (told && &part == &isp::DefaultPart())
        text += "\nFSTRT: " + isp::FstrtMeaning(chip.fstrtProgrammed);
    else if (told && chip.hasHighFuses)
        // Both fuse bytes decoded, the clock they choose and the calibration bytes.
        text += "\n" + isp::FuseBytesText(chip);
    else if (told && chip.hasFuses)
        text += "\n" + isp::FuseBitsText(part, chip.fuses);
    if (chip.hasCalibration && !chip.hasHighFuses) {
        char calibration[32];
        std::snprintf(calibration, sizeof calibration, "\nCalibration byte: 0x%02X",
                      chip.calibration);
        text += calibration;
    }
    if (chip.lockMode == 3)
        text += "\n\nErase unlocks the chip (and clears the flash and the EEPROM).";
    return text;
}

} // namespace

// The file is chosen before the chip is touched, so that a cancel sends nothing. The
// erased rest of the flash is left out of the file, as tarvik-cli's read leaves it out;
// the name's extension chooses the format as it does there (Intel HEX unless it is a
// .bin or S-record name), and the file is replaced whole or not at all.
void CTarvikDlg::OnReadChipToFile() {
    const std::optional<std::string> path = GetSaveFileName(this, kHexFileFilter);
    if (!path)
        return;
    RunOnChip([&] {
        isp::FlashBytes flash{};
        if (!m_Operations.ReadFlash(flash))
            return;
        formats::MemoryImage image(formats::Memory::Flash);
        // The image holds the first 8 KB of a larger part.
        for (std::size_t b = 0;
             b < std::min<std::size_t>(m_Operations.CurrentPart().nFlashBytes, flash.size()); ++b)
            image.Set(b, flash[b]);
        const formats::FileResult written = formats::WriteImageFile(
            *path, image, formats::EndWithoutErasedTail(image), formats::FormatForName(*path));
        if (!written.ok) {
            AfxMessageBox(this, kWriteFailedText + written.message, MB_ICONEXCLAMATION);
            return;
        }
        m_Progress.SetWindowText(kReadOk);
    });
}

void CTarvikDlg::OnChipInformation() {
    RunOnChip([this] {
        isp::ChipIdentity chip;
        if (m_Operations.ReadIdentity(chip))
            AfxMessageBox(this, ChipInformationText(chip) + AdapterInformation(),
                          MB_ICONINFORMATION);
    });
}
