#pragma once
// The intensity map as a texture, and the job that paints it off the main
// thread.
//
// Application side (main thread, from the refresh cycle):
//
//   if (ShowPaxton checked && startup done)
//       ShootPaxton({Kp, GST, RA_Sun, DECL_Sun}, this, [this](const QImage& map) {
//           // runs on this object's thread: set the texture of the Paxton
//           // sphere, show it, and when paxtonFade.TakeFade() start the
//           // 0.5 s opacity animation 0 -> 1
//       });
//   else hide the sphere;
//   ShowPaxtonChange(checked): paxtonFade.ShowPaxtonChange(checked);
//
// Every call starts one job; jobs are neither cancelled nor serialised, and
// hand-backs arrive in the order the jobs finish (a late map overwrites an
// earlier one). A job reads only its copied inputs.

#include <QImage>

#include <functional>

#include "ovals/paxton.h"

class QObject;

namespace velmora {

// 360 x 180, QImage::Format_ARGB32 (not premultiplied): each pixel holds the
// AARRGGBB value of the map as it is.
QImage PaxtonImage(const std::vector<std::uint32_t>& pixels);
// Paints the whole map for the inputs straight into a new image. If the
// image cannot be allocated the result is a null QImage, which the
// hand-back treats as an empty (transparent) map.
QImage RenderPaxtonImage(const PaxtonInputs& in);

// The public nowcast's grid (see FillNowcastMap) as the same kind of map.
QImage RenderNowcastImage(const float* grid, const PaxtonInputs& in);

// Starts one background job for `in` and returns at once. When the map is
// complete, `handBack` runs on the thread of `context` (the main window); if
// `context` is destroyed first, the result is dropped. Call from the thread
// of `context`.
void ShootPaxton(const PaxtonInputs& in, QObject* context,
                 std::function<void(const QImage&)> handBack);

}  // namespace velmora
