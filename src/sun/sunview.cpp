/*
 * Keeps one day's Sun and Moon table, paints its elevation plot over the colour of that day, and
 * runs the job for the sky view's daylight dome. ComputeSunMoonDay fills the table, starts a
 * colour job if place, date or label changed, and draws the plot at once. The colour grid arrives
 * later on the main thread, becomes a picture and fades in. Both kinds of job work on copies and
 * carry a generation number, so only the newest request's result is installed.
 */
#include "sun/sunview.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include "sun/sunpictures.h"

namespace velmora {

namespace {

using Grid = std::vector<TAlphaColor>;

// Runs `job` on the thread pool and calls `done` with its result on the
// thread of `owner` (the main thread), unless `owner` is gone by then.
template <typename Job, typename Done>
void RunInBackground(QObject* owner, Job job, Done done) {
    auto* watcher = new QFutureWatcher<Grid>(owner);
    // Connected before setFuture, so even a job that ends at once is noticed. The owner is both
    // parent and context: if it is destroyed, the watcher and this callback go too, though the job
    // may run on, so jobs must not capture the owner.
    QObject::connect(watcher, &QFutureWatcher<Grid>::finished, owner, [watcher, done]() {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

// Where Image66 lies over the plot: under the plot's frame.
QRectF PerezRect(const QRectF& plot) {
    // The fractions place the 320 x 240 picture at (70, 70) of the 450 x 675 design: 0.15556 * 450
    // = 70 and 0.35556 * 675 = 240.
    return QRectF(plot.x() + 0.15556 * plot.width(), plot.y() + 0.10370 * plot.height(),
                  0.71111 * plot.width(), 0.35556 * plot.height());
}

}  // namespace

SunView::SunView(QWidget* parent) : QWidget(parent) {
    setObjectName("SunView");
    setMinimumSize(200, 300);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x18, 0x37));
    setPalette(pal);

    image67_ = new QToolButton(this);
    image67_->setObjectName("Image67");
    image67_->setText("Weather map");
    image67_->setToolTip("Open the weather map in the browser");
    connect(image67_, &QToolButton::clicked, this, &SunView::weatherMapRequested);
    // Like every button: half transparent, fully opaque under the pointer.
    auto* effect = new QGraphicsOpacityEffect(image67_);
    effect->setOpacity(0.5);
    image67_->setGraphicsEffect(effect);
    image67_->installEventFilter(this);

    floatAnimationPerez_ = new QVariantAnimation(this);
    floatAnimationPerez_->setObjectName("FloatAnimationPerez");
    floatAnimationPerez_->setStartValue(0.0);
    floatAnimationPerez_->setEndValue(1.0);
    floatAnimationPerez_->setDuration(500);
    floatAnimationPerez_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(floatAnimationPerez_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        perezOpacity_ = v.toDouble();
        update();
    });
}

SunView::~SunView() = default;

bool SunView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == image67_ && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        // The cast relies on the constructor having installed an opacity effect. Without a start
        // value the animation begins at the current opacity, so leaving half-way does not jump.
        auto* effect = static_cast<QGraphicsOpacityEffect*>(image67_->graphicsEffect());
        auto* anim = new QPropertyAnimation(effect, "opacity", effect);
        anim->setDuration(200);
        anim->setEndValue(e->type() == QEvent::Enter ? 1.0 : 0.5);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return QWidget::eventFilter(watched, e);
}

QRectF SunView::PlotRect() const {
    // The plot keeps its 450 x 675 aspect, centred, leaving room for the button.
    const double availH = std::max(1, height() - 40);
    // A 480 x 800 widget leaves 760 pixels of height, so the plot becomes 480 x 720 at (0, 4).
    QSizeF s(kPlotWidth, kPlotHeight);
    s.scale(QSizeF(width(), availH), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - s.width()) / 2, 4), s);
}

// Nothing is drawn before the first table exists. Sizes are compared in logical pixels because the
// picture holds PixelRatio times as many device pixels.
void SunView::resizeEvent(QResizeEvent*) {
    const QRectF r = PlotRect();
    // The plot is drawn at the size it is shown at.
    if (!plot_.isNull() && plot_.deviceIndependentSize().toSize() != r.size().toSize()) MakeSunMoonElevationplot();
    image67_->adjustSize();
    image67_->move(static_cast<int>(r.center().x() - image67_->width() / 2.0),
                   static_cast<int>(std::min<double>(r.bottom() + 4, height() - image67_->height() - 2)));
}

void SunView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = PlotRect();
    if (!perez_.isNull()) {
        // The fade applies to the colours alone; opacity must return to 1 before the plot goes on
        // top.
        p.setOpacity(perezOpacity_);
        p.drawImage(PerezRect(r), perez_);
        p.setOpacity(1.0);
    }
    if (!plot_.isNull()) p.drawImage(r, plot_);
}

void SunView::mousePressEvent(QMouseEvent* e) {
    const QRectF r = PlotRect();
    const QPointF pos = e->position();
    if (!r.contains(pos)) return;
    Image59MouseDown(pos.x() - r.x(), pos.y() - r.y());
}

