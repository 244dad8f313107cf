/*
 * Keeps the globe's oval meshes and the intensity sphere in step with the core's Kp, oval model
 * and sky, and with the settings tab. Box changes reach the core or the geomagnetic frame, and the
 * redraw comes with a heavy refresh, the first tick, the globe tab being shown or a new nowcast.
 * The frame's pole rotations are built on the first tick before the ovals are made from that
 * frame.
 */
#include "app/ovalsfeature.h"

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>

#include "app/appcore.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "app/tonightview.h"
#include "common/kprange.h"
#include "globe/globeview.h"
#include "ovals/paxtonpicture.h"
#include "sites/settingsfiles.h"

namespace velmora {

OvalsFeature::OvalsFeature(AppCore& core, const TabHost& tabs, const AppServices& services, TonightController& tonight)
    : Feature(core, tabs, services), tonight_(tonight) {}

void OvalsFeature::Attach() {
    SettingsTab* st = tabs_.settings;
    connect(st->ovalModel(), &QComboBox::currentIndexChanged, this, [this](int index) {
        core_.SetOvalModel(index == 1 ? OvalModel::Soraas : OvalModel::Starkov);
    });
    // The core can also change the model, so the box follows it. The index check and the blocker
    // stop the box from sending the same model back.
    connect(&core_, &AppCore::ovalModelChanged, this, [this, st] {
        const int index = core_.Model() == OvalModel::Soraas ? 1 : 0;
        if (st->ovalModel()->currentIndex() == index) return;
        QSignalBlocker b(st->ovalModel());
        st->ovalModel()->setCurrentIndex(index);
    });
    connect(st->magEpoch(), &QComboBox::currentIndexChanged, this, &OvalsFeature::MagEpochChange);
    connect(st->showPaxton(), &QCheckBox::toggled, this, [this](bool checked) {
        paxtonFade_.ShowPaxtonChange(checked);
        core_.RequestHeavyRefresh();
    });
    connect(st->showNowcast(), &QCheckBox::toggled, this, [this](bool on) {
        if (on) paxtonFade_.ShowPaxtonChange(true);
    });
    connect(&tonight_, &TonightController::nowcastChanged, this, [this, st] {
        if (st->showNowcast()->isChecked()) ShootPaxtonIfEnabled();
    });
}

// Signals are blocked while the boxes are filled, so restoring settings requests no heavy refresh.
// The model and epoch are therefore passed on by hand below, and polesChanged carries false, so
// the station is not applied again. An epoch index of 7 is clamped to 2, and -1 to 0.
void OvalsFeature::LoadSettings(const Settings& s) {
    SettingsTab* st = tabs_.settings;
    const int epoch = std::clamp(s.MagEpochIndex, 0, 2);
    {
        QSignalBlocker b1(st->ovalModel()), b2(st->magEpoch()), b3(st->showPaxton());
        st->ovalModel()->setCurrentIndex(std::clamp(s.OvalModelIndex, 0, 1));
        st->magEpoch()->setCurrentIndex(epoch);
        st->showPaxton()->setChecked(s.ZhangPaxton);
    }
    core_.SetOvalModel(s.OvalModelIndex == 1 ? OvalModel::Soraas : OvalModel::Starkov);
    if (auto poles = velmora::MagEpochChange(core_.Frame(), epoch)) emit polesChanged(*poles, false);
}

void OvalsFeature::StoreSettings(Settings& s) const {
    s.OvalModelIndex = core_.Model() == OvalModel::Soraas ? 1 : 0;
    s.MagEpochIndex = tabs_.settings->magEpoch()->currentIndex();
    s.ZhangPaxton = tabs_.settings->showPaxton()->isChecked();
}

void OvalsFeature::OnFirstTick() {
    core_.Frame().BuildPoleRotations();
    MakeOvalsByModel();
}

void OvalsFeature::OnHeavyRefresh(TDateTime) {
    MakeOvalsByModel();
    ShootPaxtonIfEnabled();
}

void OvalsFeature::OnTabShown(int index) {
    if (index != kTabGlobe) return;
    MakeOvalsByModel();
    ShootPaxtonIfEnabled();
}

void OvalsFeature::MakeOvalsByModel() {
    GlobeView* gv = tabs_.globe->globeView();
    GeomagneticFrame& frame = core_.Frame();
    gv->SetMagneticPoles(frame.Poles);
    const SkyNow& sky = core_.Sky();
    MakeOvals(core_.Model(), core_.Ovals(), {ClampKp(core_.Kp().Kp), sky.GST, sky.RA_Sun}, frame, gv->OvalMeshes());
}

// A ticked nowcast wins over the Zhang–Paxton map, and neither is drawn while StartupState is
// below 1. Without a nowcast image the sphere is hidden rather than filled with the other map.
void OvalsFeature::ShootPaxtonIfEnabled() {
    GlobeView* gv = tabs_.globe->globeView();
    const bool started = core_.Clock().StartupState >= 1;
    if (tabs_.settings->showNowcast()->isChecked() && started) {
        // The public nowcast on the same sphere, once one has arrived.
        paxtonMap_ = tonight_.NowcastMap();
        if (paxtonMap_.isNull()) gv->SetPaxtonVisible(false);
        else gv->SetPaxtonImage(paxtonMap_, paxtonFade_.TakeFade());
        return;
    }
    if (!tabs_.settings->showPaxton()->isChecked() || !started) {
        paxtonMap_ = QImage();
        gv->SetPaxtonVisible(false);
        return;
    }
    const SkyNow& sky = core_.Sky();
    const PaxtonInputs in{static_cast<double>(core_.Kp().Kp), static_cast<double>(sky.GST),
                          static_cast<double>(sky.RA_Sun), static_cast<double>(sky.DECL_Sun)};
    // The map comes through the callback; until then the sphere keeps what it showed before.
    ShootPaxton(in, this, [this](const QImage& map) {
        // A late map is applied whenever it arrives; a newer one replaces it.
        paxtonMap_ = map;
        tabs_.globe->globeView()->SetPaxtonImage(map, paxtonFade_.TakeFade());
    });
}

void OvalsFeature::MagEpochChange(int index) {
    // The namespace is spelled out because this method hides the free function of the same name.
    // An empty result means there are no poles to announce and nothing to refresh.
    const auto poles = velmora::MagEpochChange(core_.Frame(), index);
    if (!poles) return;
    // Listeners move the pole stations before the refresh is requested.
    emit polesChanged(*poles, true);
    core_.RequestHeavyRefresh();
}

}  // namespace velmora
