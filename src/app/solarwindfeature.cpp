/*
 * Turns five downloaded products into a text line over two views, a plotted panel and an optional
 * substorm notification. Attach reads the stored series, creates and connects the feeds, loads
 * their kept copies and only then builds the widgets, so ShowLine and CheckSubstorm test their
 * widget pointers before using them. Magnetometer and plasma samples pass through StoreFresh into
 * store_, which the line, the plot and the watch share; the other three feeds are read through
 * their latest value. Times are counted in days, hence the factors 1440 for minutes and 86400 for
 * seconds.
 */
#include "app/solarwindfeature.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/notifier.h"
#include "app/overlay.h"
#include "app/productfeed.h"
#include "app/qtdatetime.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "app/windowstate.h"
#include "common/appformat.h"
#include "net/hostconfig.h"
#include "sources/solarwind.h"

namespace velmora {

namespace {

constexpr int kFeedSeconds = 300;             // the one-minute files change every minute; fetched every 5
constexpr double kStaleLineMinutes = 15;      // older solar wind is shown amber with its age
constexpr qint64 kRtswMaxBytes = 12 << 20;    // about 3 MB a day; a 20 MB answer is refused
constexpr qint64 kSmallMaxBytes = 2 << 20;
const char* const kStoreFile = "VLMRSWND.txt";

// A reader of the product's text as a feed's reader: a result that is not
// ok refuses the answer with its reason.
template <class R>
ProductFeed::Reader ReadWith(R (*reader)(std::string_view)) {
    // The std::any holds exactly R, and that is the type the feed's Value<R>() has to be asked for
    // later. The view handed to the parser borrows the bytes of b and copies nothing.
    return [reader](const QByteArray& b, std::string* error) -> std::any {
        R r = reader(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
        if (!r.ok) {
            *error = r.error;
            // An empty std::any together with the filled error text is what marks the answer as
            // refused.
            return {};
        }
        return r;
    };
}

// Replaces every hyphen in the string, so it suits a number with its label, such as "Bz -7.4 nT",
// but not text that may hold a real hyphen.
QString Minus(QString s) { return s.replace('-', QChar(0x2212)); }

}  // namespace

// --- panel ------------------------------------------------------------------

SolarWindPanel::SolarWindPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("SolarWindPanel");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    caption_ = new QLabel("Solar wind at L1: waiting for the first data");
    caption_->setObjectName("SolarWindCaption");
    caption_->setStyleSheet("color: #e0e6f0;");
    caption_->setWordWrap(true);
    bar->addWidget(caption_, 1);
    // A button group is exclusive by default, so checking one span releases the other two.
    auto* group = new QButtonGroup(this);
    const int spans[3] = {2, 6, 24};
    for (int i = 0; i < 3; ++i) {
        spans_[i] = new QToolButton;
        spans_[i]->setObjectName(QString("SolarWind%1h").arg(spans[i]));
        spans_[i]->setText(QString("%1 h").arg(spans[i]));
        spans_[i]->setToolTip(QString("Show the last %1 hours").arg(spans[i]));
        spans_[i]->setCheckable(true);
        // hours_ starts at 6, so the middle button begins checked and agrees with the first
        // picture.
        spans_[i]->setChecked(spans[i] == hours_);
        group->addButton(spans_[i]);
        bar->addWidget(spans_[i]);
        // The value is copied for the lambda because the spans array is gone once the constructor
        // returns.
        const int h = spans[i];
        connect(spans_[i], &QToolButton::clicked, this, [this, h] {
            hours_ = h;
            Redraw();
        });
    }
    l->addLayout(bar);
    // This widget only reserves room in the layout; the panel's own paintEvent draws the picture
    // at its position. Mouse events pass through it to the panel.
    plotArea_ = new QWidget;
    plotArea_->setMinimumSize(160, 120);
    plotArea_->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(plotArea_, 1);
    setToolTip("Solar wind measured upstream at L1: Bz (GSM) with the ±Bt envelope, speed and density");
}

// Finds the button by its visible text, so the format must stay the same as in the constructor: 6
// looks for "6 h", while 12 matches no button and gives null.
QToolButton* SolarWindPanel::SpanButton(int hours) const {
    for (QToolButton* b : spans_)
        if (b->text() == QString("%1 h").arg(hours)) return b;
    return nullptr;
}

// Redraw overwrites the window hours, size and pixel ratio, so the caller need not fill those in.
void SolarWindPanel::SetInput(SolarWindPlotInput in) {
    in_ = std::move(in);
    Redraw();
}

void SolarWindPanel::SetCaption(const QString& text) { caption_->setText(text); }

void SolarWindPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Redraw();
}

