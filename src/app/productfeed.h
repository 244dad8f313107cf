#pragma once
// One remote product: when to fetch it, the request through the one HTTP
// client with its size limit, the reader (run off the main thread), the
// last good value with the time it was fetched, the copy of its last good
// answer in the data folder (so that a restart, or a day offline, still
// has it, with its true age), and what went wrong, in plain words.
//
//   ProductFeed mag({"solar wind magnetometer", host + kMagPath, 300, 8 << 20, folder + "/VLMRMAG1.json"},
//                   client, clock, [](const QByteArray& b, std::string* e) -> std::any { ... });
//   connect(&mag, &ProductFeed::changed, ...);   // mag.Value<T>(), mag.FetchedAt()
//   mag.Poll();                                  // every tick: fetches when due

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <any>
#include <functional>
#include <string>

#include "common/datetime.h"

namespace velmora {

class DataServerClient;
struct HttpReply;

struct FeedSpec {
    QString name;                 // for messages and the log ("solar wind magnetometer")
    QString url;                  // the whole address
    int intervalSeconds = 300;    // fetched this often
    qint64 maxBytes = 8 << 20;    // larger answers (and kept copies) are refused; -1: the client's limit
    QString copyFile;             // the last good answer is kept here ("" keeps none)
    // Instead of `url`: a file of the data server, asked for after its index
    // page as every data-server download is (DataServerClient::Fetch), on the
    // client's own limit and deadline. A refused index page is an error
    // answer of that status.
    QString serverPath;
    // Asks with If-Modified-Since (the Last-Modified of the value held); a
    // 304 keeps the value, and an answer's Expires holds the next request
    // back until then.
    bool conditional = false;
    // A service's own rule for when a request is due, from the last request
    // of this run and the last Expires (each 0: none), in place of the
    // interval and Expires above.
    std::function<bool(TDateTime now, TDateTime lastRequest, TDateTime expires)> due;
};

// What a failed download was, in words a user understands; the technical
// text goes to the log.
QString PlainFetchError(const HttpReply& r);

class ProductFeed : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<TDateTime()>;
    // Reads an answer; an empty std::any (with `error` set) refuses it.
    using Reader = std::function<std::any(const QByteArray& body, std::string* error)>;

    ProductFeed(FeedSpec spec, DataServerClient& client, Clock now, Reader read, QObject* parent = nullptr);

    const FeedSpec& Spec() const { return spec_; }
    // A new address for the next requests (the host configuration changed).
    void SetUrl(const QString& url) { spec_.url = url; }
    // With a key, a fetch asked for while one runs replaces it: only the
    // newest request's answer counts. Without one, it waits for the first.
    void SetRequestKey(const QString& key) { requestKey_ = key; }
    // The words of a failure, from the answer and (for an answer that does
    // not read) the reader's error; unset: the feed's own plain words.
    using FailureWords = std::function<QString(const HttpReply& reply, const std::string& readError)>;
    void SetFailureWords(FailureWords words) { failureWords_ = std::move(words); }
    // Reads the kept copy (its file time is its fetch time); false when
    // there is none or it no longer reads.
    bool LoadCopy();
    // The same with the reader off the main thread, for products slow to
    // read: the file is read now, its value is taken when the reader is
    // done, unless a fetched value came first. `changed` says it is in.
    void LoadCopyInBackground();
    // A value kept elsewhere (a conditional feed's file of several), with
    // what its server said of it; its fetch time is not known (0).
    void Restore(std::any value, const QDateTime& lastModified, TDateTime expires);
    // Fetches when the interval has passed since the last request.
    void Poll();
    // Fetches now, unless a request runs (with a request key: replaces it).
    void FetchNow();
    bool Running() const { return running_; }

    bool HasValue() const { return value_.has_value(); }
    template <class T>
    const T* Value() const {
        return std::any_cast<T>(&value_);
    }
    // When the value was fetched (UT), 0 without one (or not known).
    TDateTime FetchedAt() const { return fetchedAt_; }
    // A conditional feed's Last-Modified of its value (invalid: none given)
    // and the last Expires its server sent (UT, 0: none).
    const QDateTime& LastModified() const { return lastModified_; }
    TDateTime ExpiresAt() const { return expiresAt_; }
    // The last attempt's failure in plain words; empty after a success.
    const QString& Error() const { return error_; }

signals:
    // A new value is in place.
    void changed();
    // A conditional feed's server said the value held is still the latest
    // (304); its Expires may have moved.
    void unchanged();
    // A download or its reading failed; the last good value stays.
    void failed(const QString& plainError);
    // The value is in place but its copy could not be written.
    void copyNotSaved(const QString& error);

private:
    void Answer(int generation, const HttpReply& r);
    void Fail(const HttpReply& r, const std::string& readError, const QString& plain);
    void KeepCopy(const QByteArray& body);

    FeedSpec spec_;
    QString requestKey_;
    FailureWords failureWords_;
    DataServerClient& client_;
    Clock now_;
    Reader read_;
    std::any value_;
    TDateTime fetchedAt_ = 0;
    TDateTime requestedAt_ = 0;
    QDateTime lastModified_;
    TDateTime expiresAt_ = 0;
    bool running_ = false;
    int generation_ = 0;
    QString error_;
};

}  // namespace velmora
