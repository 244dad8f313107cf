/*
 * Builds the controls of the six tabs and keeps the little behaviour that belongs to them: overlay
 * lists for the globe and sky views, picture scaling and click positions, help image fitting, and
 * the settings messages. The constructors create the widgets, give them object names and hand them
 * to Qt layouts and parents; the rest of the program reaches them through the accessors and
 * signals. The globe and sky tabs describe in collectOverlays what floats over their view and in
 * which variants, and get the chosen rectangle back through a callback. A picture view only asks
 * for a picture with resized() and shows what setPicture brings. The settings page shares one
 * label between short messages and a standing text, told apart by dynamic properties.
 */
#include "app/tabs.h"

#include <algorithm>

#include "globe/globebutton.h"
#include "globe/globeview.h"

#include "app/alertbanner.h"
#include "app/helpfit.h"
#include "sun/sunview.h"
#include "sky/ovaliconview.h"
#include "sky/skyview.h"
#include "satellites/rockets.h"

#include <QCheckBox>
#include <QIcon>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

PlaceholderView::PlaceholderView(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
    // Qt skips erasing the background for this attribute, which is only right because paintEvent
    // fills the whole rectangle before it draws the caption. A change that leaves part of the
    // widget unpainted has to drop the attribute too.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlaceholderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(2, 6, 23));
    g.setColorAt(1, QColor(10, 24, 55));
    p.fillRect(rect(), g);
    p.setPen(QColor(120, 140, 170));
    p.drawText(rect(), Qt::AlignCenter, caption_);
}

// The entries go by position: the same place in this list and in kSkyNames names the same part of
// the two tabs. Inserting or swapping one entry renames every control it shifts.
static const ViewTabNames kGlobeNames{"Text1",   "Text3",      "Text5",  "Text2",
                                      "Text10",  "Rectangle5", "Text15", "TimeOfDay1",
                                      "Image29", "Image43",    "Image7"};
static const ViewTabNames kSkyNames{"RecText5", "RecText2",   "Text4",  "RecText1",
                                    "Rectext6", "Rectangle6", "Text16", "TimeOfDay2",
                                    "Image30",  "Image44",    "Image9"};

GlobeTab::GlobeTab(QWidget* parent) : ViewTab(kGlobeNames, parent) {
    setObjectName("TabItem1");
    alert_ = new QToolButton(this);
    alert_->setObjectName("Image45");
    alert_->setText("!");
    alert_->setToolTip("Alerts and the forecast summary of the data server");
    banner_ = new AlertBanner(this);
    snapshot_ = new QToolButton(this);
    snapshot_->setObjectName("Image24");
    snapshot_->setText("Snapshots");
    snapshot_->setToolTip("Snapshots: photograph every view for every station, one picture every 15 s "
                          "(for a kiosk or a web page); click again to stop");
    ovalIcon_ = new OvalIconView(this);
    // Created in both cases, so globeView() is valid even without OpenGL. It starts without a
    // parent; only setView gives it one.
    globeView_ = new GlobeView;
    if (GlobeView::OpenGLAvailable()) {
        setView(globeView_);
    } else {
        setView(new PlaceholderView("Globe view (OpenGL is not available)"));
    }
}

// A globe that was put in as the view has a parent and is deleted with the tab's children. One
// kept off screen has no parent, so nobody else would delete it. The test works here because the
// children are still alive while this body runs.
GlobeTab::~GlobeTab() {
    if (!globeView_->parent()) delete globeView_;
}

QWidget* GlobeTab::statusButton() const { return alert_; }