void SolarWindPanel::Redraw() {
    const QRect area = plotArea_->geometry();
    // An area too small to draw in, as before the first layout, leaves the last picture as it was.
    if (area.width() < 10 || area.height() < 10) return;
    const double dpr = devicePixelRatioF();
    in_.WindowHours = hours_;
    // The plot is drawn in device pixels to stay sharp: an area of 400 by 200 at a ratio of 1.5
    // gives an image of 600 by 300.
    in_.Size = QSize(static_cast<int>(area.width() * dpr), static_cast<int>(area.height() * dpr));
    in_.DevicePixelRatio = dpr;
    picture_ = DrawSolarWindPlot(in_);
    update();
}

void SolarWindPanel::paintEvent(QPaintEvent*) {
    // Painting only copies the finished image, so a repaint does not draw the plot again. Until
    // the first successful Redraw there is nothing to copy.
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawImage(plotArea_->geometry().topLeft(), picture_);
}

// --- feature ----------------------------------------------------------------

SolarWindFeature::SolarWindFeature(AppCore& core, const TabHost& tabs, const AppServices& services,
                                   TonightController& tonight)
    : Feature(core, tabs, services), tonight_(tonight) {}

SolarWindFeature::~SolarWindFeature() = default;

void SolarWindFeature::Attach() {
    const HostConfig& hosts = *services_.hosts;
    auto now = [this] { return core_.Now(); };
    const QString folder = DataFolder();
    // This helper captures the locals of Attach by reference and must not be kept beyond it. Each
    // feed gets this feature as its parent.
    auto feed = [&](const char* name, const char* path, qint64 maxBytes, const char* copy,
                    ProductFeed::Reader read) {
        return new ProductFeed({name, hosts.swpc + path, kFeedSeconds, maxBytes, folder + "/" + copy},
                               *services_.client, now, std::move(read), this);
    };
    mag_ = feed("Solar wind magnetometer", swpc::kMagPath, kRtswMaxBytes, "VLMRMAG1.json",
                ReadWith(&swpc::ReadSolarWindMag));
    wind_ = feed("Solar wind plasma", swpc::kWindPath, kRtswMaxBytes, "VLMRPLS1.json",
                 ReadWith(&swpc::ReadSolarWindPlasma));
    propagated_ = feed("Propagated solar wind", swpc::kPropagatedPath, kSmallMaxBytes, "VLMRPROP.json",
                       ReadWith(&swpc::ReadPropagatedWind));
    hemiPower_ = feed("Hemispheric power", swpc::kHemiPowerPath, kSmallMaxBytes, "VLMRHPWR.txt",
                      ReadWith(&swpc::ReadHemiPower));
    kpMinutes_ = feed("One-minute Kp", swpc::kKp1mPath, kSmallMaxBytes, "VLMRKP1M.json",
                      ReadWith(&swpc::ReadKpMinutes));
    storeFile_ = folder + "/" + kStoreFile;
    // The store has to be read before any feed can deliver: StoreFresh writes the whole of store_
    // back to the same file, so samples arriving first would replace the kept minutes on disk.
    ReadSolarWindStore(storeFile_.toStdString(), store_);
    // Both feeds yield the same read type and are merged by the same path; a sample series from
    // either one updates the store, the line and the watch.
    for (ProductFeed* f : {mag_, wind_}) {
        connect(f, &ProductFeed::changed, this, [this, f] {
            if (const auto* r = f->Value<swpc::SolarWindRead>()) StoreFresh(r->samples);
        });
    }
    for (ProductFeed* f : {propagated_, hemiPower_, kpMinutes_}) connect(f, &ProductFeed::changed, this, &SolarWindFeature::ShowLine);
    // The newest one-minute Kp estimate is the core's to hand on (the night timeline reads it there).
    connect(kpMinutes_, &ProductFeed::changed, this, [this] { core_.SetKpEstimate(NewestKpEstimate()); });
    // The copies are loaded after the connections above, so that a change reported during loading
    // finds its handlers in place.
    for (ProductFeed* f : {mag_, wind_, propagated_, hemiPower_, kpMinutes_}) {
        connect(f, &ProductFeed::failed, this, [this](const QString& text) { tabs_.ShowStatus(text); });
        f->LoadCopy();
    }

    panel_ = new SolarWindPanel;
    tabs_.forecast->addPanel(panel_, 1);
    for (int i = 0; i < 2; ++i) {
        // Label i belongs to view i, and ShowLine relies on the same pairing when it lays the view
        // out again.
        ViewTab* v = tabs_.Views()[i];
        QLabel* l = MakeOverlayText(v, i == 0 ? "SolarWindLine" : "SolarWindLineSky", 10);
        l->setToolTip("The solar wind measured at L1 now, and when it reaches Earth");
        l->hide();
        v->addOverlay(l, {{Anchor::TopLeft, false, TextOverlaySize(l)}});
        lines_[i] = l;
    }
    auto* box = new QGroupBox("Solar wind");
    auto* bl = new QVBoxLayout(box);
    watch_ = new QCheckBox("Substorm watch: notify when Bz turns south over a dark station");
    watch_->setObjectName("SubstormWatch");
    watch_->setToolTip("At most one notification an hour: dark sky (Sun below −6°), not overcast, the oval chance "
                       "at your threshold, and Bz at or below −5 nT for 20 minutes at 400 km/s or more; none in "
                       "the quiet hours, none in the hour the night's own notification went out");
    // The saved state is set before the signal is connected, so restoring it neither writes the
    // setting back nor starts a check.
    watch_->setChecked(services_.windowState->GetBool("substormwatch", false));
    connect(watch_, &QCheckBox::toggled, this, [this](bool on) {
        services_.windowState->SetBool("substormwatch", on);
        if (on) CheckSubstorm();
    });
    bl->addWidget(watch_);
    // Quiet hours: local clock hours in which the watch stays silent; equal hours are none.
    auto* quiet = new QHBoxLayout;
    quiet->addWidget(new QLabel("Quiet from"));
    for (int i = 0; i < 2; ++i) {
        auto* hour = new QSpinBox;
        hour->setObjectName(i == 0 ? "SubstormQuietFrom" : "SubstormQuietTo");
        hour->setRange(0, 23);
        hour->setSuffix(":00");
        // Also set before connecting, to avoid writing it back. Both hours default to 0, which
        // makes them equal and so means no quiet hours.
        hour->setValue(services_.windowState->GetInt(i == 0 ? "substormquiet.from" : "substormquiet.to", 0));
        hour->setToolTip("Local time; the same hour in both boxes means no quiet hours");
        connect(hour, &QSpinBox::valueChanged, this, [this, i](int v) {
            services_.windowState->SetInt(i == 0 ? "substormquiet.from" : "substormquiet.to", v);
        });
        quiet->addWidget(hour);
        if (i == 0) quiet->addWidget(new QLabel("to"));
        quiet_[i] = hour;
    }
    quiet->addWidget(new QLabel("local time (no substorm watch then)"), 1);
    bl->addLayout(quiet);
    QVBoxLayout* adv = tabs_.settings->advancedGroups();
    // Inserting at count minus one puts the box ahead of the layout's last item, which stays at
    // the end. In an empty layout the index would be -1, which Qt treats as append.
    adv->insertWidget(adv->count() - 1, box);
    connect(&core_, &AppCore::localTimeChanged, this, &SolarWindFeature::ShowLine);
    // The hour's darkness, clouds and chance may come after the wind.
    connect(&tonight_, &TonightController::timelineChanged, this, &SolarWindFeature::CheckSubstorm);
    // Calls made while the copies loaded found no widgets, so the kept data is put on show here.
    ShowLine();
}

