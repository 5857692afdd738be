#include "core/error.h"

#include <cstdio>

namespace {

// Holder of the current receiver. Constant-initialised, so that reports made
// while other statics are built find it empty; it lets go of the receiver at
// exit and stays empty afterwards.
struct ErrorSinkSlot {
    XiError handle;
    ~ErrorSinkSlot() { handle.Reset(); }
};
constinit ErrorSinkSlot g_sink;

// True while a report is being passed to the current receiver. A receiver
// that reports on to others from within its Report (a group making its
// records, a receiver that forwards) would otherwise be handed the same error
// again, without end.
bool g_inSink = false;

// A string made without a text: it shares the common empty body that a fresh
// receiver's message holds.
const XiString g_noMessage;

// Keeps reports from reaching the current receiver while it lasts.
class SinkPause {
public:
    explicit SinkPause(bool pause) noexcept : old_(g_inSink) { g_inSink = g_inSink || pause; }
    ~SinkPause() { g_inSink = old_; }
    SinkPause(const SinkPause&) = delete;
    SinkPause& operator=(const SinkPause&) = delete;

private:
    bool old_;
};

void PassToSink(const XiErrorImp* from, int32_t code, const XiString& message) {
    XiErrorImp* sink = g_sink.handle.Get();
    if (!sink || sink == from || g_inSink)
        return;
    XiError hold(sink);  // the receiver may replace the sink while it reports
    SinkPause pause(true);
    sink->Report(code, message);
}

}  // namespace

const XiError& XiErrorSink() noexcept { return g_sink.handle; }

void SetErrorSink(const XiError& receiver) { g_sink.handle = receiver; }

// ---- XiErrorImp ----

int32_t XiErrorImp::GetCode() const { return code_; }

XiString XiErrorImp::GetMessage() const { return message_; }

bool XiErrorImp::Report(int32_t code, const XiString& message) {
    code_ = code;
    message_ = message;
    PassToSink(this, code, message);
    return true;
}

void XiErrorImp::Clear() {
    // Every statement group clears its receiver when it ends, and most often
    // nothing was reported since: the state is then already the fresh one.
    if (code_ == 0 && message_.SharesBodyWith(g_noMessage))
        return;
    code_ = 0;
    message_ = XiString();
}

bool XiErrorImp::ForwardTo(const XiError& receiver) {
    if (receiver.IsEmpty())
        return false;
    return receiver->Report(code_, message_);
}

// ---- XiErrorGroupImp ----

bool XiErrorGroupImp::Report(int32_t code, const XiString& message) {
    // A group that is itself the current receiver keeps its records to itself.
    SinkPause pause(XiErrorSink().Get() == this);
    if (limit_ != 0 && errors_.GetCount() >= limit_) {
        if (errors_.GetCount() == limit_) {
            XiError marker = XiMake<XiErrorImp>();
            marker->Report(0, "Error limit exceeded");
            errors_.Append(marker);
        }
        return false;
    }
    XiErrorImp::Report(code, message);
    XiError record = XiMake<XiErrorImp>();
    record->Report(code, message);
    errors_.Append(record);
    return true;
}

void XiErrorGroupImp::Clear() {
    XiErrorImp::Clear();
    errors_.RemoveAll();
}

bool XiErrorGroupImp::ForwardTo(const XiError& receiver) {
    if (receiver.IsEmpty())
        return false;
    // Only the errors held now: forwarding to this group itself appends.
    const int32_t count = errors_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        XiErrorImp* error = errors_.AtAs<XiErrorImp>(i);
        if (!receiver->Report(error->GetCode(), error->GetMessage()))
            return false;
    }
    return true;
}

// ---- XiErrorFileImp ----

bool XiErrorFileImp::Report(int32_t code, const XiString& message) {
    XiErrorImp::Report(code, message);
    if (fileName_.IsEmpty())
        return true;
    FILE* file = std::fopen(fileName_.c_str(), "a+");
    if (!file)
        return true;
    std::fprintf(file, "Error %d: %s\n", static_cast<int>(code), message.c_str());
    std::fclose(file);
    return true;
}
