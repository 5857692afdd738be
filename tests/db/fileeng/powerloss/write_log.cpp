/*
 * Prepares the environment for a recorded run and afterwards decodes the binary log that run
 * leaves. The two halves share no state; they meet at the log path, and the 48-byte head read here
 * must match the layout the recorder writes.
 */
#include "tests/db/fileeng/powerloss/write_log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace powerloss {

namespace {

// Builds the value from the highest byte down, so bytes 01 02 with n = 2 give 0x0201, or 513. The
// caller must have checked that at + n lies within bytes.
uint64_t Get(const std::string& bytes, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

} // namespace

std::vector<std::string> RecordingEnvironment(const std::string& recorder_path, const std::string& folder,
                                              const std::string& log_path) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("QN_RECORD_", 0) != 0 &&
            entry.rfind("ASAN_OPTIONS=", 0) != 0)
            env.push_back(entry);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // An inherited "a=1" becomes "a=1:verify_asan_link_order=0"; an unset or empty value adds no
    // stray colon.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && asan[0] ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    env.push_back("LD_PRELOAD=" + recorder_path);
    env.push_back("QN_RECORD_FOLDER=" + folder);
    env.push_back("QN_RECORD_LOG=" + log_path);
    return env;
}

std::vector<LogRecord> ReadWriteLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // tellg gives -1 when the file did not open; clamped to 0, it yields no bytes and so no
    // records.
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<LogRecord> out;
    constexpr size_t kHead = 48;
    for (size_t at = 0; at + kHead <= bytes.size();) {
        const size_t n1 = Get(bytes, at + 40, 2), n2 = Get(bytes, at + 42, 2), size = Get(bytes, at + 44, 4);
        if (at + kHead + n1 + n2 + size > bytes.size())
            break;
        LogRecord record;
        record.kind = static_cast<Recorded>(Get(bytes, at, 4));
        record.flags = static_cast<uint32_t>(Get(bytes, at + 4, 4));
        record.step = Get(bytes, at + 8, 8);
        record.result = static_cast<int64_t>(Get(bytes, at + 16, 8));
        record.offset = static_cast<int64_t>(Get(bytes, at + 24, 8));
        record.fd = static_cast<int32_t>(Get(bytes, at + 32, 4));
        record.error = static_cast<int32_t>(Get(bytes, at + 36, 4));
        size_t next = at + kHead;
        record.name = bytes.substr(next, n1);
        record.to = bytes.substr(next += n1, n2);
        record.data = bytes.substr(next += n2, size);
        out.push_back(std::move(record));
        // With at = 0, n1 = 3, n2 = 0 and size = 10, next ends at 51 and the following head starts
        // at 61.
        at = next + size;
    }
    return out;
}

} // namespace powerloss