// Merges first, since the file, the line and the watch all read store_. A failed write is only
// reported; the samples stay in memory and the next fresh series tries to write the whole store
// again.
void SolarWindFeature::StoreFresh(const SolarWindSeries& fresh) {
    UpdateSolarWindStore(store_, fresh);
    std::string error;
    if (!WriteSolarWindStore(storeFile_.toStdString(), store_, &error))
        tabs_.ShowStatus("Solar wind not saved: " + QString::fromStdString(error));
    ShowLine();
    CheckSubstorm();
}

void SolarWindFeature::OnTick(TDateTime) {
    // Poll is called on every tick; the interval between fetches is the one given in each feed's
    // spec. With other hosts nothing is polled, and the line goes on ageing with what is stored.
    if (services_.hosts->UsesPublicSources())
        for (ProductFeed* f : {mag_, wind_, propagated_, hemiPower_, kpMinutes_}) f->Poll();
    // The age in the line moves with the clock, also for the kept copy.
    if (core_.Clock().TickCounter % 30 == 0) ShowLine();
}

// Takes the last row as the newest, so it relies on rows running from old to new. Without a feed
// or rows the result is empty, and Attach hands that on to the core as well.
std::optional<KpEstimate> SolarWindFeature::NewestKpEstimate() const {
    const auto* r = kpMinutes_ ? kpMinutes_->Value<swpc::KpMinuteRead>() : nullptr;
    if (!r || r->rows.empty()) return std::nullopt;
    return KpEstimate{r->rows.back().EstimatedKp, r->rows.back().Time};
}

