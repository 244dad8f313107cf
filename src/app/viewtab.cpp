/*
 * Lays text, banners, a time bar and a Kp gauge over a view that fills the tab. Setters change a
 * widget and, where its place may be affected, call layoutOverlays, which lists the overlays,
 * drops the hidden ones, asks LayoutOverlays for rectangles and applies them. Rectangles are
 * cached under a key of everything that was measured, so a repeated call with equal sizes reuses
 * them. User actions leave as signals, and the tab itself does not change the time or the Kp.
 */
#include "app/viewtab.h"

#include <map>

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "app/kpgaugewidget.h"
#include "app/overlay.h"

namespace velmora {

ViewTab::ViewTab(const ViewTabNames& n, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(pal);

    date_ = MakeOverlayText(this, n.dateText, 10);
    kp_ = MakeOverlayText(this, n.kpText, 11);
    kpAge_ = MakeOverlayText(this, "KpAge", 9);
    kpAge_->hide();
    station_ = MakeOverlayText(this, n.stationText, 11);
    storm_ = MakeOverlayText(this, n.stormText, 12);
    storm_->setAlignment(Qt::AlignCenter);
    storm_->setWordWrap(true);
    status_ = MakeOverlayText(this, n.status, 9);
    // Widgets that start hidden take no room: layoutOverlays leaves them out until they are shown.
    station_->hide();
    storm_->hide();
    headline_ = MakeOverlayText(this, "Headline", 17);
    headline_->setWordWrap(true);
    headline_->setAlignment(Qt::AlignCenter);
    {
        QFont f = headline_->font();
        f.setBold(true);
        headline_->setFont(f);
    }
    headline_->hide();
    detail_ = MakeOverlayText(this, "HeadlineDetail", 10);
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->hide();

    notLive_ = new QWidget(this);
    notLive_->setObjectName("NotLiveBanner");
    // The id selector keeps the rounded background on the banner itself, so its label and button
    // get just the white text.
    notLive_->setStyleSheet("#NotLiveBanner { background: rgba(150, 90, 0, 210); border-radius: 6px; }"
                            " QLabel { color: white; } QToolButton { color: white; }");
    notLive_->setAttribute(Qt::WA_StyledBackground);
    {
        auto* row = new QHBoxLayout(notLive_);
        row->setContentsMargins(8, 2, 4, 2);
        notLiveText_ = new QLabel(notLive_);
        notLiveText_->setObjectName("NotLiveText");
        auto* back = new QToolButton(notLive_);
        back->setObjectName("BackToNow");
        back->setText("Back to now");
        back->setToolTip("Show the current time and the forecast Kp again");
        row->addWidget(notLiveText_, 1);
        row->addWidget(back);
        connect(back, &QToolButton::clicked, this, &ViewTab::nowClicked);
    }
    notLive_->hide();

    notice_ = new QWidget(this);
    notice_->setObjectName("AlertNotice");
    notice_->setStyleSheet("#AlertNotice { background: rgba(150, 20, 20, 215); border-radius: 6px; }"
                           " QLabel { color: white; font-weight: bold; } QToolButton { color: white; }");
    notice_->setAttribute(Qt::WA_StyledBackground);
    {
        auto* row = new QHBoxLayout(notice_);
        row->setContentsMargins(8, 2, 4, 2);
        noticeText_ = new QLabel(notice_);
        noticeText_->setObjectName("AlertNoticeText");
        noticeText_->setWordWrap(true);
        auto* close = new QToolButton(notice_);
        close->setObjectName("AlertNoticeClose");
        close->setText(QStringLiteral("\u2715"));
        close->setToolTip("Hide this alert (\"!\" lists the alerts again)");
        row->addWidget(noticeText_, 1);
        row->addWidget(close);
        // The button only reports the click; the notice stays up until setNotice is called with an
        // empty text.
        connect(close, &QToolButton::clicked, this, &ViewTab::noticeDismissed);
    }
    notice_->hide();

    timeBar_ = new QWidget(this);
    timeBar_->setObjectName(n.timeBar);
    timeBar_->setStyleSheet("#" + QString(n.timeBar) +
                            " { background: rgba(0, 0, 0, 110); border-radius: 6px; }");
    timeBar_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(timeBar_);
    row->setContentsMargins(6, 2, 6, 2);
    warning_ = new QLabel(timeBar_);
    warning_->setObjectName(n.warningIcon);
    warning_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    warning_->setToolTip("The time or Kp shown is not the live one");
    warning_->hide();
    slider_ = new QSlider(Qt::Horizontal, timeBar_);
    slider_->setObjectName(n.slider);
    // Seconds of the day: 79200 is 22:00:00 and the last value, 86399, is 23:59:59, so the slider
    // cannot run over into the next day.
    slider_->setRange(0, 86399);
    slider_->setToolTip("Time of day (UT)");
    time_ = new QLabel("00:00", timeBar_);
    time_->setObjectName(n.timeText);
    time_->setStyleSheet("color: white;");
    now_ = new QToolButton(timeBar_);
    now_->setObjectName(n.nowButton);
    now_->setText("Now");
    now_->setToolTip("Back to the current time and the forecast Kp");
    row->addWidget(warning_);
    row->addWidget(slider_, 1);
    row->addWidget(time_);
    row->addWidget(now_);

    gauge_ = new KpGaugeWidget(n.gauge, this);

    // A drag reports one time, on release, and not each position on the way.
    connect(slider_, &QSlider::sliderReleased, this, [this] { emit timeChosen(slider_->value()); });
    // Qt emits actionTriggered before the slider's value has been updated. The queued call runs
    // after that and so reads the new value; a direct emit would send the old one. Drag moves are
    // left out because the release reports them.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the groove and keyboard steps choose a time too.
        if (action != QAbstractSlider::SliderMove && !slider_->isSliderDown())
            QMetaObject::invokeMethod(this, [this] { emit timeChosen(slider_->value()); },
                                      Qt::QueuedConnection);
    });
    connect(now_, &QToolButton::clicked, this, &ViewTab::nowClicked);
}

