#pragma once
// Links out of the application: the info buttons of the globe and the sky,
// the weather map, the help page on the info tab with its video link, and
// the all-sky cameras near the observer (their list, the sky tab's camera
// button). Every outside address goes to the desktop's browser through the
// one opener, http and https only, each page once a run.

#include <functional>

#include "app/feature.h"
#include "sites/cameras.h"

namespace velmora {

class ProductFeed;

// Where the camera list lies on the data server.
extern const char* const kCameraListPath;  // "Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt"

// The weather-map page for a position: ".../en/map/weather/78.150,16.040".
QString WeatherAddress(const QString& host, long double latitude, long double longitude);

class LinksFeature : public Feature {
    Q_OBJECT
public:
    using Feature::Feature;
    void Attach() override;
    void OnTabShown(int index) override;
    void OnTick(TDateTime clockTime) override;

    // The page the next info click opens (encyclopedia, satellite page).
    const QString& InfoLink() const { return infoLink_; }
    void SetInfoLink(const QString& link) { infoLink_ = link; }
    // Opens the info link when its host answers ("No Internet" otherwise,
    // and the info buttons stay off for the rest of the run).
    void Image2Click(QObject* sender = nullptr);
    void Image61Click();  // the video link of the info tab
    void Image67Click();  // the weather map for the observer
    void OpenLink(const QString& url) { infoLink_ = url; Image2Click(nullptr); }

    void LoadHELP();
    bool HelpLoaded() const { return helpLoaded_; }

    // Cameras.
    void SetCameras(TCameras cameras) { cameras_ = std::move(cameras); }
    const TCameras& Cameras() const { return cameras_; }
    // Fetches the list (not while a fetch runs); only a complete, valid list
    // replaces the saved file and the list, failures change nothing and
    // show no message.
    void Download3CamerasAnonymeous();
    ProductFeed& CameraFeed() { return *cameraFeed_; }
    void UpdateCameraButton();
    void Image60Click();

    // The one road to the browser; tests replace the opener with a recorder.
    void OpenInBrowser(const QString& url);
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

private:
    QString infoLink_ = "/wiki/Aurora";
    OpenedPages openedPages_;
    bool infoDisabled_ = false;
    bool helpLoaded_ = false;
    TCameras cameras_;
    ProductFeed* cameraFeed_ = nullptr;
    void TakeCameras();
    std::function<void(const QUrl&)> urlOpener_;
};

}  // namespace velmora
