// The private profile and the settings the program takes from it, on any file content.
// Properties checked on every input:
// - no read of any key the program reads throws, and a key reads the same every time;
// - SetLpt asks for a port exactly when "LPT PORT" names none of 1 to 3, opens LPT1 and
//   checks its radio button for a stored 1, refuses the absent LPT2 and LPT3 with the port
//   exception only, and touches neither port nor radio buttons for any other value;
// - LoadDelays leaves both delay factors between 1 and 100, following the rule (0 becomes 1
//   and is stored, 1 to 100 as stored, more is limited to 100), and shows them in their
//   fields;
// - after any content, a write of each key is stored and changes no other key's value.
#include "fuzz/FuzzScene.h"

#include "platform/Profile.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/Modal.h"
#include "tests/support/DialogAccess.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSection = "S8535";
constexpr std::array<const char*, 3> kKeys = {"LPT PORT", "DELAY BIT", "DELAY BYTE"};
constexpr UINT kLargestDelay = 100;

fuzzing::Scene* g_scene = nullptr;
DialogAccess* g_dialog = nullptr;
int g_notices = 0;

UINT Read(const char* key) {
    try {
        const UINT first = GetProfileInt(kSection, key, 0);
        if (GetProfileInt(kSection, key, 0) != first)
            fuzzing::Fail("a key read two different values");
        return first;
    } catch (...) {
        fuzzing::Fail("reading the profile threw");
    }
}

std::array<UINT, 3> ReadAll() {
    return {Read(kKeys[0]), Read(kKeys[1]), Read(kKeys[2])};
}

std::array<bool, 3> RadioStates() {
    return {g_dialog->m_Lpt1->isChecked(), g_dialog->m_Lpt2->isChecked(),
            g_dialog->m_Lpt3->isChecked()};
}

void UncheckRadios() {
    for (QAbstractButton* radio : {g_dialog->m_Lpt1, g_dialog->m_Lpt2, g_dialog->m_Lpt3}) {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

std::string FieldText(int id) {
    auto* edit = platform::ui::GetDlgItemAs<QLineEdit>(g_dialog, id);
    if (edit == nullptr)
        fuzzing::Fail("a delay field is missing");
    return edit->text().toStdString();
}

void CheckSetLpt(UINT port) {
    g_dialog->m_Port.Close();
    UncheckRadios();
    const int noticesBefore = g_notices;
    bool refused = false;
    try {
        g_dialog->SetLpt();
    } catch (const CParallelException&) {
        refused = true;
    } catch (...) {
        fuzzing::Fail("SetLpt threw something other than the port exception");
    }
    const int n = static_cast<int>(port);
    if ((g_notices != noticesBefore) != (n < 1 || n > 3))
        fuzzing::Fail("the first-run notice does not follow a missing port");
    const auto radios = RadioStates();
    if (n == 1) {
        if (refused || !g_dialog->m_Port.IsOpen() || !radios[0] || radios[1] || radios[2])
            fuzzing::Fail("a stored 1 did not open LPT1 with its radio button");
    } else if (n == 2 || n == 3) {
        if (!refused || g_dialog->m_Port.IsOpen() || radios != std::array<bool, 3>{})
            fuzzing::Fail("an absent port was not refused cleanly");
    } else if (refused || g_dialog->m_Port.IsOpen() || radios != std::array<bool, 3>{}) {
        fuzzing::Fail("a port number outside 1 to 3 did something");
    }
}

void CheckLoadDelays(UINT storedBit, UINT storedByte) {
    g_dialog->m_nDelayBit = 0;
    g_dialog->m_nDelayByte = 0;
    try {
        g_dialog->LoadDelays();
    } catch (...) {
        fuzzing::Fail("LoadDelays threw");
    }
    auto expected = [](UINT stored) { return stored == 0 ? 1u : std::min(stored, kLargestDelay); };
    if (g_dialog->m_nDelayBit != expected(storedBit) ||
        g_dialog->m_nDelayByte != expected(storedByte))
        fuzzing::Fail("a delay factor does not follow the rule or is unbounded");
    if (FieldText(1008) != std::to_string(g_dialog->m_nDelayBit) ||
        FieldText(1009) != std::to_string(g_dialog->m_nDelayByte))
        fuzzing::Fail("a delay field does not show its factor");
    if ((storedBit == 0 && Read("DELAY BIT") != 1) || (storedByte == 0 && Read("DELAY BYTE") != 1))
        fuzzing::Fail("a missing delay was not stored as 1");
}

void CheckWrites(const std::uint8_t* data, std::size_t size) {
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
        const auto before = ReadAll();
        const int value = size > k ? static_cast<int>(data[k] % 12) : 1;
        if (!WriteProfileInt(kSection, kKeys[k], value))
            fuzzing::Fail("a write into a writable folder was not stored");
        auto after = ReadAll();
        if (after[k] != static_cast<UINT>(value))
            fuzzing::Fail("a written key does not read back");
        after[k] = before[k];
        if (after != before)
            fuzzing::Fail("a write changed another key");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::UsePrivateConfigHome();
    g_scene = new fuzzing::Scene;
    // The first-run notice is counted and closed at once.
    platform::ui::InstallModalRunner([](QDialog&) {
        ++g_notices;
        return IDOK;
    });
    g_dialog = new DialogAccess;
    g_dialog->Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = platform::ProfilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    g_scene->Boxes().Clear();

    const auto stored = ReadAll();
    CheckSetLpt(stored[0]);
    CheckLoadDelays(stored[1], stored[2]);
    if (!g_scene->Boxes().Boxes().empty())
        fuzzing::Fail("loading the settings showed a box");
    CheckWrites(data, size);

    // A file set aside by a write is not needed again.
    ::unlink((path + platform::kUnusableSuffix).c_str());
    return 0;
}