// Lists the oval icon, the snapshot button, the alert strip and, when the globe is on show, its
// menu. Each entry holds the possible places of one widget, and the position of a place in its
// list is the number a callback receives.
void GlobeTab::collectOverlays(std::vector<ViewOverlay>& out) {
    out.push_back({ovalIcon_,
                   {{Anchor::TopLeft, false, FixedOverlaySize(ovalIcon_->size())},
                    {Anchor::Left, false, FixedOverlaySize(ovalIcon_->size())},
                    {Anchor::BottomLeft, false, FixedOverlaySize(ovalIcon_->size())}},
                   {}});
    // The size is read for the overlay right below, so the button must first fit its present text
    // and font.
    snapshot_->adjustSize();
    out.push_back({snapshot_, {{Anchor::BottomLeft, false, FixedOverlaySize(snapshot_->size())}}, {}});
    // The alert strip across the view above the time bar.
    out.push_back({banner_, {{Anchor::Bottom, true, FixedOverlaySize(QSize(0, 32))}}, {}});
    GlobeView* gv = globeView_;
    // False when the placeholder stands in for the globe; the off-screen globe's buttons then take
    // no part in the layout. When it is true, front() below counts on the globe having at least
    // one button.
    if (gv->parent() == this) {
        // The globe's own button column, or a row where the edge is busy.
        // The home button stands for the five in the layout.
        out.push_back({globeButtons().front(),
                       {{Anchor::Right, false, FixedOverlaySize(gv->MenuSize(Qt::Vertical))},
                        {Anchor::Bottom, false, FixedOverlaySize(gv->MenuSize(Qt::Horizontal))},
                        {Anchor::Top, false, FixedOverlaySize(gv->MenuSize(Qt::Horizontal))}},
                       [gv](int v, const QRect& r) {
                           // Variant 0 is the column on the right, variants 1 and 2 are the rows
                           // at the bottom and top. Reordering the list above means changing this
                           // test as well.
                           gv->PlaceMenu(r, v == 0 ? Qt::Vertical : Qt::Horizontal);
                       }});
    }
}

std::vector<QWidget*> GlobeTab::globeButtons() const {
    // The globe makes its five buttons as its direct children. Raising one
    // moves it to the end of the children: they are put in the menu's own
    // order (home first), or the layout would see another button stand for
    // the menu after every raise and lay everything out again.
    static const char* const order[] = {"Image1", "Image2", "Image3", "Image4", "Image34"};
    // The rank is the position of the object name in the list: "Image1" gives 0, "Image34" gives
    // 4. A name that is not listed gives 5, because find_if then returns the end, and so sorts
    // behind the known ones.
    const auto rank = [](const QWidget* w) {
        const auto* it = std::find_if(std::begin(order), std::end(order),
                                      [w](const char* n) { return w->objectName() == QLatin1String(n); });
        return std::distance(std::begin(order), it);
    };
    std::vector<QWidget*> out;
    for (QObject* o : globeView_->children())
        if (auto* b = qobject_cast<GlobeButton*>(o)) out.push_back(b);
    // Stable, so buttons of equal rank (those with unlisted names) keep their order among the
    // children.
    std::stable_sort(out.begin(), out.end(), [&](const QWidget* a, const QWidget* b) { return rank(a) < rank(b); });
    return out;
}

// Searches by object name on each call and returns null when no globe button has it, so callers
// have to test the result.
QWidget* GlobeTab::globeInfoButton() const {
    for (QWidget* b : globeButtons())
        if (b->objectName() == QLatin1String("Image2")) return b;
    return nullptr;
}

std::vector<QWidget*> GlobeTab::overlayButtons() const {
    std::vector<QWidget*> out = globeButtons();
    out.push_back(alert_);
    out.push_back(snapshot_);
    return out;
}

SkyTab::SkyTab(QWidget* parent) : ViewTab(kSkyNames, parent) {
    setObjectName("TabItem5");
    camera_ = new QToolButton(this);
    camera_->setObjectName("Image60");
    camera_->setText("Cam");
    camera_->setToolTip("Open the nearby all-sky camera's live picture");
    // Stays hidden until a caller shows it through cameraButton(); nothing in this class does.
    camera_->hide();
    setView(new SkyView);
}

// The cast gives null when setView() has put in a view of another type. That is why the methods
// here fetch the view anew and test it instead of keeping a pointer.
SkyView* SkyTab::skyView() const { return qobject_cast<SkyView*>(view()); }

QWidget* SkyTab::statusButton() const { return camera_; }

QToolButton* SkyTab::infoButton() const {
    SkyView* sv = skyView();
    return sv ? sv->menuButton("Image22") : nullptr;
}

// Looks the buttons up by name and leaves out those the menu does not have, so the list can be
// shorter than the names and is empty without a sky view.
std::vector<QWidget*> SkyTab::overlayButtons() const {
    std::vector<QWidget*> out;
    if (SkyView* sv = skyView())
        for (const char* name : {"Image22", "Image52", "Image28", "Image21", "Image20", "Image12"})
            if (QToolButton* b = sv->menuButton(name)) out.push_back(b);
    return out;
}

