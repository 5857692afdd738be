// A client of the automation object that stays: it reads "bVisible" once on
// its own bus connection, prints "held true" or "held false", and keeps the
// connection (so its reference on the object) until its standard input
// closes. The probe uses it where one-shot callers would let the server end.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "bus_holder: no session bus\n");
        return 1;
    }
    QDBusMessage get = QDBusMessage::createMethodCall("org.qncorvel.Corvel", "/QN/Corvel",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.qncorvel.Corvel") << QString("bVisible");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "bus_holder: %s\n", reply.errorMessage().toUtf8().constData());
        return 1;
    }
    const bool visible = qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
    std::printf("held %s\n", visible ? "true" : "false");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
