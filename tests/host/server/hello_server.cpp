// An application server for the executable's end-to-end test: it serves the
// resources of one binary project to one client, without a key (the test's
// settings allow a plain session), and writes what it was asked to a log.
//
//   hello_server PROJECT.qnb LOG
//
// Prints "port N" when it listens; ends when the client closes.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/defs/node.h"
#include "core/error.h"
#include "core/message_text.h"
#include "fake_server.h"
#include "host/server/client_socket.h"
#include "project/project.h"

namespace {

// Gives the text of the first direct child that has this id and whose text GetMessageText can get.
// A matching child without text is passed over, and an empty result can mean either no match or an
// empty text.
std::string Field(const XiResNodeImp* composite, int32_t id) {
    for (int32_t i = 0; i < composite->GetChildCount(); ++i) {
        XiString text;
        if (composite->ChildAt(i)->GetKeywordId() == id && GetMessageText(composite->ChildAt(i), text))
            return text.c_str();
    }
    return std::string();
}

// The resource's stamp, type and tree, as a 4500 answer carries them; only
// the empty stamp for a name the project does not have.
XiResNode ResourceAnswer(XiResProjectImp& project, const std::string& name) {
    const int32_t index = project.FindResourceIndex(XiString(name.c_str()));
    // A negative index is the only case answered with an empty stamp. No type or definition
    // follows it.
    if (index < 0)
        return NewMessage({NewTextProperty(kServerTagServerStamp, XiString())});
    const XiResResourceEntry* entry = project.GetResourceEntry(index);
    // A string resource is answered as type 1059, whatever its entry gives as type id; the same
    // number becomes the keyword of the definition below.
    const int32_t type = entry->isStringResource ? 1059 : entry->GetTypeId();
    XiResource reader;
    project.GetResource(reader, XiString(name.c_str()), 0, XiString(), 0);
    XiResNode definition = NewCompositeProperty(type, {});
    // When no tree could be read, the definition stays an empty composite, but stamp and type are
    // still sent.
    if (reader.IsSet()) {
        const XiResNode& root = reader->GetRoot();
        // The root itself is not sent. Its children move under the new composite, which takes the
        // root's place.
        for (int32_t i = 0; i < root->GetChildCount(); ++i) {
            XiResNode child;
            root->GetChild(child, i);
            definition->AddChild(child, 0);
        }
    }
    XiResNode typeNode = NewMessageProperty(kServerTagResourceType, kXiKindLong);
    (void)typeNode->SetValue(XiValue(type));
    // A held resource without a timestamp gets "T1", because an empty stamp would read as a name
    // the project lacks.
    const XiString stamp = entry->timestamp.IsEmpty() ? XiString("T1") : entry->timestamp;
    return NewMessage({NewTextProperty(kServerTagServerStamp, stamp), typeNode, definition});
}

// Lists the names of the string resources in index order; a project with none gives an empty
// message.
XiResNode StringNames(XiResProjectImp& project) {
    XiResNode answer = NewMessage({});
    for (int32_t i = 0; i < project.GetResourceCount(); ++i)
        if (project.GetResourceEntry(i)->isStringResource)
            answer->AddChild(NewTextProperty(1, project.GetResourceEntry(i)->name, kXiKindName),
                             kXiLinkParent);
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROJECT.qnb LOG\n", argv[0]);
        return 2;
    }
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    XiResProject project(
        new XiResProjectImp(XiString(argv[1]), errors, XiString(), XiString(), XiResScope(), 0, 0, 0));
    // A project that reported errors ends the program before a port is printed. Just the first
    // error is shown.
    if (errors->GetErrorCount() > 0) {
        std::fprintf(stderr, "hello_server: %s\n", errors->GetErrorAt(0)->GetMessage().c_str());
        return 1;
    }
    std::ofstream log(argv[2]);
    // The handler borrows project and log by reference, so main must stay in Join until it has
    // ended.
    FakeServer server([&](FakeServer& s) {
        s.SetReadTimeout(-1);
        for (uint32_t sequence = 1;; ++sequence) {
            FakeServer::Frame frame;
            XiNetworkResource message = s.ReadMessage(&frame);
            // An empty message is the one way out of this endless loop.
            if (message.IsEmpty())
                return;
            const int32_t tag = FirstId(message);
            const XiResNodeImp* first = message->GetRoot()->ChildAt(0);
            // Tags without a branch below still get this empty message as their reply.
            XiResNode answer = NewMessage({});
            if (tag == kServerTagResourceRequest) {
                const std::string name = Field(first, kServerTagName);
                const bool held = project->FindResourceIndex(XiString(name.c_str())) >= 0;
                // A line reads like: tag, Main, 'T1', held. The endl flushes it, so the log can be
                // read while the server still runs.
                log << tag << " " << name << " '" << Field(first, kServerTagTimeStamp) << "' "
                    << (held ? "held" : "missing") << std::endl;
                answer = ResourceAnswer(*project, name);
            } else {
                log << tag << std::endl;
            }
            if (tag == kServerTagNoData)
                answer = StringNames(*project);
            if (tag == kServerTagHello)
                answer = NewMessage({NewCompositeProperty(
                    kServerTagCapability, {NewTextProperty(kServerTagName, XiString("ZipResources")),
                                           NewTextProperty(kServerTagCapabilityValue, XiString("True"))})});
            // Only the zipped bit of the request is carried over, so a plain request gets a plain
            // answer.
            s.Send(answer, sequence, frame.header.sequence, frame.header.flags & kMessageZipped);
        }
    });
    std::printf("port %u\n", server.GetPort());
    // Output to a pipe is buffered, and Join blocks next; without the flush a waiting reader would
    // not learn the port.
    std::fflush(stdout);
    server.Join();
    ClearStringTable(); // the project's strings are the process's
    return 0;
}