void SkyTab::collectOverlays(std::vector<ViewOverlay>& out) {
    SkyView* sv = skyView();
    if (!sv) return;
    // The menu: a column on the right, or (smaller) a row along an edge.
    struct MenuForm {
        Anchor anchor;
        Qt::Orientation o;
        bool compact;
    };
    // Static, so the placing callback below can still index the table after this function has
    // returned. The overlay variants are built in the same order, which makes the variant number v
    // an index into this table: v = 2 is the compact row along the bottom.
    static const MenuForm forms[] = {{Anchor::Right, Qt::Vertical, false},
                                     {Anchor::Right, Qt::Vertical, true},
                                     {Anchor::Bottom, Qt::Horizontal, true},
                                     {Anchor::Top, Qt::Horizontal, true}};
    std::vector<OverlayVariant> menu;
    for (const MenuForm& f : forms) menu.push_back({f.anchor, false, FixedOverlaySize(sv->menuSizeFor(f.o, f.compact))});
    // The result is dropped on purpose: the call is made for its effect on the menu, since the
    // last query in the loop was for a compact row.
    sv->menuSizeFor(Qt::Vertical);  // as it stands until placed
    out.push_back({sv->menu(), menu, [sv](int v, const QRect& r) {
                       sv->placeMenu(r.topLeft(), forms[v].o, forms[v].compact);
                   }});
    // The compass with its rotation text: full size in a corner, smaller
    // where the disc needs the room.
    std::vector<OverlayVariant> compass;
    // The numbers are the compass sides asked for; compassSizeFor turns each into the size of the
    // whole overlay with its text. The callback needs only the rectangle, because the size already
    // tells the variants apart.
    for (const auto& [anchor, side] : std::initializer_list<std::pair<Anchor, int>>{
             {Anchor::BottomLeft, 125}, {Anchor::BottomLeft, 90}, {Anchor::Left, 90},
             {Anchor::BottomLeft, 64}, {Anchor::TopLeft, 64}})
        compass.push_back({anchor, false, FixedOverlaySize(sv->compassSizeFor(side))});
    out.push_back({sv->dial(), compass, [sv](int, const QRect& r) { sv->placeCompass(r); }});
}

// The other half of wantsFreeSquare(): the square left between the overlays comes back here and
// becomes the area of the sky disc.
void SkyTab::freeSquarePlaced(const QRect& r) {
    if (SkyView* sv = skyView()) sv->setDiscArea(r);
}

SunTab::SunTab(QWidget* parent) : QWidget(parent) {
    setObjectName("TabItem7");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    view_ = new SunView;
    l->addWidget(view_);
}

PictureView::PictureView(const char* objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setMinimumSize(100, 100);
}

// Replaces picture and content together. A call without `content` therefore goes back to the whole
// picture rather than keeping the earlier part.
void PictureView::setPicture(const QImage& img, const QRectF& content) {
    picture_ = img;
    content_ = content;
    update();
}

// Fits the picture by its logical size and centres it. An 800 x 400 picture in a 400 x 400 widget
// becomes 400 x 200 at (0, 100). Without a picture the rectangle is empty, which pictureRect and
// mousePressEvent rely on.
QRectF PictureView::drawnRect() const {
    if (picture_.isNull()) return {};
    QSizeF s = picture_.deviceIndependentSize();
    s.scale(size(), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

QRectF PictureView::pictureRect() const {
    const QRectF d = drawnRect();
    if (d.isEmpty() || content_.isEmpty()) return d;
    // One factor serves both directions because the aspect is kept. With the 800 x 400 picture
    // drawn 400 wide, k is 0.5, and a content of 720 x 360 at (40, 20) lies at (20, 110) in the
    // widget, 360 x 180 large.
    const double k = d.width() / picture_.deviceIndependentSize().width();
    return QRectF(d.topLeft() + content_.topLeft() * k, content_.size() * k);
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture_.isNull()) p.drawImage(drawnRect(), picture_);
}

// Reports any mouse button, relative to the content's corner. A press in the margin around the
// content is reported too, with a negative coordinate or one beyond the width or height, so
// receivers check the range themselves.
void PictureView::mousePressEvent(QMouseEvent* e) {
    const QRectF r = pictureRect();
    if (r.isEmpty()) return;
    emit pressed(e->position().x() - r.x(), e->position().y() - r.y(), r.width(), r.height());
}

// Only asks for a new picture. Until the owner calls setPicture, the old one is drawn scaled to
// the new size.
void PictureView::resizeEvent(QResizeEvent*) { emit resized(size(), devicePixelRatioF()); }

void PictureView::showEvent(QShowEvent*) {
    // A picture drawn while the view was hidden may be of another size.
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) ||
        picture_.devicePixelRatio() != devicePixelRatioF())
        emit resized(size(), devicePixelRatioF());
}

