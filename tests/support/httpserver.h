#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: serves fixture
// bodies per path and injects faults (error statuses, slow answers, bodies
// cut short, dropped connections, bodies
// trickling in, bodies without a declared length). Event-driven on the thread that owns it,
// so a test waiting in an event loop is served while it waits.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace velmora::test {

struct Route {
    int status = 200;
    QByteArray body;
    int delayMs = 0;         // wait this long before answering
    bool cutShort = false;   // declare the full length, send half, close
    bool drop = false;       // close the connection without answering
    // How the end of the body is told: by Content-Length, by chunks
    // (Transfer-Encoding: chunked) or by closing the connection.
    enum class Framing { Length, Chunked, Close };
    Framing framing = Framing::Length;
    // Above 0: the body goes out in `trickleParts` pieces, one every
    // `trickleMs` (each gap shorter than a silence time-out, the whole
    // longer than a request may take).
    int trickleParts = 0;
    int trickleMs = 0;
    // The end never comes: no last chunk, no close (for a declared length,
    // the last piece is held back).
    bool neverEnds = false;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// One request as the server read it.
struct Request {
    QString path;                          // with the query, as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer();
    ~HttpServer() override;

    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Paths as requested, e.g. "/index.html". Unknown paths answer 404.
    void set(const QString& path, const Route& route);
    void setBody(const QString& path, const QByteArray& body) { set(path, Route{200, body}); }
    // Extra response headers of a path, e.g. {"Expires", "Mon, 14 Dec 2026
    // 21:00:00 GMT"}, or {"Location", "http://elsewhere/"} with a 3xx status.
    void setHeaders(const QString& path, const Headers& headers) { headers_[path] = headers; }
    // The usual probe page.
    void serveIndex() { setBody("/index.html", "<html>ok</html>"); }

    int hits(const QString& path) const { return hits_.value(path); }
    int totalHits() const;
    // Pieces of trickled bodies written for a path (a piece is not written
    // once the client has closed the connection).
    int piecesSent(const QString& path) const { return pieces_.value(path); }
    QStringList requested() const { return log_; }
    // Every request in order, with its headers.
    const QList<Request>& requests() const { return requests_; }

private:
    void onConnection();
    void onReadable(QTcpSocket* s);
    void answer(QTcpSocket* s, const QString& path);

    QTcpServer* server_;
    QHash<QString, Route> routes_;
    QHash<QString, int> hits_;
    QHash<QString, int> pieces_;
    QStringList log_;
    QList<Request> requests_;
    QHash<QString, Headers> headers_;
};

}  // namespace velmora::test
