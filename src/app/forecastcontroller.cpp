/*
 * Fetches the Kp forecast and applies it to the shared state. An installed downloader is asked
 * first, and the data server client does the work when there is none or it declines. Both roads,
 * in the background or inline, end in the member ApplyForecastResult, which updates the state,
 * reports the status, saves the local copy on success and emits applied last.
 */
#include "app/forecastcontroller.h"

#include <QEventLoop>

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

ForecastController::ForecastController(KpState& state, DataServerClient& client, QString localCopyPath,
                                       Clock now, QObject* parent)
    : QObject(parent), s_(state), client_(client), localCopy_(std::move(localCopyPath)), now_(std::move(now)) {}

void ForecastController::GetKp3DayButtonClick(bool inlineDownload) {
    // Cleared before refreshStarted, so its receivers see it false. Only the up-to-date branch
    // below sets it back here.
    s_.ForecastValid = false;
    emit refreshStarted();
    // An age of 3600 seconds downloads; 3599 does not.
    if (ForecastAgeSeconds(now_(), s_.ForecastTime) > 3599) {
        if (inlineDownload) Download3DayNow();
        else Download3DayAnonymeous();
        return;
    }
    s_.ForecastValid = true;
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
    // The parser's result replaces the whole value, so a file that arrived but cannot be read ends
    // with the parser's code.
    if (out.code == kForecastOk) out = ParseServerForecast(std::string_view(r.body.constData(), r.body.size()));
    return out;
}
}  // namespace

void ForecastController::Download3DayAnonymeous() {
    // Counted before either road starts, because a callback may come before the call returns. A
    // downloader that returns false must not call its callback, or the count would drop twice.
    ++running_;
    if (downloader_ && downloader_([this](int code, const KpForecast& f) {
            --running_;
            ApplyForecastResult(code, f);
        }))
        return;
    client_.Fetch(kForecastPath, [this](const FetchResult& r) {
        --running_;
        const ServerForecast f = Interpret(r);
        ApplyForecastResult(f.code, f.forecast);
    });
}

void ForecastController::Download3DayNow() {
    if (downloader_) {
        QEventLoop loop;
        bool finished = false;
        int code = kForecastInvalid;
        KpForecast f;
        if (downloader_([&](int c, const KpForecast& got) {
                code = c;
                f = got;
                finished = true;
                loop.quit();
            })) {
            // The result may already be there when the downloader returns. A quit() before exec()
            // has no effect, so entering the loop then would wait for good.
            if (!finished) loop.exec();
            ApplyForecastResult(code, f);
            return;
        }
    }
    const ServerForecast f = Interpret(client_.FetchNow(kForecastPath));
    ApplyForecastResult(f.code, f.forecast);
}

void ForecastController::ApplyForecastResult(int code, const KpForecast& f) {
    // The qualifier is needed: the member of the same name hides the free function.
    const ForecastApplied a = velmora::ApplyForecastResult(s_, code, f, now_());
    emit message(QString::fromStdString(s_.ForecastStatus));
    if (a.success) {
        std::string error;
        // A failed save only adds a message; the forecast still counts as applied.
        if (!WriteForecastFile(localCopy_.toStdString(), s_.Forecast, &error))
            emit message("Forecast copy not saved: " + QString::fromStdString(error));
    }
    emit applied(a.success);
}

}  // namespace velmora