// Takes ownership and deletes the previous view, so the argument must be non-null and not the view
// already set. Reparenting hides a widget, hence the show(), and lower() puts it beneath the
// overlays.
void ViewTab::setView(QWidget* view) {
    delete view_;
    view_ = view;
    view_->setParent(this);
    view_->lower();
    view_->show();
    layoutOverlays();
}

void ViewTab::applyScale(const ResizeFactors& f) {
    // Stored before the layout below, which sizes the time bar and the gauge by these factors.
    factors_ = f;
    for (QLabel* l : {date_, kp_, kpAge_, station_, status_, headline_, detail_}) ScaleOverlayFont(l, f.T);
    QFont font = storm_->font();
    // The storm text follows fontY instead of T and never falls below 9 pixels: a factor of 1.5
    // gives 18, while 0.5 would give 6 and is held at 9.
    font.setPixelSize(std::max(9, static_cast<int>(12.0 * f.fontY)));
    storm_->setFont(font);
    storm_->adjustSize();
    layoutOverlays();
}

void ViewTab::setKpAge(const QString& text, bool stale) {
    const bool shown = !text.isEmpty();
    // The property is invalid until the first styling, so the first call always gets past the
    // early return and sets a colour, whatever the value of stale.
    const QVariant was = kpAge_->property("stale");
    // isHidden tells whether the label itself was hidden, also while the whole tab is off screen;
    // isVisible would be false there and defeat the comparison.
    if (text == kpAge_->text() && was.isValid() && was.toBool() == stale && kpAge_->isHidden() != shown) return;
    kpAge_->setText(text);
    // The style sheet is set again only when stale flips, since a new text alone needs no
    // restyling.
    if (!was.isValid() || was.toBool() != stale) {
        kpAge_->setProperty("stale", stale);
        kpAge_->setStyleSheet(OverlayTextStyle(stale ? "#ffb347" : "#c8c8c8"));
    }
    kpAge_->setVisible(shown);
    kpAge_->adjustSize();
}

// An empty text hides the banner. Showing, hiding or a new text can change the room left for other
// overlays, so each leads to a new layout; a repeat of the same state returns early.
void ViewTab::setNotLive(const QString& text) {
    const bool shown = !text.isEmpty();
    if (notLiveText_->text() == text && notLive_->isHidden() != shown) return;
    notLiveText_->setText(text);
    notLive_->setVisible(shown);
    layoutOverlays();
}

void ViewTab::setNotice(const QString& text) {
    const bool shown = !text.isEmpty();
    if (noticeText_->text() == text && notice_->isHidden() != shown) return;
    noticeText_->setText(text);
    notice_->setVisible(shown);
    layoutOverlays();
}

void ViewTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutOverlays();
}

