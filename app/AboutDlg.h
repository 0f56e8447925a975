// The About box: the program's name, version line and picture, ended by its OK button.
#pragma once

#include <QDialog>

class CDataExchange;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    CAboutDlg();
    ~CAboutDlg() override;

    // Shows the box until the user closes it.
    int DoModal();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
};