ForecastTab::ForecastTab(QWidget* parent) : QWidget(parent) {
    setObjectName("TabItem6");
    // A plain child widget does not paint its own background; without this the dark window colour
    // set below would not show, and the white texts would stand on the parent's colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(12, 16, 28));
    setPalette(pal);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    headline_ = new QLabel;
    headline_->setObjectName("ForecastHeadline");
    headline_->setWordWrap(true);
    {
        QFont f = headline_->font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        headline_->setFont(f);
    }
    headline_->setStyleSheet("color: white;");
    bar->addWidget(headline_, 1);
    web_ = new QToolButton;
    web_->setObjectName("Image68");
    web_->setText("Forecast service");
    web_->setToolTip("Open the space-weather forecasting service's web site");
    bar->addWidget(web_);
    l->addLayout(bar);
    // What stands behind the headline: the forecast's issue and fetch
    // times, the nowcast, a failed download.
    detail_ = new QLabel;
    detail_->setObjectName("ForecastHeadlineDetail");
    detail_->setWordWrap(true);
    detail_->setStyleSheet("color: white;");
    detail_->hide();
    l->addWidget(detail_);
    plot_ = new PictureView("Image58");
    plot_->setCursor(Qt::PointingHandCursor);
    plot_->setToolTip("Click a bar to show that time everywhere");
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->addWidget(plot_, 3);
    // Stretch 3 here against 2 for the strip gives the three and two fifths: of 1000 free pixels,
    // 600 and 400. Below about 560 the strip's share would fall under its minimum height of 224,
    // and the row gives way instead.
    l->addLayout(row_, 3);
    tonight_ = new PictureView("ImageTonight");
    tonight_->setCursor(Qt::PointingHandCursor);
    tonight_->setToolTip("Aurora chance at the station, hour by hour: click an hour to show that time everywhere");
    // The strip takes two fifths of a tall tab across its whole width, so
    // that it can be drawn larger; on a short one it keeps the height its
    // three rows need.
    tonight_->setMinimumHeight(kTonightStripMinHeight);
    l->addWidget(tonight_, 2);
}

// The factor 2 lets whole numbers express the ratio to the plot's 3. One panel of stretch 1 leaves
// the plot 3/5 of the width, two such panels leave it 3/7.
void ForecastTab::addPanel(QWidget* panel, int stretch) {
    // The plot has three parts of the row, a panel of stretch 1 two.
    row_->addWidget(panel, 2 * stretch);
}

InfoTab::InfoTab(QWidget* parent) : QWidget(parent) {
    setObjectName("TabItem4");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The label and the browser share the same place: the label is visible at first and the
    // browser hidden. Swapping them once the text is there, and showing the footer, is left to the
    // user of the accessors.
    loading_ = new QLabel("Loads information ...");
    loading_->setObjectName("Label56");
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setWordWrap(true);
    l->addWidget(loading_, 1);
    browser_ = new QTextBrowser;
    browser_->setObjectName("WebBrowser1");
    browser_->setOpenLinks(false);  // the window decides what may be opened
    browser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport is watched rather than the tab, because its width also changes when a scroll
    // bar comes or goes, with the tab's size unchanged.
    browser_->viewport()->installEventFilter(this);
    connect(browser_, &QTextBrowser::sourceChanged, this, &InfoTab::fitHelp);
    browser_->hide();
    l->addWidget(browser_, 1);
    footer_ = new QWidget;
    footer_->setObjectName("WebInfo");
    auto* f = new QHBoxLayout(footer_);
    footerText_ = new QLabel("Youtube demonstration  (20 minutes)");
    footerText_->setObjectName("Text14");
    video_ = new QToolButton;
    video_->setObjectName("Image61");
    video_->setText("\u25B6");
    video_->setToolTip("Watch the demonstration video");
    f->addWidget(footerText_, 1);
    f->addWidget(video_);
    footer_->hide();
    l->addWidget(footer_);
}

// Only looks at the resize and passes the event on; swallowing it would keep the browser from
// laying out its text.
bool InfoTab::eventFilter(QObject* watched, QEvent* e) {
    if (watched == browser_->viewport() && e->type() == QEvent::Resize) fitHelp();
    return QWidget::eventFilter(watched, e);
}

