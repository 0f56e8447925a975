// An off-screen drawing surface over a painter: drawing in the target's coordinates goes
// into a bitmap the size of the target's clip box, and the destructor copies the bitmap to
// the target in one block, so the screen never shows a half-drawn picture. A printer target
// has no use for that; drawing then goes straight to it.
#pragma once

#include "base/WinTypes.h"

#include <QPainter>
#include <QPixmap>
#include <QRect>

class CMemDC {
public:
    // pDC must be an active painter; it must outlive this surface.
    explicit CMemDC(QPainter* pDC);
    virtual ~CMemDC();

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // The surface, used like any painter between construction and destruction.
    QPainter* operator->() const { return m_pDC; }
    QPainter& operator*() const { return *m_pDC; }

    // The area that the surface covers, in the target's logical coordinates.
    const QRect& Area() const { return m_rcArea; }
    BOOL IsOffscreen() const { return m_bOffscreen; }

private:
    QPixmap m_bmpOffscreen;
    QPainter* m_pTargetDC;
    QRect m_rcArea;
    BOOL m_bOffscreen;
    QPainter m_dcMemory; // draws into m_bmpOffscreen
    QPainter* m_pDC;     // m_dcMemory, or the target when drawing goes straight through
};
