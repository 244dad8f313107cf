/*
 * Paints the sun view's pictures into images: the elevation plot with its table, the sky colours
 * over a day and the sky dome. The plot needs a SunMoonDay already filled by ComputeSunMoonDay;
 * SunPlotTimes words its times on the reading clock and SunPlotContent fits the fixed design into
 * the room. After that a single painter transform lets the drawing code work in design pixels,
 * with PlotX and PlotY placing hours and elevations, and later layers cover earlier ones. The two
 * colour pictures take grids from ComputeDayColourGrid and ComputeDomeColourGrid and depend on
 * their exact size and index order.
 */
#include "sun/sunpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "astro/moon.h"
#include "astro/moonicon.h"
#include "astro/timescales.h"
#include "astro/twilight.h"
#include "common/appformat.h"

namespace velmora {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }


// The font at `px` design pixels, but no smaller than the smallest text
// once the design is drawn at `scale` (design to logical pixels).
void SetFontSize(QPainter& p, int px, double scale) {
    QFont f = p.font();
    // Dividing by the scale turns the minimum into design pixels: a minimum of 12 at scale 0.5
    // would need 24. Rounding up keeps the text from falling short, and the 1e-9 stops
    // floating-point noise from adding a whole pixel to an exact quotient.
    f.setPixelSize(std::max(px, static_cast<int>(std::ceil(kSunPlotMinTextPx / scale - 1e-9))));
    p.setFont(f);
}

// Text centred on (cx, cy).
void CentredText(QPainter& p, double cx, double cy, const QString& text) {
    // Measured with the painter's current font, so the size has to be set before the call; the 4
    // spare pixels keep rounding from clipping the text.
    const QFontMetricsF fm(p.font());
    const double w = fm.horizontalAdvance(text) + 4;
    p.drawText(QRectF(cx - w / 2, cy - fm.height() / 2, w, fm.height()), Qt::AlignCenter, text);
}

// The Sun marker: disc, rays lengthened by Kp and a face.
void DrawSunMarker(QPainter& p, QPointF c, long double kp) {
    const QColor orange(0xFF, 0xA5, 0x00);
    QPolygonF rays;
    for (int a = 0; a <= 360; a += 15) {
        // Multiples of 30 degrees are divisible by 10 and give the inner points, the odd multiples
        // of 15 the tips 5 pixels further out, which makes a star of twelve rays. At Kp 5 the
        // radii are 13.5 and 18.5; at Kp 0 the inner points sit on the rim of the disc.
        const double r = 10 + 0.7 * static_cast<double>(kp) + ((a % 10) == 0 ? 0 : 5);
        rays << QPointF(c.x() + r * std::cos(a * kDeg), c.y() + r * std::sin(a * kDeg));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::NoPen);
    p.setOpacity(0.7);
    p.setBrush(orange);
    p.drawPolygon(rays);
    p.setOpacity(0.9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawPolygon(rays);
    p.setOpacity(1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    p.drawEllipse(c, 10, 10);
    p.setOpacity(0.9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, 10, 10);
    // Face: a smile from 45 degrees sweeping 120 (clockwise on screen) and two eyes.
    p.setOpacity(0.7);
    p.setPen(QPen(Qt::black, 1.5));
    // drawArc counts in sixteenths of a degree, counter-clockwise when positive, so the negative
    // values run from lower right along the bottom to the left.
    p.drawArc(QRectF(c.x() - 5, c.y() - 5, 10, 10), -45 * 16, -120 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() - 1, c.y() - 1)));
    p.drawRect(QRectF(QPointF(c.x() + 1, c.y() - 5), QPointF(c.x() + 5, c.y() - 1)));
    // Opacity and brush are reset for the next drawing, but the pen is still NoPen: the caller has
    // to set one before it draws lines or text.
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);
}

QString PositionText(const AzEl& a) {
    return Q("EL " + AppFormat::Fixed(a.Elevation, 1) + "° AZ " + AppFormat::Fixed(a.Azimuth, 1) + "°");
}

}  // namespace

