// The platform's options and the simulated PC that --simulate sets up.
#include "platform/startup/PlatformOptions.h"
#include "platform/startup/SimulationSetup.h"
#include "tests/support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

PlatformOptions Parse(std::vector<std::string> args, std::vector<std::string>* left = nullptr) {
    std::vector<char*> argv;
    static std::string program = "tarvik";
    argv.push_back(program.data());
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    PlatformOptions options = ParsePlatformOptions(argc, argv.data());
    if (left != nullptr)
        *left = LeftoverArguments(argc, argv.data());
    return options;
}

TEST(PlatformOptionsTest, TakesItsOwnOptionsAndLeavesTheRest) {
    std::vector<std::string> left;
    PlatformOptions o =
        Parse({"-platform", "offscreen", "--simulate", "--style=Fusion", "-reverse"}, &left);
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.statePath, "");
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(left,
              (std::vector<std::string>{"-platform", "offscreen", "--style=Fusion", "-reverse"}));

    o = Parse({"--simulate=/tmp/chip.hex"});
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.statePath, "/tmp/chip.hex");
    EXPECT_TRUE(o.error.empty());
    EXPECT_FALSE(Parse({"--simulate="}).error.empty());
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
    EXPECT_FALSE(Parse({}).simulate);
}

// One argument that is no option is the hex file to open; after "--" one that starts with a
// dash is a file too. The toolkit's options around it stay the toolkit's.
TEST(PlatformOptionsTest, OneArgumentThatIsNoOptionIsTheFileToOpen) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases{
        {{"blink.rom"}, "blink.rom", {}},
        {{"--simulate", "/tmp/with space.hex", "-platform", "offscreen"},
         "/tmp/with space.hex",
         {"-platform", "offscreen"}},
        {{"-platform", "offscreen", "build/blink.rom"},
         "build/blink.rom",
         {"-platform", "offscreen"}},
        {{"--", "-odd.rom"}, "-odd.rom", {}},
        {{"blink.rom", "--platform=offscreen", "-style", "Fusion", "-sync"},
         "blink.rom",
         {"--platform=offscreen", "-style", "Fusion", "-sync"}},
        {{"--simulate", "--", "--simulate"}, "--simulate", {}},
        {{"--simulate"}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> left;
        const PlatformOptions o = Parse(c.args, &left);
        EXPECT_TRUE(o.error.empty()) << o.error;
        EXPECT_EQ(o.file, c.file);
        EXPECT_EQ(left, c.left);
    }
}

TEST(PlatformOptionsTest, TraceLinesTakesAFileAndNeedsTheSimulatedPc) {
    struct Case {
        std::vector<std::string> args;
        std::string path;
        bool error;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases{
        {{"--simulate", "--trace-lines", "a.vcd", "-reverse"}, "a.vcd", false, {"-reverse"}},
        {{"--trace-lines=b.vcd", "--simulate=s.hex"}, "b.vcd", false, {}},
        {{"--simulate", "--trace-lines"}, "", true, {}},
        {{"--simulate", "--trace-lines="}, "", true, {}},
        {{"--trace-lines", "c.vcd"}, "c.vcd", true, {}}, // a real port is not traced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::vector<std::string> left;
        const PlatformOptions o = Parse(c.args, &left);
        EXPECT_EQ(o.traceLinesPath, c.path);
        EXPECT_EQ(!o.error.empty(), c.error) << o.error;
        EXPECT_EQ(left, c.left);
    }
}

TEST(PlatformOptionsTest, RefusesWhatNeitherItNorTheToolkitKnows) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--simulate", "-x"}, "unknown option '-x'"},
        {{"chip.rom", "other.rom"}, "unexpected argument 'other.rom'"},
        {{"--", "a.rom", "-b.rom"}, "unexpected argument '-b.rom'"},
        {{""}, "unexpected argument ''"},
        {{"--reverse=1"}, "unknown option '--reverse=1'"},
        {{"-platform"}, "-platform needs a value"},
        {{"--help", "--bogus", "--worse"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.args).error, c.error) << c.args.front();
}

TEST(PlatformOptionsTest, VersionTextsAndDefaultStatePath) {
    EXPECT_EQ(VersionText("tarvik"), "tarvik 1.0.0.1\n"
                                     "Copyright (C) 2026 Tarvik developers\n");
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/var/state-x", 1);
    EXPECT_EQ(DefaultChipStatePath(), "/var/state-x/tarvik/chip.hex");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(DefaultChipStatePath(), "/home/u/.local/state/tarvik/chip.hex");
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", home.c_str(), 1);
}

class SimulationSetupTest : public ::testing::Test {
protected:
    tarvik::test::ScopedConfigHome folder; // a private temporary folder
    std::string Path() const { return folder.Dir() + "/state/chip.hex"; }
};

TEST_F(SimulationSetupTest, TheChipKeepsItsFlashFromOneRunToTheNext) {
    {
        SimulatedPcSession session(Path());
        EXPECT_TRUE(session.Messages().empty());
        ASSERT_NE(session.Pc().PortAt(0x378), nullptr);
        EXPECT_EQ(session.Pc().PortAt(0x378)->Kind(), sim::PortKind::Ecp);
        EXPECT_EQ(session.Pc().PortAt(0x378)->Attached(), &session.Adapter());
        EXPECT_EQ(session.Pc().GetLptDevice(1), sim::SimulatedPc::LptState::Present);
        sim::ChipContents contents = session.Adapter().Chip().Contents();
        EXPECT_EQ(contents.flash[0], 0xFF) << "no state file: an erased chip";
        contents.flash[0] = 0x12;
        contents.flash[8191] = 0x34;
        contents.lockBit1Programmed = true;
        session.Adapter().Chip().Memory().SetContents(contents);
    }
    ASSERT_TRUE(std::filesystem::exists(Path()));
    SimulatedPcSession again(Path());
    EXPECT_EQ(again.Adapter().Chip().Contents().flash[0], 0x12);
    EXPECT_EQ(again.Adapter().Chip().Contents().flash[8191], 0x34);
    EXPECT_TRUE(again.Adapter().Chip().Contents().lockBit1Programmed);
}

TEST_F(SimulationSetupTest, TracingPutsTheProbeBetweenPortAndAdapterOrSaysWhyNot) {
    SimulatedPcSession session(Path());
    EXPECT_FALSE(session.TraceLines(folder.Dir() + "/no/such/folder/lines.vcd"));
    EXPECT_NE(session.Messages().find("Cannot write the line trace"), std::string::npos);
    EXPECT_EQ(session.Pc().PortAt(0x378)->Attached(), &session.Adapter());
    ASSERT_TRUE(session.TraceLines(folder.Dir() + "/lines.vcd"));
    EXPECT_NE(session.Pc().PortAt(0x378)->Attached(), &session.Adapter());
}

TEST_F(SimulationSetupTest, AStateFileItCannotReadIsKeptAsideUnchanged) {
    std::filesystem::create_directories(folder.Dir() + "/state");
    std::ofstream(Path()) << "this is not Intel HEX\n";
    {
        SimulatedPcSession session(Path());
        EXPECT_FALSE(session.Messages().empty());
        EXPECT_EQ(session.Adapter().Chip().Contents().flash[0], 0xFF);
    }
    std::ifstream in(Path() + ".unusable");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "this is not Intel HEX\n");
}

} // namespace
