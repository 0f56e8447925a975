// A progress control on a shown parent window, with helpers to flush pending paints, count
// the paints that an action causes and render the control into an image.
#pragma once

#include "controls/TextProgressCtrl.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

inline QRgb ToRgb(COLORREF cr) {
    return qRgb(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

class ProgressFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 20;

    void SetUp() override { Build(0); }

    // (Re)creates the control with the given style on the shown parent.
    void Build(DWORD dwStyle, int nWidth = kWidth, int nHeight = kHeight) {
        delete m_pCtrl;
        m_pCtrl = new CTextProgressCtrl(&m_dialog, dwStyle);
        m_pCtrl->setGeometry(5, 5, nWidth, nHeight);
        m_dialog.resize(nWidth + 10, nHeight + 10);
        m_dialog.show();
        m_pCtrl->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
        Flush();
    }

    // Lets the event loop carry out every paint that has been asked for.
    static void Flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Paints carried out while the action runs, before any event loop gets to run.
    int PaintsDuring(const std::function<void()>& action) {
        const int nBefore = m_pCtrl->PaintCount();
        action();
        return m_pCtrl->PaintCount() - nBefore;
    }

    // Paints that the action asks for: those it does itself plus those the event loop
    // carries out afterwards.
    int PaintsRequestedBy(const std::function<void()>& action) {
        Flush();
        const int nBefore = m_pCtrl->PaintCount();
        action();
        Flush();
        return m_pCtrl->PaintCount() - nBefore;
    }

    // The control's picture over a background of the given colour; whatever the control
    // does not paint keeps that colour.
    QImage Render(QRgb rgbUnder = qRgb(1, 2, 3)) {
        QImage image(m_pCtrl->size(), QImage::Format_RGB32);
        image.fill(rgbUnder);
        m_pCtrl->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    // Text pixels are then exactly the text colour, with no blending at the glyph edges.
    void UseCrispFont(int nPixelSize = 14) {
        QFont font = m_dialog.font();
        font.setStyleStrategy(QFont::NoAntialias);
        font.setPixelSize(nPixelSize);
        m_dialog.setFont(font);
    }

    QWidget m_dialog;
    CTextProgressCtrl* m_pCtrl = nullptr;
};

// Pixels of each colour inside a rectangle of an image.
inline int CountPixels(const QImage& image, const QRect& rc, QRgb rgb) {
    int n = 0;
    for (int y = rc.top(); y <= rc.bottom(); ++y)
        for (int x = rc.left(); x <= rc.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                ++n;
    return n;
}
