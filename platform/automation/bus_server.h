#pragma once
// Serves one dispatch object to other processes over the session bus, the
// way an out-of-process automation server serves its objects: a well-known
// bus name of the program, one object path, one interface whose methods and
// read-write properties are the object's members. Each call becomes Invoke
// on the GUI thread; texts cross the bus as UTF-8. Every client that calls
// holds one reference on the object until its bus connection goes; the
// object is made when the first client calls. Looking at the object
// (Introspect, Peer, Properties.GetAll) makes no object and holds nothing.
// A failure that the object describes (DISP_E_EXCEPTION) reaches the caller
// as a D-Bus error whose message is the description.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/automation.h"

namespace plat {

struct BusMember {
    std::string name;               // the member's name, as GetIDsOfNames knows it
    bool property = false;          // a read-write property (get and put), else a method
    std::vector<VARTYPE> arguments; // VT_BSTR or VT_BOOL, of a method
    VARTYPE result = VT_EMPTY;      // VT_BOOL, VT_BSTR or VT_EMPTY (no answer); a property's type
};

struct BusObject {
    std::string service; // the well-known name claimed
    std::string path;
    std::string interface;
    std::vector<BusMember> members;
    // Makes the object for the first client; the server owns the reference.
    std::function<IDispatch*()> make;
    // How long the object outlives its last client: a client that calls
    // once and leaves (a shell's one-shot call) and then calls again finds
    // the same object. Zero releases it as the last client goes.
    std::chrono::milliseconds linger{0};
};

// Claims the name and serves the object until BusServeEnd; false when there
// is no session bus, the name is taken, or a server already runs.
bool BusServe(BusObject object);
// Gives up the name and every client's reference.
void BusServeEnd();
// The number of clients holding the object.
int BusClientCount();

} // namespace plat
