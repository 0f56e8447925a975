// The chip log: every name comes out as one valid JSON string, each record as one line, and
// lines of stations sharing a log, or of a log a crash cut short, stay whole.
#include "tools/cli/ChipLog.h"
#include "tools/cli/Crc32.h"
#include "tools/cli/JsonText.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using cli::JsonString;
using tarvik::test::TemporaryFolder;

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(JsonString, EscapesWhatJsonMustAndKeepsValidUtf8) {
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"blink.rom", R"("blink.rom")"},
        {"a \"quoted\" name", R"("a \"quoted\" name")"},
        {"back\\slash", R"("back\\slash")"},
        {"two\nlines\r\tand a tab", R"("two\nlines\r\tand a tab")"},
        {std::string("nul\0bell\a", 9), R"("nul\u0000bell\u0007")"},
        {"del\x7f", R"("del\u007f")"},
        {"pr\xc3\xbc"
         "fung \xe2\x82\xac \xf0\x9f\x94\x8c",
         "\"pr\xc3\xbc"
         "fung \xe2\x82\xac \xf0\x9f\x94\x8c\""},
        // Bytes that are no UTF-8 keep their value in the surrogateescape range.
        {"latin1 \xe9t\xe9", R"("latin1 \udce9t\udce9")"},
        {"cut \xe2\x82", R"("cut \udce2\udc82")"},
        {"overlong \xc0\xaf", R"("overlong \udcc0\udcaf")"},
        {"surrogate \xed\xa0\x80", R"("surrogate \udced\udca0\udc80")"},
        {"beyond \xf4\x90\x80\x80", R"("beyond \udcf4\udc90\udc80\udc80")"},
        {"lone \x80", R"("lone \udc80")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(ChipRecordLine, AllFieldsInOrderOnOneLineAndMissingOnesAsNull) {
    cli::ChipRecord r;
    r.time = "2026-12-30T15:04:05.123Z";
    r.port = "LPT2";
    r.adapter = "tarvik";
    r.part = "AT90S8535";
    r.signature = "1E 93 03";
    r.file = "fw \"v2\".hex";
    r.crc32 = 0x0badf00d;
    r.serial = 17;
    r.result = "ok";
    r.message = "Wrote 150 bytes.";
    r.seconds = 1.23456;
    EXPECT_EQ(cli::ChipRecordLine(r),
              R"({"time":"2026-12-30T15:04:05.123Z","port":"LPT2","adapter":"tarvik",)"
              R"("part":"AT90S8535","signature":"1E 93 03","file":"fw \"v2\".hex",)"
              R"("crc32":"0badf00d","serial":17,"result":"ok","message":"Wrote 150 bytes.",)"
              R"("seconds":1.235})"
              "\n");
    r.signature.clear();
    r.crc32.reset();
    r.serial.reset();
    r.result = "failed";
    r.message = "line one\nline two";
    const std::string line = cli::ChipRecordLine(r);
    EXPECT_NE(line.find(R"("signature":null,)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("crc32":null,"serial":null,)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("message":"line one\nline two")"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(UtcTimestamp, IsoTimeWithMilliseconds) {
    const std::string t = cli::UtcTimestamp();
    ASSERT_EQ(t.size(), 24u) << t;
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[10], 'T');
    EXPECT_EQ(t[19], '.');
    EXPECT_EQ(t.back(), 'Z');
    EXPECT_GE(t.substr(0, 4), "2024");
}

TEST(ChipLog, AppendsToWhatIsThereAndALineCutShortCostsOnlyItself) {
    TemporaryFolder folder{"tarvik-log"};
    const std::string path = folder / "chips.jsonl";
    std::ofstream(path) << "{\"earlier\":1}\n{\"cut\":";
    cli::ChipLog log;
    ASSERT_EQ(log.Open(path), "");
    EXPECT_EQ(log.Append("{\"next\":2}\n"), "");
    EXPECT_EQ(log.Append("{\"then\":3}\n"), "");
    EXPECT_EQ(Content(path), "{\"earlier\":1}\n{\"cut\":\n{\"next\":2}\n{\"then\":3}\n");
}

TEST(ChipLog, ALogThatCannotBeOpenedSaysWhy) {
    TemporaryFolder folder{"tarvik-log"};
    cli::ChipLog log;
    EXPECT_EQ(log.Open(folder / "no/such/folder.jsonl"),
              "the log " + (folder / "no/such/folder.jsonl") +
                  " cannot be opened: No such file or directory");
    cli::ChipLog onFolder;
    const std::string error = onFolder.Open(folder.Path().string());
    EXPECT_NE(error, "");
    EXPECT_FALSE(onFolder.IsOpen());
}

TEST(ChipLog, StationsSharingALogNeverInterleaveTheirLines) {
    TemporaryFolder folder{"tarvik-log"};
    const std::string path = folder / "chips.jsonl";
    constexpr int kStations = 4;
    constexpr int kLines = 200;
    std::vector<pid_t> pids;
    for (int s = 0; s < kStations; ++s) {
        const pid_t pid = fork();
        if (pid == 0) {
            cli::ChipLog log;
            if (!log.Open(path).empty())
                _exit(1);
            // Long lines, so that a write that were split would show.
            const std::string padding(3000, static_cast<char>('a' + s));
            for (int i = 0; i < kLines; ++i)
                if (!log.Append(std::to_string(s) + " " + padding + "\n").empty())
                    _exit(1);
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = Lines(Content(path));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kStations * kLines));
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 3002u);
        const char mark = static_cast<char>('a' + (line[0] - '0'));
        EXPECT_EQ(line.find_first_not_of(mark, 2), std::string::npos) << line.substr(0, 40);
    }
}

TEST(Crc32, TheStandardCheckValueAndAFilesBytes) {
    const std::string check = "123456789";
    EXPECT_EQ(
        cli::Crc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
        0xCBF43926u);
    EXPECT_EQ(cli::Crc32({}), 0u);
    TemporaryFolder folder{"tarvik-crc"};
    std::ofstream(folder / "f.bin") << check;
    EXPECT_EQ(cli::FileCrc32(folder / "f.bin"), 0xCBF43926u);
    EXPECT_FALSE(cli::FileCrc32(folder / "missing.bin"));
}

} // namespace
