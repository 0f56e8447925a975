#include "app/tarvikDlg.h"

CTarvikDlg::CTarvikDlg(QWidget* pParent)
    : QDialog(pParent), m_nDelayBit(0), m_nDelayByte(0), m_nFileLength(0), m_nLastAddress(0) {
    m_FileBuffer.fill(0);
    m_FlashImage.fill(0);
}

CTarvikDlg::~CTarvikDlg() = default;
