// The window menu's chip entries. Both are programming runs like the buttons' (the port
// opened by SetLpt, the window's timing and bar, the chip released at the end, Escape or
// the close box stopping them at the next instruction); neither touches the loaded image.
#include "app/tarvikDlg.h"

#include "formats/ImageFile.h"
#include "isp/ChipIdentity.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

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
    text += "Lock mode: " + isp::LockModeMeaning(chip.lockMode) + "\n";
    // A part with two fuse bytes: both decoded, its clock and its calibration bytes.
    if (const std::string fuses = isp::FuseBytesText(chip); !fuses.empty())
        text += fuses;
    else
        text += "FSTRT: " + isp::FstrtMeaning(chip.fstrtProgrammed);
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
        for (std::size_t b = 0; b < flash.size(); ++b)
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
