// The window menu's Adapter submenu: the cables of the table and the user's own from
// adapters.conf, one of them checked. A window that was never told of another cable stays
// as it always was: the submenu is offered once the user has an adapters file (empty, or
// naming only a default, will do) or the profile names an adapter, and the choice is kept
// in the profile's section "ADAPTER" (key "NAME") only once the user has made one. Chip
// Information names a cable other than Tarvik's own.
#include "app/tarvikDlg.h"

#include "platform/Profile.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/MessageBox.h"

#include <filesystem>

namespace {

constexpr const char* kSection = "ADAPTER";
constexpr const char* kName = "NAME";
constexpr char kMenuText[] = "&Adapter";
// The submenu's command ids: one every 16 from here, as system commands are.
constexpr UINT kFirstCommand = 0x0800;
constexpr UINT kLastCommand = 0x0FF0;

} // namespace

void CTarvikDlg::LoadAdapter() {
    std::error_code ec;
    m_bOfferAdapters = std::filesystem::exists(isp::UserAdaptersPath(), ec);
    const isp::UserAdaptersResult user = isp::ReadUserAdapters(isp::UserAdaptersPath());
    if (!user.ok)
        AfxMessageBox(this,
                      "Your adapters file cannot be used:\n" + user.message +
                          "\n\nOnly the adapters of the table are offered until it is corrected.",
                      MB_ICONEXCLAMATION);
    m_Adapters = isp::AdapterCatalogue(user.adapters);
    std::string name = m_Adapters.DefaultName();
    if (const auto stored = platform::ReadProfileString(platform::ProfilePath(), kSection, kName);
        stored && !stored->empty()) {
        m_bOfferAdapters = true;
        if (m_Adapters.Find(*stored) != nullptr)
            name = *stored;
        else
            AfxMessageBox(this,
                          "The adapter '" + *stored + "' chosen before is not known any more; " +
                              name + " is used until you choose another.",
                          MB_ICONEXCLAMATION);
    }
    if (m_Adapters.Find(name) == nullptr)
        name = isp::kDefaultAdapterName;
    m_strAdapter = name;
    m_Link.SetWiring(m_Adapters.Find(name)->wiring);
}

void CTarvikDlg::AppendAdapterMenu(platform::ui::SystemMenu& menu) {
    if (!m_bOfferAdapters)
        return;
    std::vector<platform::ui::SystemMenu::Item> entries;
    UINT id = kFirstCommand;
    for (const isp::Adapter& row : m_Adapters.All()) {
        if (id > kLastCommand)
            break;
        const std::string text = row.name + "\t" + (row.user ? "your own cable" : row.description);
        entries.push_back(
            {row.name == m_strAdapter ? MF_STRING | MF_CHECKED : MF_STRING, id, text, {}});
        id += 16;
    }
    menu.AppendPopup(kMenuText, std::move(entries));
}

bool CTarvikDlg::OnAdapterCommand(UINT nID) {
    if (!m_bOfferAdapters || nID < kFirstCommand || nID > kLastCommand)
        return false;
    const std::vector<isp::Adapter> all = m_Adapters.All();
    const std::size_t index = (nID - kFirstCommand) / 16;
    if (index >= all.size())
        return true;
    const isp::Adapter& row = all[index];
    m_strAdapter = row.name;
    m_Link.SetWiring(row.wiring);
    platform::WriteProfileString(platform::ProfilePath(), kSection, kName, row.name);
    if (platform::ui::DialogManager* manager = platform::ui::ManagerOf(this))
        for (std::size_t i = 0; i < all.size(); ++i)
            manager->GetSystemMenu().CheckMenuItem(kFirstCommand + 16 * static_cast<UINT>(i),
                                                   i == index);
    return true;
}

std::string CTarvikDlg::AdapterInformation() const {
    if (m_strAdapter == isp::kDefaultAdapterName)
        return {};
    const isp::Adapter* row = m_Adapters.Find(m_strAdapter);
    if (row == nullptr)
        return {};
    return "\n\nAdapter: " + row->name + " (" + (row->user ? "your own cable" : row->description) +
           ")\n" + platform::DescribeAdapterWiring(row->wiring);
}
