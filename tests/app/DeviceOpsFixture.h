// The main dialog, created (its window built and initialised, not shown) on a simulated PC
// with the programming adapter and an AT90S8535 on LPT1, the profile choosing LPT1, a
// virtual clock and recorded message boxes. Captions are recorded as the dialog sets them.
#pragma once

#include "platform/ui/MessageBox.h"
#include "sim/ProgrammingAdapter.h"
#include "tests/support/DialogAccess.h"
#include "tests/support/ScopedConfigHome.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class DeviceOpsFixture : public testing_support::SimulatedMachineFixture {
protected:
    DeviceOpsFixture();
    ~DeviceOpsFixture() override;

    // Creates the dialog; call once the scene is set.
    DialogAccess& Dialog();
    sim::At90s8535& Chip() { return m_adapter.Chip(); }

    // The image holds bytes 0..last of a pattern, the rest 0, as a load would leave it, and
    // counts as loaded.
    void LoadPattern(DWORD last);
    static BYTE PatternByte(DWORD b) { return static_cast<BYTE>((b * 37 + 11) ^ (b >> 8)); }
    // Every flash byte of the chip as a vector.
    std::vector<BYTE> ChipFlash() const;
    std::vector<std::string> Boxes() const { return m_boxes.Texts(); }
    // Captions in the order the dialog set them (repeats of the same text once).
    const std::vector<std::string>& Captions() const { return m_captions; }
    std::vector<std::string> PercentCaptions(const std::string& prefix) const;
    std::string Caption() { return Dialog().m_Progress.GetWindowText(); }
    int BarPos() { return Dialog().m_Progress.GetPos(); }
    void ClickLockRadio(int id);
    // Records the small modal dialogs in m_modals (again, after a test helper that put the
    // safety net back).
    void RecordModals();
    void Click(int id);

    tarvik::test::ScopedConfigHome m_config;
    platform::ui::RecordingPresenter m_boxes;
    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware; // the standard scene, carrying m_adapter
    std::optional<DialogAccess> m_dialog;
    std::vector<std::string> m_captions;
    // Titles of the small modal dialogs shown (answered at once with OK).
    std::vector<std::string> m_modals;
};
