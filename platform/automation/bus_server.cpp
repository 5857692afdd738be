#include "platform/automation/bus_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <cassert>
#include <map>
#include <memory>

#include "platform/os/post_queue.h"

namespace plat {
namespace {

constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
constexpr const char* kPeer = "org.freedesktop.DBus.Peer";
constexpr const char* kFailed = "org.freedesktop.DBus.Error.Failed";
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kUnknownProperty = "org.freedesktop.DBus.Error.UnknownProperty";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

const char* Signature(VARTYPE type) {
    return type == VT_BOOL ? "b" : "s";
}

class BusAdapter;

// What the server holds while it serves: the description, the object the
// clients share, and a watcher per client. The object is held by its
// clients, one reference each, or, while none is there and the linger runs,
// by the server alone (one reference); it is null otherwise.
struct Served {
    BusObject object;
    IDispatch* dispatch = nullptr;
    std::map<QString, std::unique_ptr<QDBusServiceWatcher>> clients;
    BusAdapter* adapter = nullptr;
    QTimer linger; // runs while the server alone holds the object
};
std::unique_ptr<Served> served;

const BusMember* FindMember(const QString& name, bool property) {
    assert(served); // calls arrive only while an object is served
    for (const BusMember& m : served->object.members)
        if (m.property == property && name == QString::fromStdString(m.name))
            return &m;
    return nullptr;
}

void ClientLeave(const QString& name) {
    if (!served)
        return;
    auto it = served->clients.find(name);
    if (it == served->clients.end())
        return;
    // The watcher may be the one whose signal runs now: free it later.
    it->second.release()->deleteLater();
    served->clients.erase(it);
    if (!served->dispatch)
        return;
    // The last client's reference stays with the server for the linger.
    if (served->clients.empty() && served->object.linger.count() > 0) {
        served->linger.start(served->object.linger);
        return;
    }
    // The client's reference; with the last one the object goes.
    IDispatch* dispatch = served->dispatch;
    if (served->clients.empty())
        served->dispatch = nullptr;
    dispatch->Release();
}

// The linger ran out with no client back: the server's reference goes.
void LingerEnd() {
    if (!served || !served->clients.empty() || !served->dispatch)
        return;
    IDispatch* dispatch = served->dispatch;
    served->dispatch = nullptr;
    dispatch->Release();
}

// The client's first call gives it its reference and a watcher of its name.
bool ClientJoin(const QString& name, const QDBusConnection& connection) {
    assert(served);
    if (served->clients.count(name))
        return served->dispatch != nullptr;
    if (!served->dispatch) {
        served->dispatch = served->object.make ? served->object.make() : nullptr;
        if (!served->dispatch)
            return false;
    } else if (served->clients.empty()) {
        served->linger.stop(); // the server's reference passes to this client
    } else {
        served->dispatch->AddRef();
    }
    auto watcher =
        std::make_unique<QDBusServiceWatcher>(name, connection, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [](const QString& gone) { ClientLeave(gone); });
    served->clients[name] = std::move(watcher);
    // Every client holds a reference of the one object.
    assert(served->dispatch && !served->clients.empty());
    return true;
}

bool ToVariant(const QVariant& in, VARTYPE type, VARIANT& out) {
    if (type == VT_BOOL) {
        if (in.metaType().id() != QMetaType::Bool)
            return false;
        out.vt = VT_BOOL;
        out.boolVal = in.toBool() ? -1 : 0;
        return true;
    }
    if (in.metaType().id() != QMetaType::QString)
        return false;
    const QString text = in.toString();
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<uint32_t>(text.size()));
    return true;
}

QVariant FromVariant(const VARIANT& v, VARTYPE type) {
    if (type == VT_BOOL) {
        switch (v.vt) {
        case VT_BOOL:
            return QVariant(v.boolVal != 0);
        case VT_I2:
            return QVariant(v.iVal != 0);
        case VT_I4:
            return QVariant(v.lVal != 0);
        default:
            return QVariant(false);
        }
    }
    if (v.vt == VT_BSTR && v.bstrVal)
        return QVariant(QString::fromUtf16(v.bstrVal, SysStringLen(v.bstrVal)));
    return QVariant(QString());
}

QDBusMessage Failure(const QDBusMessage& call, HRESULT code, const EXCEPINFO* exception = nullptr) {
    if (code == DISP_E_EXCEPTION && exception && exception->bstrDescription)
        return call.createErrorReply(
            kFailed, QString::fromUtf16(exception->bstrDescription, SysStringLen(exception->bstrDescription)));
    std::string text = AutomationErrorText(code);
    if (text.empty())
        text = "automation call failed";
    return call.createErrorReply(kFailed, QString::fromStdString(text));
}

// Invoke on the shared object: the arguments in reverse order, a property
// put's value as the named DISPID_PROPERTYPUT argument.
QDBusMessage Call(const QDBusMessage& call, const BusMember& member, uint16_t flags,
                  const QList<QVariant>& arguments) {
    std::u16string name(reinterpret_cast<const char16_t*>(QString::fromStdString(member.name).utf16()));
    const char16_t* names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = served->dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr != S_OK)
        return Failure(call, hr);
    const std::vector<VARTYPE> types =
        flags == DISPATCH_PROPERTYPUT ? std::vector<VARTYPE>{member.result} : member.arguments;
    if (arguments.size() != static_cast<qsizetype>(types.size()))
        return call.createErrorReply(kInvalidArgs, "wrong number of arguments");
    std::vector<VARIANT> args(types.size());
    bool ok = true;
    for (size_t i = 0; i < types.size() && ok; ++i)
        ok = ToVariant(arguments[static_cast<qsizetype>(i)], types[i], args[types.size() - 1 - i]);
    QDBusMessage reply;
    if (!ok) {
        reply = call.createErrorReply(kInvalidArgs, "an argument has the wrong type");
    } else {
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params;
        params.rgvarg = args.empty() ? nullptr : args.data();
        params.cArgs = static_cast<uint32_t>(args.size());
        if (flags == DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        VARIANT result;
        EXCEPINFO exception;
        uint32_t argument_error = 0;
        hr = served->dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception,
                                      &argument_error);
        if (hr != S_OK) {
            reply = Failure(call, hr, &exception);
        } else if (flags == DISPATCH_PROPERTYGET) {
            reply = call.createReply(QVariant::fromValue(QDBusVariant(FromVariant(result, member.result))));
        } else if (flags == DISPATCH_METHOD && member.result != VT_EMPTY) {
            reply = call.createReply(FromVariant(result, member.result));
        } else {
            reply = call.createReply();
        }
        VariantClear(&result);
        ClearExcepInfo(&exception);
    }
    for (VARIANT& v : args)
        VariantClear(&v);
    return reply;
}

