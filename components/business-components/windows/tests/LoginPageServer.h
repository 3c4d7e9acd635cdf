#pragma once
// A loopback HTTP server that serves a stand-in login page: the page counts its visits in
// local storage and in a cookie and shows both in its title, e.g. "storage=2;cookie=visits=2".

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LoginPageServer {
  public:
    LoginPageServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        port_ = server_.serverPort();
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }

    bool isListening() const { return server_.isListening(); }
    // Stops taking connections; listen() takes them again on the same port.
    void close() { server_.close(); }
    bool listen() { return server_.listen(QHostAddress::LocalHost, port_); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                static const QByteArray page =
                    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>"
                    "var n = Number(localStorage.getItem('visits') || 0) + 1;"
                    "localStorage.setItem('visits', String(n));"
                    "var seen = document.cookie;"
                    "document.cookie = 'visits=' + n + '; path=/';"
                    "document.title = 'storage=' + n + ';cookie=' + seen;"
                    "</script></body></html>";
                QByteArray response =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                    "Cache-Control: no-store\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(page.size()) + "\r\n\r\n" + page;
                socket->write(response);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer server_;
    quint16 port_ = 0;
};
