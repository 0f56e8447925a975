// The command wrapper: every exception that leaves a command is reported as its kind asks,
// and the rest of the command does not run.
#include "platform/ui/CommandWrapper.h"
#include "platform/File.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(CommandWrapperTest, ReportsEachKindOfExceptionAsTheTableSays) {
    platform::ui::RecordingPresenter boxes;
    struct Case {
        std::function<void()> command;
        std::vector<std::string> texts;
        UINT type;
    };
    const Case cases[] = {
        {[] { throw CFileException(CFileException::fileNotFound, 2, "/x/a.rom"); },
         {"/x/a.rom was not found."},
         MB_ICONSTOP},
        {[] { throw CException(); }, {"Internal application error."}, MB_ICONSTOP},
        {[] { throw CMemoryException(); }, {"Out of memory."}, MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        {[] { throw std::bad_alloc(); }, {"Out of memory."}, MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        {[] { throw CUserException(); }, {}, 0},
        {[] { throw std::runtime_error("disk on fire"); }, {"disk on fire"}, MB_ICONSTOP},
        {[] { throw 42; }, {"Internal application error."}, MB_ICONSTOP},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        bool after = false;
        EXPECT_FALSE(platform::ui::RunCommand(nullptr, [&] {
            c.command();
            after = true;
        }));
        EXPECT_FALSE(after) << "the rest of the command does not run";
        EXPECT_EQ(boxes.Texts(), c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(boxes.Boxes()[0].type, c.type);
        }
    }
    EXPECT_TRUE(platform::ui::RunCommand(nullptr, [] {}));
}

} // namespace
