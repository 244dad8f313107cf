#pragma once
// Satellites and sounding rockets: the satellite panel of the settings page
// (groups, element sets, passes), the icons and the orbit track on the
// globe, the satellites, rocket track and a chosen pass's track in the sky
// picture, the lidar beams aimed at a picked star or body, and what a pick
// does to them.

#include <vector>

#include <QLayout>
#include <QPointer>

#include "app/feature.h"
#include "sky/skypictures.h"

class QDialog;
class QLabel;

namespace velmora {

class LinksFeature;
class RocketLayer;
class SatellitePanel;
class SkyFeature;
struct SelectionState;
namespace sat {
struct SatellitePass;
}

class SatelliteFeature : public Feature {
    Q_OBJECT
public:
    SatelliteFeature(AppCore& core, const TabHost& tabs, const AppServices& services, SkyFeature& sky,
                     LinksFeature& links);
    void Attach() override;
    void OnFirstTick() override;
    void OnTick(TDateTime clockTime) override;
    void OnHeavyRefresh(TDateTime clockTime) override;
    void LoadSettings(const Settings& s) override;
    void StoreSettings(Settings& s) const override;
    void OnClose() override;

    SatellitePanel& Panel() { return *panel_; }
    RocketLayer& Rockets() { return *rockets_; }
    // The element sets and the camera list after the first ticks.
    void DownloadElementSets();
    void StopFollowing();
    // A pass of the selected satellite: its TCA as the chosen time, the
    // satellite picked and its track across the sky.
    void ChoosePass(TDateTime tca, const sat::SatellitePass& pass);
    const std::vector<AzEl>& SkyPassTrack() const { return passTrack_; }
    // The pass list in a window of its own, opened from the sky tab's
    // "Passes" button ("PassWindow"); closing it puts the list back on the
    // settings page.
    void ShowPassWindow();
    QDialog* PassWindow() const { return passWindow_; }
    void SetNotifier(class Notifier* n);

private:
    // The satellite hint on the globe, and its pass line.
    void ShowSatelliteHint(bool update);
    struct Hint {
        QString text, shown;  // the satellite's own lines; what was shown
        QPointF pos;
        int index = -1;
    } hint_;
    void ApplySelection(const SelectionState& s);
    void UpdateTrackLines();
    void PushSatelliteIcons();
    void PushStarSelection();
    void ShowViewLocation(double lat, double lon);
    void ShootWithLaser(QPointF pos);
    void AddSkyLayer(SkyViewInput& in);

    SkyFeature& sky_;
    LinksFeature& links_;
    SatellitePanel* panel_ = nullptr;
    RocketLayer* rockets_ = nullptr;
    std::vector<SkySatellite> skySatellites_;
    std::vector<std::vector<SkyRocketSample>> skyRockets_;
    std::vector<AzEl> passTrack_;
    QDialog* passWindow_ = nullptr;
    QLabel* passWindowTitle_ = nullptr;
    // Where the list lives while its window is closed: the layout holding
    // it on the settings page and its place there.
    QPointer<QLayout> passListHome_;
    int passListRow_ = -1;
    int passListRole_ = -1;
    int passTrackNorad_ = 0;  // the satellite of the pass track
};

}  // namespace velmora
