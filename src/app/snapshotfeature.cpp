/*
 * Walks through the stations and four of the tabs and saves a JPEG of the window at each stop. One
 * toggle starts and stops the cycle, whether it comes from the button, the automatic start or
 * closing. While it is on, a due tick first photographs what the previous due tick put on screen
 * and then selects the next station or tab, which leaves the views the time between to redraw. The
 * position in the cycle lives in the engine's clock state, not in this class.
 */
#include "app/snapshotfeature.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/tabs.h"
#include "sites/settingsfiles.h"
#include "sun/sunview.h"

namespace velmora {

namespace {
// A station name as part of a file name: letters, digits, blanks, "-" and
// "_" stay; anything else (path separators, dots, quotes) becomes "_".
QString SafeFilePart(const QString& name) {
    // Letters of any script pass, so "Tromsø/2.b" becomes "Tromsø_2_b"; an empty name becomes
    // "station".
    QString out;
    for (const QChar c : name) out += (c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_') ? c : QChar('_');
    return out.isEmpty() ? QString("station") : out;
}
}  // namespace

SnapshotFeature::SnapshotFeature(AppCore& core, const TabHost& tabs, const AppServices& services, Stations stations,
                                 std::function<void()> refreshSunTab)
    : Feature(core, tabs, services), stations_(std::move(stations)), refreshSun_(std::move(refreshSunTab)) {}

void SnapshotFeature::Attach() {
    connect(tabs_.globe->snapshotButton(), &QToolButton::clicked, this, &SnapshotFeature::Image24DblClick);
}

void SnapshotFeature::LoadSettings(const Settings& s) { autoStart_ = s.AutoSnapshot == 1; }

void SnapshotFeature::OnClose() {
    if (on_) Image24DblClick();
}

void SnapshotFeature::Image24DblClick() {
    on_ = !on_;
    QToolButton* button = tabs_.globe->snapshotButton();
    button->setText(on_ ? "Stop snapshots" : "Snapshots");
    button->setToolTip(on_ ? "Stop the snapshots and go back to your station and tab"
                           : "Snapshots: photograph every view for every station, one picture every 15 s "
                             "(for a kiosk or a web page); click again to stop");
    if (on_) {
        // The current callback may be empty; -1 then means that stopping leaves the station as it
        // is.
        stationBefore_ = stations_.current ? stations_.current() : -1;
        tabBefore_ = tabs_.tabs->currentIndex();
        core_.Engine().State().SiteCounter = 0;
        core_.Engine().State().TabCounter = 0;
        return;
    }
    // The cycle never leaves the user on another station or tab.
    if (stationBefore_ >= 0 && stationBefore_ < stations_.count()) stations_.select(stationBefore_);
    if (tabBefore_ >= 0) tabs_.tabs->setCurrentIndex(tabBefore_);
    stationBefore_ = tabBefore_ = -1;
}

void SnapshotFeature::OnTick(TDateTime) {
    ClockState& s = core_.Engine().State();
    // The eleventh tick starts the cycle of an unattended installation.
    if (autoStart_ && s.TickCounter == 11) {
        // Cleared before the toggle, so the automatic start happens once at most.
        autoStart_ = false;
        Image24DblClick();
    }
    // Due times are seconds 0, 15, 30 and 45 of the engine's clock, not 15 s counted from the
    // start.
    if (!on_ || !core_.Kp().ForecastValid || SecondsOfDay(s.ClockTime) % 15 != 0) return;
    TakeSnapshot();
    const int stations = stations_.count();
    QTabWidget* tabs = tabs_.tabs;
    // With 3 stations the counter goes 1, 2, 3 while they are selected in turn; the next due tick
    // photographs the third, then moves to the next tab and starts again at the first station.
    if (s.SiteCounter >= stations) {
        s.TabCounter = (s.TabCounter + 1) % 4;
        tabs->setCurrentIndex(s.TabCounter + 1);  // GLOBE, SKY, SUN, FCST in turn
        const QString script = SnapshotFolder() + "/Transfer.sh";
        if (tabs->currentIndex() == kTabForecast && QFileInfo::exists(script)) {
            // The user's own script, started as a program (never through a
            // shell command line) and not waited for; a script that cannot
            // start is reported, not skipped in silence.
            if (!QFileInfo(script).isExecutable())
                tabs_.ShowStatus("Transfer.sh is not executable (chmod +x)");
            else if (!QProcess::startDetached(script, {}, SnapshotFolder()))
                tabs_.ShowStatus("Transfer.sh could not be started");
        }
        s.SiteCounter = 0;
    }
    if (stations > 0) stations_.select(std::min(s.SiteCounter, stations - 1));
    // Comes after the select, so the refresh runs with the new station in place.
    if (tabs->currentIndex() == kTabSun) refreshSun_();
    // A full counter makes the next due tick leave this tab whatever the number of stations.
    if (tabs->currentIndex() == kTabForecast) s.SiteCounter = stations;  // photographed once
    ++s.SiteCounter;
}

void SnapshotFeature::HideOverlayButtons() {
    // The buttons over the views and the pictures: a snapshot shows the
    // views without them.
    std::vector<QWidget*> buttons = tabs_.globe->overlayButtons();
    for (QWidget* b : tabs_.sky->overlayButtons()) buttons.push_back(b);
    buttons.push_back(tabs_.info->videoButton());
    buttons.push_back(tabs_.sun->view()->WeatherButton());
    buttons.push_back(tabs_.forecast->webButton());
    hidden_.clear();
    // isHidden is true only for a widget hidden itself, so buttons on tabs not in front are put
    // away too. Those already hidden are not recorded, and ShowOverlayButtons does not reveal
    // them.
    for (QWidget* w : buttons)
        if (w && !w->isHidden()) {
            w->hide();
            hidden_.push_back(w);
        }
}

void SnapshotFeature::ShowOverlayButtons() {
    for (QWidget* w : hidden_) w->show();
    hidden_.clear();
}

bool SnapshotFeature::TakeSnapshot() {
    QTabWidget* tabs = tabs_.tabs;
    const int tab = tabs->currentIndex();
    QString file;
    const QString station = SafeFilePart(QString::fromStdString(core_.Station().StationName));
    switch (tab) {
        case kTabGlobe: file = station + ".jpg"; break;
        case kTabSky: file = station + "asc.jpg"; break;
        case kTabSun: file = station + "sun.jpg"; break;
        case kTabForecast:
            // A disabled forecast tab gives no picture and no failure message.
            if (!tabs->isTabEnabled(kTabForecast)) return false;
            file = "NOAAfcst.jpg";
            break;
        default: return false;
    }
    bool ok = QDir().mkpath(SnapshotFolder());
    if (ok) {
        HideOverlayButtons();
        const QPixmap whole = tabs->window()->grab();
        ShowOverlayButtons();
        // Cuts the tab bar's height off the top: a grab 700 pixels high with a bar of 30 leaves
        // 670 rows.
        const int top = tabs->tabBar()->height();
        QImage below(whole.width(), whole.height() - top, QImage::Format_RGB32);
        below.fill(Qt::black);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&below);
            p.drawPixmap(0, 0, whole, 0, top, whole.width(), whole.height() - top);
        }
        ok = below.save(SnapshotFolder() + "/" + file, "JPG");
    }
    if (!ok) tabs_.globe->statusText()->setText("Failed to Snapshot");
    return ok;
}

}  // namespace velmora
