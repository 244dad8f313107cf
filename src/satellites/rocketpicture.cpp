/*
 * Turns a loaded rocket trajectory and the selected lidar into things a view can draw. The globe
 * helpers return plain SceneLine values in scene coordinates, while the sky helper recomputes
 * directions for a station, maps them through the caller's projection and paints one polyline. The
 * rocket state is only read here, and the RocketLoaded test keeps the partial samples of a failed
 * load off both pictures.
 */
#include "satellites/rocketpicture.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "common/finite.h"

namespace velmora::sat {

std::vector<SceneLine> RocketGlobeLines(const RocketState& state, bool shown) {
    std::vector<SceneLine> lines;
    // The size test must come before the reserve: size() - 1 is unsigned and would wrap to a huge
    // count for an empty track. N samples give N - 1 lines, so 5 samples give 4.
    if (!shown || !state.RocketLoaded || state.RocketTrack.size() < 2) return lines;
    lines.reserve(state.RocketTrack.size() - 1);
    for (size_t i = 1; i < state.RocketTrack.size(); ++i) {
        const Rocket_rec& a = state.RocketTrack[i - 1];
        const Rocket_rec& b = state.RocketTrack[i];
        lines.push_back({{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, kRocketTrackColor, kRocketTrackOpacity});
    }
    return lines;
}

std::optional<SceneLine> BeamLine(int selectedObjectKind, const TLidar& lidar, const TLidar& lidar2) {
    switch (BeamForSelection(selectedObjectKind)) {
    case BeamKind::Star:
        return SceneLine{{}, {lidar.X, lidar.Y, lidar.Z}, kStarBeamColor, 1.0};
    case BeamKind::Body:
        return SceneLine{{}, {lidar2.X, lidar2.Y, lidar2.Z}, kBodyBeamColor, 1.0};
    case BeamKind::None:
        break;
    }
    return std::nullopt;
}

void DrawRocketSkyTrack(QPainter& painter, const RocketState& state, bool shown, long double stationLatitude,
                        long double stationLongitude, long double stationAltitudeKm, const RocketSkyProjector& project) {
    if (!shown || !state.RocketLoaded || state.RocketTrack.size() < 2 || !project) return;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(state.RocketTrack.size()));
    for (const RocketAzEl& p : RocketSkyTrack(state, stationLatitude, stationLongitude, stationAltitudeKm))
        line << project(p.Azimuth, p.Elevation);
    // A track that fails the check is dropped as a whole; no partial line is drawn.
    if (!AllFinite(line)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(kRocketTrackOpacity);
    QPen pen(QColor::fromRgba(kRocketTrackColor));
    pen.setWidthF(kRocketSkyLineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(line);
    painter.restore();
}

}  // namespace velmora::sat
