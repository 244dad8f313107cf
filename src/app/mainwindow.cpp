#include "app/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/appevents.h"
#include "app/datafolder.h"
#include "app/qtdatetime.h"
#include "app/resizerule.h"
#include "app/tabs.h"
#include "astro/timescales.h"
#include "common/appformat.h"

namespace velmora {

namespace {

QIcon SettingsIcon() {
    // A small gear, drawn so the tab needs no image file.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 96));
    for (int k = 0; k < 8; ++k) {
        p.save();
        p.rotate(k * 45.0);
        p.drawRoundedRect(QRectF(-6, -30, 12, 16), 2, 2);
        p.restore();
    }
    p.drawEllipse(QPointF(0, 0), 20, 20);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 8, 8);
    return QIcon(pm);
}

// Tab-local text that lives five ticks ("tag" counts them).
void ExpireLabel(QLabel* label) {
    if (label->text().isEmpty()) return;
    const int tag = label->property("tag").toInt() + 1;
    if (tag > 4) {
        label->clear();
        label->setProperty("tag", 0);
    } else {
        label->setProperty("tag", tag);
    }
}

}  // namespace

MainWindow::MainWindow(TickEngine::Clock clock, QWidget* parent)
    : QWidget(parent), engine_(clock ? std::move(clock) : TickEngine::Clock(&NowUT)) {
    // FormCreate
    setObjectName("Form1");
    setWindowTitle("Velmora");
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    resize(400, 720);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("TabControl1");
    tabs_->setTabPosition(QTabWidget::North);
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    settings_ = new SettingsTab;
    globe_ = new GlobeTab;
    sky_tab_ = new SkyTab;
    sun_ = new SunTab;
    forecast_ = new ForecastTab;
    info_ = new InfoTab;
    tabs_->addTab(settings_, SettingsIcon(), QString());
    tabs_->setTabToolTip(kTabSettings, "Settings");
    tabs_->addTab(globe_, "GLOBE");
    tabs_->addTab(sky_tab_, "SKY");
    tabs_->addTab(sun_, "SUN");
    tabs_->addTab(forecast_, "FCST");
    tabs_->addTab(info_, "?");
    tabs_->setCurrentIndex(kTabGlobe);

    ShowStatus("Launched");

    ClockState& cs = engine_.State();
    cs.StartupState = -1;
    cs.ManualOverride = false;
    cs.TimeMode = 0;
    cs.ClockTime = engine_.Now();
    cs.ChosenTime = cs.ClockTime;

    SetBodyLinks(eph_);
    UpdateBodies(cs.ClockTime);
    SetTimeSliders(cs.ClockTime);
    // The observer longitude is not known yet here: solar time at 0 deg.
    sky_.AST = ApparentSolarTime(sky_.GST, 0, sky_.RA_Sun);

    ShowStatus("Read settings ...");
    settings_->dateEdit()->setDate(QDate(1966, 12, 10));
    settings_->timeEdit()->setTime(QTime(0, 0));

    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    timer1_.setInterval(1000);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::TabControl1Change);
    connect(settings_, &SettingsTab::chosenTimeEdited, this, &MainWindow::DateEdit1Change);
    connect(settings_, &SettingsTab::dateCheckChanged, this, &MainWindow::DateEdit1CheckChanged);
    connect(globe_, &ViewTab::timeChosen, this, &MainWindow::TimeOfDay1Click);
    connect(sky_tab_, &ViewTab::timeChosen, this, [this](int s) {
        // TimeOfDay2Click: the globe slider follows the sky slider first.
        globe_->timeSlider()->setValue(s);
        TimeOfDay1Click(s);
    });
    connect(globe_, &ViewTab::nowClicked, this, &MainWindow::Image29Click);
    connect(sky_tab_, &ViewTab::nowClicked, this, &MainWindow::Image29Click);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        HandleAppEvent(appState_, static_cast<int>(s));
        appState_ = static_cast<int>(s);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { ShowStatus(QString::fromStdString(AppEventText(AppEvent::WillTerminate))); });
}

MainWindow::~MainWindow() = default;

void MainWindow::ShowStatus(const QString& text) {
    for (ViewTab* t : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        t->statusText()->setText(text);
        t->statusText()->adjustSize();
    }
}

void MainWindow::HandleAppEvent(int oldState, int newState) {
    for (AppEvent e : AppEventsForStateChange(oldState, newState)) {
        ShowStatus(QString::fromStdString(AppEventText(e)));
        // The sky picture is redrawn on activation once it exists.
    }
}

void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (engine_.State().StartupState < 0) FormActivate();
}

void MainWindow::FormActivate() {
    engine_.State().StartupState = 0;
    EnsureDataFolder();
    tabs_->setTabEnabled(kTabForecast, false);
    engine_.State().SiteCounter = 0;
    engine_.State().TabCounter = 0;
    FormResize();
    timer1_.start();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void MainWindow::FormResize() {
    if (engine_.State().StartupState < 0) return;
    const ResizeFactors f = ComputeResizeFactors(width(), height());
    if (f.width != width() || f.height != height()) {
        resize(f.width, f.height);
        return;  // the resize comes back here with the corrected size
    }
    globe_->applyScale(f);
    sky_tab_->applyScale(f);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    FormCloseQuery();
    e->accept();
}

void MainWindow::FormCloseQuery() {
    timer1_.stop();
    ShowStatus("Save settings");
    ShowStatus("Shutdown");
    Delay(1);
}

void MainWindow::Delay(int seconds) {
    // Keeps the window and the hand-offs of background jobs alive while
    // the whole-second clock advances by `seconds`.
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() - start < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(250);
    }
}