void InfoTab::fitHelp() {
    // The text column: the viewport less the document's and the page's margins.
    QTextDocument* doc = browser_->document();
    // With a viewport 600 wide and a document margin of 4 the column is 600 - 8 - 28 = 564. Runs
    // again for each new source, since a newly loaded document brings images that have not been
    // fitted.
    const double column = browser_->viewport()->width() - 2 * doc->documentMargin() - 28;
    FitImagesToWidth(doc, column);
}

SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent) {
    setObjectName("TabItem3");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("TabControl2");
    // A form as wide as a large screen is hard to read: the pages stop
    // growing at a comfortable width and stay centred.
    pages_->setMaximumWidth(760);
    auto* row = new QHBoxLayout;
    row->addStretch(0);
    row->addWidget(pages_, 1);
    row->addStretch(0);
    outer->addLayout(row);

    // Page "Settings".
    auto* page1 = new QWidget;
    page1->setObjectName("TabitemSetting1");
    auto* v1 = new QVBoxLayout(page1);
    page1Layout_ = v1;
    auto* title1 = new QLabel("Settings");
    title1->setObjectName("SettingsTitle");
    QFont tf = title1->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.4);
    tf.setBold(true);
    title1->setFont(tf);
    v1->addWidget(title1);

    auto* timeBox = new QGroupBox("Specific time (UT)");
    timeBox->setObjectName("SpecificTime");
    auto* form = new QFormLayout(timeBox);
    dateCheck_ = new QCheckBox("Show this time instead of now");
    dateCheck_->setObjectName("DateEdit1Check");
    dateEdit_ = new QDateEdit;
    dateEdit_->setObjectName("DateEdit1");
    dateEdit_->setDisplayFormat("dd.MM.yyyy");
    dateEdit_->setCalendarPopup(true);
    // The date is meant in UT like the rest of this box, so the editor must not read it in the
    // computer's time zone.
    dateEdit_->setTimeSpec(Qt::UTC);
    timeEdit_ = new QTimeEdit;
    timeEdit_->setObjectName("TimeEdit1");
    timeEdit_->setDisplayFormat("HH:mm:ss");
    form->addRow(dateCheck_);
    form->addRow("Date", dateEdit_);
    form->addRow("Time", timeEdit_);
    localTime_ = new QCheckBox("Local time (untick for UT everywhere)");
    localTime_->setObjectName("LocalTimeCheck");
    localTime_->setChecked(true);
    localTime_->setToolTip("Times are shown in this computer's time zone; untick to read every time in UT");
    form->addRow(localTime_);
    v1->addWidget(timeBox);

    auto* toolbar = new QHBoxLayout;
    download_ = new QToolButton;
    download_->setObjectName("GetKpButton");
    download_->setText("Download forecast");
    download_->setToolTip("Download the three-day Kp forecast now");
    toolbar->addWidget(download_);
    sources_ = new QComboBox;
    sources_->setObjectName("SourcesChoice");
    // The second argument is the value BindSources writes into the host configuration, and it
    // selects the entry by index, 0 for public and 1 for server. Text may change freely; data and
    // order may not.
    sources_->addItem("Public services (NOAA SWPC)", "public");
    sources_->addItem("Data server", "server");
    sources_->setToolTip("Where the Kp forecast and alerts come from (saved in VLMRHOST.txt)");
    toolbar->addWidget(sources_);
    toolbar->addStretch(1);
    // Index 1 puts the row directly under the title, above the time box that was added earlier.
    // setStationEditor inserts at the same index later and so pushes this row down by one.
    v1->insertLayout(1, toolbar);

    auto* options = new QPushButton("Options  \u2192  Advanced");
    options->setObjectName("ListBoxItem16");
    options->setFlat(true);
    v1->addWidget(options);
    v1->addStretch(1);
    label11_ = new QLabel;
    label11_->setObjectName("Label11");
    label11_->setWordWrap(true);
    v1->addWidget(label11_);
    pages_->addWidget(page1);

    // Page "Advanced".
    auto* page2 = new QWidget;
    page2->setObjectName("TabitemSetting2");
    auto* v2 = new QVBoxLayout(page2);
    auto* head = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setObjectName("Image32");
    back->setArrowType(Qt::LeftArrow);
    back->setToolTip("Back to Settings");
    auto* title2 = new QLabel("Advanced");
    title2->setObjectName("AdvancedTitle");
    title2->setFont(tf);
    head->addWidget(back);
    head->addWidget(title2, 1);
    v2->addLayout(head);
    // The groups scroll when the window is too short for all of them.
    auto* scroll = new QScrollArea;
    scroll->setObjectName("AdvancedScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* groups = new QWidget;
    advancedGroups_ = new QVBoxLayout(groups);
    advancedGroups_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(groups);
    v2->addWidget(scroll, 1);
    auto* models = new QGroupBox("Aurora");
    auto* mform = new QFormLayout(models);
    comboOvals_ = new QComboBox;
    comboOvals_->setObjectName("ComboBoxOvals");
    comboOvals_->addItems({"Starkov (1994)", QString::fromUtf8("S\u00f8raas (2020)")});
    magEpoch_ = new QComboBox;
    magEpoch_->setObjectName("MagEpoch");
    magEpoch_->addItems({"2020", "2012", "1965"});
    showPaxton_ = new QCheckBox("Zhang Paxton (2008)");
    showPaxton_->setObjectName("ShowPaxton");
    mform->addRow("Oval model", comboOvals_);
    mform->addRow("CGM epoch", magEpoch_);
    mform->addRow(showPaxton_);
    showNowcast_ = new QCheckBox("Public nowcast (OVATION)");
    showNowcast_->setObjectName("ShowNowcast");
    showNowcast_->setToolTip("The forecasting service's aurora nowcast on the globe (every 30 minutes)");
    mform->addRow(showNowcast_);
    // One or the other on the intensity sphere.
    connect(showPaxton_, &QCheckBox::toggled, this, [this](bool on) { if (on) showNowcast_->setChecked(false); });
    // Unticking the other box emits toggled(false), which both handlers ignore, so the two do not
    // call each other in circles. Both may be off at once. As these connections come first, slots
    // connected later already see the other box unticked.
    connect(showNowcast_, &QCheckBox::toggled, this, [this](bool on) { if (on) showPaxton_->setChecked(false); });
    tonightThreshold_ = new QSpinBox;
    tonightThreshold_->setObjectName("TonightThreshold");
    tonightThreshold_->setRange(0, 100);
    tonightThreshold_->setSuffix(" %");
    // Qt shows this text in place of the number at the minimum of the range, so 0 reads "off".
    // Raising the minimum would move the word to another value.
    tonightThreshold_->setSpecialValueText("off");
    tonightThreshold_->setToolTip("A desktop notification when tonight's best chance at the station reaches this");
    mform->addRow("Notify tonight at", tonightThreshold_);
    advancedGroups_->addWidget(models);
    auto* skyBox = new QGroupBox("Sky");
    auto* sform = new QFormLayout(skyBox);
    asterism_ = new QComboBox;
    asterism_->setObjectName("ComboBoxAsterism");
    asterismInfo_ = new QLabel;
    asterismInfo_->setObjectName("AsterismInfo");
    sform->addRow("Constellation", asterism_);
    sform->addRow(asterismInfo_);
    advancedGroups_->addWidget(skyBox);
    auto* rockets = new QGroupBox("Rockets");
    auto* rform = new QFormLayout(rockets);
    comboRockets_ = new QComboBox;
    comboRockets_->setObjectName("ComboBoxRockets");
    for (const std::string& item : sat::RocketItems()) comboRockets_->addItem(QString::fromStdString(item));
    comboRockets_->setToolTip("Computed ballistic approximations of the flights, not measured trajectories");
    checkRockets_ = new QCheckBox("Rocket");
    checkRockets_->setObjectName("CheckRockets");
    rform->addRow("Trajectory", comboRockets_);
    rform->addRow(checkRockets_);
    advancedGroups_->addWidget(rockets);
    // Keeps the groups at the top when there is room to spare. A group appended after this lands
    // below the stretch; to stand with the others it has to be inserted before the last item.
    advancedGroups_->addStretch(1);
    label16_ = new QLabel;
    label16_->setObjectName("Label16");
    label16_->setWordWrap(true);
    v2->addWidget(label16_);
    pages_->addWidget(page2);

    connect(options, &QPushButton::clicked, this, &SettingsTab::ListBoxItem16Click);
    connect(back, &QToolButton::clicked, this, &SettingsTab::Image32Click);
    // Both editors also report changes made by code, not only by the user. Whoever fills them
    // without wanting chosenTimeEdited() has to block their signals meanwhile.
    connect(dateEdit_, &QDateEdit::dateChanged, this, [this] { emit chosenTimeEdited(); });
    connect(timeEdit_, &QTimeEdit::timeChanged, this, [this] { emit chosenTimeEdited(); });
    connect(dateCheck_, &QCheckBox::toggled, this, &SettingsTab::dateCheckChanged);
}

