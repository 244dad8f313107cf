#include "app/satellitecontroller.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "net/dataserverclient.h"
#include "satellites/tlegroups.h"

// Resources of a static library are registered by name, outside any namespace.
static void InitSatelliteGroupResources() { Q_INIT_RESOURCE(satgroups); }

namespace velmora {

namespace {

constexpr int kProgressFromSets = 1000;  // show progress for groups this large

// Writes text under a temporary name and renames it over `path`.
bool ReplaceFile(const std::string& path, const QByteArray& body) {
    const std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(body.constData(), body.size());
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int SatelliteDownloadCode(const FetchResult& r) {
    switch (r.outcome) {
        case FetchResult::Outcome::Ok: return 0;
        case FetchResult::Outcome::ProbeRejected: return 4;
        case FetchResult::Outcome::NoConnection:
        case FetchResult::Outcome::FileFailed: break;
    }
    return 1;
}

SatelliteController::SatelliteController(sat::SatelliteCatalogue& catalogue, DataServerClient& client,
                                         QString cacheFolder, Clock nowUtc, QObject* parent)
    : QObject(parent), c_(catalogue), client_(client), folder_(std::move(cacheFolder)), now_(std::move(nowUtc)) {
    InitSatelliteGroupResources();
    if (c_.TleUrl.empty()) c_.TleUrl = sat::TleUrlFor(c_.GroupIndex);
}

SatelliteController::~SatelliteController() {
    if (cancelCurrent_) cancelCurrent_->store(true);
    for (QThread* t : threads_) {
        t->wait();
        delete t;
    }
}

QString SatelliteController::CacheFile() const {
    return QString::fromStdString(sat::CacheFileFor(folder_.toStdString(), c_.TleUrl));
}

std::string SatelliteController::ResourceText(int n) {
    InitSatelliteGroupResources();
    QFile f(QString(":/satgroups/SAT%1").arg(n));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

int SatelliteController::InstallSatelliteResources() {
    std::string error;
    const int n = sat::InstallSatelliteResources(folder_.toStdString(), &ResourceText, &error);
    if (!error.empty()) emit status(QString::fromStdString(error));
    return n;
}

void SatelliteController::ComboBoxTLEChange(int groupIndex, bool afterFirstTick) {
    if (groupIndex < 0 || groupIndex >= sat::kTleGroupCount) return;
    c_.GroupIndex = groupIndex;
    c_.TleUrl = sat::TleUrlFor(groupIndex);
    if (afterFirstTick) GetSatelliteData();
}

void SatelliteController::GetSatelliteData() {
    emit message(sat::kLoadSatellitesText);
    const QString path = CacheFile();
    TDateTime mtime = 0;
    const bool exists = sat::FileModifiedUtc(path.toStdString(), mtime);
    switch (sat::GetSatelliteDataAction(exists, mtime, now_(), c_.LastTleDownloadUtc)) {
        case sat::TleAction::Download: DownloadSatelliteData(); break;
        case sat::TleAction::Load: LoadSatellites(false, path); break;
        case sat::TleAction::Nothing: break;
    }
}

void SatelliteController::GetSatelliteDataNow() {
    emit message(sat::kLoadSatellitesText);
    if (sat::GetSatelliteDataNowAction(QFileInfo::exists(CacheFile())) == sat::TleAction::Download)
        DownloadSatelliteData();
}

void SatelliteController::RunThread(std::function<void()> work) {
    QThread* t = QThread::create(std::move(work));
    threads_.push_back(t);
    connect(t, &QThread::finished, this, [this, t] {
        auto it = std::find(threads_.begin(), threads_.end(), t);
        if (it != threads_.end()) threads_.erase(it);
        t->deleteLater();
    });
    t->start();
}

void SatelliteController::DownloadSatelliteData() {
    const unsigned serial = ++serial_;
    const QString path = CacheFile();
    const QString url = QString::fromStdString(c_.TleUrl);
    ++downloadsRunning_;
    QPointer<SatelliteController> self(this);
    client_.Fetch(url, [self, serial, path](const FetchResult& r) {
        if (!self) return;
        --self->downloadsRunning_;
        if (SatelliteDownloadCode(r) != 0) {
            self->DownloadFailed(serial, path);
            return;
        }
        // Read the text on a worker; it replaces the cache file only when
        // every set in it reads.
        self->StartLoad(true, path, std::make_shared<QByteArray>(r.body), serial, true);
    });
}

void SatelliteController::DownloadFailed(unsigned serial, const QString& path) {
    if (serial != serial_) return;  // a newer request took over
    emit status(sat::kFailedLoadingText);
    emit message(sat::kFailedLoadingText);
    if (QFileInfo::exists(path)) StartLoad(false, path, nullptr, serial, false);
}

void SatelliteController::LoadSatellites(bool updated, const QString& path) {
    StartLoad(updated, path, nullptr, ++serial_, false);
}

void SatelliteController::StartLoad(bool updated, const QString& path, std::shared_ptr<QByteArray> body,
                                    unsigned serial, bool fromDownload) {
    // An overtaken download is still read and, when complete, saved as its
    // group's cache file; only the newest request is applied.
    const bool current = serial == serial_;
    if (!current && !body) return;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    if (current) {
        if (cancelCurrent_) cancelCurrent_->store(true);
        cancelCurrent_ = cancel;
        emit loadStarted();
    }
    ++loadsRunning_;
    // The controller outlives its workers (the destructor waits for them);
    // results are queued to it and checked again on the main thread.
    SatelliteController* me = this;
    RunThread([me, cancel, body, path, serial, updated, fromDownload] {
        sat::LoadControl ctl;
        ctl.cancel = cancel.get();
        ctl.progress = [me](int done, int total) {
            if (total < kProgressFromSets) return;
            QMetaObject::invokeMethod(me, [me, done, total] { emit me->progress(done, total); },
                                      Qt::QueuedConnection);
        };
        sat::SatelliteLoad load;
        bool saved = false;
        if (body) {
            load = sat::ReadSatellites(std::string_view(body->constData(), static_cast<size_t>(body->size())), ctl);
            if (load.ok) saved = ReplaceFile(path.toStdString(), *body);
        } else {
            load = sat::ReadSatelliteFile(path.toStdString(), ctl);
        }
        auto shared = std::make_shared<sat::SatelliteLoad>(std::move(load));
        QMetaObject::invokeMethod(me, [me, serial, updated, fromDownload, saved, shared, path] {
            me->FinishLoad(serial, updated, fromDownload, saved, std::move(*shared), path);
        }, Qt::QueuedConnection);
    });
}

void SatelliteController::FinishLoad(unsigned serial, bool updated, bool fromDownload, bool savedOk,
                                     sat::SatelliteLoad load, const QString& path) {
    --loadsRunning_;
    if (fromDownload && savedOk) c_.LastTleDownloadUtc = now_();
    if (serial != serial_ || load.cancelled) return;  // superseded
    if (fromDownload && !savedOk) {
        // The downloaded text is not a complete group (or could not be
        // saved): the cached file stays and is loaded instead.
        DownloadFailed(serial, path);
        return;
    }
    Apply(std::move(load), updated);
}

void SatelliteController::Apply(sat::SatelliteLoad&& load, bool updated) {
    const bool ok = load.ok;
    const std::string msg = sat::ApplySatelliteLoad(c_, std::move(load), updated);
    ++loadsApplied_;
    if (!ok) emit status(QString::fromStdString(msg));
    emit message(QString::fromStdString(msg));
    emit loaded(ok, updated);
}

sat::UpdateOutcome SatelliteController::UpdateSatellites(TDateTime t, double latitude, double longitude,
                                                          const sat::TrackSettings& settings) {
    try {
        return sat::UpdateSatellites(c_, t, latitude, longitude, 0.0L, settings);
    } catch (const std::exception&) {
        c_.SatellitesLoaded = false;
        emit status(sat::kFailedUpdateText);
        emit message(sat::kFailedUpdateText);
        return {};
    }
}

bool SatelliteController::ComputeOrbitTrack(TDateTime t) { return sat::ComputeOrbitTrack(c_, t, track_); }

}  // namespace velmora
