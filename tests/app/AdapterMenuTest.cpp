// The window menu's Adapter submenu on the simulated PC: the cables it offers, the one
// chosen kept in the profile and driven by the window's runs, the cable named by Chip
// Information, and an adapters file the window cannot use.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/app/ModalDriver.h"

#include "isp/Adapters.h"
#include "platform/Profile.h"
#include "platform/startup/SimulatedAdapterWiring.h"
#include "platform/ui/DialogManager.h"
#include "res/resource.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <filesystem>
#include <fstream>

namespace {

constexpr char kAdapterMenu[] = "&Adapter";

class AdapterMenuTest : public DeviceOpsFixture {
protected:
    ~AdapterMenuTest() override { tarvik::test::InstallSafetyNet(); }

    // Right-clicks the window and, in its Adapter submenu, chooses the entry of `adapter`
    // (none when empty); the submenu's entries as shown, "*" in front of the checked one.
    std::vector<std::string> ChooseAdapter(const std::string& adapter) {
        Dialog();
        std::vector<std::string> shown;
        platform::ui::InstallPopupMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                if (action->menu() == nullptr || action->text() != kAdapterMenu)
                    continue;
                for (QAction* entry : action->menu()->actions()) {
                    const std::string text = entry->text().toStdString();
                    shown.push_back((entry->isChecked() ? "*" : "") + text);
                    if (!adapter.empty() && text.rfind(adapter + "\t", 0) == 0)
                        chosen = entry;
                }
            }
            return chosen;
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                Dialog().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&Dialog(), &click);
        tarvik::test::InstallSafetyNet();
        RecordModals();
        return shown;
    }
    void WireChipAs(const char* name) {
        const isp::Adapter* row = isp::AdapterCatalogue().Find(name);
        ASSERT_NE(row, nullptr);
        platform::WireSimulatedAdapter(m_adapter, name, row->wiring);
    }
    void WriteAdaptersFile(const std::string& text) {
        std::filesystem::create_directories(m_config.Dir() + "/tarvik");
        std::ofstream(m_config.Dir() + "/tarvik/adapters.conf") << text;
    }
};

// Without an adapters file or a choice in the profile the window menu is as it always was;
// an adapters file brings the submenu.
TEST_F(AdapterMenuTest, TheSubmenuOffersTheTableAndTheUsersCablesWithTarviksOwnChecked) {
    EXPECT_TRUE(ChooseAdapter("").empty());
    m_dialog.reset();
    WriteAdaptersFile("bench = reset=~4,sck=3,mosi=2,miso=10\n");
    const std::vector<std::string> shown = ChooseAdapter("");
    ASSERT_EQ(shown.size(), isp::AdapterTable().size() + 1);
    EXPECT_EQ(shown.front(), "*tarvik\tTarvik's own cable");
    EXPECT_EQ(shown[2], "stk200\tSTK200/STK300 starter kit dongle");
    EXPECT_EQ(shown.back(), "bench\tyour own cable");
    EXPECT_TRUE(Boxes().empty());
    // Nothing chosen, nothing written: the profile holds no adapter section.
    EXPECT_EQ(m_config.ReadProfile().find("[ADAPTER]"), std::string::npos);
}

// With the bsd row chosen, Auto runs through the bsd cable's pins (the chip on the
// simulated PC is wired as bsd cable and gets its power from D0-D3), the choice is kept for
// the next start, and Chip Information names the cable.
TEST_F(AdapterMenuTest, WithTheBsdRowChosenAutoWritesTheChipThroughThatCable) {
    WireChipAs("bsd");
    WriteAdaptersFile("# the cables on my bench\n");
    ChooseAdapter("bsd");
    EXPECT_EQ(ChooseAdapter("")[1], "*bsd\tfive-wire cable of the BSD tools");
    EXPECT_EQ(platform::ReadProfileString(platform::ProfilePath(), "ADAPTER", "NAME"), "bsd");

    LoadPattern(199);
    Click(IDC_BUTTON_AUTO);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(Caption(), "Verfify Ok"); // Auto ends with its verify
    EXPECT_EQ(Captions().front(), "Erase");
    const std::vector<BYTE> flash = ChipFlash();
    for (DWORD b = 0; b < 200; ++b)
        ASSERT_EQ(flash[b], PatternByte(b)) << "byte " << b;
    EXPECT_EQ(flash[200], 0xFF);
    EXPECT_TRUE(m_adapter.Powered());
    EXPECT_TRUE(m_adapter.Reset());

    Dialog().OnSysCommand(IDM_CHIP_INFORMATION, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("\n\nAdapter: bsd (five-wire cable of the BSD tools)\nRESET pin 7 "
                              "(D5), SCK pin 8 (D6), MOSI pin 9 (D7), MISO pin 10 (ACK), VCC pins "
                              "2-5"),
              std::string::npos)
        << Boxes()[0];

    // A new window starts on the cable chosen before, and offers the submenu for it even
    // without the adapters file.
    m_dialog.reset();
    std::filesystem::remove(m_config.Dir() + "/tarvik/adapters.conf");
    m_boxes.Clear();
    EXPECT_EQ(ChooseAdapter("")[1], "*bsd\tfive-wire cable of the BSD tools");
}

// The chip behind Tarvik's own cable answers nothing when the window drives the dapa
// cable's pins, here the default of the user's adapters file.
TEST_F(AdapterMenuTest, TheWrongCableReachesNoChip) {
    WriteAdaptersFile("default = dapa\n");
    EXPECT_EQ(ChooseAdapter("")[10], "*dapa\tdirect AVR parallel access cable");
    Click(IDC_BUTTON_ERASE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("No device answers.", 0), 0u);
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
}

TEST_F(AdapterMenuTest, AnAdaptersFileTheWindowCannotUseIsSaidAndTheTableIsOffered) {
    WriteAdaptersFile("# mine\nbench = reset=4,sck=4,mosi=2,miso=10\n");
    const std::vector<std::string> shown = ChooseAdapter("");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Your adapters file cannot be used:\n" + m_config.Dir() +
                              "/tarvik/adapters.conf line 2: pin 4 is used twice (reset and sck)"
                              "\n\nOnly the adapters of the table are offered until it is "
                              "corrected.");
    EXPECT_EQ(shown.size(), isp::AdapterTable().size());
    EXPECT_EQ(shown.front(), "*tarvik\tTarvik's own cable");
}

} // namespace