void SunView::Image59MouseDown(double x, double y) {
    const QRectF r = PlotRect();
    const PlotPoint pt = PlotClickToBitmap(x, y, r.width(), r.height());
    const int k = SelectHourByClick(day_, pt);
    // Directly connected slots run inside this emit and may refill day_, so the redraw comes after
    // it. A negative k selects no hour, but the plot is still redrawn.
    if (k >= 0) emit hourChosen(day_.HourTime[k]);
    MakeSunMoonElevationplot();
}

void SunView::ComputeSunMoonDay(const SunViewInput& in) {
    // Old date and place must be read before the table is refilled below.
    const TDateTime oldDate = day_.HourTime[0];
    const bool moved = day_.Latitude != in.Latitude || day_.Longitude != in.Longitude;
    input_ = in;
    Ephemeris scratch = in.Eph;
    velmora::ComputeSunMoonDay(day_, scratch, in.Latitude, in.Longitude, in.ClockTime, in.Clock);
    // The colour of the day belongs to one place and one date: rebuild it
    // when either changes, not only when the station's name does.
    const bool stale = !perezMade_ || day_.HourTime[0] != oldDate || moved;
    if (in.StationLabel.toStdString() != day_.PlotLabel || in.DateChanged || stale) {
        day_.PendingClickY.reset();  // the picked hour belonged to the other day or place
        // The old colours vanish at once; the plot stands alone until the job delivers.
        perez_ = QImage();
        MakePerezAllsky();
    }
    MakeSunMoonElevationplot();
}

void SunView::MakeSunMoonElevationplot() {
    SunPlotInput pin;
    pin.Eph = input_.Eph;
    pin.Kp = input_.Kp;
    pin.StationLabel = input_.StationLabel;
    pin.Size = PlotRect().size().toSize();
    pin.PixelRatio = devicePixelRatioF();
    pin.Clock = input_.Clock;
    // The selection ring stays on every redraw until another day or place.
    QImage img = velmora::MakeSunMoonElevationplot(day_, std::move(pin));
    if (img.isNull()) return;  // keep the previous picture
    plot_ = std::move(img);
    // Noted only after a successful drawing; ComputeSunMoonDay compares the next label with it.
    day_.PlotLabel = input_.StationLabel.toStdString();
    update();
}

void SunView::MakePerezAllsky() {
    perezMade_ = true;
    const quint64 gen = ++perezGeneration_;
    // A count, not a flag, because jobs can overlap; dropped results lower it too.
    ++perezPending_;
    // Fixed now and carried with the job, so the picture uses the elevation scale of the day its
    // grid was computed for.
    const int bottom = ElevationScaleBottom(day_.MinElevation);
    const Ephemeris eph = input_.Eph;
    const long double lat = day_.Latitude, lon = day_.Longitude;
    const TDateTime d0 = day_.HourTime[0];
    RunInBackground(
        this, [eph, lat, lon, d0]() { return ComputeDayColourGrid(eph, lat, lon, d0); },
        [this, gen, bottom](const Grid& grid) {
            --perezPending_;
            perezBottom_ = bottom;
            ApplyDayColourGrid(gen, grid);
        });
}

void SunView::ApplyDayColourGrid(quint64 generation, const std::vector<TAlphaColor>& grid) {
    // With requests 1 and 2 started, result 1 is dropped whether it arrives first or last.
    if (generation != perezGeneration_) return;  // a newer request is on its way
    perez_ = DrawDayColourPicture(grid, perezBottom_);
    input_.DateChanged = false;
    perezOpacity_ = 0.0;
    // Starting a running animation does nothing, so it is stopped first to make the fade begin
    // again at 0.
    floatAnimationPerez_->stop();
    floatAnimationPerez_->start();
    update();
    emit dayColourReady();
}

// --- dome ------------------------------------------------------------------

SunDome::SunDome(QObject* parent) : QObject(parent) {}
SunDome::~SunDome() = default;

void SunDome::MakePerezAllskyImage(const Ephemeris& eph, long double latitude, long double longitude,
                                   TDateTime t) {
    // Same generation scheme as the colour of the day, but the previous dome stays available until
    // its successor is drawn.
    const quint64 gen = ++generation_;
    ++pending_;
    Ephemeris copy = eph;
    RunInBackground(
        this, [copy, latitude, longitude, t]() { return ComputeDomeColourGrid(copy, latitude, longitude, t); },
        [this, gen](const Grid& grid) {
            --pending_;
            if (gen != generation_) return;
            image_ = DrawDomePicture(grid);
            emit domeReady(image_);
        });
}

SunDome& SharedSunDome() {
    // The pointer turns null when the application object deletes the dome, so a later application
    // gets a new one. The check is not locked: main thread only.
    static QPointer<SunDome> dome;
    if (!dome) dome = new SunDome(QCoreApplication::instance());
    return *dome;
}

QImage PerezAllskyImage() { return SharedSunDome().DomeImage(); }

}  // namespace velmora