QDBusMessage Answer(const QDBusMessage& call) {
    const QString interface = call.interface();
    const QList<QVariant> args = call.arguments();
    const QString own = QString::fromStdString(served->object.interface);
    if (interface == kPropertiesInterface) {
        const QString member = call.member();
        if (args.size() < 2)
            return call.createErrorReply(kInvalidArgs, "interface and property expected");
        if (args[0].toString() != own)
            return call.createErrorReply(kUnknownProperty, "no such interface");
        const BusMember* property = FindMember(args[1].toString(), true);
        if (!property)
            return call.createErrorReply(kUnknownProperty, "no such property");
        if (member == "Get")
            return Call(call, *property, DISPATCH_PROPERTYGET, {});
        if (member == "Set" && args.size() == 3)
            return Call(call, *property, DISPATCH_PROPERTYPUT,
                        {qvariant_cast<QDBusVariant>(args[2]).variant()});
        return call.createErrorReply(kUnknownMethod, "no such method");
    }
    if (!interface.isEmpty() && interface != own)
        return call.createErrorReply(kUnknownMethod, "no such interface");
    const BusMember* method = FindMember(call.member(), false);
    if (!method)
        return call.createErrorReply(kUnknownMethod, "no such method");
    return Call(call, *method, DISPATCH_METHOD, args);
}

QString IntrospectionXml();

