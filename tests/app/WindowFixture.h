// The main dialog on a simulated PC, for window tests: LPT1 present with an ECP port at
// 0x378 and the programming adapter with an AT90S8535, a private config home (empty: a first
// start), a virtual clock, recorded message boxes and scripted modal dialogs.
//
//   Start()        constructs the dialog and creates its window (shown, not modal)
//   Edit(id), Button(id), Control(id)
//   Type(id, keys) gives the field the focus and types the keys (one change each)
//   Paste(id, text) replaces the field's text in one change, as a paste does
//   Profile()      the profile file's text; Stored(key) the key's value or nothing
#pragma once

#include "platform/ui/MessageBox.h"
#include "sim/ProgrammingAdapter.h"
#include "tests/app/ModalDriver.h"
#include "tests/support/DialogAccess.h"
#include "tests/support/ScopedConfigHome.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <optional>
#include <string>

class WindowFixture : public testing_support::SimulatedMachineFixture {
protected:
    WindowFixture();
    ~WindowFixture() override;

    DialogAccess& Start();
    DialogAccess& Dialog() { return *m_dialog; }
    QWidget* Control(int id);
    QLineEdit* Edit(int id);
    QAbstractButton* Button(int id);
    void Type(int id, const QString& keys);
    void Paste(int id, const QString& text);
    void Click(int id);

    std::string Profile() const { return m_config.ReadProfile(); }
    std::optional<std::string> Stored(const char* key) const;
    std::vector<std::string> Boxes() const { return m_boxes.Texts(); }

    tarvik::test::ScopedConfigHome m_config;
    platform::ui::RecordingPresenter m_boxes;
    tarvik::test::ModalDriver m_modal;
    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware; // the standard scene, carrying m_adapter
    std::optional<DialogAccess> m_dialog;
};
