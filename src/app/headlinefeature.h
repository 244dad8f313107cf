#pragma once
// The answer first: one sentence in large type across the top of the globe,
// sky and forecast tabs ("Tonight at Tromsø: 64 % from 17:00 to 06:00 CET
// · G2 watch · Kp up to 6"), a line under it with what stands behind it
// (the nowcast, the forecast's age), the alert in force as a banner that can
// be dismissed, and a banner while the views do not show the live time or
// Kp. The headline always answers for now: while the views show a chosen
// time or a Kp set by hand it keeps its last live answer.

#include <QString>

#include "app/feature.h"

namespace velmora {

class ForecastFeature;
class TonightController;

class HeadlineFeature : public Feature {
    Q_OBJECT
public:
    HeadlineFeature(AppCore& core, const TabHost& tabs, const AppServices& services, TonightController& tonight,
                    ForecastFeature& forecast);
    void Attach() override;
    void OnTick(TDateTime clockTime) override;

    const QString& Headline() const { return headline_; }
    const QString& Detail() const { return detail_; }

private:
    void Refresh();
    void ShowNotice();
    void ShowLiveState();
    QString NowcastText() const;
    QString ForecastAgeText() const;

    TonightController& tonight_;
    ForecastFeature& forecast_;
    QString headline_, detail_, notLive_;
    QString dismissedNotice_;  // the notice the user closed
    TDateTime lastMinute_ = 0;
};

}  // namespace velmora
