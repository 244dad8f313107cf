#pragma once
// A capability of the application (the forecast and alerts, the night
// timeline, the sky picture, links and cameras, snapshots, ...) as one
// module on the core: it owns its controller, its panels and its wiring,
// reads the shared facts from the core and listens to them, and places its
// controls through the tabs' named setters. Features never reach into
// another feature's widgets; what they offer each other goes through the
// core or through a small method of their own.
//
// The registry creates the features in a fixed order, attaches them once
// the window's tabs exist, and registers each with the clock, so that
// every tick and heavy refresh calls them in that order after the
// window's own steps.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "app/tickengine.h"

class QTabWidget;

namespace velmora {

class AppCore;
class DataServerClient;
class ForecastTab;
class GlobeTab;
class InfoTab;
class Notifier;
class SettingsTab;
class SkyTab;
class SunTab;
class ViewTab;
class WindowState;
struct HostConfig;
struct Settings;

enum TabIndex { kTabSettings = 0, kTabGlobe = 1, kTabSky = 2, kTabSun = 3, kTabForecast = 4, kTabInfo = 5 };

// The window's tabs as the features see them.
struct TabHost {
    QTabWidget* tabs = nullptr;
    SettingsTab* settings = nullptr;
    GlobeTab* globe = nullptr;
    SkyTab* sky = nullptr;
    SunTab* sun = nullptr;
    ForecastTab* forecast = nullptr;
    InfoTab* info = nullptr;

    int Current() const;
    bool Showing(int tab) const { return Current() == tab; }
    // Switches to `tab` when it is enabled.
    void Show(int tab) const;
    // The two view tabs with the shared overlays (globe, sky).
    std::vector<ViewTab*> Views() const;
    // A status text on both view tabs (and in the log).
    void ShowStatus(const QString& text) const;
};

// What every feature may use besides the core: the one HTTP client, the
// host configuration, the desktop notifier, the window's state file and
// the one road to a web browser.
struct AppServices {
    DataServerClient* client = nullptr;
    HostConfig* hosts = nullptr;
    // The one notifier (tests hand in a recording one).
    std::function<Notifier&()> notifier;
    WindowState* windowState = nullptr;
    // Every outside address goes through here (http and https only).
    std::function<void(const QString& url)> openInBrowser;
};

class Feature : public QObject, public TickParticipant {
    Q_OBJECT
public:
    Feature(AppCore& core, const TabHost& tabs, const AppServices& services)
        : core_(core), tabs_(tabs), services_(services) {}

    // Connects the feature to the core and the tabs; called once, in order.
    virtual void Attach() {}
    // The first tick, after the window's own initialisation.
    virtual void OnFirstTick() {}
    // A tab was chosen (after the first tick).
    virtual void OnTabShown(int index) { (void)index; }
    // The settings record read at start, and the one written on save.
    virtual void LoadSettings(const Settings& s) { (void)s; }
    virtual void StoreSettings(Settings& s) const { (void)s; }
    // The window closes: stop what runs, keep what must be kept.
    virtual void OnClose() {}
    // Place in the call order: lower first, equal in the order of adding.
    virtual int Order() const { return 0; }

protected:
    AppCore& core_;
    const TabHost& tabs_;
    const AppServices& services_;
};

// Creates and keeps the features in their call order.
class FeatureRegistry {
public:
    template <class F, class... Args>
    F& Add(AppCore& core, const TabHost& tabs, const AppServices& services, Args&&... args) {
        auto f = std::make_unique<F>(core, tabs, services, std::forward<Args>(args)...);
        F& ref = *f;
        features_.push_back(std::move(f));
        return ref;
    }
    // Puts the features in their call order, attaches every feature and
    // registers it with the clock, in that order.
    void AttachAll(TickEngine& engine);
    void ForEach(const std::function<void(Feature&)>& fn) const;

private:
    std::vector<std::unique_ptr<Feature>> features_;
};

}  // namespace velmora
