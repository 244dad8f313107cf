/*
 * Answers HTTP requests on loopback from a table of routes, each of which can also ask for a
 * faulty or slow reply. A new connection gets an empty buffer stored on its socket; arriving bytes
 * are added to it, and each complete request head is cut off, logged and passed to answer(). That
 * builds the whole reply as a list of pieces, then writes them at once or by timers. Everything
 * runs from the event loop, so the owning thread must keep it turning for requests to be served.
 */
#include "support/httpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace velmora::test {

HttpServer::HttpServer() : server_(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, so port() and baseUrl() are only known once this
    // has succeeded.
    if (!server_->listen(QHostAddress::LocalHost, 0)) qFatal("test server cannot listen");
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

HttpServer::~HttpServer() = default;

quint16 HttpServer::port() const { return server_->serverPort(); }

QString HttpServer::baseUrl() const { return QString("http://127.0.0.1:%1").arg(port()); }

void HttpServer::set(const QString& path, const Route& route) { routes_[path] = route; }

int HttpServer::totalHits() const {
    int n = 0;
    for (int v : hits_) n += v;
    return n;
}

void HttpServer::onConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        s->setProperty("buffer", QByteArray());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void HttpServer::onReadable(QTcpSocket* s) {
    QByteArray buf = s->property("buffer").toByteArray() + s->readAll();
    // Serve every complete request in the buffer (keep-alive may pipeline).
    for (;;) {
        const int end = buf.indexOf("\r\n\r\n");
        // An incomplete head stays in the buffer until more bytes arrive.
        if (end < 0) break;
        const QByteArray head = buf.left(end);
        buf.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString("/");
        // Counted before answering, so dropped and delayed requests show up in the hits too.
        hits_[path] += 1;
        log_ << path;
        Request req;
        req.path = path;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0) req.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        requests_ << req;
        answer(s, path);
    }
    s->setProperty("buffer", buf);
}

void HttpServer::answer(QTcpSocket* s, const QString& path) {
    // Copied into the closure below, so a later set() does not change an answer that is still
    // waiting.
    const Route route = routes_.value(path, Route{404, "not found"});
    const Headers extra = headers_.value(path);
    // The socket may be deleted after a disconnect while a timer is pending; the guarded pointer
    // then turns null.
    QPointer<QTcpSocket> sock(s);
    auto send = [this, path, sock, route, extra] {
        if (!sock) return;
        if (route.drop) {
            sock->abort();
            return;
        }
        using Framing = Route::Framing;
        const bool close = route.cutShort || route.framing == Framing::Close;
        QByteArray reason = route.status < 400 ? "OK" : "Error";
        QByteArray out = "HTTP/1.1 " + QByteArray::number(route.status) + " " + reason + "\r\n" +
                         "Content-Type: text/plain\r\n";
        // Uses the full body even when cutShort halves it: 10 bytes are declared and 5 sent.
        if (route.framing == Framing::Length)
            out += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        if (route.framing == Framing::Chunked) out += "Transfer-Encoding: chunked\r\n";
        if (close) out += "Connection: close\r\n";
        for (const auto& h : extra) out += h.first + ": " + h.second + "\r\n";
        out += "\r\n";
        const QByteArray body = route.cutShort ? route.body.left(route.body.size() / 2) : route.body;
        // The body in pieces, each framed as the route asks.
        const int parts = std::max(1, route.trickleParts);
        QList<QByteArray> pieces;
        // Rounded up, so 10 bytes in 3 parts give a step of 4 and pieces of 4, 4 and 2.
        const qsizetype step = (body.size() + parts - 1) / parts;
        for (qsizetype at = 0; at < body.size(); at += std::max<qsizetype>(step, 1)) {
            QByteArray piece = body.mid(at, step);
            if (route.framing == Framing::Chunked)
                piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            pieces << piece;
        }
        if (route.framing == Framing::Chunked) pieces << "0\r\n\r\n";
        // With chunked framing this takes away the closing zero chunk; a lone piece is kept, since
        // it must carry the headers.
        if (route.neverEnds && pieces.size() > 1) pieces.removeLast();
        if (pieces.isEmpty()) pieces << QByteArray();
        pieces.front().prepend(out);
        for (int i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            auto write = [this, path, sock, piece = pieces[i], last, close, ends = !route.neverEnds] {
                if (!sock || sock->state() != QAbstractSocket::ConnectedState) return;
                pieces_[path] += 1;
                sock->write(piece);
                sock->flush();
                if (last && close && ends) sock->disconnectFromHost();
            };
            // Delays count from the same moment, hence the factor i: at 50 ms, pieces leave at 0,
            // 50 and 100.
            if (route.trickleParts > 0 && i > 0) QTimer::singleShot(i * route.trickleMs, this, write);
            else write();
        }
    };
    if (route.delayMs > 0) QTimer::singleShot(route.delayMs, this, send);
    else send();
}

}  // namespace velmora::test
