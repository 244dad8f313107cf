#pragma once
// The auroral ovals on the globe for the shown instant, the core's Kp and
// oval model, the geomagnetic frame of the chosen epoch, and the intensity
// sphere over them: the Zhang–Paxton map or the public nowcast.

#include <QImage>

#include "app/feature.h"
#include "ovals/geomagnetic.h"
#include "ovals/paxton.h"

namespace velmora {

class TonightController;

class OvalsFeature : public Feature {
    Q_OBJECT
public:
    OvalsFeature(AppCore& core, const TabHost& tabs, const AppServices& services, TonightController& tonight);
    void Attach() override;
    void OnFirstTick() override;
    void OnHeavyRefresh(TDateTime clockTime) override;
    void OnTabShown(int index) override;
    void LoadSettings(const Settings& s) override;
    void StoreSettings(Settings& s) const override;

    void MakeOvalsByModel();
    void ShootPaxtonIfEnabled();
    void MagEpochChange(int index);
    const QImage& PaxtonMap() const { return paxtonMap_; }

signals:
    // The magnetic poles moved with the epoch: the pole stations follow
    // (`reapply`: the current station is applied again).
    void polesChanged(const MagneticPoles& poles, bool reapply);

private:
    TonightController& tonight_;
    QImage paxtonMap_;
    PaxtonFade paxtonFade_;
};

}  // namespace velmora
