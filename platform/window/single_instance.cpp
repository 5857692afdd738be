#include "platform/window/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>

#include "platform/window/window_system.h"

namespace plat {
namespace {

constexpr int kConnectMs = 500;
constexpr int kWriteMs = 500;
const char kRequest[] = "raise\n";

QLocalServer* g_server = nullptr;

// Per user: the server's socket lives in the user's runtime folder, and the
// user id keeps two users of one machine apart where that folder is shared.
QString ServerName(const char* name) {
    return QString("qncorvel-%1-%2").arg(getuid()).arg(QString::fromLatin1(name));
}

} // namespace

bool SingleInstanceClaim(const char* name, std::function<void()> on_request) {
    if (name == nullptr || *name == '\0') {
        return true;
    }
    detail::EnsureApplication();
    const QString server_name = ServerName(name);
    {
        QLocalSocket probe;
        probe.connectToServer(server_name);
        if (probe.waitForConnected(kConnectMs)) {
            probe.write(kRequest);
            probe.waitForBytesWritten(kWriteMs);
            probe.disconnectFromServer();
            return false;
        }
    }
    SingleInstanceRelease();
    QLocalServer::removeServer(server_name); // a socket file left by a copy that died
    g_server = new QLocalServer;
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!g_server->listen(server_name)) {
        delete g_server;
        g_server = nullptr;
        return true; // nobody else holds the name; run without the rule
    }
    QObject::connect(g_server, &QLocalServer::newConnection, g_server, [on_request] {
        while (QLocalSocket* peer = g_server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, on_request] {
                if (peer->readAll().contains(kRequest[0]) && on_request) {
                    on_request();
                }
            });
        }
    });
    return true;
}

void SingleInstanceRelease() {
    if (g_server == nullptr) {
        return;
    }
    g_server->close();
    delete g_server;
    g_server = nullptr;
}

} // namespace plat
