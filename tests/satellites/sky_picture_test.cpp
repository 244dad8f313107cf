// The satellite layer of the sky picture, checked by its pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "satellites/satellitepicture.h"
#include "support/testdirs.h"

using namespace velmora::sat;

namespace {

SkySatelliteMark Mark(double x, double y, double heading, bool selected, bool filled) {
    SkySatelliteMark m;
    m.x = x;
    m.y = y;
    m.heading = heading;
    m.selected = selected;
    m.filled = filled;
    m.outline = SatelliteSkyIcon(heading, x, y);
    m.lineColor = selected ? kSatelliteSelected : 0xFFFFFFFF;
    return m;
}

}  // namespace

TEST(SkySatellitePicture, FilledOutlinedAndTurned) {
    QImage img(640, 640, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawSkySatellites(p, {Mark(200, 200, 0, false, true), Mark(400, 400, 90, true, false)});
    }
    img.save(QString::fromStdString((velmora::test::OutputDir("satellites") / "sky_satellites.png").string()));
    // Inside the body of the first icon: grey at half opacity on black.
    const QColor body = img.pixelColor(200, 196);
    EXPECT_NEAR(body.red(), 0x40, 6);
    EXPECT_EQ(body.red(), body.blue());
    // Its right panel edge (x = 224) is outlined white at 0.8.
    const QColor edge = img.pixelColor(224, 200);
    EXPECT_GT(edge.red(), 150);
    EXPECT_GT(edge.blue(), 150);
    // The antenna points up (to y = 176) when not turned.
    EXPECT_GT(img.pixelColor(200, 178).red(), 100);
    EXPECT_EQ(img.pixelColor(200, 172), QColor(Qt::black));
    // The selected icon, turned by 90 degrees: yellow outline, antenna to
    // the right (x = 424), no fill.
    const QColor tip = img.pixelColor(422, 400);
    EXPECT_GT(tip.red(), 150);
    EXPECT_GT(tip.green(), 150);
    EXPECT_LT(tip.blue(), 60);
    EXPECT_EQ(img.pixelColor(400, 400), QColor(Qt::black));  // not filled
    EXPECT_EQ(img.pixelColor(378, 400), QColor(Qt::black));  // no antenna on the left
    EXPECT_EQ(img.pixelColor(400, 428), QColor(Qt::black));  // the panels end at 24 px
}
