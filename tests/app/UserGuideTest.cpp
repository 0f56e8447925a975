// The user guide's chapter of messages quotes the start-up box's lines as the program writes
// them: each kind of port finding, and the line for a PC without ports.
#include "app/StartupReport.h"
#include "platform/ui/Help.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace {

// The guide's text without its markup, white space runs as one space.
QString GuideText() {
    QFile file(QString::fromStdString(platform::ui::UserGuidePath()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no user guide beside the test program";
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

TEST(UserGuideTest, QuotesEveryLineOfTheStartupBox) {
    using platform::PortProblem;
    const QString guide = GuideText();
    std::vector<std::string> lines = {
        StartupReport("", {}).substr(2), // the line for no ports, then the hint
    };
    for (PortProblem problem :
         {PortProblem::None, PortProblem::HeldElsewhere, PortProblem::NoPermission,
          PortProblem::NoPpdevDriver, PortProblem::NoNode, PortProblem::NoPortBehind}) {
        lines.push_back(PortFindingText({0, problem, 0, ""}));
        if (problem == PortProblem::HeldElsewhere) {
            lines.push_back(PortFindingText({0, problem, 0, "lp"}));
            lines.push_back(PortFindingText({0, problem, 0, "DRIVER"}));
        }
    }
    for (const std::string& line : lines) {
        QString quoted = QString::fromStdString(line).replace("/dev/parport0", "/dev/parportN");
        for (const QString& part : quoted.split(QStringLiteral("\n\n"))) {
            const QString simple = part.simplified();
            EXPECT_TRUE(guide.contains(simple)) << "the guide lacks: " << simple.toStdString();
        }
    }
}

} // namespace
