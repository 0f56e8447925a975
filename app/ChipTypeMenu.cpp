// The window menu's Chip Type: every part of the parts table, and Detect from the chip. The
// choice is kept in the profile in a section of its own, and the engine (its operations and
// the window's timing) works on the chosen part. The AT90S8535, chosen or never changed,
// runs exactly as the window always has; with another part every run that writes first
// checks the chip's signature, and Detect reads the signature at the start of each
// operation and takes its part.
#include "app/tarvikDlg.h"

#include "isp/Part.h"
#include "platform/Profile.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/DialogManager.h"

namespace {

constexpr char kSection[] = "Chip Type";
constexpr char kKey[] = "PART";
constexpr char kDetectValue[] = "Detect";
constexpr char kMenuText[] = "Chip &Type";
constexpr char kDetectText[] = "&Detect from the chip";

// Window menu ids of the entries: Detect, then the parts in the table's order, 16 apart as
// system menu ids are.
constexpr UINT kFirstId = 0x0100;

UINT IdOfEntry(std::size_t n) {
    return kFirstId + 0x10 * static_cast<UINT>(n);
}

} // namespace

void CTarvikDlg::AppendChipTypeMenu(platform::ui::SystemMenu& menu) {
    std::vector<platform::ui::SystemMenu::Item> entries;
    entries.push_back({MF_STRING, IdOfEntry(0), kDetectText, {}});
    const auto parts = isp::Parts();
    for (std::size_t i = 0; i < parts.size(); ++i)
        entries.push_back({MF_STRING, IdOfEntry(i + 1), parts[i].name, {}});
    menu.AppendPopup(kMenuText, std::move(entries));
    menu.CheckRadioItem(ChipTypeId());
}

UINT CTarvikDlg::ChipTypeId() const {
    if (m_pChipType == nullptr)
        return IdOfEntry(0);
    const auto parts = isp::Parts();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (&parts[i] == m_pChipType)
            return IdOfEntry(i + 1);
    return IdOfEntry(0);
}

void CTarvikDlg::LoadChipType() {
    const std::optional<std::string> stored =
        platform::ReadProfileString(platform::ProfilePath(), kSection, kKey);
    m_pChipType = &isp::DefaultPart();
    if (stored && *stored == kDetectValue)
        m_pChipType = nullptr;
    else if (stored)
        if (const isp::Part* part = isp::FindPart(*stored))
            m_pChipType = part;
    UseChipType(m_pChipType != nullptr ? *m_pChipType : isp::DefaultPart());
}

void CTarvikDlg::UseChipType(const isp::Part& part) {
    m_Operations.SetPart(part, m_pChipType != nullptr && &part != &isp::DefaultPart());
    m_Timing.SetPart(part);
    UpdateTitle();
}

std::string CTarvikDlg::ChipTypeTitle() const {
    const isp::Part& part = m_Operations.CurrentPart();
    return &part == &isp::DefaultPart() ? std::string() : part.name;
}

BOOL CTarvikDlg::OnChipTypeCommand(UINT nID) {
    const auto parts = isp::Parts();
    if (nID < IdOfEntry(0) || nID > IdOfEntry(parts.size()) || (nID - kFirstId) % 0x10 != 0)
        return FALSE;
    const std::size_t n = (nID - kFirstId) / 0x10;
    m_pChipType = n == 0 ? nullptr : &parts[n - 1];
    platform::WriteProfileString(platform::ProfilePath(), kSection, kKey,
                                 m_pChipType == nullptr ? kDetectValue : m_pChipType->name);
    if (platform::ui::DialogManager* manager = platform::ui::ManagerOf(this))
        manager->GetSystemMenu().CheckRadioItem(nID);
    UseChipType(m_pChipType != nullptr ? *m_pChipType : isp::DefaultPart());
    return TRUE;
}

// With Detect, a run of its own reads the signature first; FALSE when it found no part.
BOOL CTarvikDlg::PrepareChipType() {
    if (m_pChipType != nullptr)
        return TRUE;
    if (!m_Operations.DetectPart())
        return FALSE;
    m_Timing.SetPart(m_Operations.CurrentPart());
    UpdateTitle();
    return TRUE;
}
