/*
 * Brings the element sets of one satellite group into a catalogue and runs the settings panel that
 * shows and steers them. A group choice sets the address; the controller then takes the cache file
 * or a download, reads it on a worker thread and queues the result back to the main thread, where
 * it is applied and `loaded` makes the panel refill its list. Controller, passes and panel share
 * the panel's catalogue. Each new request raises serial_, and a result with an older serial is not
 * applied. RestoreSettings belongs before InitializeSatellites, after which a group change loads
 * data.
 */
#include "app/satellitecontroller.h"
#include "satellites/tracking.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include <QLabel>

#include "app/passcontroller.h"
#include "app/productfeed.h"
#include "app/statuslog.h"
#include "common/keyvaluefile.h"
#include "net/dataserverclient.h"
#include "satellites/elementage.h"
#include "satellites/tlegroups.h"
#include "sources/celestrak.h"
#include "sources/omm.h"

// Resources of a static library are registered by name, outside any namespace.
static void InitSatelliteGroupResources() { Q_INIT_RESOURCE(satgroups); }

namespace velmora {

namespace {

constexpr int kProgressFromSets = 1000;  // show progress for groups this large

// Writes text under a temporary name and renames it over `path`.
bool ReplaceFile(const std::string& path, const QByteArray& body) {
    // The temporary file lies beside the target, so the rename stays within one file system and a
    // reader of `path` does not meet a half-written group.
    const std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(body.constData(), body.size());
        // Closed before the test, because buffered bytes may reach the disk only now and a full
        // disk shows up here.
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

// A group file in either form: OMM (CSV or JSON) or three-line sets.
sat::SatelliteLoad ReadAnyForm(std::string_view text, const sat::LoadControl& ctl) {
    if (sources::DetectOmmForm(text) != sources::OmmForm::Unknown) return sources::ReadOmmSatellites(text, ctl);
    return sat::ReadSatellites(text, ctl);
}

// `ok` tells a file that could not be opened from an empty one, as both give an empty text. Binary
// mode leaves the line ends as stored.
std::string FileText(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = ok && !in.bad();
    return text;
}

}  // namespace

const char* const kElementSetStateFileName = "VLMRGP.txt";

// 0 is success, 4 a refusal by the index page, and 1 stands for the other failures.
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
    // An address already in the catalogue is kept; only an empty one is filled in from the group.
    if (c_.TleUrl.empty()) c_.TleUrl = sat::TleUrlFor(c_.GroupIndex);
}

SatelliteController::~SatelliteController() {
    // Asks the newest load to stop early; a newer request has already done so for the loads it
    // replaced. Overtaken downloads keep a flag of their own and are waited for until they are
    // done.
    if (cancelCurrent_) cancelCurrent_->store(true);
    // The workers hold a plain pointer to this object, so each must end before it goes. The
    // `finished` handlers are queued to this thread and cannot change threads_ during the loop.
    for (QThread* t : threads_) {
        t->wait();
        delete t;
    }
}

// The answer depends on the disk: with the public source in use, the group's .csv counts once it
// exists, and until then the data server's cache file serves. A public download is therefore
// written to PublicFile, not to this path.
QString SatelliteController::CacheFile() const {
    if (UsesPublicSource()) {
        const QString omm = PublicFile(c_.GroupIndex);
        if (QFileInfo::exists(omm)) return omm;
    }
    return QString::fromStdString(sat::CacheFileFor(folder_.toStdString(), c_.TleUrl));
}

// An index outside the table is clamped to its ends. A table entry "abc.txt" gives
// "<folder>/abc.csv".
QString SatelliteController::PublicFile(int groupIndex) const {
    QString name = QString::fromLatin1(sat::TleGroups[static_cast<size_t>(std::clamp(groupIndex, 0, sat::kTleGroupCount - 1))].file);
    name.chop(4);  // ".txt"
    return folder_ + "/" + name + ".csv";
}

void SatelliteController::UsePublicSource(const QString& baseUrl) { publicBase_ = baseUrl; }

QString SatelliteController::StateFile() const { return folder_ + "/" + kElementSetStateFileName; }

// 0 means that no success is on record for the group. The time comes from a file, so the request
// limit also holds across restarts.
TDateTime SatelliteController::LastPublicSuccess(int groupIndex) const {
    const KeyValues kv = ReadKeyValueFile(StateFile().toStdString());
    const auto it = kv.find(sources::CelestrakStateKey(groupIndex));
    return it == kv.end() ? 0 : sources::ParseStateTime(it->second);
}

void SatelliteController::RecordPublicSuccess(int groupIndex) {
    // The file is read again first, so that the entries of the other groups survive the rewrite.
    KeyValues kv = ReadKeyValueFile(StateFile().toStdString());
    kv[sources::CelestrakStateKey(groupIndex)] = sources::FormatStateTime(now_());
    std::string error;
    if (!WriteKeyValueFile(StateFile().toStdString(), kv, &error)) emit status(QString::fromStdString(error));
}

// The stop covers every group for the rest of the run, while the time limit counts for the chosen
// group alone.
bool SatelliteController::PublicRequestAllowed() const {
    return !publicStopped_ && sources::CelestrakMayRequest(LastPublicSuccess(c_.GroupIndex), now_());
}

std::string SatelliteController::ResourceText(int n) {
    // Registered here as well, since this static function can run before any controller exists.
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
    // A combo box without a current item reports -1, which is dropped here along with other
    // indexes outside the table.
    if (groupIndex < 0 || groupIndex >= sat::kTleGroupCount) return;
    c_.GroupIndex = groupIndex;
    c_.TleUrl = sat::TleUrlFor(groupIndex);
    // Before the first tick the group and its address are just noted; loading waits.
    if (afterFirstTick) GetSatelliteData();
}

void SatelliteController::GetSatelliteData() {
    emit message(sat::kLoadSatellitesText);
    const QString path = CacheFile();
    TDateTime mtime = 0;
    const bool exists = sat::FileModifiedUtc(path.toStdString(), mtime);
    switch (sat::GetSatelliteDataAction(exists, mtime, now_(), c_.LastTleDownloadUtc)) {
        case sat::TleAction::Download:
            // The public service's own rules come first: within two hours of
            // the last success, or after a refusal, the cache is loaded.
            if (UsesPublicSource() && !PublicRequestAllowed()) LoadSatellites(false, path);
            else DownloadSatelliteData();
            break;
        case sat::TleAction::Load: LoadSatellites(false, path); break;
        case sat::TleAction::Nothing: break;
    }
}

void SatelliteController::GetSatelliteDataNow() {
    emit message(sat::kLoadSatellitesText);
    if (sat::GetSatelliteDataNowAction(QFileInfo::exists(CacheFile())) != sat::TleAction::Download) return;
    // Tested before the time limit, because PublicRequestAllowed is false after a stop too and the
    // message about two hours would then be wrong.
    if (UsesPublicSource() && publicStopped_) {
        emit message("Element-set service stopped for this run");
        return;
    }
    if (UsesPublicSource() && !PublicRequestAllowed()) {
        emit message("Fetched less than two hours ago; the service allows one request per group every two hours");
        return;
    }
    DownloadSatelliteData();
}

void SatelliteController::RunThread(std::function<void()> work) {
    QThread* t = QThread::create(std::move(work));
    // Kept in the list while it runs, so that the destructor can wait for it.
    threads_.push_back(t);
    // With the controller as context, the handler runs on the controller's thread, and threads_
    // needs no lock.
    connect(t, &QThread::finished, this, [this, t] {
        auto it = std::find(threads_.begin(), threads_.end(), t);
        if (it != threads_.end()) threads_.erase(it);
        t->deleteLater();
    });
    t->start();
}

void SatelliteController::DownloadPublic() {
    const unsigned serial = ++serial_;
    // Group and target are fixed now, since the user may choose another group before the answer
    // comes.
    const int group = c_.GroupIndex;
    const QString target = PublicFile(group);
    const QUrl url(QString::fromStdString(sources::CelestrakGpUrl(publicBase_.toStdString(), group)));
    ++downloadsRunning_;
    GetOptions o;
    o.sameOriginRedirectsOnly = true;
    // The answer may arrive after the controller is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<SatelliteController> self(this);
    client_.Get(url, o, [self, serial, group, target](const HttpReply& r) {
        if (!self) return;
        --self->downloadsRunning_;
        self->PublicAnswer(serial, group, target, r);
    });
}

// Sorts the service's answer by status and content. Data goes to a worker, "not updated" loads the
// cache, and a refusal ends the requests of this run. What concerns the service itself, the
// recorded success and the stop, takes effect even if the user has moved on to another group; what
// concerns the display depends on the serial.
void SatelliteController::PublicAnswer(unsigned serial, int group, const QString& target, const HttpReply& r) {
    const std::string_view body(r.body.constData(), static_cast<size_t>(r.body.size()));
    switch (sources::ClassifyGpAnswer(r.status, body)) {
        case sources::GpAnswer::Data:
            // The content looks like element sets but the transfer failed, so the cache is not
            // replaced.
            if (!r.ok) {
                LogLine("download", "element sets: " + r.error);
                DownloadFailed(serial, CacheFile(), "CelesTrak " + PlainFetchError(r));
                return;
            }
            // Read on a worker; only a table of at least one set replaces the cache.
            StartLoad(true, target, std::make_shared<QByteArray>(r.body), serial, true, group);
            return;
        case sources::GpAnswer::NotUpdated:
            // Recorded before the serial is checked: the service counts this request for the group
            // whether or not its result is still wanted.
            RecordPublicSuccess(group);
            if (serial != serial_) return;
            emit message(sources::kSatellitesUpToDateText);
            StartLoad(false, CacheFile(), nullptr, serial, false);
            return;
        case sources::GpAnswer::Refused:
            break;
    }
    // Status 0 means that no answer came, which does not stop the service for this run. A 403,
    // say, does, and the test of publicStopped_ keeps the signal to one per run.
    if (r.status > 0 && !publicStopped_) {
        // Any other answer: no more requests to the service in this run.
        publicStopped_ = true;
        // The message shows the first line of the answer, taken from its first 200 bytes:
        // "Blocked\nPlease wait" gives "Blocked".
        const QString detail = QString::fromUtf8(r.body.left(200)).section('\n', 0, 0).trimmed();
        emit serviceStopped(QString::fromStdString(sources::CelestrakStoppedText(r.status, detail.toStdString())));
    }
    if (r.status == 0) LogLine("download", "element sets: " + r.error);
    DownloadFailed(serial, CacheFile(), "CelesTrak " + PlainFetchError(r));
}

void SatelliteController::DownloadSatelliteData() {
    if (UsesPublicSource()) {
        // The limit is tested here too, whatever the caller has checked, as this is where public
        // requests are started.
        if (PublicRequestAllowed()) DownloadPublic();
        else LoadSatellites(false, CacheFile());
        return;
    }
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

// Reports the failure and falls back on the cached file, if there is one. That load keeps the
// serial, being still part of the same request, and is not marked as a download, so a cache file
// that does not read ends in Apply and not here again.
void SatelliteController::DownloadFailed(unsigned serial, const QString& path, const QString& reason) {
    if (serial != serial_) return;  // a newer request took over
    const QString text = reason.isEmpty() ? QString(sat::kFailedLoadingText)
                                          : QString("%1 (%2)").arg(sat::kFailedLoadingText, reason);
    emit status(text);
    emit message(text);
    if (QFileInfo::exists(path)) StartLoad(false, path, nullptr, serial, false);
}

void SatelliteController::LoadSatellites(bool updated, const QString& path) {
    // Taking a new serial makes answers and loads still under way stale.
    StartLoad(updated, path, nullptr, ++serial_, false);
}

// Starts one worker that reads either `body` or, when that is null, the file at `path`.
// `publicGroup` is 0 or more for an answer of the public service and negative otherwise. Each
// worker started here ends in one queued call of FinishLoad.
void SatelliteController::StartLoad(bool updated, const QString& path, std::shared_ptr<QByteArray> body,
                                    unsigned serial, bool fromDownload, int publicGroup) {
    // An overtaken download is still read and, when complete, saved as its
    // group's cache file; only the newest request is applied.
    const bool current = serial == serial_;
    // Without a body there is nothing to save, so an overtaken read of a cache file is skipped.
    if (!current && !body) return;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // Only the current load puts its flag in cancelCurrent_. An overtaken download keeps its own,
    // which later requests do not set, so that it can be read to the end and saved.
    if (current) {
        if (cancelCurrent_) cancelCurrent_->store(true);
        cancelCurrent_ = cancel;
        emit loadStarted();
    }
    ++loadsRunning_;
    // The controller outlives its workers (the destructor waits for them);
    // results are queued to it and checked again on the main thread.
    SatelliteController* me = this;
    // The clock is asked here, on the main thread, and the worker gets the plain value.
    const TDateTime primeAt = now_();
    RunThread([me, cancel, body, path, serial, updated, fromDownload, primeAt, publicGroup] {
        sat::LoadControl ctl;
        // A raw pointer is enough, since the worker's capture of `cancel` keeps the flag alive.
        ctl.cancel = cancel.get();
        ctl.progress = [me](int done, int total) {
            if (total < kProgressFromSets) return;
            // Called on the worker thread, so the signal is queued to the main thread, where the
            // widgets are.
            QMetaObject::invokeMethod(me, [me, done, total] { emit me->progress(done, total); },
                                      Qt::QueuedConnection);
        };
        sat::SatelliteLoad load;
        bool saved = false;
        if (body) {
            const std::string_view text(body->constData(), static_cast<size_t>(body->size()));
            // The service answers in OMM form only; the data server in either.
            load = publicGroup >= 0 ? sources::ReadOmmSatellites(text, ctl) : ReadAnyForm(text, ctl);
            // The service's answer must hold at least one set to replace the cache.
            if (load.ok && publicGroup >= 0 && load.list.empty()) {
                load.ok = false;
                load.error = "no element sets in the answer";
            }
            // The bytes received are saved, not the parsed list, and only after the whole text has
            // read well. Until then the old cache file stands.
            if (load.ok) saved = ReplaceFile(path.toStdString(), *body);
        } else {
            bool read = false;
            const std::string text = FileText(path.toStdString(), read);
            if (read) load = ReadAnyForm(text, ctl);
            else load.error = "cannot read " + path.toStdString();
        }
        // Resonant sets far from their epoch would otherwise integrate
        // years of steps on the first tick, on the main thread.
        if (load.ok) sat::PrimeResonance(load.list, primeAt, cancel.get());
        // Held by a shared pointer so that the queued call can be copied while the list itself is
        // moved, not copied.
        auto shared = std::make_shared<sat::SatelliteLoad>(std::move(load));
        QMetaObject::invokeMethod(me, [me, serial, updated, fromDownload, saved, shared, path, publicGroup] {
            me->FinishLoad(serial, updated, fromDownload, saved, std::move(*shared), path, publicGroup);
        }, Qt::QueuedConnection);
    });
}

void SatelliteController::FinishLoad(unsigned serial, bool updated, bool fromDownload, bool savedOk,
                                     sat::SatelliteLoad load, const QString& path, int publicGroup) {
    // Counted down before the early returns, for overtaken and cancelled loads too.
    --loadsRunning_;
    // Comes before the serial check, because an overtaken download that was saved is still a fresh
    // cache file and a request made to the service.
    if (fromDownload && savedOk) {
        c_.LastTleDownloadUtc = now_();
        if (publicGroup >= 0) RecordPublicSuccess(publicGroup);
    }
    if (serial != serial_ || load.cancelled) return;  // superseded
    // `path` is the download's target. For the public service that .csv may not exist yet, so
    // CacheFile() is asked again and can name the data server's file instead.
    if (fromDownload && !savedOk) {
        // The downloaded text is not a complete group (or could not be
        // saved): the cached file stays and is loaded instead.
        if (publicGroup >= 0) DownloadFailed(serial, CacheFile(), QString::fromStdString(load.error));
        else DownloadFailed(serial, path);
        return;
    }
    Apply(std::move(load), updated);
}

void SatelliteController::Apply(sat::SatelliteLoad&& load, bool updated) {
    // Noted first, as the load is moved away in the next step.
    const bool ok = load.ok;
    const std::string msg = sat::ApplySatelliteLoad(c_, std::move(load), updated);
    ++loadsApplied_;
    if (!ok) emit status(QString::fromStdString(msg));
    emit message(QString::fromStdString(msg));
    // Sent last, when the catalogue already holds the result, since the panel's handler reads it
    // at once.
    emit loaded(ok, updated);
}

sat::UpdateOutcome SatelliteController::UpdateSatellites(TDateTime t, double latitude, double longitude,
                                                          const sat::TrackSettings& settings) {
    // An exception marks the group as not loaded. EveryTick then returns early, so the failure is
    // reported once and not on every tick, until another load succeeds.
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

// --- the settings-page panel -------------------------------------------------

SatellitePanel::SatellitePanel(DataServerClient& client, QString cacheFolder, SatelliteController::Clock nowUtc,
                               QWidget* parent)
    : QGroupBox("Satellites", parent) {
    setObjectName("SatellitePanel");
    // Built before cacheFolder is moved into the controller below. For the same reason the clock
    // is copied for the passes first and moved afterwards.
    const QString stateFile = cacheFolder + "/" + kWindowStateFileName;
    passes_ = new PassController(catalogue_, nowUtc, stateFile, this);
    ctl_ = new SatelliteController(catalogue_, client, std::move(cacheFolder), std::move(nowUtc), this);

    comboTle_ = new QComboBox;
    comboTle_->setObjectName("ComboBoxTLE");
    // MakeComboxTLEItems
    for (const sat::TleGroup& g : sat::TleGroups) comboTle_->addItem(g.label);
    tleButton_ = new QToolButton;
    tleButton_->setObjectName("TLEButton");
    tleButton_->setText("Refresh");
    tleButton_->setToolTip("Download the element sets of this group now");
    comboSats_ = new QComboBox;
    comboSats_->setObjectName("ComboBoxSatellites");
    comboSats_->setEnabled(false);
    track_ = new QCheckBox("Track");
    track_->setObjectName("CheckSatellites");
    track_->setEnabled(false);
    showAll_ = new QCheckBox("Show all");
    showAll_->setObjectName("ShowAllSatellites");
    showAll_->setEnabled(false);
    gotoSat_ = new QToolButton;
    gotoSat_->setObjectName("GotoSat");
    gotoSat_->setText("Go to satellite");
    // Stays hidden until a load succeeds. A widget hidden explicitly does not appear when its
    // parent is shown.
    gotoSat_->hide();

    age_ = new QLabel;
    age_->setObjectName("SatelliteAge");
    age_->setWordWrap(true);

    // The widgets above were made without a parent; adding them to this layout hands them to the
    // panel, which then deletes them.
    auto* form = new QFormLayout(this);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(comboTle_, 1);
    groupRow->addWidget(tleButton_);
    form->addRow("Group", groupRow);
    form->addRow("Satellite", comboSats_);
    auto* checks = new QHBoxLayout;
    checks->addWidget(track_);
    checks->addWidget(showAll_);
    checks->addStretch(1);
    checks->addWidget(gotoSat_);
    form->addRow(checks);
    form->addRow(age_);
    form->addRow("Passes", passes_->View());

    // Connected after the list was filled, as the first addItem makes item 0 current and would
    // send this signal. started_ is read at each change, not now.
    connect(comboTle_, &QComboBox::currentIndexChanged, this,
            [this](int index) { ctl_->ComboBoxTLEChange(index, started_); });
    connect(tleButton_, &QToolButton::clicked, this, [this] { ctl_->GetSatelliteDataNow(); });
    // A satellite chosen in the list (the list is refilled with its signals
    // blocked) is the picked object.
    connect(comboSats_, &QComboBox::currentIndexChanged, this, [this](int index) {
        catalogue_.SelectedSatellite = index;
        passes_->Recompute();
        emit satelliteChosen(index);
    });
    connect(track_, &QCheckBox::toggled, this, &SatellitePanel::CheckSatellitesChange);
    connect(showAll_, &QCheckBox::toggled, this, &SatellitePanel::ShowAllSatellitesChange);
    connect(gotoSat_, &QToolButton::clicked, this, [this] { GotoSatClick(lastTick_); });
    connect(ctl_, &SatelliteController::message, this, &SatellitePanel::message);
    connect(ctl_, &SatelliteController::serviceStopped, this, &SatellitePanel::settingsMessage);
    connect(ctl_, &SatelliteController::status, this, &SatellitePanel::status);
    connect(ctl_, &SatelliteController::progress, this, [this](int done, int total) {
        // Whole percent by integer division: 3000 of 12000 sets gives 25. The test keeps a total
        // of 0 out of the division.
        if (total > 0) emit message(QString("%1 %2%").arg(sat::kLoadSatellitesText).arg(100 * done / total));
    });
    connect(ctl_, &SatelliteController::loaded, this, [this](bool ok, bool) {
        // OnLoaded goes first because refilling the list may change the selected satellite, and
        // with the list's signals blocked nothing else recomputes the passes.
        OnLoaded(ok);
        passes_->Recompute();  // new element sets, or none
    });
}

// Meant for the time before InitializeSatellites: started_ is still false, so changing the group
// in the list starts no load. A saved group outside the table is clamped, -1 becoming 0. A
// selected satellite past the end of its group is put right later, when the list is filled.
void SatellitePanel::RestoreSettings(int groupIndex, int selectedSatellite, TDateTime lastDownload, bool trackOn,
                                     bool showAll) {
    catalogue_.LastTleDownloadUtc = lastDownload;
    catalogue_.SelectedSatellite = selectedSatellite;
    const int g = std::clamp(groupIndex, 0, sat::kTleGroupCount - 1);
    if (comboTle_->currentIndex() != g) comboTle_->setCurrentIndex(g);  // before the first tick: the address only
    // Called directly as well, since the list sends no signal when it already shows group g.
    ctl_->ComboBoxTLEChange(g, false);
    // Blocked so that restoring the ticks does not run their handlers before a group is loaded.
    QSignalBlocker b1(track_), b2(showAll_);
    track_->setChecked(trackOn);
    showAll_->setChecked(showAll);
}

int SatellitePanel::GroupIndex() const { return comboTle_->currentIndex(); }
bool SatellitePanel::TrackOn() const { return track_->isChecked(); }
bool SatellitePanel::ShowAllOn() const { return showAll_->isChecked(); }

void SatellitePanel::InitializeSatellites() {
    ctl_->InstallSatelliteResources();
    // Set after the resources are installed. No load starts here; from now on a change of group
    // does.
    started_ = true;
}

// Brings the buttons and the bodies in line with the Track box. It is also called after a load,
// because a tick restored with its signals blocked has not taken effect yet.
void SatellitePanel::CheckSatellitesChange() {
    if (!started_) return;
    if (track_->isChecked()) {
        gotoSat_->setEnabled(true);
        showAll_->setEnabled(true);
        if (showAll_->isChecked()) sat::ShowAllSatelliteBodies(catalogue_.SatelliteList);
        else sat::HideAllSatelliteBodies(catalogue_.SatelliteList);
    } else {
        gotoSat_->setEnabled(false);
        showAll_->setEnabled(false);
        sat::HideAllSatelliteBodies(catalogue_.SatelliteList);
    }
    emit satellitesMoved();
}

void SatellitePanel::ShowAllSatellitesChange() {
    if (showAll_->isChecked()) sat::ShowAllSatelliteBodies(catalogue_.SatelliteList);
    else sat::HideAllSatelliteBodies(catalogue_.SatelliteList);
    emit satellitesMoved();
}

void SatellitePanel::FillSatelliteCombo() {
    const sat::SatelliteComboState st = sat::FillSatelliteCombo(catalogue_.SatelliteList, catalogue_.SelectedSatellite);
    // Clearing and refilling move the current index several times; unblocked, each move would
    // overwrite the selected satellite and recompute its passes. When the state says the list is
    // disabled, the selection stays as it was.
    QSignalBlocker b(comboSats_);
    comboSats_->clear();
    for (const std::string& name : st.items) comboSats_->addItem(QString::fromStdString(name));
    comboSats_->setCurrentIndex(st.itemIndex);
    // A selection past the end of the new group moves to the item shown.
    if (st.enabled) catalogue_.SelectedSatellite = st.itemIndex;
    comboSats_->setEnabled(st.enabled);
    // The group list and its refresh button stay usable after an empty
    // group: disabled, they would leave no way to another group (and the
    // group is restored at the next start).
    tleButton_->setEnabled(true);
    comboTle_->setEnabled(true);
}

// Ages count to the time the views show (the clock), or to now before the first tick.
TDateTime SatellitePanel::AgeReference() const { return lastTick_ != 0 ? lastTick_ : ctl_->Now(); }

QString SatellitePanel::AgeText() const {
    return QString::fromStdString(sat::ElementAgeText(sat::GroupEpochRange(catalogue_.SatelliteList), AgeReference()));
}

bool SatellitePanel::ElementsUnreliable() const {
    return sat::ElementsUnreliable(sat::GroupEpochRange(catalogue_.SatelliteList), AgeReference());
}

void SatellitePanel::ShowAge() {
    const QString text = AgeText();
    const bool unreliable = ElementsUnreliable();
    // The warning follows the same epoch range and reference time as the age, so the two lines
    // agree. An empty style sheet takes the red away again.
    age_->setText(unreliable ? text + "\n" + sat::kUnreliableText : text);
    age_->setStyleSheet(unreliable ? "color: #d04030;" : QString());
}

void SatellitePanel::OnLoaded(bool ok) {
    ShowAge();
    if (!ok) {
        track_->setEnabled(false);
        showAll_->setEnabled(false);
        gotoSat_->hide();
        FillSatelliteCombo();
        return;
    }
    track_->setEnabled(true);
    CheckSatellitesChange();
    gotoSat_->show();
    FillSatelliteCombo();
    // Comes after CheckSatellitesChange, which may have hidden the bodies, so a new group starts
    // with all of them visible. While Track is off, GlobeIcons still returns none.
    sat::ShowAllSatelliteBodies(catalogue_.SatelliteList);
    emit satellitesMoved();
}

void SatellitePanel::EveryTick(TDateTime clockTime, double observerLatitude, double observerLongitude,
                               int selectedKind, bool gestureActive) {
    // Noted before the early return, so that the ages follow the clock even with Track off.
    lastTick_ = clockTime;
    passes_->OnTick();
    if (!catalogue_.SatellitesLoaded || !track_->isChecked()) return;
    // During a gesture the positions rest and the camera does not follow, so the view does not
    // move under the user's hand. The orbit track is still renewed when it has expired.
    if (!gestureActive) {
        const sat::UpdateOutcome o = ctl_->UpdateSatellites(
            clockTime, observerLatitude, observerLongitude, sat::TrackSettings{showAll_->isChecked(), selectedKind});
        // Following begins with GoToSatellite and ends when a satellite is picked with the mouse.
        if (o.selectedFound && FollowSatellite) {
            const sat::CameraAim a = sat::Flywithme(o.selectedLatitude, o.selectedLongitude);
            emit follow(double(o.selectedLatitude), double(o.selectedLongitude), double(a.pitch), double(a.yaw));
        }
    }
    if (sat::OrbitTrackExpired(ctl_->OrbitTrack(), clockTime)) ctl_->ComputeOrbitTrack(clockTime);
    emit satellitesMoved();
}

void SatellitePanel::HeavyRefresh(TDateTime clockTime) {
    lastTick_ = clockTime;
    ShowAge();
    // Renews a track that already exists; an empty one is not begun here.
    if (catalogue_.SatellitesLoaded && track_->isChecked() && !ctl_->OrbitTrack().empty())
        ctl_->ComputeOrbitTrack(clockTime);
}

// Makes the clicked satellite the selected one and returns its hint text. An index that is not in
// the list gives an empty text and changes nothing.
QString SatellitePanel::SatelliteMouseDown(int index, TDateTime clockTime) {
    sat::Satellites_rec* s = sat::FindSatellite(catalogue_.SatelliteList, index);
    if (!s) return {};
    const bool changed = catalogue_.SelectedSatellite != index;
    catalogue_.SelectedSatellite = index;
    FollowSatellite = false;
    // The list's signals are blocked below, so its handler does not do this. Picking the same
    // satellite again needs no new passes.
    if (changed) passes_->Recompute();
    s->Body.Opacity = 1.0f;
    {
        // Without the block the handler would recompute the passes and send satelliteChosen a
        // second time.
        QSignalBlocker b(comboSats_);
        comboSats_->setCurrentIndex(index);
    }
    emit infoLink(QString::fromStdString(sat::SatelliteInfoUrl(InfoHost.toStdString(), s->NORADID)));
    emit satelliteChosen(index);
    ctl_->ComputeOrbitTrack(clockTime);
    emit satellitesMoved();
    // The name, the catalogue number, a warning for old element sets, then
    // altitude and speed.
    QString hint = QString::fromStdString(sat::SatelliteHintText(*s)).replace('\r', '\n');
    QString extra = QString("\nNo. %1").arg(s->NORADID);
    if (ElementsUnreliable()) extra += QString("\n") + sat::kUnreliableText;
    // The extra lines go in after the name: "NAME\nAltitude" with number 25544 becomes "NAME\nNo.
    // 25544\nAltitude". A hint of one line gets them at its end.
    const qsizetype firstBreak = hint.indexOf('\n');
    hint.insert(firstBreak < 0 ? hint.size() : firstBreak, extra);
    return hint;
}

void SatellitePanel::GotoSatClick(TDateTime clockTime) {
    // Sent before the checks in GoToSatellite, so the satellite becomes the picked object even
    // when the flight is refused.
    emit satelliteChosen(catalogue_.SelectedSatellite);
    GoToSatellite(clockTime);
}

// Does nothing unless Track is on, a group is loaded and the selected satellite is in the list. A
// satellite that cannot be tracked gives a message and leaves the following as it was; otherwise
// the camera flies there and the following ticks keep it on the satellite.
void SatellitePanel::GoToSatellite(TDateTime clockTime) {
    if (!track_->isChecked() || !catalogue_.SatellitesLoaded) return;
    const sat::Satellites_rec* s = sat::FindSatellite(catalogue_.SatelliteList, catalogue_.SelectedSatellite);
    if (!s) return;
    if (!sat::CanTrackSatellite(*s)) {
        emit settingsMessage(sat::kFailedTrackText);
        return;
    }
    const sat::CameraAim a = sat::Flywithme(s->Latitude, s->Longitude);
    emit flyTo(double(s->Latitude), double(s->Longitude), double(a.pitch), double(a.yaw),
               double(sat::SatelliteCameraZ(*s, 1.0L)));
    ctl_->ComputeOrbitTrack(clockTime);
    FollowSatellite = true;
}

std::vector<GlobeSatelliteIcon> SatellitePanel::GlobeIcons() const {
    std::vector<GlobeSatelliteIcon> icons;
    if (!TrackOn() || !catalogue_.SatellitesLoaded) return icons;
    for (const sat::Satellites_rec& r : catalogue_.SatelliteList) {
        if (!r.Body.Visible) continue;
        GlobeSatelliteIcon icon;
        // The record's own index, since hidden bodies are skipped and the place in this list may
        // differ from it.
        icon.index = r.index;
        icon.position = QVector3D(r.Body.X, r.Body.Y, r.Body.Z);
        icon.rotation = QVector3D(r.Body.RotationX, r.Body.RotationY, r.Body.RotationZ);
        icon.opacity = r.Body.Opacity;
        // Read from the body's colour and not from SelectedSatellite, so the mark changes when the
        // body is recoloured.
        icon.selected = r.Body.Color == sat::kSatelliteSelected;
        icon.pickable = r.Body.Pickable;
        icons.push_back(std::move(icon));
    }
    return icons;
}

scene::LineList SatellitePanel::OrbitTrackLines() const {
    scene::LineList orbit;
    if (!TrackOn()) return orbit;
    const sat::TSatelliteOrbit& track = OrbitTrack();
    // Joins each point to the one before it, so 5 points give 4 lines, and none or one gives no
    // line. A line takes the opacity of its starting point.
    for (std::size_t k = 1; k < track.size(); ++k)
        orbit.push_back({QVector3D(float(track[k - 1].X), float(track[k - 1].Y), float(track[k - 1].Z)),
                         QVector3D(float(track[k].X), float(track[k].Y), float(track[k].Z)),
                         QColor::fromRgba(sat::kOrbitTrackColor), float(track[k - 1].Opacity)});
    return orbit;
}

}  // namespace velmora
