#pragma once
// Snapshots of the views: the globe's "." button turns the cycle on and
// off; while it runs, every fifteenth second of the clock photographs the
// shown tab for the shown station into the snapshot folder, then the next
// station, then the next tab (GLOBE, SKY, SUN, FCST), starting the user's
// Transfer.sh after each round of the forecast tab.

#include <functional>
#include <vector>

#include "app/feature.h"

class QWidget;

namespace velmora {

class SnapshotFeature : public Feature {
    Q_OBJECT
public:
    // What the cycle needs of the stations: how many there are, and making
    // one of them the current station.
    struct Stations {
        std::function<int()> count;
        std::function<void(int index)> select;
        std::function<int()> current;
    };
    SnapshotFeature(AppCore& core, const TabHost& tabs, const AppServices& services, Stations stations,
                    std::function<void()> refreshSunTab);
    void Attach() override;
    void OnTick(TDateTime clockTime) override;
    void LoadSettings(const Settings& s) override;
    // A window closed while the cycle runs keeps the user's station and tab.
    void OnClose() override;

    void Image24DblClick();  // the cycle on or off
    bool SnapshotCycleOn() const { return on_; }
    // Photographs the shown tab; false when it cannot be saved.
    bool TakeSnapshot();
    void HideOverlayButtons();
    void ShowOverlayButtons();

private:
    // Where the user was when the cycle started; stopping it goes back.
    int stationBefore_ = -1;
    int tabBefore_ = -1;
    Stations stations_;
    std::function<void()> refreshSun_;
    bool on_ = false;
    bool autoStart_ = false;
    std::vector<QWidget*> hidden_;
};

}  // namespace velmora
