#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: serves fixture
// bodies per path and injects faults (error statuses, slow answers, bodies
// cut short, dropped connections). Event-driven on the thread that owns it,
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
    QStringList log_;
    QList<Request> requests_;
    QHash<QString, Headers> headers_;
};

}  // namespace velmora::test