void SettingsTab::setStationEditor(QWidget* editor) {
    page1Layout_->insertWidget(1, editor);
}

// Call once, after `hosts` has been read: each call adds another connection, and so another save
// and signal per change. `hosts` is held by reference and must outlive the connection; the file
// name is copied.
void SettingsTab::BindSources(HostConfig& hosts, const QString& hostFile) {
    {
        // Showing the stored choice is not a change by the user, so listeners already connected to
        // the box must not hear of it.
        QSignalBlocker b(sources_);
        sources_->setCurrentIndex(hosts.UsesPublicSources() ? 0 : 1);
    }
    connect(sources_, &QComboBox::currentIndexChanged, this, [this, &hosts, hostFile] {
        hosts.sources = sources_->currentData().toString();
        QString error;
        if (!WriteHostConfig(hostFile, hosts, &error)) {
            label11_->setText("Host file not saved: " + error);
            label11_->setProperty("tag", 0);
        }
        // Sent even when the file could not be written: the choice already stands in `hosts` and
        // holds for this run.
        emit sourcesChanged();
    });
}

QIcon SettingsTab::Icon() {
    // A small gear, drawn so the tab needs no image file.
    QPixmap pm(64, 64);
    // A new pixmap has undefined contents, so it is cleared before the gear is painted with
    // transparent surroundings.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 96));
    for (int k = 0; k < 8; ++k) {
        // Each tooth is turned from the upright position by its full angle. Without save and
        // restore the rotations would add up: the third tooth would stand at 0 + 45 + 90 = 135
        // degrees instead of 90.
        p.save();
        p.rotate(k * 45.0);
        p.drawRoundedRect(QRectF(-6, -30, 12, 16), 2, 2);
        p.restore();
    }
    // The teeth reach from 14 to 30 units off the centre and the disc out to 20, so they overlap
    // and leave no gap. The outer edge at 30 stays inside the 64 pixel square, whose half is 32.
    p.drawEllipse(QPointF(0, 0), 20, 20);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 8, 8);
    return QIcon(pm);
}