void MainWindow::Timer1Timer() {
    timer1_.stop();
    // Whatever a step throws, the clock keeps running and says so.
    struct Restart {
        QTimer& t;
        ~Restart() { t.start(); }
    } restart{timer1_};
    try {
        engine_.Step(*this);
    } catch (const std::exception& ex) {
        ShowStatus(QString("Clock tick failed: %1").arg(ex.what()));
    } catch (...) {
        ShowStatus("Clock tick failed");
    }
    QCoreApplication::processEvents();
}

// --- tick hooks -----------------------------------------------------------

void MainWindow::InitializeViews() {
    ShowStatus("Initializes");
}

void MainWindow::FlyToStation() {}

bool MainWindow::DateBoxChecked() {
    return settings_->dateCheck()->isChecked();
}

void MainWindow::FollowForecastKp(TDateTime) {}

void MainWindow::UpdateWarningIcons() {
    const ClockState& s = engine_.State();
    bool show;
    if (s.ManualOverride) show = s.TimeMode <= 2;
    else show = !(kp_.ForecastValid || kp_.DownloadCount < 1);
    globe_->warningIcon()->setVisible(show);
    sky_tab_->warningIcon()->setVisible(show);
}

void MainWindow::UpdateBodies(TDateTime t) {
    velmora::UpdateBodies(eph_, t);
    sky_.RA_Sun = eph_.Bodies[kSun].RA;
    sky_.DECL_Sun = eph_.Bodies[kSun].DEC;
    sky_.JD = JulianDate(t);
    sky_.GST = GreenwichSiderealTimeDeg(sky_.JD);
    sky_.AST = ApparentSolarTime(sky_.GST, observer_.ObserverLongitude, sky_.RA_Sun);
}

void MainWindow::PlaceBodies() {}

void MainWindow::UpdateTexts() {
    const TDateTime t = engine_.State().ClockTime;
    const QString dateTime = QString::fromStdString(AppFormat::DateTime(t)) + " UT";
    const QString withAst =
        dateTime + "\n" + QString::fromStdString(FormatHMS(sky_.AST)) + " AST";
    globe_->dateText()->setText(withAst);
    sky_tab_->dateText()->setText(withAst);
    globe_->dateText()->adjustSize();
    sky_tab_->dateText()->adjustSize();
    const DateTimeParts p = DecodeDateTime(t);
    const QString hm = QString::fromStdString(TwoDigits(p.hour) + ":" + TwoDigits(p.minute));
    globe_->timeText()->setText(hm);
    sky_tab_->timeText()->setText(hm);
    UpdateKpTexts();
}

void MainWindow::UpdateKpTexts() {
    const QString kpText = "Kp = " + QString::fromStdString(AppFormat::Fixed(kp_.Kp, 2));
    for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        v->kpText()->setText(kpText);
        v->relayout();
    }
}

void MainWindow::ForecastRefresh() {}
void MainWindow::DeferredDownloads() {}
void MainWindow::HeavyRefresh() {}
void MainWindow::EveryTickViews() {}

void MainWindow::ExpireMessages() {
    if (tabs_->currentIndex() == kTabSettings) {
        ExpireLabel(settings_->settingsMessage());
        ExpireLabel(settings_->advancedMessage());
    }
}

void MainWindow::SnapshotStep() {}

// --- handlers -------------------------------------------------------------

void MainWindow::TabControl1Change(int index) {
    if (engine_.State().StartupState < 1) return;
    if (index == kTabSettings) settings_->ShowFirstPage();
}

void MainWindow::SetTimeSliders(TDateTime t) {
    const int s = SecondsOfDay(t);
    for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        QSignalBlocker block(v->timeSlider());
        v->timeSlider()->setValue(s);
    }
}

void MainWindow::DateEdit1Change() {
    ClockState& s = engine_.State();
    if (s.StartupState < 1) return;
    s.TimeMode = 1;
    const QDate d = settings_->dateEdit()->date();
    const QTime tm = settings_->timeEdit()->time();
    s.ChosenTime = EncodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(),
                                  tm.msec());
    SetTimeSliders(s.ChosenTime);
    engine_.RequestHeavyRefresh();
}

void MainWindow::DateEdit1CheckChanged(bool checked) {
    ClockState& s = engine_.State();
    if (checked || s.StartupState < 1) return;
    s.TimeMode = 0;
    s.ManualOverride = false;
}

void MainWindow::TimeOfDay1Click(int secondsOfDay) {
    ClockState& s = engine_.State();
    const TDateTime t = DateOf(s.ClockTime) + secondsOfDay / 86400.0;
    const DateTimeParts p = DecodeDateTime(t);
    const QString hm = QString::fromStdString(TwoDigits(p.hour) + ":" + TwoDigits(p.minute));
    globe_->timeText()->setText(hm);
    sky_tab_->timeText()->setText(hm);
    SetTimeSliders(t);
    s.ChosenTime = t;
    {
        // Show the chosen instant in the editors without treating it as an edit.
        QSignalBlocker b1(settings_->dateEdit()), b2(settings_->timeEdit()),
            b3(settings_->dateCheck());
        settings_->dateEdit()->setDate(QDate(p.year, p.month, p.day));
        settings_->timeEdit()->setTime(QTime(p.hour, p.minute, p.second));
        settings_->dateCheck()->setChecked(true);
    }
    engine_.RequestHeavyRefresh();
    s.TimeMode = 3;
}

void MainWindow::Image29Click() {
    ClockState& s = engine_.State();
    s.TimeMode = 0;
    {
        QSignalBlocker b(settings_->dateCheck());
        settings_->dateCheck()->setChecked(false);
    }
    s.ManualOverride = false;
    UpdateKpTexts();
    engine_.RequestHeavyRefresh();
}

}  // namespace velmora
