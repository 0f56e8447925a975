// Decoding the largest ordinary hex file, the whole 8 Kbyte image as 512 records of 16 bytes
// with CR LF line ends, from the text area into the flash image; and the same load through
// the "Open Hex File" command, reading the file from disk.
#include "base/Clock.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "sim/SimulatedPc.h"
#include "tests/support/DialogAccess.h"
#include "tests/support/HexText.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

// A dialog on a simulated PC with LPT1 at 0x378, message boxes recorded instead of shown.
struct Scene {
    Scene() {
        pc.InstallPort(0x378, sim::PortKind::Ecp);
        pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        dialog.emplace();
    }
    platform::ScopedVirtualClock clock;
    sim::SimulatedPc pc;
    platform::SimulatedMachine machine{pc};
    platform::ScopedMachine selected{machine};
    platform::ui::RecordingPresenter boxes;
    std::optional<DialogAccess> dialog; // after the port exists: it detects ports
};

void BM_DecodeFullImage(benchmark::State& state) {
    Scene scene;
    const std::string text = hex_text::ImageFile(hex_text::Pattern());
    std::copy(text.begin(), text.end(), scene.dialog->m_FileBuffer.begin());
    scene.dialog->m_nFileLength = static_cast<DWORD>(text.size());

    for (auto _ : state) {
        const int result = scene.dialog->DecodeIntelHex();
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(scene.dialog->m_FlashImage.data());
    }
    if (scene.dialog->m_nLastAddress != 8191 || !scene.boxes.Boxes().empty())
        state.SkipWithError("the file did not decode");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeFullImage)->Unit(benchmark::kMicrosecond);

void BM_OpenFullImageFile(benchmark::State& state) {
    Scene scene;
    QTemporaryDir folder;
    const std::string path = folder.filePath("full.rom").toStdString();
    const std::string text = hex_text::ImageFile(hex_text::Pattern());
    std::ofstream(path, std::ios::binary) << text;
    platform::ui::ScriptedFileDialogPresenter fileDialog;

    for (auto _ : state) {
        fileDialog.Choose(path);
        scene.dialog->OnButtonOpenHexFile();
        benchmark::DoNotOptimize(scene.dialog->m_FlashImage.data());
    }
    if (scene.dialog->m_nLastAddress != 8191 || !scene.boxes.Boxes().empty())
        state.SkipWithError("the file did not load");
}
BENCHMARK(BM_OpenFullImageFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
