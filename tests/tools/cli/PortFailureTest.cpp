// What tarvik-cli says when its port cannot be had, on simulated PCs whose LPT devices are
// claimed elsewhere or closed to the user: the machine's finding for that port with its
// remedy, the words of the window's start-up box, and the port layer's own words only where
// the machine has nothing to say of the port.
#include "platform/PortFindingText.h"
#include "tests/support/StandardScene.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/Programmer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using State = sim::SimulatedPc::LptState;

// The failure OpenPort ends with, or nothing when the port opens.
std::optional<cli::Failure> OpenFailure(int lpt) {
    cli::CliOptions options;
    options.lpt = lpt;
    options.simulate = true;
    cli::Programmer programmer(options);
    try {
        programmer.OpenPort();
    } catch (const cli::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(PortFailure, EachClaimThatFailsIsSaidAsItsFindingWithTheRemedy) {
    using platform::PortProblem;
    struct Case {
        const char* name;
        State lpt1;
        State lpt2;
        int lpt;
        std::string message;
    };
    const Case cases[] = {
        // Held or closed: the port layer found no port it could claim at all, which alone
        // would read as a PC without ports.
        {"lpt1_held", State::HeldElsewhere, State::Absent, 1,
         "LPT1: " + platform::PortFindingText({0, PortProblem::HeldElsewhere, 0, ""})},
        {"lpt1_denied", State::AccessDenied, State::Absent, 1,
         "LPT1: " + platform::PortFindingText({0, PortProblem::NoPermission, 0, ""})},
        // LPT1 free and detected; the claim of LPT2 itself fails.
        {"lpt2_held", State::Present, State::HeldElsewhere, 2,
         "LPT2: " + platform::PortFindingText({1, PortProblem::HeldElsewhere, 0, ""})},
        {"lpt2_denied", State::Present, State::AccessDenied, 2,
         "LPT2: /dev/parport1: no permission. Join the group lp (\"sudo usermod -aG lp $USER\") "
         "and log in again."},
        // A port the simulated PC lacks is said in its own words.
        {"lpt2_absent", State::Present, State::Absent, 2,
         "LPT2: The system cannot find the file specified. (the simulated PC has LPT1 only)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::StandardScene scene;
        scene.Pc().SetLptDevice(1, c.lpt1);
        scene.Pc().SetLptDevice(2, c.lpt2);
        const std::optional<cli::Failure> failure = OpenFailure(c.lpt);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->status, cli::kPortOrAdapter);
        EXPECT_EQ(failure->message, c.message);
    }

    // A free port opens, and nothing is said.
    testing_support::StandardScene scene;
    EXPECT_FALSE(OpenFailure(1).has_value());
}

} // namespace
