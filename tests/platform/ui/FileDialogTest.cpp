// The real file-open dialog as the loader uses it, driven the way a user would: each hex
// filter is offered, the first one selected, a typed name that does not exist is accepted with its
// full path, and cancelling gives no path.
#include "platform/ui/FileDialog.h"
#include "platform/ui/Help.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs action on the file dialog once it is open, and closes that dialog if it is still
// open after a few seconds, so that a failing test cannot hang. Both timers end with the
// object: a late one must never close the dialog of the next case.
class WhenDialogOpen {
public:
    explicit WhenDialogOpen(std::function<void(QFileDialog&)> action) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this, action = std::move(action)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            m_poll.stop();
            m_dialog = dialog;
            m_watchdog.start();
            action(*dialog);
        });
        m_poll.start();
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(5000);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            if (m_dialog != nullptr)
                m_dialog->reject();
        });
    }

private:
    QTimer m_poll;
    QTimer m_watchdog;
    QPointer<QFileDialog> m_dialog;
};

// Types name into the dialog's file name field as a user does. selectFile() is no stand-in:
// it leaves the field alone while the field has the focus, which it gets whenever the
// dialog's activation is handled first.
void TypeFileName(QFileDialog& dialog, const QString& name) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, name);
    ASSERT_EQ(field->text(), name);
}

TEST(HexFileDialogTest, TypedNameOfMissingFileIsReturnedWithFullPath) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath("not-there.rom");
    QStringList filters;
    QString selectedFilter;
    const WhenDialogOpen script([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        selectedFilter = dialog.selectedNameFilter();
        dialog.setDirectory(folder.path());
        TypeFileName(dialog, "not-there.rom");
        QMetaObject::invokeMethod(&dialog, "accept");
    });

    const std::optional<std::string> chosen =
        GetOpenFileName(nullptr, "Hex File (*.rom);;Intel HEX (*.hex *.ihx *.ihex);;All files (*)");

    EXPECT_EQ(filters,
              (QStringList{"Hex File (*.rom)", "Intel HEX (*.hex *.ihx *.ihex)", "All files (*)"}));
    EXPECT_EQ(selectedFilter, "Hex File (*.rom)");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, missing.toStdString());
}

// The save dialog: a name typed without an extension gets the first one of the filter the
// user picked in the list (none for "All files"); a name with one keeps it.
TEST(HexFileDialogTest, SaveAddsTheChosenFiltersExtensionToABareName) {
    struct Case {
        int downs; // presses of Down in the filter list
        const char* typed;
        const char* chosen;
    };
    const Case cases[] = {
        {0, "chip", "chip.rom"},     {1, "chip", "chip.hex"},     {2, "chip", "chip"},
        {0, "chip.bin", "chip.bin"}, {1, "chip.rom", "chip.rom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        bool saving = false;
        const WhenDialogOpen script([&](QFileDialog& dialog) {
            saving = dialog.acceptMode() == QFileDialog::AcceptSave;
            dialog.setDirectory(folder.path());
            auto* list = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            TypeFileName(dialog, c.typed);
            QMetaObject::invokeMethod(&dialog, "accept");
        });

        const std::optional<std::string> chosen = GetSaveFileName(
            nullptr, "Hex File (*.rom);;Intel HEX (*.hex *.ihx *.ihex);;All files (*)");

        EXPECT_TRUE(saving);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, folder.filePath(c.chosen).toStdString());
    }
}

TEST(HexFileDialogTest, F1AsksForHelpAndLeavesTheDialogOpen) {
    std::vector<UINT> commands;
    platform::ui::SetApplicationCommandHandler([&](UINT id) {
        commands.push_back(id);
        return true;
    });
    bool stillOpen = false;
    const WhenDialogOpen script([&](QFileDialog& dialog) {
        QWidget* focus = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
        QTest::keyClick(focus, Qt::Key_F1);
        stillOpen = dialog.isVisible();
        dialog.reject();
    });

    EXPECT_FALSE(GetOpenFileName(nullptr, "Hex File (*.rom)").has_value());
    platform::ui::SetApplicationCommandHandler({});
    EXPECT_EQ(commands, std::vector<UINT>{ID_HELP});
    EXPECT_TRUE(stillOpen);
}

TEST(HexFileDialogTest, CancelGivesNoPath) {
    const WhenDialogOpen script([](QFileDialog& dialog) { dialog.reject(); });

    EXPECT_FALSE(GetOpenFileName(nullptr, "Hex File (*.rom)").has_value());
}

} // namespace
