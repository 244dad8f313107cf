/*
 * Turns map values into Qt images, either by copying a finished pixel vector or by letting a fill
 * routine write straight into the image memory. RenderMap is the shared allocation step of the two
 * render functions. ShootPaxton runs RenderPaxtonImage as a background job and brings the image
 * back through a QFutureWatcher.
 */
#include "ovals/paxtonpicture.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

namespace velmora {

QImage PaxtonImage(const std::vector<std::uint32_t>& pixels) {
    QImage img(kPaxtonWidth, kPaxtonHeight, QImage::Format_ARGB32);
    if (img.isNull()) return img;
    // Cleared first, so a vector shorter than 360 x 180 = 64800 values gives a transparent map.
    img.fill(Qt::transparent);
    if (pixels.size() < std::size_t(kPaxtonWidth) * kPaxtonHeight) return img;
    for (int row = 0; row < kPaxtonHeight; ++row)
        std::memcpy(img.scanLine(row), pixels.data() + std::size_t(row) * kPaxtonWidth,
                    sizeof(std::uint32_t) * kPaxtonWidth);
    return img;
}

namespace {
template <class Fill>
QImage RenderMap(Fill fill) {
    QImage img(kPaxtonWidth, kPaxtonHeight, QImage::Format_ARGB32);
    if (img.isNull()) return img;
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    // The stride is counted in pixels, not bytes. The new image is uninitialised, so fill has to
    // write the whole map.
    fill(reinterpret_cast<std::uint32_t*>(img.bits()), static_cast<int>(img.bytesPerLine() / 4));
    return img;
}
}  // namespace

QImage RenderPaxtonImage(const PaxtonInputs& in) {
    return RenderMap([&](std::uint32_t* px, int stride) { FillPaxtonMap(in, px, stride); });
}

QImage RenderNowcastImage(const float* grid, const PaxtonInputs& in) {
    return RenderMap([&](std::uint32_t* px, int stride) { FillNowcastMap(grid, in, px, stride); });
}

void ShootPaxton(const PaxtonInputs& in, QObject* context,
                 std::function<void(const QImage&)> handBack) {
    auto* watcher = new QFutureWatcher<QImage>(context);
    // Connected before setFuture, so that a job finishing at once cannot slip past the handler. As
    // a child of context the watcher dies with it, and the handler then does not run.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handBack = std::move(handBack)]() {
                         const QImage map = watcher->result();
                         watcher->deleteLater();
                         if (handBack) handBack(map);
                     });
    // The job can outlive the caller's inputs, so it captures a copy.
    const PaxtonInputs copy = in;
    watcher->setFuture(QtConcurrent::run([copy]() { return RenderPaxtonImage(copy); }));
}

}  // namespace velmora
