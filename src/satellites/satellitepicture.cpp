/*
 * Paints each satellite mark as a closed polygon from points already in picture coordinates,
 * skipping marks whose outline fails the finite check. Painter changes are enclosed in save and
 * restore.
 */
#include "satellites/satellitepicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "common/finite.h"

namespace velmora::sat {

namespace {
QColor Argb(std::uint32_t c) { return QColor::fromRgba(static_cast<QRgb>(c)); }
}  // namespace

void DrawSkySatellites(QPainter& painter, const std::vector<SkySatelliteMark>& marks) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const SkySatelliteMark& m : marks) {
        QPolygonF poly;
        poly.reserve(static_cast<int>(m.outline.size()));
        for (const SkyPoint& p : m.outline) poly << QPointF(p.x, p.y);
        if (!AllFinite(poly)) continue;
        if (m.filled) {
            // Opacity applies to the whole painter, so fill and outline need separate passes. The
            // fill goes first to keep the outline on top, and NoBrush below stops the second pass
            // from filling again.
            painter.setOpacity(m.fillOpacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Argb(m.fillColor));
            painter.drawPolygon(poly);
        }
        painter.setOpacity(m.lineOpacity);
        QPen pen(Argb(m.lineColor), m.lineWidth);
        pen.setJoinStyle(Qt::RoundJoin);  // no miter spike at the antenna tip
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(poly);
    }
    painter.restore();
}

}  // namespace velmora::sat
