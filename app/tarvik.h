// The application object: runs the main dialog modally as the program's only window.
#pragma once

#include "base/WinTypes.h"

#include <exception>

class QWidget;

class CTarvikApp {
public:
    CTarvikApp();
    virtual ~CTarvikApp();
    CTarvikApp(const CTarvikApp&) = delete;
    CTarvikApp& operator=(const CTarvikApp&) = delete;

    // Runs the program: one modal run of the main dialog. Always FALSE: there is no message
    // loop after it.
    virtual BOOL InitInstance();

    // The command table: ID_HELP opens the user guide.
    bool OnCommand(UINT nID);
    void OnHelp();

    QWidget* m_pMainWnd = nullptr;

private:
    // The port layer could not start while the main dialog was being built: says why, with
    // what usually causes it here, and lets the program end normally.
    void ReportStartupFailure(std::exception_ptr failure);
};

// What the user reads below the reason when the port layer cannot start.
inline constexpr const char* kStartupHint =
    "On Linux this usually means that the PC has no parallel port, that the ppdev module is "
    "not loaded (modprobe ppdev), or that you have no permission on /dev/parport* (join the "
    "lp group); tarvik --simulate runs Tarvik on a simulated PC.";

extern CTarvikApp theApp;
