// What every fuzz target needs around the dialog: a Qt application on the offscreen
// platform, a simulated PC with a port (the dialog's port object detects ports when it is
// constructed), a virtual clock, and recorders in place of message boxes and file dialogs.
#pragma once

#include "base/Clock.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "sim/SimulatedPc.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzing {

class Scene {
public:
    Scene() : m_machine(m_pc), m_selected(m_machine) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        m_pc.InstallPort(0x378, sim::PortKind::Ecp);
    }

    platform::ui::RecordingPresenter& Boxes() { return m_boxes; }
    platform::ui::ScriptedFileDialogPresenter& Files() { return m_files; }

private:
    platform::ScopedVirtualClock m_clock;
    sim::SimulatedPc m_pc;
    platform::SimulatedMachine m_machine;
    platform::ScopedMachine m_selected;
    std::unique_ptr<QApplication> m_application;
    platform::ui::RecordingPresenter m_boxes;
    platform::ui::ScriptedFileDialogPresenter m_files;
};

// A private $XDG_CONFIG_HOME for the whole run, in memory where there is /dev/shm (targets
// that write the profile on every input), removed again when the run ends.
inline void UsePrivateConfigHome() {
    static char dir[] = "/dev/shm/tarvik-fuzz-config-XXXXXX";
    static char fallback[] = "/tmp/tarvik-fuzz-config-XXXXXX";
    const char* made = ::mkdtemp(dir);
    if (made == nullptr)
        made = ::mkdtemp(fallback);
    if (made == nullptr) {
        std::fprintf(stderr, "no temporary folder for the profile\n");
        std::abort();
    }
    static std::string folder = made;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

// A failed property: report and stop, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

} // namespace fuzzing