namespace {
// Whether the widgets stand above their shown siblings in this order
// already, as raising each of them in turn would leave them.
bool StackedOnTop(const std::vector<QWidget*>& order) {
    // Raising a widget reorders it among its siblings only, so each parent is checked by itself.
    std::map<QObject*, std::vector<QWidget*>> byParent;
    for (QWidget* w : order) byParent[w->parent()].push_back(w);
    for (const auto& [parent, wanted] : byParent) {
        // A widget without a parent has no sibling order to check; the answer false makes the
        // caller raise.
        if (!parent) return false;
        std::vector<QWidget*> siblings;
        // Qt keeps child widgets in stacking order, the topmost last. Hidden siblings are passed
        // over because they cover nothing.
        for (QObject* c : parent->children())
            if (c->isWidgetType() && !static_cast<QWidget*>(c)->isHidden()) siblings.push_back(static_cast<QWidget*>(c));
        // The wanted widgets must be the tail of the list: with siblings view, a, b, c the order
        // b, c passes and a, c fails. The size test comes first, as the iterator would otherwise
        // start before the list.
        if (siblings.size() < wanted.size() ||
            !std::equal(wanted.begin(), wanted.end(), siblings.end() - std::ptrdiff_t(wanted.size())))
            return false;
    }
    return true;
}
}  // namespace

// Measures the label at each call, so the label must outlive the returned function. A width of 61
// becomes 64 and 64 stays 64, limited to maxWidth. A text that was once too wide leaves word wrap
// switched on.
std::function<QSize(int)> TextOverlaySize(QLabel* label) {
    return [label](int maxWidth) {
        QSize s = label->sizeHint();
        if (s.width() > maxWidth) {
            // Too wide for the view: the text wraps into more lines.
            label->setWordWrap(true);
            // heightForWidth gives -1 when the label has no height that depends on its width; the
            // hint's height is used then.
            const int h = label->heightForWidth(maxWidth);
            return QSize(maxWidth, h > 0 ? h : s.height());
        }
        // Rounded up so that a ticking text keeps its place.
        s.setWidth(std::min(maxWidth, (s.width() + 7) / 8 * 8));
        return s;
    };
}

// Ignores the width on offer, so a caller that can do with less room has to list smaller variants
// itself, as the gauge does.
std::function<QSize(int)> FixedOverlaySize(QSize size) {
    return [size](int) { return size; };
}

// An empty place function is allowed: the widget then simply gets the rectangle as its geometry.
// The layout runs at once, so the overlay appears without waiting for a resize.
void ViewTab::addOverlay(QWidget* w, std::vector<OverlayVariant> variants,
                         std::function<void(int variant, const QRect& r)> place) {
    added_.push_back({w, std::move(variants), std::move(place)});
    layoutOverlays();
}

