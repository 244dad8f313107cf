#pragma once
// Drawing the satellite layer of the sky picture: the icons returned by
// UpdateSkySatellites, turned by their screen heading.

#include <vector>

#include "satellites/tracking.h"

class QPainter;

namespace velmora::sat {

// Each mark: filled grey (FF808080) at opacity 0.5 when every satellite is
// shown, outlined white, or yellow for the selected satellite, 2 px wide at
// opacity 0.8. The painter's opacity is restored afterwards.
void DrawSkySatellites(QPainter& painter, const std::vector<SkySatelliteMark>& marks);

}  // namespace velmora::sat
