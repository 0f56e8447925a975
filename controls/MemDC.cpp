#include "controls/MemDC.h"

#include "platform/Assert.h"

#include <QPaintDevice>
#include <QTransform>

#include <algorithm>

namespace {

// The target's clip box: the bounding box of what it may draw on, in its logical
// coordinates. For a widget's paint event with the update region as clip, that is the
// bounding box of the area to repaint.
QRect ClipBox(const QPainter& dc) {
    const QPaintDevice* pDevice = dc.device();
    const QRectF rcDevice = dc.combinedTransform().inverted().mapRect(
        QRectF(0, 0, pDevice->width(), pDevice->height()));
    const QRectF rcVisible = dc.hasClipping() ? dc.clipBoundingRect() & rcDevice : rcDevice;
    if (rcVisible.isEmpty())
        return QRect();
    return rcVisible.toAlignedRect();
}

} // namespace

CMemDC::CMemDC(QPainter* pDC) : m_pTargetDC(pDC), m_bOffscreen(TRUE), m_pDC(&m_dcMemory) {
    ASSERT(pDC != nullptr && pDC->isActive());
    if (pDC == nullptr || !pDC->isActive()) {
        // Nothing to copy to: drawing lands in a scratch bitmap that is dropped at the end.
        m_pTargetDC = nullptr;
        m_bmpOffscreen = QPixmap(1, 1);
        m_dcMemory.begin(&m_bmpOffscreen);
        return;
    }

    if (pDC->device()->devType() == QInternal::Printer) {
        // Printing gains nothing from a bitmap; the target's state is put back at the end so
        // that the caller's painter is left as it was lent.
        m_bOffscreen = FALSE;
        m_pDC = pDC;
        pDC->save();
        return;
    }

    m_rcArea = ClipBox(*pDC);
    const qreal dRatio = pDC->device()->devicePixelRatioF();
    const QSize sizeBitmap(std::max(1, m_rcArea.width()), std::max(1, m_rcArea.height()));
    m_bmpOffscreen = QPixmap((QSizeF(sizeBitmap) * dRatio).toSize());
    m_bmpOffscreen.setDevicePixelRatio(dRatio);
    m_bmpOffscreen.fill(Qt::black);
    m_dcMemory.begin(&m_bmpOffscreen);
    // Window origin at the area's top-left corner: the caller draws in the target's
    // coordinates, and whatever falls outside the area is dropped with the bitmap's edges.
    m_dcMemory.translate(-m_rcArea.topLeft());
}

CMemDC::~CMemDC() {
    if (!m_bOffscreen) {
        m_pTargetDC->restore();
        return;
    }
    m_dcMemory.end();
    if (m_pTargetDC == nullptr || m_rcArea.isEmpty())
        return;
    // One block copy that replaces the target's pixels, whatever mode the target is in.
    m_pTargetDC->save();
    m_pTargetDC->setCompositionMode(QPainter::CompositionMode_Source);
    m_pTargetDC->setOpacity(1.0);
    m_pTargetDC->drawPixmap(m_rcArea.topLeft(), m_bmpOffscreen);
    m_pTargetDC->restore();
}
