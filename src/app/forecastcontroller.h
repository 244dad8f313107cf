#pragma once
// Keeps the Kp forecast current: the hourly check, the download through the
// data server, the result of each step for the Kp state and the local copy.
// It reads the Kp state and never writes it: every step hands the state as
// it leaves it to `forecastChanged`, and the owner of the Kp (the core)
// takes it over. The window reacts to its other signals (tab, plot,
// messages, real time).

#include <QObject>
#include <QString>
#include <functional>

#include "spaceweather/forecast.h"

namespace velmora {

class DataServerClient;
struct FetchResult;

extern const char* const kForecastPath;  // "Quicklooks/Orbelin/Kp3DsDecimal.txt"

// The result code of a download from what the client got.
int ForecastCodeFor(const FetchResult& r);

class ForecastController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<TDateTime()>;
    ForecastController(const KpState& state, DataServerClient& client, QString localCopyPath, Clock now,
                       QObject* parent = nullptr);

    // The hourly check: downloads when the stored forecast is an hour old
    // or more (inline when `inlineDownload`), else reports it up to date.
    void GetKp3DayButtonClick(bool inlineDownload = false);
    // The download button: always downloads, in the background.
    void ForceGetKp3DayButtonClick();

    void Download3DayAnonymeous();
    void Download3DayNow();
    // `failure`: what went wrong in plain words, shown instead of the
    // code's own text when the download failed.
    void ApplyForecastResult(int code, const KpForecast& f, const std::string& failure = {});

    int DownloadsRunning() const { return running_; }

    // Another road for the forecast file: called for each download with
    // the step that applies its result (with the failure in plain words,
    // empty on success); returns false to leave the download to the data
    // server.
    using Result = std::function<void(int code, const KpForecast& f, const std::string& failure)>;
    using Downloader = std::function<bool(Result done)>;
    void SetDownloader(Downloader d) { downloader_ = std::move(d); }

signals:
    // The Kp state as a step leaves it: the slots, their statistics, the
    // validity, time and status of the forecast, the count of downloads,
    // and the Kp when the step took the slot of now. Sent before the step's
    // other signals, which expect it taken over (AppCore::SetForecast).
    void forecastChanged(const KpState& next);
    // A refresh began: ForecastValid is now false.
    void refreshStarted();
    // The stored forecast is less than an hour old: nothing was fetched.
    void upToDate();
    // A download finished; `success` when the forecast is valid now.
    void applied(bool success);
    // A text for the settings page's message line.
    void message(const QString& text);

private:
    void Hand(const KpState& next) { emit forecastChanged(next); }
    const KpState& s_;
    DataServerClient& client_;
    QString localCopy_;
    Clock now_;
    void Overtaken();
    int running_ = 0;
    quint64 newestRequest_ = 0;
    Downloader downloader_;
};

}  // namespace velmora
