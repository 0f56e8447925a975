// The reading of a delay field, on any text put into either field in one change (as a
// paste over the whole text does). The first input byte chooses the field, the rest is the
// text (UTF-8, as the clipboard would hand it over). Properties checked on every input:
// - a text of optional blanks, an optional '+', decimal digits and optional blanks is taken
//   as its number (saturated at the largest 32-bit value) and anything else is refused with
//   "Please enter a positive integer.";
// - a number outside 1 to 10 is refused with "Please enter an integer between 1 and 10.";
// - a refusal is one box with the exclamation icon and no other box ever appears; the focus
//   is then on the field, its whole text selected, and the text stays as typed;
// - a refused text changes neither the factor nor the stored setting; an accepted one sets
//   both, and the factor is always between 1 and 10 afterwards.
#include "fuzz/FuzzScene.h"

#include "platform/Profile.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "tests/support/DialogAccess.h"

#include <QLineEdit>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kPositive = "Please enter a positive integer.";
constexpr const char* kRange = "Please enter an integer between 1 and 10.";
constexpr UINT kBitBefore = 3;
constexpr UINT kByteBefore = 5;

fuzzing::Scene* g_scene = nullptr;
DialogAccess* g_dialog = nullptr;

// The rule for the text of an unsigned field, written out on its own terms.
std::optional<UINT> ExpectedNumber(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::nullopt;
    if (text[i] == '+')
        ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits || text.find_first_not_of(" \t", i) != std::string::npos)
        return std::nullopt;
    const std::string number = text.substr(digits, i - digits);
    const std::size_t significant = number.find_first_not_of('0');
    if (significant == std::string::npos)
        return 0u;
    const std::string value = number.substr(significant);
    if (value.size() > 10 || (value.size() == 10 && value > "4294967295"))
        return 0xFFFFFFFFu;
    return static_cast<UINT>(std::stoull(value));
}

std::string Stored(const char* key) {
    return platform::ReadProfileString(platform::ProfilePath(), "S8535", key).value_or("?");
}

QLineEdit* Field(int id) {
    auto* edit = platform::ui::GetDlgItemAs<QLineEdit>(g_dialog, id);
    if (edit == nullptr)
        fuzzing::Fail("a delay field is missing");
    return edit;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::UsePrivateConfigHome();
    g_scene = new fuzzing::Scene;
    platform::ui::InstallModalRunner([](QDialog&) { return IDOK; });
    std::ofstream(platform::ProfilePath()) << "[S8535]\nLPT PORT=1\nDELAY BIT=" << kBitBefore
                                           << "\nDELAY BYTE=" << kByteBefore << "\n";
    g_dialog = new DialogAccess;
    g_dialog->Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool bitField = (data[0] & 1) == 0;
    const int id = bitField ? 1008 : 1009;
    const char* key = bitField ? "DELAY BIT" : "DELAY BYTE";
    UINT& member = bitField ? g_dialog->m_nDelayBit : g_dialog->m_nDelayByte;
    const UINT before = bitField ? kBitBefore : kByteBefore;

    // Both fields and factors as the profile has them; the dialog's own exchange sends no
    // change notification.
    g_dialog->m_nDelayBit = kBitBefore;
    g_dialog->m_nDelayByte = kByteBefore;
    g_dialog->UpdateData(FALSE);
    WriteProfileInt("S8535", "DELAY BIT", static_cast<int>(kBitBefore));
    WriteProfileInt("S8535", "DELAY BYTE", static_cast<int>(kByteBefore));
    g_scene->Boxes().Clear();

    QLineEdit* edit = Field(id);
    const QString oldText = edit->text();
    edit->setFocus();
    edit->selectAll();
    edit->insert(QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                   static_cast<qsizetype>(size - 1)));
    const QString text = edit->text();
    const auto& boxes = g_scene->Boxes().Boxes();

    if (text == oldText) { // no change, no notification
        if (!boxes.empty() || member != before)
            fuzzing::Fail("an unchanged field did something");
        return 0;
    }

    const std::optional<UINT> number = ExpectedNumber(text.toStdString());
    const char* refusal = !number ? kPositive : (*number < 1 || *number > 10) ? kRange : nullptr;
    if (refusal != nullptr) {
        if (boxes.size() != 1 || boxes[0].text != refusal || boxes[0].type != MB_ICONEXCLAMATION)
            fuzzing::Fail("a refused text did not bring its one box");
        if (member != before || Stored(key) != std::to_string(before))
            fuzzing::Fail("a refused text was taken");
        if (g_dialog->focusWidget() != edit || edit->selectedText() != text)
            fuzzing::Fail("a refused field lost the focus or its selection");
        if (edit->text() != text)
            fuzzing::Fail("a refused text was changed");
    } else {
        if (!boxes.empty())
            fuzzing::Fail("an accepted text brought a box");
        if (member != *number || Stored(key) != std::to_string(*number))
            fuzzing::Fail("an accepted text was not taken and stored");
    }
    if (member < 1 || member > 10)
        fuzzing::Fail("a delay factor outside 1 to 10 after an edit");
    const UINT other = bitField ? g_dialog->m_nDelayByte : g_dialog->m_nDelayBit;
    if (other != (bitField ? kByteBefore : kBitBefore))
        fuzzing::Fail("the other field's factor changed");
    return 0;
}
