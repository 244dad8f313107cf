/*
 * Checks the picture made from the Paxton map and the background jobs that deliver it. The direct
 * route fills the map, wraps it in an image and is compared pixel by pixel, also after a trip
 * through a PNG file. ShootPaxton renders in the background and passes the image to a callback
 * tied to a context object, so the result arrives only while that object's thread processes
 * events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QThread>

#include <memory>
#include <vector>

#include "ovals/paxtonpicture.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

TEST(PaxtonPicture, ImageHoldsTheMapPixels) {
    const PaxtonInputs in{3, 120, 200, 15};
    const QImage img = RenderPaxtonImage(in);
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.size(), QSize(360, 180));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    const auto map = FillPaxtonMap(in);
    const QImage copy = PaxtonImage(map);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 360; ++x) {
            // The map is stored row by row with 360 pixels each, so x = 5, y = 2 is entry 725.
            ASSERT_EQ(img.pixel(x, y), map[std::size_t(y) * 360 + std::size_t(x)]);
            ASSERT_EQ(copy.pixel(x, y), img.pixel(x, y));
        }
    // Around the equator nothing is drawn.
    for (int x = 0; x < 360; ++x) {
        EXPECT_EQ(qAlpha(img.pixel(x, 89)), 0);
        EXPECT_EQ(qAlpha(img.pixel(x, 90)), 0);
    }

    const auto path = test::OutputDir("ovals") / "paxton_kp3.png";
    ASSERT_TRUE(img.save(QString::fromStdString(path.string()), "PNG"));
    const QImage back(QString::fromStdString(path.string()));
    ASSERT_EQ(back.size(), img.size());
    // The PNG reader may choose another pixel format, so both images are brought to the same one
    // first.
    const QImage back32 = back.convertToFormat(QImage::Format_ARGB32);
    int lit = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 360; ++x) {
            const QRgb a = img.pixel(x, y), b = back32.pixel(x, y);
            ASSERT_EQ(qAlpha(a), qAlpha(b));
            // Colour is compared only where something is visible. The count also shows that the
            // loop did not just compare empty pictures.
            if (qAlpha(a) > 0) {
                ++lit;
                ASSERT_EQ(qGreen(a), qGreen(b));
            }
        }
    EXPECT_GT(lit, 1000);
}

TEST(PaxtonPicture, JobsHandBackOnTheCallersThread) {
    QObject context;
    std::vector<QImage> maps;
    std::vector<bool> onMain;
    ShootPaxton({3, 0, 0, 0}, &context, [&](const QImage& m) {
        maps.push_back(m);
        // The context lives in the thread of this test, so this tells whether the callback ran
        // here or on a worker.
        onMain.push_back(QThread::currentThread() == context.thread());
    });
    ShootPaxton({6, 0, 0, 0}, &context, [&](const QImage& m) {
        maps.push_back(m);
        onMain.push_back(QThread::currentThread() == context.thread());
    });
    // Nothing is handed back before the event loop runs.
    EXPECT_TRUE(maps.empty());
    // The limit of 20 s turns a lost result into a failed test instead of an endless wait.
    QElapsedTimer t;
    t.start();
    while (maps.size() < 2 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_TRUE(onMain[0] && onMain[1]);
    const QImage kp3 = RenderPaxtonImage({3, 0, 0, 0}), kp6 = RenderPaxtonImage({6, 0, 0, 0});
    // The two jobs may finish in either order, so both orders are accepted.
    EXPECT_TRUE((maps[0] == kp3 && maps[1] == kp6) || (maps[0] == kp6 && maps[1] == kp3));
}

TEST(PaxtonPicture, NoHandBackAfterTheReceiverIsGone) {
    // Declared outside the block so that it outlives the context, which is destroyed while the job
    // may still be running.
    int calls = 0;
    {
        QObject context;
        ShootPaxton({3, 0, 0, 0}, &context, [&](const QImage&) { ++calls; });
    }
    // Events are processed for half a second, so a late callback would have the chance to run and
    // be counted.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 0);
}

}  // namespace