void ViewTab::layoutOverlays() {
    const int w = width(), h = height();
    // The view may not be set yet, as a resize or addOverlay can come before setView.
    if (view_ && view_->geometry() != rect()) view_->setGeometry(0, 0, w, h);

    std::vector<ViewOverlay> items;
    // The status line along the bottom, with the tab's button at its left end.
    QWidget* lead = statusButton();
    // A hidden button counts as none, so the status text starts at the left edge.
    if (lead && lead->isHidden()) lead = nullptr;
    status_->setWordWrap(true);
    // With a font height of 16 the button is a square of 20, and the text begins 24 pixels in.
    const int lineH = status_->fontMetrics().height() + 4;
    const int leadW = lead ? lineH + 4 : 0;
    items.push_back({status_,
                     {{Anchor::Bottom, true,
                       [this, leadW, lineH](int maxW) {
                           // Measured at the width left beside the button, the same width the
                           // placing function gives the label; measuring at the full width could
                           // reserve too few lines.
                           const int hh = status_->heightForWidth(std::max(1, maxW - leadW));
                           return QSize(maxW, std::max(lineH, hh));
                       }}},
                     [this, lead, leadW, lineH](int, const QRect& r) {
                         if (lead) lead->setGeometry(r.x(), r.y(), lineH, lineH);
                         // Old width limits are lifted first, because setGeometry is bound by a
                         // widget's minimum and maximum size.
                         status_->setMinimumWidth(0);
                         status_->setMaximumWidth(QWIDGETSIZE_MAX);
                         status_->setGeometry(r.adjusted(leadW, 0, 0, 0));
                     }});
    // The bar scales with T but never becomes lower than its contents need.
    const int barH = std::max(static_cast<int>(34 * factors_.T), timeBar_->sizeHint().height());
    items.push_back({timeBar_, {{Anchor::Bottom, true, FixedOverlaySize(QSize(0, barH))}}, {}});
    // The answer across the top, what stands behind it, and whether the
    // views are live, before everything else that clings to the top.
    const auto fullLine = [](QLabel* label) {
        // At least one text line high, also when heightForWidth gives nothing useful.
        return [label](int maxW) {
            const int hh = label->heightForWidth(std::max(1, maxW));
            return QSize(maxW, std::max(label->fontMetrics().height() + 4, hh));
        };
    };
    items.push_back({headline_, {{Anchor::Top, true, fullLine(headline_)}}, {}});
    items.push_back({detail_, {{Anchor::Top, true, fullLine(detail_)}}, {}});
    items.push_back({notice_,
                     {{Anchor::Top, true,
                       [this](int maxW) {
                           return QSize(maxW, std::max(notice_->sizeHint().height(),
                                                       notice_->heightForWidth(std::max(1, maxW))));
                       }}},
                     {}});
    items.push_back({notLive_, {{Anchor::Top, true, FixedOverlaySize(QSize(0, notLive_->sizeHint().height()))}}, {}});
    items.push_back({date_, {{Anchor::TopLeft, false, TextOverlaySize(date_)}}, {}});
    items.push_back({kp_, {{Anchor::TopRight, false, TextOverlaySize(kp_)}}, {}});
    items.push_back({station_, {{Anchor::TopLeft, false, TextOverlaySize(station_)}}, {}});
    // With T at 1.5 the gauge is 150 pixels square, or 105 in its small variants. The small size
    // is offered in three corners.
    const int g = static_cast<int>(100 * factors_.T);
    const int small = static_cast<int>(70 * factors_.T);
    items.push_back({gauge_,
                     {{Anchor::TopRight, false, FixedOverlaySize(QSize(g, g))},
                      {Anchor::TopRight, false, FixedOverlaySize(QSize(small, small))},
                      {Anchor::TopLeft, false, FixedOverlaySize(QSize(small, small))},
                      {Anchor::BottomRight, false, FixedOverlaySize(QSize(small, small))}},
                     [this](int, const QRect& r) {
                         // A fixed size also binds later geometry calls, so it has to be set anew
                         // at each placement before the move.
                         gauge_->setFixedSize(r.size());
                         gauge_->move(r.topLeft());
                     }});
    items.push_back({kpAge_, {{Anchor::TopRight, false, TextOverlaySize(kpAge_)}}, {}});
    items.push_back({storm_, {{Anchor::Top, false, TextOverlaySize(storm_)}}, {}});
    collectOverlays(items);
    for (const ViewOverlay& o : added_) items.push_back(o);
    // Done before the key and the layout items are built, so that items, lastRects_ and
    // lastVariants_ share one index, and hiding or showing an overlay changes the key.
    std::erase_if(items, [](const ViewOverlay& o) { return !o.widget || o.widget->isHidden(); });

    // The same overlays at the same sizes keep their places: the layout runs
    // only when something changed.
    const int innerW = std::max(1, w - 12);
    // Everything the layout depends on goes into the key: the tab's size, the wish for a free
    // square, and each overlay's identity, anchors and measured sizes. A ticking text that grows
    // from 61 to 63 pixels still measures 64, so the key stays equal and nothing moves.
    std::vector<int> key{w, h, wantsFreeSquare() ? 1 : 0};
    std::vector<OverlayItem> layoutItems;
    for (const ViewOverlay& o : items) {
        layoutItems.push_back({o.widget->objectName(), o.variants});
        // The low 31 bits of the address, which fit an int, serve as the widget's identity.
        key.push_back(static_cast<int>(reinterpret_cast<quintptr>(o.widget) & 0x7fffffff));
        for (const OverlayVariant& v : o.variants) {
            const QSize s = v.size(innerW);
            key.insert(key.end(), {static_cast<int>(v.anchor), v.fullWidth ? 1 : 0, s.width(), s.height()});
        }
    }
    // An equal key means the same widgets in the same order, so the cached rectangles still match
    // items by index.
    if (key != lastKey_) {
        const OverlayLayout l = LayoutOverlays(rect(), layoutItems, wantsFreeSquare());
        lastKey_ = key;
        lastRects_ = l.rects;
        lastVariants_ = l.variant;
        square_ = l.content;
    }
    placed_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const ViewOverlay& o = items[i];
        const QRect& r = lastRects_[i];
        // The widget is moved far outside the tab and not hidden: a hidden one would be dropped
        // from the next layout and could not come back when there is room again.
        if (r.isEmpty()) {
            // No room anywhere at this size: better absent than overlapping.
            o.widget->setGeometry(QRect(-10000, -10000, 1, 1));
            continue;
        }
        // Placing runs on cached rectangles too, so these functions must stand being called
        // repeatedly with the same values.
        if (o.place) o.place(lastVariants_[i], r);
        else o.widget->setGeometry(r);
        placed_.push_back(o.widget);
    }
    std::vector<QWidget*> stack = placed_;
    // The button is not an item of its own, as the status line's placing function positions it.
    // Coming last, it ends up above the status text.
    if (lead) stack.push_back(lead);
    // Raising restacks and repaints a widget even where the order stays the
    // same; each tick's relayout would repaint every overlay.
    if (!StackedOnTop(stack))
        for (QWidget* w : stack) w->raise();
    // Called on each run, also when the square has not changed.
    if (wantsFreeSquare()) freeSquarePlaced(square_);
}

}  // namespace velmora
