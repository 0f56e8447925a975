// The "Open Hex File" command: the file dialog, the reading of the file, the progress bar
// and its caption, file errors, and that only a good file replaces the image.
#include "tests/app/HexLoaderFixture.h"
#include "tests/support/HexText.h"

#include "platform/File.h"

#include <QDir>

#include <chrono>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace H = hex_text;
using H::Bytes;

constexpr char kLoading[] = "Load Hex File";
constexpr char kLoadOk[] = "Load Hex File Ok";
constexpr char kNotIntelHex[] = "File not intel hex format\n";
constexpr char kCheckSumError[] = "Check sum error";
constexpr char kFileTooLarge[] = "File too large for the hex buffer (at most 24576 bytes)\n";
constexpr char kBeyondFlash[] = "Data record outside the flash memory (above address 1FFF)\n";

class OpenHexFileTest : public HexLoaderFixture {
protected:
    // The bar and caption as an earlier operation left them.
    void EarlierOperationShown() {
        Dialog().m_Progress.SetRange(0, 100);
        Dialog().m_Progress.SetPos(40);
        Dialog().m_Progress.SetWindowText("Erase Flash Ok");
    }

    // A good file of the whole image loaded first, with the caption it earns.
    void LoadGoodFile() {
        OpenHexFile(WriteHexFile("good.rom", H::ImageFile(H::Pattern(1))));
        ASSERT_EQ(Caption(), kLoadOk);
        ASSERT_EQ(Dialog().Image(), H::Pattern(1));
        ASSERT_EQ(Dialog().m_nLastAddress, 8191u);
        m_boxes.Clear();
    }
};

TEST_F(OpenHexFileTest, CancelChangesNothing) {
    EarlierOperationShown();
    Dialog().SetImage(H::Pattern(2));
    Dialog().m_nLastAddress = 77;
    Dialog().m_nFileLength = 5;
    m_fileDialog.Cancel();

    Dialog().OnButtonOpenHexFile();

    ASSERT_EQ(m_fileDialog.Requests().size(), 1u);
    EXPECT_EQ(m_fileDialog.Requests()[0].filter,
              "Hex File (*.rom);;Intel HEX (*.hex *.ihx *.ihex);;All files (*)");
    EXPECT_EQ(m_fileDialog.Requests()[0].owner, &Dialog());
    EXPECT_EQ(ProgressPos(), 40);
    EXPECT_EQ(ProgressRange(), std::make_pair(0, 100));
    EXPECT_EQ(Caption(), "Erase Flash Ok");
    EXPECT_EQ(Dialog().Image(), H::Pattern(2));
    EXPECT_EQ(Dialog().m_nLastAddress, 77u);
    EXPECT_EQ(Dialog().m_nFileLength, 5u);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The full image as 512 lines of 16 bytes with CR LF, the largest ordinary file.
TEST_F(OpenHexFileTest, FullImageLoadsWithCaptionAndBarAtEnd) {
    EarlierOperationShown();
    const std::string text = H::ImageFile(H::Pattern(1));
    ASSERT_EQ(text.size(), 512u * 45 + 13);

    OpenHexFile(WriteHexFile("full.rom", text));

    EXPECT_EQ(Dialog().Image(), H::Pattern(1));
    EXPECT_EQ(Dialog().m_nLastAddress, 8191u);
    EXPECT_EQ(Dialog().m_nFileLength, text.size());
    EXPECT_TRUE(Dialog().TextAreaHolds(text))
        << "the text area does not hold the file byte for byte";
    EXPECT_EQ(ProgressRange(), std::make_pair(0, 1));
    EXPECT_EQ(ProgressPos(), 1);
    EXPECT_EQ(Caption(), kLoadOk);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OpenHexFileTest, SmallerFileAfterLargerLeavesNothingOfTheLarger) {
    LoadGoodFile();

    OpenHexFile(WriteHexFile("small.rom", H::Lines({":0100000055AA", ":00000001FF"})));

    Bytes expected(8192, 0x00);
    expected[0] = 0x55;
    EXPECT_EQ(Dialog().Image(), expected);
    EXPECT_EQ(Dialog().m_nLastAddress, 0u);
    EXPECT_EQ(Caption(), kLoadOk);
}

// The text area takes a file of exactly its size; the text after the end record is never
// decoded.
TEST_F(OpenHexFileTest, FileFillingTheTextAreaLoads) {
    std::string text = H::ImageFile(H::Pattern(3));
    text.resize(CTarvikDlg::kFileBufferSize, ' ');

    OpenHexFile(WriteHexFile("exact.rom", text));

    EXPECT_EQ(Dialog().m_nFileLength, CTarvikDlg::kFileBufferSize);
    EXPECT_EQ(Dialog().Image(), H::Pattern(3));
    EXPECT_EQ(Caption(), kLoadOk);
}

struct BadFileCase {
    const char* name;
    std::string text;
    const char* message;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadFileAfterGoodTest : public OpenHexFileTest,
                             public ::testing::WithParamInterface<BadFileCase> {};

// A file that fails to load leaves the image of the last good file whole, so Program writes
// the good file; the caption says that this load did not get through.
TEST_P(BadFileAfterGoodTest, KeepsImageAndLastAddressOfGoodFile) {
    LoadGoodFile();
    const BadFileCase& c = GetParam();
    const DWORD lengthBefore = Dialog().m_nFileLength;

    OpenHexFile(WriteHexFile("bad.rom", c.text));

    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{c.message});
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK);
    EXPECT_EQ(Dialog().Image(), H::Pattern(1));
    EXPECT_EQ(Dialog().m_nLastAddress, 8191u);
    EXPECT_EQ(ProgressRange(), std::make_pair(0, 1));
    EXPECT_EQ(ProgressPos(), 0);
    EXPECT_EQ(Caption(), kLoading) << "the last file's success is not this load's";
    if (c.text.size() > CTarvikDlg::kFileBufferSize)
        EXPECT_EQ(Dialog().m_nFileLength, lengthBefore) << "a refused file was read";
    else
        EXPECT_EQ(Dialog().m_nFileLength, c.text.size());
}

