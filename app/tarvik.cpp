#include "app/tarvik.h"

#include "app/StartupReport.h"
#include "app/tarvikDlg.h"
#include "platform/Machine.h"
#include "platform/ui/CommandWrapper.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "res/Resources.h"
#include "res/resource.h"

#include <QApplication>

#include <memory>
#include <new>
#include <string>

CTarvikApp theApp;

CTarvikApp::CTarvikApp() = default;

CTarvikApp::~CTarvikApp() = default;

BOOL CTarvikApp::InitInstance() {
    // Windows that belong to no other window of the program (the start-up box, the help
    // window) carry its icon too, not the desktop's blank one.
    QApplication::setWindowIcon(res::LoadIcon(IDR_MAINFRAME));
    platform::ui::SetApplicationCommandHandler([this](UINT nID) { return OnCommand(nID); });

    // Constructing the dialog sets up the port layer, which fails when no parallel port can
    // be used. That happens before any window exists, so it is caught here.
    std::unique_ptr<CTarvikDlg> dlg;
    try {
        dlg = std::make_unique<CTarvikDlg>();
    } catch (...) {
        ReportStartupFailure(std::current_exception());
        return FALSE;
    }
    dlg->SetStartFile(m_strStartFile);
    m_pMainWnd = dlg.get();
    platform::ui::SetMainWindow(dlg.get());
    dlg->DoModal();
    platform::ui::SetMainWindow(nullptr);
    m_pMainWnd = nullptr;
    return FALSE;
}

bool CTarvikApp::OnCommand(UINT nID) {
    if (nID == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

void CTarvikApp::OnHelp() {
    platform::ui::OpenUserGuide();
}

void CTarvikApp::ReportStartupFailure(std::exception_ptr failure) {
    std::string reason = platform::ui::kInternalErrorText;
    try {
        std::rethrow_exception(failure);
    } catch (const CException& e) {
        reason = platform::ui::ErrorMessageOf(e);
    } catch (const std::exception& e) {
        if (e.what() != nullptr && e.what()[0] != '\0')
            reason = e.what();
    } catch (...) {
    }
    AfxMessageBox(nullptr, StartupReport(reason, platform::CurrentMachine().ExaminePorts()),
                  MB_ICONSTOP);
}
