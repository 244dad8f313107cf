#include "app/skyfeature.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include "app/appcore.h"
#include "app/linksfeature.h"
#include "app/tabs.h"
#include "globe/globeview.h"
#include "net/hostconfig.h"
#include "sites/settingsfiles.h"
#include "sky/ovalicon.h"
#include "sky/ovaliconview.h"
#include "sky/skyview.h"
#include "sun/sunview.h"

namespace velmora {

void SkyFeature::Attach() {
    SkyView* sky = tabs_.sky->skyView();
    SettingsTab* st = tabs_.settings;
    sky->setSources(&core_.Bodies(), &catalogue_);
    connect(sky, &SkyView::statusText, this, [this](const QString& t) { tabs_.sky->statusText()->setText(t); });
    connect(sky, &SkyView::stateTextChanged, this, [this](const QString& t) {
        QLabel* l = tabs_.sky->stormText();
        if (l->text() == t && l->isVisible() == !t.isEmpty()) return;
        l->setText(t);
        l->setVisible(!t.isEmpty());
        tabs_.sky->relayout();
    });
    connect(sky, &SkyView::figureLinesToggled, this, [this](int tag) { figureTag_ = tag; });
    connect(sky, &SkyView::catalogueNeeded, this, &SkyFeature::EnsureStarCatalogue);
    connect(sky, &SkyView::backToStation, this, [this] {
        const CurrentStation& s = core_.Station();
        if (s.StationName.empty()) return;
        core_.SetObserver(s.StationLatitude, s.StationLongitude);
        tabs_.globe->globeView()->GotoButtonClick();  // the globe's home button does the same
        core_.RequestHeavyRefresh();
        MakeSkyView();
    });
    connect(tabs_.globe->ovalIcon(), &OvalIconView::clicked, this, &SkyFeature::Image10Click);
    connect(sky, &SkyView::figureHighlighted, this, [st](int index, const QString& info) {
        QComboBox* chooser = st->asterismChooser();
        if (index >= 0 && index < chooser->count()) {
            const QSignalBlocker block(chooser);
            chooser->setCurrentIndex(index);
        }
        st->asterismInfo()->setText(QString(info).replace('\r', '\n'));
    });
    connect(st->asterismChooser(), &QComboBox::currentIndexChanged, this, &SkyFeature::ComboBoxAsterismChange);
    // Picks of a star or body in the sky; a satellite pick is the satellites'.
    connect(sky, &SkyView::selectionKindChanged, this, [this, sky](int kind) {
        switch (kind) {
            case kSelectStar: core_.Picked().SelectStar(catalogue_.SelectedStarHD); break;
            case kSelectBody: core_.Picked().SelectBody(sky->selection().SelectedBody); break;
            case kSelectSatellite: break;  // satelliteSelected follows
            default: core_.Picked().Clear(); break;
        }
    });
    connect(&core_.Picked(), &Selection::changed, this, [this](const SelectionState& s) {
        SkySelection& sel = tabs_.sky->skyView()->selection();
        sel.SelectedObjectKind = s.Kind;
        sel.SelectedBody = s.Body;
        if (s.Kind == kSelectSatellite) sel.SelectedSatellite = s.Satellite;
        // The catalogue's selected star is the core's, also while another
        // kind is picked (its figure stays marked, the beam can come back
        // to it); a pick of the sky or the figure chooser only proposes one.
        catalogue_.SelectedStarHD = s.StarHD;
    });
    // The globe asks for the icon after a drag; a flight redraws the sky.
    GlobeView* gv = tabs_.globe->globeView();
    connect(gv, &GlobeView::ovalIconRequested, this, &SkyFeature::MakeOvalIcon);
    connect(gv, &GlobeView::flyToStarted, this, [this] {
        if (!catalogue_.StarsReady || !tabs_.Showing(kTabSky)) return;
        MakeOvalSkyImage();
        MakeSkyView();
        MakePerezAllskyImage();
    });
    connect(gv, &GlobeView::celestialSphereToggled, this, [this](bool stars) {
        globeBackground_ = stars ? 1 : 0;
        if (!stars) EnsureStarCatalogue();  // the figure sphere answers star picks
    });
    // The sun tab's times follow the clock the user reads.
    connect(&core_, &AppCore::localTimeChanged, this, [this] {
        if (tabs_.Showing(kTabSun)) ComputeSunMoonDay();
    });
    // The daylight dome of the sun view lies under the sky picture.
    connect(&SharedSunDome(), &SunDome::domeReady, this,
            [this](const QImage& dome) { tabs_.sky->skyView()->setDaylightDome(dome); });
}

void SkyFeature::LoadSettings(const Settings& s) {
    figureTag_ = s.SkyFigureTag;
    globeBackground_ = s.GlobeBackgroundTag;
    tabs_.sky->skyView()->setFigureLinesTag(figureTag_);
}

void SkyFeature::StoreSettings(Settings& s) const {
    s.SkyFigureTag = figureTag_;
    s.GlobeBackgroundTag = globeBackground_;
}

void SkyFeature::OnFirstTick() {
    MakeOvalIcon();
    MakeOvalSkyImage();
}

void SkyFeature::OnTick(TDateTime) {
    if (tabs_.Showing(kTabSky)) MakeSkyView();
}

void SkyFeature::OnHeavyRefresh(TDateTime) {
    MakeOvalIcon();
    MakeOvalSkyImage();
    if (tabs_.Showing(kTabSun)) ComputeSunMoonDay();
    if (tabs_.Showing(kTabSky)) MakePerezAllskyImage();
}

void SkyFeature::OnTabShown(int index) {
    if (index == kTabSky || index == kTabSettings) EnsureStarCatalogue();
    MakeOvalIcon();
    if (index == kTabSky || index == kTabSettings) MakeOvalSkyImage();
    if (index == kTabSky) MakeSkyView();
    if (index == kTabSun) ComputeSunMoonDay();
    if (index == kTabSky) MakePerezAllskyImage();
}

void SkyFeature::EnsureStarCatalogue() {
    if (catalogue_.StarsReady) return;
    tabs_.ShowStatus("Installs BSC5 data ...please wait");
    const SkyCatalogueLoad load = LoadSkyCatalogue(catalogue_);
    if (!load.Status.empty()) tabs_.ShowStatus(QString::fromStdString(load.Status));
    QComboBox* chooser = tabs_.settings->asterismChooser();
    const QSignalBlocker block(chooser);
    chooser->clear();
    for (const std::string& item : load.ChooserItems) chooser->addItem(QString::fromStdString(item));
    chooser->setCurrentIndex(load.ChooserIndex);
}

void SkyFeature::MakeSkyView() {
    SkyView* sky = tabs_.sky->skyView();
    if (!catalogue_.StarsReady || sky->gestureActive()) return;
    SkyViewInput in = sky->input();
    for (const Layer& layer : layers_) layer(in);
    in.ObserverLatitude = core_.Observer().ObserverLatitude;
    in.ObserverLongitude = core_.Observer().ObserverLongitude;
    in.ClockTime = core_.ClockTime();
    in.Kp = static_cast<double>(core_.Kp().Kp);
    sky->setInput(in);
    sky->MakeSkyView();
}

void SkyFeature::MakeOvalIcon() {
    OvalIconInput in;
    in.ObserverLatitude = core_.Observer().ObserverLatitude;
    in.ObserverLongitude = core_.Observer().ObserverLongitude;
    in.ClockTime = core_.ClockTime();
    in.Kp = static_cast<double>(core_.Kp().Kp);
    in.NorthOvalPoints = &core_.Ovals().NorthOvalPoints;
    in.SouthOvalPoints = &core_.Ovals().SouthOvalPoints;
    const OvalIconResult r = velmora::MakeOvalIcon(in, core_.Bodies());
    // Every number says what it is: the share of the sky under the oval,
    // and the chance of seeing aurora there.
    // Without a live or saved forecast the oval stands on the built-in
    // one: its numbers are not shown as the present's.
    const bool known = core_.KpKnown();
    const QString chance = known ? "chance " + QString::fromStdString(r.ChanceText) : QString("no forecast yet");
    const QString coverage = known ? QString::fromStdString(r.CoverageText) + "\nof sky" : QString("Kp\nunknown");
    tabs_.globe->ovalIcon()->setIcon(r.Image, coverage, chance);
    // The sky's narrow button column has room for a dash, not for words.
    if (known) tabs_.sky->skyView()->setAuroraChanceText("chance\n" + QString::fromStdString(r.ChanceText));
    else tabs_.sky->skyView()->setAuroraChanceText("chance\n\u2013", "No Kp forecast yet: no chance is given");
}

void SkyFeature::MakeOvalSkyImage() {
    OvalSkyInput in;
    in.ObserverLatitude = core_.Observer().ObserverLatitude;
    in.ObserverLongitude = core_.Observer().ObserverLongitude;
    in.ClockTime = core_.ClockTime();
    in.NorthOvalPoints = &core_.Ovals().NorthOvalPoints;
    in.SouthOvalPoints = &core_.Ovals().SouthOvalPoints;
    tabs_.sky->skyView()->setOverlay(velmora::MakeOvalSkyImage(in, core_.Bodies()));
}

void SkyFeature::ComboBoxAsterismChange(int index) {
    if (!tabs_.Showing(kTabSettings) || !catalogue_.StarsReady || index < 0) return;
    const std::string name = tabs_.settings->asterismChooser()->itemText(index).toStdString();
    if (ChooseFigure(catalogue_, name) < 0) return;
    if (catalogue_.SelectedStarHD) core_.Picked().SelectStar(catalogue_.SelectedStarHD);
    // The lidar target of the globe view follows the star once the globe
    // has one; its description goes to the globe's status line.
    const StarTargetInfo target = StarTarget(catalogue_, catalogue_.SelectedStarHD, core_.Sky().GST);
    if (target.Found) tabs_.globe->statusText()->setText(QString::fromStdString(target.Description));
}

void SkyFeature::Image10Click() {
    tabs_.tabs->setCurrentIndex(kTabSky);
    const int figures = FigureCount(catalogue_), stars = StarCount(catalogue_);
    if (figures > 0 && stars > 0)
        tabs_.ShowStatus(QString::number(figures) + " Constellations with " + QString::number(stars) + " Stars");
}

void SkyFeature::ComputeSunMoonDay() {
    SunViewInput in;
    in.Eph = core_.Bodies();
    in.Latitude = core_.Observer().ObserverLatitude;
    in.Longitude = core_.Observer().ObserverLongitude;
    in.ClockTime = core_.ClockTime();
    in.StationLabel = tabs_.globe->stationText()->text();  // Text2
    in.Kp = core_.Kp().Kp;
    in.Clock = core_.ReaderClock();
    tabs_.sun->view()->ComputeSunMoonDay(in);
}

void SkyFeature::MakePerezAllskyImage() {
    // The dome is computed off the main thread from a copy of the body table;
    // the sky view shows it under its stars.
    SharedSunDome().MakePerezAllskyImage(core_.Bodies(), core_.Observer().ObserverLatitude,
                                         core_.Observer().ObserverLongitude, core_.ClockTime());
}

}  // namespace velmora
