// Bitmap 131 and icon 130, drawn here rather than stored: an AT90S8535 in its 40-pin
// package sitting on the green programming adapter, with the parallel-port connector on
// the left and the four programming lines running from it to the chip.
#include "res/Resources.h"
#include "res/resource.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace res {

namespace {

const QColor kBoard(0x1F, 0x7A, 0x3A);
const QColor kBoardEdge(0x12, 0x4F, 0x25);
const QColor kCopper(0xD9, 0xA4, 0x41);
const QColor kChip(0x22, 0x22, 0x26);
const QColor kChipEdge(0x0C, 0x0C, 0x0E);
const QColor kPin(0xC8, 0xC8, 0xCC);
const QColor kShell(0x9C, 0xA0, 0xA8);
const QColor kShellEdge(0x5A, 0x5E, 0x66);

// The adapter drawn into a 55 x 40 area of logical units.
void DrawAdapter(QPainter& p) {
    // Board.
    p.setPen(QPen(kBoardEdge, 1));
    p.setBrush(kBoard);
    p.drawRoundedRect(QRectF(4.5, 4.5, 49, 31), 2, 2);
    // Mounting holes.
    p.setBrush(QColor(0xE8, 0xE0, 0xB0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(50.5, 8.0), 1.3, 1.3);
    p.drawEllipse(QPointF(50.5, 32.0), 1.3, 1.3);

    // The four programming lines from the connector to the chip's pins.
    p.setPen(QPen(kCopper, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal ys[] = {13.0, 17.0, 23.0, 27.0};
    const qreal xs[] = {24.0, 28.0, 32.0, 36.0};
    for (int i = 0; i < 4; ++i) {
        const qreal pinY = i < 2 ? 12.5 : 27.5;
        QPolygonF trace;
        trace << QPointF(11.0, ys[i]) << QPointF(xs[i] - 3.0, ys[i]) << QPointF(xs[i], pinY);
        p.drawPolyline(trace);
    }

    // DB-25 connector seen from above: a metal shell on the board's left edge.
    QPolygonF shell;
    shell << QPointF(1.0, 9.0) << QPointF(10.5, 7.5) << QPointF(10.5, 32.5) << QPointF(1.0, 31.0);
    p.setPen(QPen(kShellEdge, 1));
    p.setBrush(kShell);
    p.drawPolygon(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(kShellEdge);
    for (int i = 0; i < 7; ++i) {
        p.drawRect(QRectF(3.5, 10.5 + i * 2.9, 1.4, 1.4));
        p.drawRect(QRectF(6.5, 11.9 + i * 2.9, 1.4, 1.4));
    }

    // The chip: a 40-pin package, pins on both long sides, notch at pin 1's end.
    const QRectF body(18.5, 13.5, 29, 13);
    p.setBrush(kPin);
    for (int i = 0; i < 10; ++i) {
        const qreal x = body.left() + 1.8 + i * 2.8;
        p.drawRect(QRectF(x, body.top() - 2.0, 1.3, 2.0));
        p.drawRect(QRectF(x, body.bottom(), 1.3, 2.0));
    }
    p.setPen(QPen(kChipEdge, 1));
    p.setBrush(kChip);
    QPainterPath package;
    package.addRoundedRect(body, 1, 1);
    QPainterPath notch;
    notch.addEllipse(QPointF(body.left(), body.center().y()), 2.2, 2.2);
    p.drawPath(package.subtracted(notch));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6A, 0x6A, 0x72));
    p.drawEllipse(QPointF(body.left() + 3.5, body.bottom() - 3.0), 1.0, 1.0);
    // A faint marking line on the package.
    p.setBrush(QColor(0x8A, 0x8A, 0x92));
    p.drawRect(QRectF(body.left() + 8.0, body.center().y() - 0.6, 15.0, 1.2));
}

} // namespace

QImage BitmapImage(int id) {
    if (id != IDB_BITMAP1)
        return {};
    QImage image(55, 40, QImage::Format_RGB888);
    image.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawAdapter(p);
    p.end();
    return image;
}

QPixmap LoadBitmap(int id) {
    const QImage image = BitmapImage(id);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QImage RenderIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 55 x 40 picture, cropped to its board and centred in the square.
    const qreal scale = size / 52.0;
    p.scale(scale, scale);
    p.translate(-1.0, 6.0);
    DrawAdapter(p);
    p.end();
    return image;
}

QIcon LoadIcon(int id) {
    if (id != IDR_MAINFRAME)
        return {};
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(RenderIcon(size)));
    return icon;
}

} // namespace res
