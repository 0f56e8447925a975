// The progress control under a blank check's load: 4096 steps with a caption per step, on
// a visible control as wide as the dialog's bar. Reports how many repaints the run costs
// (at most one per pixel of bar) and what one repaint takes.
#include "controls/TextProgressCtrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWords = 4096;

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    return static_cast<int>((static_cast<long long>(nNumber) * nNumerator + nDenominator / 2) /
                            nDenominator);
}

// The dialog with its bar, control 1013 of the main dialog: 189 x 14 dialog units in an
// 8-point sans-serif font.
class DialogBar {
public:
    DialogBar() : m_font("Sans Serif", 8) {
        const QFontMetrics metrics(m_font);
        const int nAlphabet =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const int nAverageWidth = (nAlphabet + 51) / 52;
        m_nWidth = MulDiv(189, nAverageWidth, 4);
        m_nHeight = MulDiv(14, metrics.height(), 8);

        m_dialog.setFont(m_font);
        m_pCtrl = new CTextProgressCtrl(&m_dialog);
        m_pCtrl->setGeometry(7, 7, m_nWidth, m_nHeight);
        m_dialog.resize(m_nWidth + 14, m_nHeight + 14);
        m_dialog.show();
        QElapsedTimer timer;
        timer.start();
        while (!(m_dialog.windowHandle() && m_dialog.windowHandle()->isExposed()) &&
               timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        m_pCtrl->SetShowText(TRUE);
    }

    CTextProgressCtrl& Ctrl() { return *m_pCtrl; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    bool Exposed() const { return m_dialog.windowHandle() && m_dialog.windowHandle()->isExposed(); }

private:
    QFont m_font;
    int m_nWidth = 0;
    int m_nHeight = 0;
    QWidget m_dialog;
    CTextProgressCtrl* m_pCtrl = nullptr;
};

DialogBar& Bar() {
    static DialogBar bar;
    return bar;
}

// One blank check as the device operation drives the control, without the chip.
void BM_BlankCheckSteps(benchmark::State& state) {
    DialogBar& bar = Bar();
    if (!bar.Exposed()) {
        state.SkipWithError("the dialog was never exposed");
        return;
    }
    CTextProgressCtrl& ctrl = bar.Ctrl();
    long long nLoopRepaints = 0;
    long long nRunRepaints = 0;
    double dLoopSeconds = 0.0;
    char szCaption[32];
    for (auto _ : state) {
        const int nRunStart = ctrl.PaintCount();
        ctrl.SetWindowText("Blank Check");
        ctrl.SetPos(0);
        ctrl.SetRange(0, kWords);
        ctrl.SetStep(1);
        const int nLoopStart = ctrl.PaintCount();
        QElapsedTimer timer;
        timer.start();
        for (unsigned w = 0; w < kWords; ++w) {
            std::snprintf(szCaption, sizeof szCaption, "Blank Check %d%%",
                          static_cast<int>(w / 41));
            ctrl.SetWindowText(szCaption);
            ctrl.StepIt();
        }
        dLoopSeconds += static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        nLoopRepaints += ctrl.PaintCount() - nLoopStart;
        ctrl.SetWindowText("Blank Ok");
        nRunRepaints += ctrl.PaintCount() - nRunStart;

        // The operation is over: the event loop gets to run again, as after a command.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double dRuns = static_cast<double>(state.iterations());
    state.counters["bar_width_px"] = bar.Width();
    state.counters["bar_height_px"] = bar.Height();
    state.counters["repaints_in_steps"] = static_cast<double>(nLoopRepaints) / dRuns;
    state.counters["repaints_per_run"] = static_cast<double>(nRunRepaints) / dRuns;
    state.counters["us_per_repaint_in_steps"] =
        nLoopRepaints > 0 ? dLoopSeconds * 1e6 / static_cast<double>(nLoopRepaints) : 0.0;
    state.counters["us_per_step"] = dLoopSeconds * 1e6 / (dRuns * kWords);
    if (nLoopRepaints > static_cast<long long>(bar.Width()) * state.iterations())
        state.SkipWithError("more repaints than pixels of bar");
}
BENCHMARK(BM_BlankCheckSteps)->Unit(benchmark::kMillisecond);

// One repaint of the whole control on its own: fill, text twice, one block copy.
void BM_Repaint(benchmark::State& state) {
    DialogBar& bar = Bar();
    if (!bar.Exposed()) {
        state.SkipWithError("the dialog was never exposed");
        return;
    }
    CTextProgressCtrl& ctrl = bar.Ctrl();
    ctrl.SetRange(0, kWords);
    ctrl.SetPos(kWords / 2);
    ctrl.SetWindowText("Blank Check 49%");
    QCoreApplication::processEvents();
    const int nStart = ctrl.PaintCount();
    for (auto _ : state)
        ctrl.SendMessage(WM_PAINT);
    state.counters["repaints"] = ctrl.PaintCount() - nStart;
    state.counters["bar_width_px"] = bar.Width();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);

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
