// The message-frame target: a body received from a server, read the way the
// session reads it. The first byte picks the path: 0 a plain body read in
// place, 1 a plain body whose block the message may take over, 2 a zipped
// body unzipped (bounded by the largest message) and then read. An
// encrypted body is a plain or zipped body once decrypted with the
// session's stream cipher, so these paths cover what decryption hands on.
#include <cstdlib>

#include "fuzz/fuzz_entries.h"
#include "host/server/message_frame.h"

namespace {

// Far below the session's default, so that a run spends its time on the
// reader rather than on allocations the bound allows anyway.
constexpr uint32_t kLargest = 1u << 20;

void ReadAdopted(MessageBytes& body, uint32_t size, const MessageHeader& header) {
    XiNetworkResource message = ReadMessageBody(body, size, XiResScope(), header);
    (void)message;
}

} // namespace

int FuzzMessageFrame(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > kLargest)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* body = data + 1;
    const auto length = static_cast<uint32_t>(size - 1);
    MessageHeader header;
    header.length = length;
    switch (mode % 3) {
    case 0: {
        XiNetworkResource message = ReadMessageBody(body, length, XiResScope(), header);
        (void)message;
        break;
    }
    case 1: {
        MessageBytes copy(body, body + length);
        ReadAdopted(copy, length, header);
        break;
    }
    default: {
        header.flags = kMessageZipped;
        MessageBytes unzipped;
        if (!UnzipMemory(body, length, kLargest, unzipped))
            break;
        if (unzipped.size() > kLargest)
            std::abort(); // the bound is the unzip's own promise
        ReadAdopted(unzipped, static_cast<uint32_t>(unzipped.size()), header);
        break;
    }
    }
    return 0;
}