std::vector<BadFileCase> BadFiles() {
    std::string badSecond = H::Data(0x10, {9});
    badSecond.back() = badSecond.back() == '0' ? '1' : '0';
    std::string tooLarge = H::ImageFile(H::Pattern(4));
    tooLarge.resize(CTarvikDlg::kFileBufferSize + 1, ' ');
    return {
        {"NoEndRecord", H::Lines({H::Data(0, {1, 2, 3})}), kNotIntelHex},
        {"Empty", "", kNotIntelHex},
        {"NotIntelHex", "This is no hex file.\r\n", kNotIntelHex},
        {"ChecksumError", H::Lines({H::Data(0, {1}), badSecond, H::End()}), kCheckSumError},
        {"BeyondFlash", H::Lines({H::Data(0, {1}), H::Data(0x1FFF, {1, 2}), H::End()}),
         kBeyondFlash},
        {"LargerThanTextArea", tooLarge, kFileTooLarge},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileAfterGoodTest, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileErrorCase {
    const char* name;
    int cause;
    const char* pattern; // with %1 for the path
};

void PrintTo(const FileErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class FileErrorTest : public OpenHexFileTest, public ::testing::WithParamInterface<FileErrorCase> {
protected:
    // A path that fails to open for the case's reason; the returned descriptor, if any,
    // keeps the failure in place until closed.
    std::string FailingPath(int cause, int& holder) {
        holder = -1;
        switch (cause) {
        case CFileException::fileNotFound:
            return PathInFolder("missing.rom");
        case CFileException::accessDenied: {
            const std::string path = PathInFolder("folder.rom");
            QDir().mkpath(QString::fromStdString(path));
            return path;
        }
        case CFileException::notRegularFile: {
            // A FIFO nobody writes to: opening it the ordinary way would wait for ever.
            const std::string path = PathInFolder("fifo.rom");
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
            return path;
        }
        case CFileException::sharingViolation: {
            const std::string path = WriteHexFile("held.rom", H::Lines({H::End()}));
            holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
            return path;
        }
        }
        return {};
    }
};

// The file exception leaves the command for the dialog to report; the image stays usable.
TEST_P(FileErrorTest, ExceptionLeavesCommandAndImageStays) {
    const FileErrorCase& c = GetParam();
    LoadGoodFile();
    int holder = -1;
    const std::string path = FailingPath(c.cause, holder);

    m_fileDialog.Choose(path);
    const auto start = std::chrono::steady_clock::now();
    try {
        Dialog().OnButtonOpenHexFile();
        ADD_FAILURE() << "no file exception";
    } catch (const CFileException& e) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
            << "the window did not answer at once";
        EXPECT_EQ(e.m_cause, c.cause);
        std::string expected = c.pattern;
        expected.replace(expected.find("%1"), 2, path);
        EXPECT_EQ(e.GetErrorMessage(), expected);
    }
    if (holder >= 0)
        ::close(holder);

    EXPECT_EQ(Dialog().Image(), H::Pattern(1));
    EXPECT_EQ(Dialog().m_nLastAddress, 8191u);
    EXPECT_EQ(ProgressRange(), std::make_pair(0, 1));
    EXPECT_EQ(ProgressPos(), 0);
    EXPECT_EQ(Caption(), kLoading);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "the loader itself showed a box";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileErrorTest,
    ::testing::Values(
        FileErrorCase{"Missing", CFileException::fileNotFound, "%1 was not found."},
        FileErrorCase{"Folder", CFileException::accessDenied, "Access to %1 was denied."},
        FileErrorCase{"HeldExclusivelyElsewhere", CFileException::sharingViolation,
                      "A sharing violation occurred while accessing %1."},
        FileErrorCase{"Fifo", CFileException::notRegularFile, "%1 is not a regular file."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
