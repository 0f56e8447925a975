#include "app/AboutDlg.h"

#include "platform/ui/CommandWrapper.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "res/Resources.h"
#include "res/resource.h"

CAboutDlg::CAboutDlg() : QDialog(nullptr) {}

CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal() {
    if (platform::ui::ManagerOf(this) == nullptr) {
        platform::ui::BuildDialog(*this, res::Dialog(IDD_ABOUTBOX), res::DialogResources());
        // The plain dialog's OK: read (nothing to read here), then end with IDOK.
        platform::ui::ConnectCommand(this, IDOK, BN_CLICKED, [this] {
            if (platform::ui::UpdateData(this, TRUE,
                                         [this](CDataExchange* pDX) { DoDataExchange(pDX); }))
                done(IDOK);
        });
    }
    return platform::ui::RunModalOverMainWindow(*this);
}

void CAboutDlg::DoDataExchange(CDataExchange*) {}
