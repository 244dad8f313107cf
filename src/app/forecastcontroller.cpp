/*
 * Decides whether the Kp forecast has to be fetched, fetches it in the background or while the
 * caller waits, and turns the answer into a new Kp state. Each step changes a copy of the state
 * and hands it out through forecastChanged; later steps read s_ again, so the receiver has to take
 * the copy over during that signal. A download goes to the installed downloader first, and to the
 * data server when there is none or it declines. Both roads share one request number, which lets
 * an overtaken background answer be recognised.
 */
#include "app/forecastcontroller.h"

#include <QEventLoop>

#include "app/statuslog.h"
#include "net/dataserverclient.h"

namespace velmora {

const char* const kForecastPath = "Quicklooks/Orbelin/Kp3DsDecimal.txt";

int ForecastCodeFor(const FetchResult& r) {
    switch (r.outcome) {
        case FetchResult::Outcome::NoConnection: return kForecastNoServer;
        case FetchResult::Outcome::ProbeRejected: return kForecastNoInternet;
        case FetchResult::Outcome::FileFailed: return kForecastInvalid;
        case FetchResult::Outcome::Ok: break;
    }
    return kForecastOk;  // the caller parses the body for the final code
}

ForecastController::ForecastController(const KpState& state, DataServerClient& client, QString localCopyPath,
                                       Clock now, QObject* parent)
    : QObject(parent), s_(state), client_(client), localCopy_(std::move(localCopyPath)), now_(std::move(now)) {}

void ForecastController::GetKp3DayButtonClick(bool inlineDownload) {
    KpState next = s_;
    next.ForecastValid = false;
    Hand(next);
    emit refreshStarted();
    // An age of exactly 3599 s still counts as fresh; 3600 s starts a download. On that path
    // ForecastValid stays false until the result is applied.
    if (ForecastAgeSeconds(now_(), s_.ForecastTime) > 3599) {
        if (inlineDownload) Download3DayNow();
        else Download3DayAnonymeous();
        return;
    }
    next = s_;
    next.ForecastValid = true;
    Hand(next);
    emit message("3-day forecast is up to date");
    emit upToDate();
}

void ForecastController::ForceGetKp3DayButtonClick() {
    Download3DayAnonymeous();
}

namespace {
ServerForecast Interpret(const FetchResult& r) {
    ServerForecast out;
    out.code = ForecastCodeFor(r);
    if (out.code == kForecastOk) out = ParseServerForecast(std::string_view(r.body.constData(), r.body.size()));
    return out;
}

// An error answer of the data server in plain words (empty for the other
// failures, whose code's text says what happened); the technical text goes
// to the log.
std::string FailureOf(const FetchResult& r) {
    if (r.outcome == FetchResult::Outcome::Ok) return {};
    LogLine("download", "3-day forecast: " + r.error);
    // Only an HTTP error status gets its own words: a file that failed with 503 does, while a
    // missing connection leaves status at 0, returns an empty text and so keeps the text of the
    // code.
    const int status = r.outcome == FetchResult::Outcome::ProbeRejected ? r.probeStatus
                       : r.outcome == FetchResult::Outcome::FileFailed  ? r.status
                                                                        : 0;
    return status >= 400 ? DownloadFailureText("the data server", DownloadFailure::ErrorAnswer, status) : std::string();
}
}  // namespace

void ForecastController::Download3DayAnonymeous() {
    ++running_;
    // Only the newest request's answer counts: an older one that ends late
    // (a slow server, a body trickling in) is dropped.
    const quint64 request = ++newestRequest_;
    // A downloader that returns false must not call back: running_ went up once above, and the
    // data server's callback below is then the one that lowers it.
    if (downloader_ && downloader_([this, request](int code, const KpForecast& f, const std::string& failure) {
            --running_;
            if (request != newestRequest_) return Overtaken();
            ApplyForecastResult(code, f, failure);
        }))
        return;
    client_.Fetch(kForecastPath, [this, request](const FetchResult& r) {
        --running_;
        if (request != newestRequest_) return Overtaken();
        const ServerForecast f = Interpret(r);
        ApplyForecastResult(f.code, f.forecast, FailureOf(r));
    });
}

void ForecastController::Download3DayNow() {
    ++newestRequest_;  // an answer still on its way is older than this one
    if (downloader_) {
        QEventLoop loop;
        bool finished = false;
        int code = kForecastInvalid;
        KpForecast f;
        std::string failure;
        if (downloader_([&](int c, const KpForecast& got, const std::string& why) {
                code = c;
                f = got;
                failure = why;
                finished = true;
                loop.quit();
            })) {
            // A downloader may deliver its result before it returns. Then quit() had no running
            // loop to end, and exec() would wait forever. The callback writes to locals by
            // reference, so this method must not leave before it has run.
            if (!finished) loop.exec();
            ApplyForecastResult(code, f, failure);
            return;
        }
    }
    const FetchResult r = client_.FetchNow(kForecastPath);
    const ServerForecast f = Interpret(r);
    ApplyForecastResult(f.code, f.forecast, FailureOf(r));
}

void ForecastController::Overtaken() {
    // The attempt counts ("Data valid #n" numbers every download), its
    // answer does not.
    KpState next = s_;
    next.DownloadCount += 1;
    Hand(next);
}

void ForecastController::ApplyForecastResult(int code, const KpForecast& f, const std::string& failure) {
    KpState next = s_;
    const ForecastApplied a = velmora::ApplyForecastResult(next, code, f, now_());
    // Replaced before the state is handed out, so that the stored status and the message line show
    // the same words.
    if (code != kForecastOk && !failure.empty()) next.ForecastStatus = failure;
    Hand(next);
    emit message(QString::fromStdString(next.ForecastStatus));
    // The local copy is written only after a good download, so a failed one leaves the earlier
    // copy in place. A failed write is reported as a message and does not change the success
    // passed on.
    if (a.success) {
        std::string error;
        if (!WriteForecastFile(localCopy_.toStdString(), next.Forecast, &error))
            emit message("Forecast copy not saved: " + QString::fromStdString(error));
    }
    emit applied(a.success);
}

}  // namespace velmora
