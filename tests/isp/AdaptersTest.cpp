// The adapters table and the user's adapters file.
#include "isp/Adapters.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(AdaptersTest, EveryRowOfTheTableIsAWorkingWiringWithItsOwnName) {
    std::set<std::string> names;
    for (const isp::Adapter& row : isp::AdapterTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_EQ(platform::CheckAdapterWiring(row.wiring), "");
        EXPECT_FALSE(row.description.empty());
        EXPECT_FALSE(row.user);
    }
    const isp::Adapter& tarvik = isp::DefaultAdapter();
    EXPECT_EQ(tarvik.name, "tarvik");
    EXPECT_EQ(platform::FormatAdapterWiring(tarvik.wiring), "reset=3,sck=2,mosi=1,miso=10");
    // A few rows as their cables are wired.
    isp::AdapterCatalogue catalogue;
    ASSERT_NE(catalogue.Find("stk200"), nullptr);
    EXPECT_EQ(platform::FormatAdapterWiring(catalogue.Find("stk200")->wiring),
              "reset=9,sck=6,mosi=7,miso=10,buff=4,5");
    EXPECT_EQ(platform::FormatAdapterWiring(catalogue.Find("atisp")->wiring),
              "reset=~6,sck=~8,mosi=~7,miso=~10");
    EXPECT_EQ(platform::FormatAdapterWiring(catalogue.Find("bsd")->wiring),
              "reset=7,sck=8,mosi=9,miso=10,vcc=2-5");
    EXPECT_EQ(catalogue.Find("maxi"), nullptr);
}

TEST(AdaptersTest, TheUsersFileAddsRowsAndADefault) {
    const isp::UserAdaptersResult r =
        isp::ParseUserAdapters("# my cables\n"
                               "\n"
                               "default = bench\n"
                               "bench = reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6\n"
                               "  old_one=reset=3,sck=2,mosi=1,miso=11\r\n",
                               "adapters.conf");
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.adapters.rows.size(), 2u);
    EXPECT_EQ(r.adapters.defaultName, "bench");
    const isp::AdapterCatalogue catalogue(r.adapters);
    EXPECT_EQ(catalogue.DefaultName(), "bench");
    const isp::Adapter* bench = catalogue.Find("bench");
    ASSERT_NE(bench, nullptr);
    EXPECT_TRUE(bench->user);
    EXPECT_EQ(bench->wiring.reset, (platform::WiredLine{4, true}));
    EXPECT_EQ(bench->wiring.buffers, (std::vector<int>{6}));
    EXPECT_NE(catalogue.Find("old_one"), nullptr);
    EXPECT_NE(catalogue.Find("stk200"), nullptr);
    EXPECT_EQ(catalogue.All().size(), isp::AdapterTable().size() + 2);
    EXPECT_EQ(isp::AdapterCatalogue().DefaultName(), "tarvik");
}

TEST(AdaptersTest, AMalformedLineIsRefusedWithItsNumber) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a = reset=3,sck=2,mosi=1,miso=10\nnonsense\n",
         "f line 2: expected NAME = WIRING or default = NAME, not 'nonsense'"},
        {"\n\nmine = reset=3,sck=3,mosi=1,miso=10\n",
         "f line 3: pin 3 is used twice (reset and sck)"},
        {"mine = reset=10,sck=2,mosi=1,miso=11\n",
         "f line 1: reset goes from the PC to the chip, but pin 10 (ACK) is not an output of the "
         "port"},
        {"stk200 = reset=3,sck=2,mosi=1,miso=10\n",
         "f line 1: 'stk200' is already an adapter of the table"},
        {"a = reset=3,sck=2,mosi=1,miso=10\na = reset=3,sck=2,mosi=1,miso=11\n",
         "f line 2: 'a' is given twice"},
        {"my cable = reset=3,sck=2,mosi=1,miso=10\n",
         "f line 1: 'my cable' is not an adapter name (letters, digits, '-' and '_')"},
        {"# none\ndefault = nowhere\n", "f line 2: there is no adapter called 'nowhere'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const isp::UserAdaptersResult r = isp::ParseUserAdapters(c.text, "f");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.adapters.rows.empty());
    }
}

// A file that is not there holds no rows; one that is there but cannot be read (here a
// folder in its place) is an error with the reason, never an empty list.
TEST(AdaptersTest, AMissingFileHoldsNoRowsAndAnUnreadableOneIsAnError) {
    const isp::UserAdaptersResult missing =
        isp::ReadUserAdapters("/nonexistent/tarvik/adapters.conf");
    EXPECT_TRUE(missing.ok) << missing.message;
    EXPECT_TRUE(missing.adapters.rows.empty());

    const isp::UserAdaptersResult folder = isp::ReadUserAdapters("/");
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.message, "/: not a file");
}

} // namespace
