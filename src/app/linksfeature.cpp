#include "app/linksfeature.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/productfeed.h"
#include "app/statuslog.h"
#include "app/tabs.h"
#include "globe/globeview.h"
#include "net/dataserverclient.h"
#include "net/hostconfig.h"
#include "sites/settingsfiles.h"
#include "sun/sunday.h"
#include "sun/sunview.h"

namespace velmora {

const char* const kCameraListPath = "Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt";

QString WeatherAddress(const QString& host, long double latitude, long double longitude) {
    return host + QString::fromStdString(WeatherMapPath(latitude, longitude));
}

void LinksFeature::Attach() {
    const HostConfig& hosts = *services_.hosts;
    infoLink_ = hosts.encyclopedia + infoLink_;
    // The camera list comes from the data server when asked for (after the
    // first ticks, with the element sets); it is kept in its own form.
    FeedSpec product;
    product.name = "Camera list";
    product.serverPath = kCameraListPath;
    product.maxBytes = services_.client->options().maxBodyBytes;
    cameraFeed_ = new ProductFeed(
        std::move(product), *services_.client, [this] { return core_.Now(); },
        [](const QByteArray& body, std::string* error) -> std::any {
            TCameras list;
            if (!ParseDownloadedCameras(std::string_view(body.constData(), body.size()), list, *error)) return {};
            return list;
        },
        this);
    connect(cameraFeed_, &ProductFeed::changed, this, &LinksFeature::TakeCameras);
    InfoTab* info = tabs_.info;
    // Without a configured video address the video button has nothing to open.
    info->videoButton()->setVisible(HostConfigured(hosts.demoVideo));
    connect(tabs_.sky->cameraButton(), &QToolButton::clicked, this, &LinksFeature::Image60Click);
    connect(info->videoButton(), &QToolButton::clicked, this, &LinksFeature::Image61Click);
    connect(tabs_.sun->view(), &SunView::weatherMapRequested, this, &LinksFeature::Image67Click);
    // The globe's info button opens the page of what it shows.
    GlobeView* gv = tabs_.globe->globeView();
    connect(gv, &GlobeView::infoButtonClicked, this, [this, gv] {
        if (!gv->InfoLink().isEmpty()) SetInfoLink(gv->InfoLink());
        Image2Click(nullptr);
    });
    connect(info->browser(), &QTextBrowser::anchorClicked, this, [this, info](const QUrl& u) {
        // Links inside the help page stay in the viewer; web addresses go
        // to the browser.
        if (u.scheme() == "http" || u.scheme() == "https") OpenInBrowser(u.toString());
        else if (u.isRelative() || u.isLocalFile()) info->browser()->setSource(u);
    });
}

void LinksFeature::OnTabShown(int index) {
    if (index == kTabInfo && !helpLoaded_) {
        LoadHELP();
        tabs_.info->footer()->show();
    }
}

void LinksFeature::OnTick(TDateTime) {
    if (tabs_.Showing(kTabSky)) UpdateCameraButton();
}

void LinksFeature::OpenInBrowser(const QString& url) {
    // Addresses may come from downloaded files: only web pages are opened,
    // through the desktop's own opener, never through a shell.
    if (!MayOpenAddress(url.toStdString())) return;
    const QUrl u(url);
    if (urlOpener_) urlOpener_(u);
    else QDesktopServices::openUrl(u);
}

void LinksFeature::LoadHELP() {
    EnsureDataFolder();
    InfoTab* info = tabs_.info;
    const QString page = DataFolder() + "/web86com.html";
    if (!QFileInfo::exists(page)) {
        for (int n = 1; n <= 19; ++n)
            InstallResourceFile(QString(":/help/PngImage_%1").arg(n), QString("Figure%1j.png").arg(n));
        InstallResourceFile(":/help/WEB", "web86com.html");
    }
    info->loadingLabel()->setText("file://" + page);
    info->browser()->setSearchPaths({DataFolder()});
    // The page's video link points at the configured address; a link to a
    // host nobody has set up is shown as plain text.
    QFile file(page);
    QString html = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    html.replace(HostConfig{}.demoVideo, services_.hosts->demoVideo);
    info->browser()->setHtml(WithoutUnconfiguredLinks(html));
    helpLoaded_ = true;
    // WebBrowser1DidFinishLoad: the first completed load replaces the label.
    if (!info->browser()->document()->isEmpty() && info->browser()->isHidden()) {
        info->loadingLabel()->hide();
        info->browser()->show();
    }
}

void LinksFeature::Image2Click(QObject* sender) {
    if (infoDisabled_) return;
    InfoTab* info = tabs_.info;
    const QString link = infoLink_;
    const bool fromVideo = sender == info->videoButton();
    // An address on a host nobody has set up is no network failure: say so
    // and leave the buttons working.
    if (!HostConfigured(link)) {
        const QString text = QUrl(link).host().isEmpty()
                                 ? QString("No page for this object")
                                 : QUrl(link).host() + " not configured (" + kHostConfigFileName + ")";
        for (QLabel* l : {tabs_.globe->statusText(), tabs_.sky->statusText()}) l->setText(text);
        if (fromVideo) info->footerText()->setText(text);
        LogStatus(text);
        return;
    }
    services_.client->CheckReachable(QUrl(link), [this, link, fromVideo, info](bool reachable) {
        if (reachable) {
            if (!openedPages_.Contains(link.toStdString())) {
                OpenInBrowser(link);
                openedPages_.Add(link.toStdString());
            }
            if (fromVideo) info->footer()->hide();
            return;
        }
        for (QLabel* l : {tabs_.globe->statusText(), tabs_.sky->statusText(), info->footerText()})
            l->setText("No Internet");
        // The globe's and the sky's info buttons and the video button stay
        // off for the rest of the run.
        infoDisabled_ = true;
        for (QWidget* b : {tabs_.globe->globeInfoButton(), static_cast<QWidget*>(tabs_.sky->infoButton())})
            if (b) b->setEnabled(false);
        info->videoButton()->setEnabled(false);
        tabs_.globe->warningIcon()->show();
    });
}

void LinksFeature::Image61Click() {
    infoLink_ = services_.hosts->demoVideo;
    Image2Click(tabs_.info->videoButton());
}

void LinksFeature::Image67Click() {
    const ObserverState& o = core_.Observer();
    infoLink_ = WeatherAddress(services_.hosts->weatherMap, o.ObserverLatitude, o.ObserverLongitude);
    Image2Click(nullptr);
}

void LinksFeature::Download3CamerasAnonymeous() { cameraFeed_->FetchNow(); }

void LinksFeature::TakeCameras() {
    // The list replaces the one in use once it is saved.
    const TCameras& list = *cameraFeed_->Value<TCameras>();
    const std::string error = WriteCameras((DataFolder() + "/" + kCameraFileName).toStdString(), list);
    if (error.empty()) cameras_ = list;
    else LogLine("download", "camera list not saved: " + QString::fromStdString(error));
}

void LinksFeature::UpdateCameraButton() {
    const ObserverState& o = core_.Observer();
    const NearbyCameraResult cam = NearbyCamera(cameras_, o.ObserverLatitude, o.ObserverLongitude);
    QToolButton* b = tabs_.sky->cameraButton();
    const bool wasHidden = b->isHidden();
    b->setVisible(cam.ButtonVisible());
    b->setEnabled(cam.ButtonVisible());
    b->setProperty("url", QString::fromStdString(cam.CameraURL));
    if (wasHidden != b->isHidden()) tabs_.sky->relayout();
}

void LinksFeature::Image60Click() {
    QToolButton* b = tabs_.sky->cameraButton();
    const QString url = b->property("url").toString();
    b->setEnabled(false);
    if (!MayOpenAddress(url.toStdString())) {
        tabs_.sky->statusText()->setText("No camera connection");
        return;
    }
    services_.client->CheckReachable(QUrl(url), [this, url](bool reachable) {
        QToolButton* button = tabs_.sky->cameraButton();
        if (!reachable) {
            tabs_.sky->statusText()->setText("No camera connection");
            return;
        }
        if (!openedPages_.Contains(url.toStdString())) {
            OpenInBrowser(url);
            openedPages_.Add(url.toStdString());
        }
        button->setEnabled(true);
    });
}

}  // namespace velmora