// Runs on the GUI thread: the automation object is not thread-safe.
void Dispatch(const QDBusMessage& call, QDBusConnection connection) {
    if (!served)
        return;
    // Looking at the object or pinging its peer uses no object: no reference.
    // The properties are not listed (reading one is a call on the object),
    // so that a look neither makes the object nor lets the server end.
    const bool listing = call.interface() == kPropertiesInterface && call.member() == "GetAll";
    if (call.interface() == kIntrospectable || call.interface() == kPeer || listing) {
        if (listing)
            connection.send(call.createReply(QVariant::fromValue(QVariantMap())));
        else if (call.member() == "Introspect")
            connection.send(call.createReply(IntrospectionXml()));
        else if (call.member() == "Ping")
            connection.send(call.createReply());
        else
            connection.send(call.createErrorReply(kUnknownMethod, "no such method"));
        return;
    }
    const QString client = call.service();
    QDBusMessage reply;
    if (!ClientJoin(client, connection))
        reply = call.createErrorReply(kFailed, "the object cannot be made");
    else
        reply = Answer(call);
    if (call.isReplyRequired())
        (void)connection.send(reply); // a client gone meanwhile gets no answer
    // A client that left before its watcher was set would hold its reference for ever.
    if (served && connection.interface() && !connection.interface()->isServiceRegistered(client).value())
        ClientLeave(client);
}

class BusAdapter final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Qt may call this inside any of its event processing, also inside a
        // paint or a modal loop of ours: the call runs at the loop's next
        // idle pass instead, as posted work does.
        PostToGuiThread([message, connection] { Dispatch(message, connection); });
        return true;
    }

    QString introspect(const QString&) const override { return IntrospectionXml(); }
};

// The object's interface and the standard ones it answers, as a bus node.
QString IntrospectionXml() {
    const BusObject& object = served->object;
    QString xml = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                  "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";
    xml += QString("<interface name=\"%1\">\n").arg(QString::fromStdString(object.interface));
    for (const BusMember& m : object.members) {
        if (m.property) {
            xml += QString("  <property name=\"%1\" type=\"%2\" access=\"readwrite\"/>\n")
                       .arg(QString::fromStdString(m.name), Signature(m.result));
            continue;
        }
        xml += QString("  <method name=\"%1\">\n").arg(QString::fromStdString(m.name));
        for (VARTYPE a : m.arguments)
            xml += QString("    <arg type=\"%1\" direction=\"in\"/>\n").arg(Signature(a));
        if (m.result != VT_EMPTY)
            xml += QString("    <arg type=\"%1\" direction=\"out\"/>\n").arg(Signature(m.result));
        xml += "  </method>\n";
    }
    xml += "</interface>\n"
           "<interface name=\"org.freedesktop.DBus.Properties\">\n"
           "  <method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
           "<arg type=\"v\" direction=\"out\"/></method>\n"
           "  <method name=\"Set\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
           "<arg type=\"v\" direction=\"in\"/></method>\n"
           "  <method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" "
           "direction=\"out\"/></method>\n"
           "</interface>\n"
           "<interface name=\"org.freedesktop.DBus.Introspectable\">\n"
           "  <method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>\n"
           "</interface>\n"
           "<interface name=\"org.freedesktop.DBus.Peer\">\n"
           "  <method name=\"Ping\"/>\n"
           "</interface>\n</node>\n";
    return xml;
}

} // namespace

bool BusServe(BusObject object) {
    if (served)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto state = std::make_unique<Served>();
    state->adapter = new BusAdapter;
    const QString path = QString::fromStdString(object.path);
    if (!bus.registerVirtualObject(path, state->adapter, QDBusConnection::SingleNode)) {
        delete state->adapter;
        return false;
    }
    if (!bus.registerService(QString::fromStdString(object.service))) {
        bus.unregisterObject(path);
        delete state->adapter;
        return false;
    }
    state->object = std::move(object);
    state->linger.setSingleShot(true);
    QObject::connect(&state->linger, &QTimer::timeout, [] { LingerEnd(); });
    served = std::move(state);
    return true;
}

void BusServeEnd() {
    if (!served)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromStdString(served->object.service));
    bus.unregisterObject(QString::fromStdString(served->object.path));
    std::unique_ptr<Served> state = std::move(served);
    state->linger.stop();
    delete state->adapter;
    state->clients.clear();
    if (state->dispatch)
        state->dispatch->Release();
}

int BusClientCount() {
    return served ? static_cast<int>(served->clients.size()) : 0;
}

} // namespace plat