SunPlotTimeTexts SunPlotTimes(const SunMoonDay& day, const ReadingClock& clock) {
    SunPlotTimeTexts out;
    const TDateTime first = day.HourTime[0], last = day.HourTime[24];
    const std::string zone0 = clock.ZoneAt(first), zone1 = clock.ZoneAt(last);
    // Both ends of the day are compared because the offset can change within it. A change of
    // summer time names both zones, as in "CET/CEST", and a clock on UT at one end only still gets
    // the local caption.
    if (clock.IsUTAt(first) && clock.IsUTAt(last)) out.AxisCaption = "Universal time (UT)";
    else out.AxisCaption = "Local time (" + Q(zone0 == zone1 ? zone0 : zone0 + "/" + zone1) + ")";
    // Each label uses the offset of its own instant, so on the day summer time begins a CET clock
    // reads 01:00, 08:00, 14:00, 20:00 and 02:00 at the five evenly spaced ticks.
    for (int k = 0; k < 5; ++k) out.HourLabels[static_cast<std::size_t>(k)] = Q(ClockHourMinute(clock, day.HourTime[6 * k]));
    if (day.DarkKnown) {
        // The crossings are times of the table's UT day.
        const TDateTime t1 = first + static_cast<TDateTime>(day.DarkEnd);
        const TDateTime t2 = first + static_cast<TDateTime>(day.DarkStart);
        out.DarkLine = "Sun at -10° at T1 " + Q(ClockHourMinuteZone(clock, t1)) + ", T2 " + Q(ClockHourMinuteZone(clock, t2));
    }
    const TDateTime sel = day.HourTime[static_cast<std::size_t>(std::clamp(day.SelectedHour, 0, 24))];
    out.TimeRow = Q(AppFormat::Time(clock.Wall(sel)) + " " + clock.ZoneAt(sel));
    return out;
}

QRectF SunPlotContent(QSizeF size) {
    if (size.isEmpty()) return QRectF(0, 0, kPlotWidth, kPlotHeight);
    QSizeF s(kPlotWidth, kPlotHeight);
    // The largest 2:3 rectangle that fits, centred by the next line: a room of 900 x 900 gives 600
    // x 900 with 150 pixels free on each side.
    s.scale(size, Qt::KeepAspectRatio);
    return QRectF(QPointF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2), s);
}

