// The window and its hex file on disk, on the simulated PC with a chip on LPT1: a file that
// changed after it was loaded (rebuilt, rewritten, its name given to another file) is loaded
// again before Program, Verify and Auto; one that no longer loads stops them before the chip
// is touched. A file named on the command line or dropped on the window is opened as Open
// Hex File opens it.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/support/HexText.h"

#include "platform/ui/FileDialog.h"
#include "res/resource.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace H = hex_text;

constexpr char kLoadOk[] = "Load Hex File Ok";

// The first count bytes of a pattern, as a hex file of 16-byte records.
H::Bytes Image(std::uint8_t seed, std::size_t count) {
    const H::Bytes pattern = H::Pattern(seed);
    return {pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(count)};
}

class HexFileChangeTest : public DeviceOpsFixture {
protected:
    std::string PathOf(const std::string& name) const {
        return m_folder.filePath(QString::fromStdString(name)).toStdString();
    }
    // Writes the file in place: the same inode, whatever was there before.
    static void WriteInPlace(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    // Writes a new file and renames it over path, as a compiler or objcopy does.
    static void Replace(const std::string& path, const std::string& content) {
        const std::string temporary = path + ".new";
        WriteInPlace(temporary, content);
        std::filesystem::rename(temporary, path);
    }
    static struct timespec ModifiedAt(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mtim;
    }
    static void SetModified(const std::string& path, struct timespec when) {
        const struct timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    void ClickOpenHexFile(const std::string& path) {
        m_fileDialog.Choose(path);
        Click(IDC_BUTTON_OPEN_HEX_FILE);
    }
    // Loads the file and runs Auto, so that the chip holds it.
    void LoadAndProgram(const std::string& path, const H::Bytes& image) {
        ClickOpenHexFile(path);
        ASSERT_EQ(Caption(), kLoadOk);
        Click(IDC_BUTTON_AUTO);
        ASSERT_EQ(Caption(), "Verfify Ok");
        ASSERT_EQ(ChipPrefix(image.size()), image);
        m_captions.clear();
    }
    H::Bytes ChipPrefix(std::size_t count) const {
        const std::vector<BYTE> flash = ChipFlash();
        return {flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    H::Bytes ImagePrefix(std::size_t count) {
        return {Dialog().m_FlashImage.begin(),
                Dialog().m_FlashImage.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    // Where in the captions text first appears; captions.size() when it does not.
    std::size_t IndexOf(const std::string& text) const {
        return static_cast<std::size_t>(std::find(m_captions.begin(), m_captions.end(), text) -
                                        m_captions.begin());
    }

    // From now on, the clock's time at each caption the dialog sets.
    void TimeCaptions() {
        QObject::connect(
            &Dialog().m_Progress, &CTextProgressCtrl::CaptionChanged, [this](const QString& text) {
                m_captionTimes.emplace_back(text.toStdString(), m_clock->NowMicroseconds());
            });
    }
    // The time in microseconds from the first caption text to the first caption next after it.
    std::uint64_t TimeShown(const std::string& text) const {
        for (std::size_t i = 0; i + 1 < m_captionTimes.size(); ++i) {
            if (m_captionTimes[i].first == text)
                return m_captionTimes[i + 1].second - m_captionTimes[i].second;
        }
        ADD_FAILURE() << "no caption " << text << " with one after it";
        return 0;
    }

    QTemporaryDir m_folder;
    platform::ui::ScriptedFileDialogPresenter m_fileDialog;
    std::vector<std::pair<std::string, std::uint64_t>> m_captionTimes;
};

// Each way a file changes on disk, alone: a check that missed one of them would program the
// old image.
TEST_F(HexFileChangeTest, AutoProgramsTheFileAsItIsNowAfterEachKindOfChange) {
    struct Case {
        const char* name;
        // Changes the file at path, loaded with old, to hold fresh.
        std::function<void(const std::string& path, const std::string& fresh)> change;
    };
    const std::vector<Case> cases{
        {"replaced by rename, same size and time",
         [](const std::string& path, const std::string& fresh) {
             const struct timespec before = ModifiedAt(path);
             Replace(path, fresh);
             SetModified(path, before);
         }},
        {"rewritten in place, same size, later time",
         [](const std::string& path, const std::string& fresh) {
             struct timespec when = ModifiedAt(path);
             WriteInPlace(path, fresh);
             when.tv_nsec = (when.tv_nsec + 1) % 1000000000;
             SetModified(path, when);
         }},
        {"rewritten in place, other size, same time",
         [](const std::string& path, const std::string& fresh) {
             const struct timespec before = ModifiedAt(path);
             WriteInPlace(path, fresh + "\r\n");
             SetModified(path, before);
         }},
        {"its name now a link to another file",
         [](const std::string& path, const std::string& fresh) {
             const std::string other = path + ".other";
             WriteInPlace(other, fresh);
             std::filesystem::remove(path);
             std::filesystem::create_symlink(other, path);
         }},
    };
    TimeCaptions();
    std::uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const H::Bytes old = Image(seed++, 32);
        const H::Bytes fresh = Image(seed++, 32);
        const std::string path = PathOf(std::to_string(seed) + ".rom");
        WriteInPlace(path, H::ImageFile(old));
        ClickOpenHexFile(path);
        ASSERT_EQ(Caption(), kLoadOk);
        m_captions.clear();
        m_captionTimes.clear();

        c.change(path, H::ImageFile(fresh));
        Click(IDC_BUTTON_AUTO);

        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(ChipPrefix(fresh.size()), fresh);
        EXPECT_EQ(ImagePrefix(fresh.size()), fresh);
        // The bar says that the file was loaded again, before the run's first caption.
        ASSERT_GE(m_captions.size(), 2u);
        EXPECT_EQ(m_captions[0], "Load Hex File");
        EXPECT_EQ(m_captions[1], kLoadOk);
        EXPECT_EQ(m_captions[2], "Erase");
        // Long enough to be read before the run's captions replace it.
        EXPECT_GE(TimeShown(kLoadOk), 800'000u);
        EXPECT_EQ(Caption(), "Verfify Ok");
        m_captions.clear();
    }
}

// A longer file after a rebuild: Program writes up to the new file's last address, Verify
// compares with the new image, and a file that has not changed since is not loaded again.
TEST_F(HexFileChangeTest, ProgramAndVerifyLoadTheChangedFileAndOnlyThat) {
    const H::Bytes old = Image(1, 32);
    H::Bytes fresh = old;
    for (std::uint8_t b : Image(2, 32))
        fresh.push_back(b); // the same start, 32 bytes more: Program can write it unerased
    const std::string path = PathOf("blink.rom");
    WriteInPlace(path, H::ImageFile(old));
    LoadAndProgram(path, old);

    Replace(path, H::ImageFile(fresh));
    Click(IDC_BUTTON_PROGRAM);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_LT(IndexOf(kLoadOk), IndexOf("Program Flash Ok"));
    EXPECT_EQ(ChipPrefix(fresh.size()), fresh);
    EXPECT_EQ(Dialog().m_nLastAddress, fresh.size() - 1);

    m_captions.clear();
    const std::uint64_t clicked = m_clock->NowMicroseconds();
    TimeCaptions();
    Click(IDC_BUTTON_VERIFY);
    EXPECT_EQ(Caption(), "Verfify Ok");
    EXPECT_EQ(IndexOf(kLoadOk), m_captions.size()) << "an unchanged file was loaded again";
    ASSERT_FALSE(m_captionTimes.empty());
    EXPECT_LT(m_captionTimes.front().second - clicked, 800'000u)
        << "Verify of an unchanged file waited before it began";

    // The chip holds fresh; a file changed back to old now differs from it at byte 32.
    Replace(path, H::ImageFile(old));
    m_captions.clear();
    Click(IDC_BUTTON_VERIFY);
    EXPECT_EQ(m_captions.front(), "Load Hex File");
    EXPECT_LT(IndexOf(kLoadOk), IndexOf("Verfy Flash"));
    EXPECT_EQ(Caption(), "Verfify Ok") << "Verify compared up to the old file's end only";
    EXPECT_EQ(Dialog().m_nLastAddress, old.size() - 1);
}

// A changed file that does not load gives the loader's box and each of Program, Verify and
// Auto ends there: the chip keeps what it had (Auto would have erased it first), and a
// second click does not fall back on the image of the file as it was.
TEST_F(HexFileChangeTest, AChangedFileThatNoLongerLoadsProgramsNothing) {
    struct Case {
        const char* name;
        std::string content; // empty: the file is removed
        std::string box;     // %1 stands for the path
    };
    H::Bytes bad = Image(5, 48);
    std::string badChecksum = H::ImageFile(bad);
    badChecksum[badChecksum.find("\r\n:") - 1] ^= 1; // the first record's last digit
    const std::vector<Case> cases{
        {"checksum", badChecksum, "Check sum error"},
        {"not hex", "int main(void) { return 0; }\n", "File not intel hex format\n"},
        {"too large", std::string(24577, '\n'),
         "File too large for the hex buffer (at most 24576 bytes)\n"},
        {"removed", "", "%1 was not found."},
    };
    std::uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const H::Bytes old = Image(seed++, 16);
        const std::string path = PathOf(std::string(c.name) + ".rom");
        WriteInPlace(path, H::ImageFile(old));
        LoadAndProgram(path, old);
        m_boxes.Clear();

        if (c.content.empty())
            std::filesystem::remove(path);
        else
            Replace(path, c.content);
        std::string box = c.box;
        if (const auto at = box.find("%1"); at != std::string::npos)
            box.replace(at, 2, path);
        for (const int button :
             {IDC_BUTTON_AUTO, IDC_BUTTON_PROGRAM, IDC_BUTTON_VERIFY, IDC_BUTTON_AUTO}) {
            m_captions.clear();
            const std::uint64_t claims = static_cast<std::uint64_t>(m_pc.ClaimAttempts());
            Click(button);
            ASSERT_EQ(Boxes(), std::vector<std::string>{box}) << button;
            m_boxes.Clear();
            EXPECT_EQ(static_cast<std::uint64_t>(m_pc.ClaimAttempts()), claims)
                << "the port was opened for " << button;
            EXPECT_EQ(ChipPrefix(old.size()), old);
            EXPECT_EQ(Caption(), "Load Hex File");
            EXPECT_EQ(BarPos(), 0);
        }
        // Mended, the file loads again at the next click.
        Replace(path, H::ImageFile(old));
        Click(IDC_BUTTON_VERIFY);
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Caption(), "Verfify Ok");
    }
}

// The notice is part of the run: Escape given while it shows stops the run before its first
// instruction, as it does anywhere in a run, and the window ends.
TEST_F(HexFileChangeTest, EscapeDuringTheReloadNoticeStopsBeforeTheChipIsTouched) {
    const H::Bytes old = Image(7, 16);
    const std::string path = PathOf("blink.rom");
    WriteInPlace(path, H::ImageFile(old));
    LoadAndProgram(path, old);
    Replace(path, H::ImageFile(Image(8, 16)));

    // Waiting in the queue until the notice lets the window's events through.
    QApplication::postEvent(&Dialog(),
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Click(IDC_BUTTON_AUTO);

    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(ChipPrefix(old.size()), old) << "the chip was erased after Escape";
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// "tarvik FILE": the window opens FILE once it is up, as Open Hex File would.
TEST_F(HexFileChangeTest, AFileNamedAtStartIsOpenedOnceTheWindowIsUp) {
    const H::Bytes image = Image(3, 16);
    const std::string path = PathOf("start.hex");
    WriteInPlace(path, H::ImageFile(image));
    m_dialog.emplace();
    m_dialog->SetStartFile(path);
    m_dialog->Create();
    QApplication::processEvents();
    EXPECT_EQ(Caption(), kLoadOk);
    EXPECT_EQ(ImagePrefix(image.size()), image);
    EXPECT_EQ(m_dialog->windowTitle(), "tarvik - start.hex (simulated PC)");
    Click(IDC_BUTTON_AUTO);
    EXPECT_EQ(ChipPrefix(image.size()), image);
}

TEST_F(HexFileChangeTest, AMissingFileNamedAtStartIsReportedAndTheWindowStays) {
    const std::string path = PathOf("not-built-yet.rom");
    m_dialog.emplace();
    m_dialog->SetStartFile(path);
    m_dialog->Create();
    QApplication::processEvents();
    EXPECT_EQ(Boxes(), std::vector<std::string>{path + " was not found."});
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->m_bImageLoaded);
}

// Drags as a file manager starts them: one local file is the window's to open, on the
// window and on its delay fields alike; anything else is refused, and text dropped on a
// field is still the field's.
class HexFileDropTest : public HexFileChangeTest {
protected:
    static std::unique_ptr<QMimeData> Files(const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
    // Whether target takes the drag; when it does and drop is set, the drop too.
    static bool Drag(QWidget* target, const QMimeData& data, bool drop) {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        if (drop) {
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
            QApplication::processEvents();
        }
        return true;
    }
    QLineEdit* BitField() {
        return Dialog().findChild<QLineEdit*>(QString("ctl%1").arg(IDC_EDIT_BIT));
    }
};

TEST_F(HexFileDropTest, AFileDroppedOnTheWindowOrAFieldIsOpened) {
    const H::Bytes first = Image(4, 20);
    const H::Bytes second = Image(6, 30);
    const std::string firstPath = PathOf("first.rom");
    const std::string secondPath = PathOf("second file.hex");
    WriteInPlace(firstPath, H::ImageFile(first));
    WriteInPlace(secondPath, H::ImageFile(second));

    EXPECT_TRUE(
        Drag(&Dialog(), *Files({QUrl::fromLocalFile(QString::fromStdString(firstPath))}), true));
    EXPECT_EQ(Caption(), kLoadOk);
    EXPECT_EQ(ImagePrefix(first.size()), first);

    ASSERT_NE(BitField(), nullptr);
    const QString bitText = BitField()->text();
    EXPECT_TRUE(
        Drag(BitField(), *Files({QUrl::fromLocalFile(QString::fromStdString(secondPath))}), true));
    EXPECT_EQ(ImagePrefix(second.size()), second);
    EXPECT_EQ(Dialog().windowTitle(), "tarvik - second file.hex (simulated PC)");
    EXPECT_EQ(BitField()->text(), bitText) << "the file's name went into the field";
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(HexFileDropTest, OtherDragsAreRefusedAndTextStaysTheFields) {
    const std::string a = PathOf("a.rom");
    const std::string b = PathOf("b.rom");
    WriteInPlace(a, H::ImageFile(Image(1, 16)));
    WriteInPlace(b, H::ImageFile(Image(2, 16)));
    const std::unique_ptr<QMimeData> two = Files({QUrl::fromLocalFile(QString::fromStdString(a)),
                                                  QUrl::fromLocalFile(QString::fromStdString(b))});
    const std::unique_ptr<QMimeData> remote = Files({QUrl("https://example.invalid/blink.rom")});
    auto text = std::make_unique<QMimeData>();
    text->setText("7");
    for (const QMimeData* data : {two.get(), remote.get(), text.get()})
        EXPECT_FALSE(Drag(&Dialog(), *data, true)) << data->formats().join(' ').toStdString();
    EXPECT_FALSE(Dialog().m_bImageLoaded);
    EXPECT_TRUE(Drag(BitField(), *text, false)) << "the field no longer takes dropped text";
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

} // namespace
