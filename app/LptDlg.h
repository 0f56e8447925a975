// The first-run notice: asks the user to choose a port while none has ever been chosen.
#pragma once

#include <QDialog>

class CDataExchange;

class CLptDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLptDlg(QWidget* pParent = nullptr);
    ~CLptDlg() override;

    // Shows the notice until the user closes it.
    int DoModal();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
};