QString SolarWindFeature::LineText() const {
    const TDateTime now = core_.Now();
    const SolarWindSample* s = NewestBz(store_);
    const auto* magRead = mag_ ? mag_->Value<swpc::SolarWindRead>() : nullptr;
    // The newest download had no active spacecraft: said so, with what is kept.
    const bool noActive = magRead && magRead->noActiveSpacecraft;
    // Without any Bz sample there is no measurement to describe; the empty text makes ShowLine
    // hide the labels.
    if (!s) return noActive ? QString("Solar wind: no active spacecraft at L1") : QString();
    QString text = noActive ? QString("No active spacecraft at L1 · last ") : QString();
    // Minus is applied to this part alone, so hyphens in the clock, zone or age text added later
    // are left as they are.
    text += Minus(QString("Bz %1 nT").arg(s->Bz, 0, 'f', 1));
    const int south = SouthRunMinutes(store_);
    if (south > 0) text += QString(", south %1 min").arg(south);
    // The speed is looked up around the time of the Bz sample, not around now, because field and
    // plasma come from separate feeds. If none is found the part is left out.
    if (const SolarWindSample* w = SpeedNear(store_, s->Time, kStaleLineMinutes))
        text += QString(" · %1 km/s").arg(std::lround(w->Speed));
    // With the limit of 15 minutes, a last arrival at 11:50 is still shown at 12:00, while one at
    // 11:40 gives "arrival unknown". An arrival still ahead gives a negative difference and is
    // shown.
    const auto* prop = propagated_ ? propagated_->Value<swpc::PropagatedWindRead>() : nullptr;
    // An arrival well past says nothing of what L1 sees now.
    if (prop && !prop->rows.empty() && (now - prop->rows.back().Arrival) * 1440.0 <= kStaleLineMinutes)
        text += " · at Earth ≈ " + core_.ClockWithZone(prop->rows.back().Arrival);
    else
        text += " · arrival unknown";
    text += " (" + QString::fromStdString(AgeWords(now, s->Time)) + " old)";
    return text;
}

