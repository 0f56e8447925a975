// The off-screen surface: what it covers, where its drawing lands, and that the target
// sees nothing until the one copy at the end; a printer target is drawn on directly.
#include "controls/MemDC.h"

#include "platform/Assert.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000u;
}

TEST(MemDCTest, CoversTheClipBoxAndCopiesOnlyAtTheEnd) {
    QImage target(100, 50, QImage::Format_RGB32);
    target.fill(kWhite);
    QPainter dcTarget(&target);
    dcTarget.setClipRect(QRect(10, 10, 30, 20));
    {
        CMemDC dc(&dcTarget);
        EXPECT_TRUE(dc.IsOffscreen());
        EXPECT_EQ(dc.Area(), QRect(10, 10, 30, 20));
        // Drawn in the target's coordinates, well beyond the area on every side.
        dc->fillRect(QRect(0, 0, 100, 50), kRed);
        dc->fillRect(QRect(20, 15, 5, 5), kBlue);
        EXPECT_EQ(At(target, 20, 15), kWhite) << "the target changed before the copy";
    }
    EXPECT_EQ(At(target, 10, 10), kRed);
    EXPECT_EQ(At(target, 39, 29), kRed);
    EXPECT_EQ(At(target, 20, 15), kBlue);
    EXPECT_EQ(At(target, 24, 19), kBlue);
    EXPECT_EQ(At(target, 25, 19), kRed);
    // Outside the area nothing changed.
    EXPECT_EQ(At(target, 9, 10), kWhite);
    EXPECT_EQ(At(target, 40, 10), kWhite);
    EXPECT_EQ(At(target, 10, 30), kWhite);
    EXPECT_EQ(At(target, 0, 0), kWhite);
}

TEST(MemDCTest, WithoutAClipCoversTheWholeTarget) {
    QImage target(64, 16, QImage::Format_RGB32);
    target.fill(kWhite);
    QPainter dcTarget(&target);
    {
        CMemDC dc(&dcTarget);
        EXPECT_EQ(dc.Area(), QRect(0, 0, 64, 16));
        dc->fillRect(QRect(0, 0, 64, 16), kBlue);
    }
    dcTarget.end();
    EXPECT_EQ(At(target, 0, 0), kBlue);
    EXPECT_EQ(At(target, 63, 15), kBlue);
}

TEST(MemDCTest, CopyReplacesPixelsWhateverTheTargetsMode) {
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(kWhite);
    QPainter dcTarget(&target);
    dcTarget.setOpacity(0.25);
    dcTarget.setCompositionMode(QPainter::CompositionMode_Multiply);
    {
        CMemDC dc(&dcTarget);
        dc->fillRect(QRect(0, 0, 20, 20), kBlue);
    }
    // The target's own settings are left as they were.
    EXPECT_EQ(dcTarget.compositionMode(), QPainter::CompositionMode_Multiply);
    EXPECT_DOUBLE_EQ(dcTarget.opacity(), 0.25);
    dcTarget.end();
    EXPECT_EQ(target.pixel(10, 10), kBlue);
}

// A page-like device: reports itself as a printer and counts what reaches its engine.
class PrinterEngine : public QPaintEngine {
public:
    PrinterEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++m_nPixmaps; }
    void drawRects(const QRect*, int n) override { m_nShapes += n; }
    void drawRects(const QRectF*, int n) override { m_nShapes += n; }
    void drawPath(const QPainterPath&) override { ++m_nShapes; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++m_nShapes; }
    Type type() const override { return QPaintEngine::User; }

    int m_nShapes = 0;
    int m_nPixmaps = 0;
};

class PrinterDevice : public QPaintDevice {
public:
    int devType() const override { return QInternal::Printer; }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    mutable PrinterEngine m_engine;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 595;
        case PdmHeight:
            return 842;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

TEST(MemDCTest, PrinterTargetIsDrawnOnDirectly) {
    PrinterDevice printer;
    QPainter dcTarget(&printer);
    ASSERT_TRUE(dcTarget.isActive());
    const QFont fontBefore = dcTarget.font();
    {
        CMemDC dc(&dcTarget);
        EXPECT_FALSE(dc.IsOffscreen());
        EXPECT_EQ(&*dc, &dcTarget);
        dc->setFont(QFont("Sans Serif", 30));
        dc->fillRect(QRect(10, 10, 100, 100), Qt::red);
        EXPECT_EQ(printer.m_engine.m_nShapes, 1) << "drawing did not reach the printer at once";
    }
    EXPECT_EQ(printer.m_engine.m_nPixmaps, 0) << "a printer got a block copy";
    EXPECT_EQ(dcTarget.font(), fontBefore);
}

TEST(MemDCTest, NullTargetIsAPreconditionFailureAndDrawingIsDropped) {
    const int nBefore = platform::AssertionFailureCount();
    {
        CMemDC dc(nullptr);
        dc->fillRect(QRect(0, 0, 10, 10), Qt::red);
    }
    EXPECT_EQ(platform::AssertionFailureCount(), nBefore + 1);
}

} // namespace
