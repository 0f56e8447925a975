// The application object: runs the main dialog modally as the program's only window.
#pragma once

#include "base/WinTypes.h"

#include <exception>
#include <string>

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
    // The hex file named on the command line, opened once the main window is up; empty for
    // none.
    std::string m_strStartFile;

private:
    // The port layer could not start while the main dialog was being built: says why, with
    // what each of the kernel's ports shows, and lets the program end normally.
    void ReportStartupFailure(std::exception_ptr failure);
};

extern CTarvikApp theApp;