void SolarWindFeature::ShowLine() {
    const QString text = LineText();
    const SolarWindSample* s = NewestBz(store_);
    // A sample 16 minutes old turns the line amber, one 14 minutes old stays white; with no sample
    // nothing is stale.
    const bool stale = s && (core_.Now() - s->Time) * 1440.0 > kStaleLineMinutes;
    for (int i = 0; i < 2; ++i) {
        QLabel* l = lines_[i];
        if (!l) continue;
        l->setText(text);
        l->setStyleSheet(OverlayTextStyle(stale ? QStringLiteral("#ffb020") : QStringLiteral("white")));
        l->setVisible(!text.isEmpty());
        // The overlay's size follows its text, so the view must place it anew after each change.
        tabs_.Views()[i]->relayout();
    }
    if (!panel_) return;
    SolarWindPlotInput in;
    // The panel gets its own copy of the series, which lets it redraw on a resize or a new span
    // without asking the feature.
    in.Series = store_;
    in.Now = core_.Now();
    const auto* prop = propagated_ ? propagated_->Value<swpc::PropagatedWindRead>() : nullptr;
    if (prop) in.ArrivingNow = swpc::ArrivingNow(*prop, in.Now);
    if (s) in.Spacecraft = s->MagSource;
    if (core_.LocalTime()) {
        // The offset is worked out for each time on its own, so a plot across a daylight saving
        // change is right on both sides of it. An offset of 7200 seconds moves a time by 2/24 of a
        // day.
        in.ToLocal = [](TDateTime t) {
            const QDateTime u = ToQDateTime(t);
            return t + u.toLocalTime().offsetFromUtc() / 86400.0;
        };
        in.ZoneName = core_.ZoneText(in.Now).toStdString();
    }
    panel_->SetInput(std::move(in));
    QString caption = "Solar wind at L1";
    if (s && !s->MagSource.empty()) caption += " (" + QString::fromStdString(s->MagSource) + ")";
    const auto* hp = hemiPower_ ? hemiPower_->Value<swpc::HemiPowerRead>() : nullptr;
    if (hp && !hp->rows.empty()) {
        // A station exactly on the equator counts as north.
        const bool south = core_.Station().StationLatitude < 0;
        const double gw = south ? hp->rows.back().South : hp->rows.back().North;
        // A missing value may come as not-a-number, which lround cannot turn into a meaningful
        // integer.
        if (std::isfinite(gw))
            caption += QString(" · hemispheric power %1 %2 GW").arg(south ? "south" : "north").arg(std::lround(gw));
    }
    if (!text.isEmpty()) caption += " · " + text;
    else if (store_.empty()) caption += ": no data yet";
    panel_->SetCaption(caption);
}

// Gathers the facts and leaves the verdict to DecideSubstormWatch. It runs after fresh wind, on a
// changed night timeline and when the watch is switched on, so the order in which wind and
// timeline arrive does not matter.
void SolarWindFeature::CheckSubstorm() {
    if (!watch_ || !watch_->isChecked()) return;
    const TDateTime now = core_.Now();
    SubstormWatchInput in;
    in.Now = now;
    // Quiet hours are the computer's wall clock, whatever clock is shown.
    in.LocalOffsetSeconds = ToQDateTime(now).toLocalTime().offsetFromUtc();
    // An hour covers its start but not its end: at 21:59 the 21:00 entry is chosen, at 22:00 the
    // next one. The pointer leads into the controller's own list and is used only within this
    // call.
    const std::vector<TonightHour>& hours = tonight_.Hours();
    const TonightHour* hour = nullptr;
    for (const TonightHour& h : hours)
        if (h.Time <= now && now < h.Time + 1.0 / 24) hour = &h;
    if (!hour) return;  // no night timeline for this hour yet
    in.SunElevation = hour->SunElevation;
    // Unknown clouds leave the input's default in place, so a number that was never forecast is
    // not passed on as a fact.
    if (hour->CloudsKnown) in.CloudCover = hour->CloudCover;
    in.OvalChance = hour->OvalChance;
    in.Threshold = tonight_.Threshold().value_or(50);
    FillSubstormWind(in, store_);
    in.LastWatch = lastWatch_;
    // The night's own notification is the storm already announced.
    in.LastStorm = tonight_.LastNotificationTime();
    if (quiet_[0] && quiet_[0]->value() != quiet_[1]->value())
        in.Quiet = QuietHours{quiet_[0]->value(), quiet_[1]->value()};
    const SubstormWatchDecision d = DecideSubstormWatch(in);
    if (!d.Notify) return;
    // The time is noted only when a notification goes out, so a check that ends in no does not
    // start the waiting time.
    lastWatch_ = now;
    services_.notifier().Notify(QString::fromStdString(d.Title), QString::fromStdString(d.Text), [this] {
        tabs_.Show(kTabForecast);
    });
}

}  // namespace velmora