// `in` is taken by value because its body table is moved to the selected hour while drawing. An
// empty Size gives the 450 x 675 design at scale 1, and a null image comes back when the painter
// cannot start on the bitmap. The day table is only read, so a pending click stays pending
// afterwards.
QImage MakeSunMoonElevationplot(const SunMoonDay& day, SunPlotInput in) {
    const QSizeF logical = in.Size.isEmpty() ? QSizeF(kPlotWidth, kPlotHeight) : QSizeF(in.Size);
    const double ratio = std::isfinite(in.PixelRatio) ? std::clamp(in.PixelRatio, 1.0, 8.0) : 1.0;
    const QRectF content = SunPlotContent(in.Size.isEmpty() ? QSizeF() : logical);
    QImage img(static_cast<int>(std::lround(logical.width() * ratio)),
               static_cast<int>(std::lround(logical.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    // Has to precede the painter, which then works in logical pixels while the bitmap holds ratio
    // times as many.
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (!p.isActive()) return {};
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Everything below is in design pixels.
    const double scale = content.width() / kPlotWidth;
    // The offset is in logical pixels, so it must be applied before the scale; the other way round
    // the margins would be scaled too.
    p.translate(content.topLeft());
    p.scale(scale, scale);
    SetFontSize(p, 18, scale);
    const QColor white(Qt::white);
    const int bottom = ElevationScaleBottom(day.MinElevation);
    const int step = ElevationLabelStep(bottom);
    auto Y = [bottom](double el) { return PlotY(el, bottom); };
    const QRectF frame(QPointF(kFrameLeft, kFrameTop), QPointF(kFrameRight, kFrameBottom));
    const SunPlotTimeTexts times = SunPlotTimes(day, in.Clock);

    // 1. Ground band below 0 degrees and the frame.
    p.setOpacity(0.5);
    p.fillRect(QRectF(QPointF(kFrameLeft, Y(0)), QPointF(kFrameRight, kFrameBottom)), QColor(0xA5, 0x2A, 0x2A));
    p.setOpacity(1.0);

    // 2. Elevation axis.
    const QFontMetricsF fm(p.font());
    // Testing every degree for a multiple of the step ties the labels to 0 rather than to the
    // bottom: -60 with a step of 40 labels -40, 0, 40 and 80.
    for (int el = bottom; el <= 90; ++el) {
        if (el % step != 0) continue;
        const double y = Y(el);
        p.setOpacity(1.0);
        p.setPen(QPen(white, 2));
        p.drawLine(QPointF(kFrameLeft - 5, y), QPointF(kFrameLeft, y));
        const QString label = (el < 0 ? "-" : "") + QString::number(std::abs(el)) + "°";
        p.drawText(QRectF(kFrameLeft - 66, y - fm.height() / 2, 60, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
        p.setOpacity(el == 0 ? 0.3 : 0.2);
        p.setPen(QPen(white, el == 0 ? 4 : 3));
        p.drawLine(QPointF(kFrameLeft, y), QPointF(kFrameRight, y));
    }
    p.setOpacity(1.0);

    // 3. Time axis.
    for (int h = 0; h <= 24; ++h) {
        const double x = PlotX(h);
        p.setPen(QPen(white, 2));
        if (h % 6 == 0) {
            p.drawLine(QPointF(x, kFrameBottom), QPointF(x, kFrameBottom + 10));
            CentredText(p, x, kFrameBottom + 20, times.HourLabels[static_cast<std::size_t>(h / 6)]);
            p.setOpacity(0.2);
            p.setPen(QPen(white, 3));
            p.drawLine(QPointF(x, kFrameTop), QPointF(x, kFrameBottom));
            p.setOpacity(1.0);
        } else if (h % 2 == 0) {
            p.drawLine(QPointF(x, kFrameBottom), QPointF(x, kFrameBottom + 5));
        }
    }

    // Frame on top of the grid lines.
    p.setPen(QPen(white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);

    // 4. Curves: the Moon, then the Sun.
    p.save();
    // The 3 extra pixels are half the curves' pen width, so a curve running along the frame's edge
    // keeps its full thickness. The restore below drops both the clip and the opacity.
    p.setClipRect(frame.adjusted(-3, -3, 3, 3));
    p.setOpacity(0.5);
    const auto curve = [&](const std::array<long double, kDayHours>& el, QColor colour) {
        // One polyline (hours 0..24) so the half-transparent joints do not darken.
        QPolygonF line;
        for (int h = 0; h <= 24; ++h) line << QPointF(PlotX(h), Y(static_cast<double>(el[h])));
        p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
    };
    curve(day.MoonElevation, QColor(0xFF, 0xFF, 0x00));
    curve(day.SunElevation, QColor(0xFF, 0xA5, 0x00));
    p.restore();

    const int sel = std::clamp(day.SelectedHour, 0, 24);
    const QPointF sunPt(PlotX(sel), Y(static_cast<double>(day.SunElevation[sel])));
    const QPointF moonPt(PlotX(sel), Y(static_cast<double>(day.MoonElevation[sel])));

    // 5. Selection ring around the body nearer to the click.
    if (day.PendingClickY) {
        const double cy = *day.PendingClickY;
        // Only heights are compared, and a tie goes to the Sun. With the Sun at y = 150, the Moon
        // at 260 and a press at 200 the distances are 50 and 60, so the Sun is ringed.
        const QPointF c = std::fabs(sunPt.y() - cy) <= std::fabs(moonPt.y() - cy) ? sunPt : moonPt;
        p.setPen(QPen(QColor(0xFF, 0x00, 0x00), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 24, 24);
    }

    // 6. Markers: the Moon's phase icon, then the Sun.
    const TDateTime selTime = day.HourTime[sel];
    const AzEl sunNow = BodyAzEl(in.Eph, kSun, selTime, day.Latitude, day.Longitude);
    const AzEl moonNow = BodyAzEl(in.Eph, kMoon, selTime, day.Latitude, day.Longitude);
    // Read only after the calls above have brought the table to selTime; before them it would hold
    // the phase of another time.
    const long double moonPhase = in.Eph.Bodies[kMoon].Phase;
    {
        const MoonPhaseInfo mp = MoonPhase(selTime);
        const QImage icon = MakeMoonIcon(static_cast<double>(moonPhase), mp.MoonWaxing,
                                         static_cast<double>(day.Latitude));
        p.drawImage(QRectF(moonPt.x() - 17, moonPt.y() - 17, 34, 34), icon);
    }
    DrawSunMarker(p, sunPt, in.Kp);

    // 7. Titles.
    p.setPen(white);
    // Centre of the frame, 230, not of the picture, 225, so that the titles line up with the plot.
    const double fx = (kFrameLeft + kFrameRight) / 2.0;
    CentredText(p, fx, 24, "Sun and Moon Elevation");
    CentredText(p, fx, kFrameBottom + 48, times.AxisCaption);
    CentredText(p, fx, kFrameTop - 20, in.StationLabel);
    // The axis' title stands upright over its numbers.
    SetFontSize(p, 14, scale);
    p.drawText(QRectF(0, kFrameTop - 24, kFrameLeft - 6, 20), Qt::AlignRight | Qt::AlignBottom, "Elevation");
    // The curves' legend in the margin right of the frame.
    SetFontSize(p, 13, scale);
    {
        const QFontMetricsF lf(p.font());
        double ly = kFrameTop + 6;
        const std::pair<QColor, QString> entries[] = {{QColor(0xFF, 0xA5, 0x00), "Sun"},
                                                      {QColor(0xFF, 0xFF, 0x00), "Moon"}};
        for (const auto& [colour, name] : entries) {
            p.setOpacity(0.5);
            p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
            // The round caps add 3 pixels at each end, so the stroke covers 4 to 18 pixels right
            // of the frame and stays clear of the name at 20.
            p.drawLine(QPointF(kFrameRight + 7, ly + lf.height() / 2), QPointF(kFrameRight + 15, ly + lf.height() / 2));
            p.setOpacity(1.0);
            p.setPen(white);
            p.drawText(QRectF(kFrameRight + 20, ly, kPlotWidth - kFrameRight - 20, lf.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, name);
            ly += lf.height() + 4;
        }
    }

    // 8. Date and twilight class of the selected hour. The plot spans the
    // UT day (its date is the UT date) on every clock; the times printed
    // on it are read on the plot's clock.
    SetFontSize(p, 16, scale);
    CentredText(p, fx, kFrameBottom + 68, Q(AppFormat::LongDate(day.HourTime[0])));
    CentredText(p, fx, kFrameBottom + 86,
                Q("-" + TwilightName(day.SunElevation[sel]) + "-"));

    // 9. The -10 degree crossings.
    if (day.DarkKnown) {
        const double y10 = Y(-10);
        const auto line = [&](long double timeOfDay, const QString& label) {
            // The crossing is a fraction of the UT day, which is also the axis: 0.25 is hour 6 and
            // lands at x = 150.
            const double x = PlotX(static_cast<double>(timeOfDay) * 24.0);
            p.setOpacity(0.7);
            p.setPen(QPen(QColor(0xFF, 0xA5, 0x00), 2));
            p.drawLine(QPointF(x, y10), QPointF(x, kFrameBottom));
            p.setOpacity(1.0);
            p.setPen(white);
            CentredText(p, x, kFrameBottom - 12, label);
        };
        line(day.DarkEnd, "T1");
        line(day.DarkStart, "T2");
        p.setPen(white);
        CentredText(p, fx, kFrameBottom + 106, times.DarkLine);
    }

    // 10. Table for the selected hour.
    SetFontSize(p, 18, scale);
    p.setPen(white);
    // Nine rows of 23.4 pixels starting at y = 436 end near 647, inside the design's height of
    // 675; a further row would still just fit.
    const double rowH = 1.3 * 18;
    double y = kFrameBottom + 126;
    const QFontMetricsF tf(p.font());
    const auto row = [&](const QString& label, const QString& value) {
        // y is the top of the row while drawText at a point expects the baseline, hence the
        // ascent. Each call moves y down, so the order of the calls is the order on the picture.
        p.drawText(QPointF(kFrameLeft, y + tf.ascent()), label);
        p.drawText(QPointF(190, y + tf.ascent()), value);
        y += rowH;
    };
    const long double irr = ClearSkyIrradiance(sunNow.Elevation);
    row("Period", Q(DayPhaseName(day, sunNow.Elevation, selTime)));
    row("Time", times.TimeRow);
    row("Irradiance", sunNow.Elevation > 0 ? Q(AppFormat::Fixed(irr, 0)) + " W/m²" : QString("-"));
    row("Sun", PositionText(sunNow));
    row("- Rise", Q(day.SunRiseText));
    row("- Set", Q(day.SunSetText));
    row(Q("Moon (" + AppFormat::Fixed(moonPhase, 0) + "%)"), PositionText(moonNow));
    row("- Rise", Q(day.MoonRiseText));
    row("- Set", Q(day.MoonSetText));
    p.end();
    return img;
}

QImage DrawDayColourPicture(const std::vector<TAlphaColor>& grid, int bottom) {
    QImage img(kDayPictureWidth, kDayPictureHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // A grid of any other size, an empty one included, leaves the picture transparent instead of
    // being read past its end.
    if (grid.size() != static_cast<size_t>(kDayGridTimes * kDayGridElevations)) return img;
    QPainter p(&img);
    if (!p.isActive()) return img;
    const double span = 90.0 - bottom;
    // Same mapping as PlotY, stretched to the picture's height: with a bottom of -60 the horizon
    // lies at 90 / 150 = 0.6 of it, and everything below stays transparent.
    const auto y = [&](double el) { return kDayPictureHeight * (90.0 - el) / span; };
    for (int i = 0; i < kDayGridTimes; ++i) {
        // The right edge of one column and the left edge of the next come from the same
        // expression, so no gap opens between them.
        const double x0 = kDayPictureWidth / 90.0 * i, x1 = kDayPictureWidth / 90.0 * (i + 1);
        for (int k = 0; k < kDayGridElevations; ++k) {
            const double el = 3.0 * k;
            p.fillRect(QRectF(QPointF(x0, y(el + 3)), QPointF(x1, y(el))),
                       QColor::fromRgba(grid[i * kDayGridElevations + k]));
        }
    }
    p.end();
    return img;
}

QPointF DomeProject(double azimuth, double elevation) {
    // Azimuthal equidistant projection about the zenith, as the sky view draws it.
    constexpr double c = kDomePictureSize / 2.0;
    constexpr double R = kDomePictureSize / 2.7;
    // The radius falls linearly from R at the horizon to 0 at the zenith, so 45 degrees lies
    // halfway. Azimuth 0 points up and 90 to the right. R is about 0.37 of the picture's size,
    // which leaves a margin of about 0.13 around the horizon.
    const double r = R * (1.0 - elevation / 90.0);
    const double a = azimuth * static_cast<double>(kDeg);
    return {c + r * std::sin(a), c - r * std::cos(a)};
}

QImage DrawDomePicture(const std::vector<TAlphaColor>& grid) {
    QImage img(kDomePictureSize, kDomePictureSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (grid.size() != static_cast<size_t>(kDomeGridAzimuths * kDomeGridElevations)) return img;
    QPainter p(&img);
    if (!p.isActive()) return img;
    // Each sample fills the 3 degrees after it, so the last one, at 360, is painted over the
    // sector that began at 0; both stand for the same direction.
    for (int j = 0; j < kDomeGridAzimuths; ++j) {
        const double a0 = 3.0 * j, a1 = a0 + 3;
        for (int i = 0; i < kDomeGridElevations; ++i) {
            // The top row would reach past the zenith; stop it there.
            const double e0 = 3.0 * i, e1 = std::min(90.0, e0 + 3);
            const QColor c = QColor::fromRgba(grid[j * kDomeGridElevations + i]);
            const QPointF quad[4] = {DomeProject(a0, e0), DomeProject(a1, e0), DomeProject(a1, e1),
                                     DomeProject(a0, e1)};
            // The outline in the cell's own colour covers the hairline gaps that could show
            // between neighbouring quads.
            p.setPen(QPen(c, 1));
            p.setBrush(c);
            p.drawPolygon(quad, 4);
        }
    }
    p.end();
    return img;
}

}  // namespace velmora