void SettingsTab::ShowFirstPage() { pages_->setCurrentIndex(0); }

// Restarts the count, so a message that replaces another gets its full five ticks. Clearing
// "standing" is what allows it to expire when the label last held a standing text.
void SettingsTab::ShowMessage(const QString& text) {
    label11_->setText(text);
    label11_->setProperty("tag", 0);
    label11_->setProperty("standing", false);
}

void SettingsTab::ShowAdvancedMessage(const QString& text) {
    label16_->setText(text);
    label16_->setProperty("tag", 0);
}

void SettingsTab::ShowStandingText(const QString& text) {
    // A message keeps its five ticks; the standing text waits for them.
    const bool messageLive = !label11_->text().isEmpty() && !label11_->property("standing").toBool();
    if (!messageLive && label11_->text() != text) {
        label11_->setText(text);
        label11_->setProperty("standing", true);
    }
}

namespace {
// A text that lives five ticks ("tag" counts them). A standing text does
// not expire.
void ExpireLabel(QLabel* label) {
    // A label that never had the property reads as not standing, as the one on the "Advanced" page
    // does.
    if (label->text().isEmpty() || label->property("standing").toBool()) return;
    const int tag = label->property("tag").toInt() + 1;
    // A message starts at 0; ticks one to four store 1 to 4, and the fifth reaches 5 and clears
    // the text. The count goes back to 0 for the next text.
    if (tag > 4) {
        label->clear();
        label->setProperty("tag", 0);
    } else {
        label->setProperty("tag", tag);
    }
}
}  // namespace

// One call is one tick for both labels, so the life of a message depends on how regularly this is
// called.
void SettingsTab::ExpireMessages() {
    ExpireLabel(label11_);
    ExpireLabel(label16_);
}
void SettingsTab::ListBoxItem16Click() { pages_->setCurrentIndex(1); }
void SettingsTab::Image32Click() { pages_->setCurrentIndex(0); }

}  // namespace velmora
