// A main dialog on a simulated PC (LPT1 present, an ECP port at 0x378) with recorded message
// boxes, a scripted file dialog and a folder for hex files. The window itself is never
// created: the loader needs only the dialog object.
#pragma once

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/DialogAccess.h"
#include "tests/support/ScopedConfigHome.h"
#include "tests/support/SimulatedMachineFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

class HexLoaderFixture : public testing_support::SimulatedMachineFixture {
protected:
    HexLoaderFixture() {
        m_pc.InstallPort(0x378, sim::PortKind::Ecp);
        PresentLptDevices(1);
        m_dialog.emplace();
    }

    DialogAccess& Dialog() { return *m_dialog; }

    // Writes a file into the test's folder and returns its absolute path.
    std::string WriteHexFile(const std::string& name, const std::string& content) {
        const std::string path = m_files.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }
    std::string PathInFolder(const std::string& name) const {
        return m_files.filePath(QString::fromStdString(name)).toStdString();
    }

    // Chooses path in the file dialog and runs the "Open Hex File" command.
    void OpenHexFile(const std::string& path) {
        m_fileDialog.Choose(path);
        Dialog().OnButtonOpenHexFile();
    }

    int ProgressPos() { return Dialog().m_Progress.GetPos(); }
    std::pair<int, int> ProgressRange() {
        int lower = -1;
        int upper = -1;
        Dialog().m_Progress.GetRange(lower, upper);
        return {lower, upper};
    }
    std::string Caption() { return Dialog().m_Progress.GetWindowText(); }

    tarvik::test::ScopedConfigHome m_configHome;
    QTemporaryDir m_files;
    platform::ui::RecordingPresenter m_boxes;
    platform::ui::ScriptedFileDialogPresenter m_fileDialog;
    std::optional<DialogAccess> m_dialog;
};
