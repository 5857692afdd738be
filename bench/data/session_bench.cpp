// The application-server session against a bare client on the same test
// server: round trips (10,000 requests of 200 bytes, each answered by 200
// bytes, every body RC4 from the key stream's first byte) and a 64 MiB
// package (zipped, then encrypted) fetched by one request. The bare client is
// the limit a session can reach: POSIX sockets, OpenSSL's RC4, zlib's
// inflate and CRC, the same frame bytes, no message tree. The server runs in
// a child process, so that the process time the pairing measures is the
// client's alone. Both sides check what they read (the answers' texts and
// reply numbers, the package's bytes) into one checksum per round. Memory is
// each side's own: the session keeps its freed package blocks for the next
// package, so only a process's first package pays for fresh pages; the bare
// client's malloc keeps the zipped body's block in its heap but maps the
// unzipped one afresh every time.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rc4.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "core/blob.h"
#include "host/server/client_socket.h"
#include "tests/host/server/fake_server.h"
#include "xin/services/crypt.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The bare client's receive buffers take what malloc gives without filling
// it first, as a client in C would: the receive and inflate write every
// byte before anything reads it.
template <typename T> struct Unfilled : std::allocator<T> {
    template <typename U> struct rebind { using other = Unfilled<U>; };
    Unfilled() noexcept = default;
    template <typename U> Unfilled(const Unfilled<U>&) noexcept {}
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using Buffer = std::vector<uint8_t, Unfilled<uint8_t>>;

constexpr int kRoundTrips = 10000;
constexpr size_t kPackageSize = 64u << 20;
constexpr int32_t kBareHello = 9; // the bare client's first message: take the fixed key
const Bytes kBareKey = {0x51, 0x4e, 0x17, 0x2a, 0x93, 0x08, 0xc4, 0x7d,
                        0xee, 0x30, 0x65, 0xb9, 0x0d, 0x82, 0xf1, 0x46};

// 190 characters: a string record of 200 bytes with its end mark.
const std::string kRequestText(190, 'q');
const std::string kAnswerText(190, 'a');

// Text-like bytes that zip about as well as a project's files do.
Bytes MakePackage() {
    Bytes bytes;
    bytes.reserve(kPackageSize);
    char line[64];
    for (uint32_t i = 0; bytes.size() < kPackageSize; ++i) {
        const int n = std::snprintf(line, sizeof line, "Record %08u Amount %u.%02u Name N%05u\n", i,
                                    (i * 7919u) % 100000u, i % 100u, (i * 31u) % 99991u);
        bytes.insert(bytes.end(), line, line + n);
    }
    bytes.resize(kPackageSize);
    return bytes;
}

void Put(Bytes& out, uint32_t value) {
    uint8_t word[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    out.insert(out.end(), word, word + 4);
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A cheap checksum of a large block: the sum of its words and its length.
uint64_t SumWords(uint64_t sum, const uint8_t* data, size_t size) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        sum += word;
    }
    for (; i < size; ++i)
        sum += data[i];
    return bench::MixValue(sum, size);
}

// Where a text sits in a serialized body (the bare client reads it there).
size_t OffsetOf(const Bytes& body, const std::string& text) {
    const auto at = std::search(body.begin(), body.end(), text.begin(), text.end());
    return at == body.end() ? 0 : static_cast<size_t>(at - body.begin());
}

Bytes Serialized(const XiResNode& message) {
    Bytes body;
    SerializeMessage(message, body);
    return body;
}

// ---- the server, in a child process: one FakeServer per connection ----

[[noreturn]] void ServeForever(int portPipe) {
    const Bytes packageBody = Serialized(MessageWith({BinaryNode(2, MakePackage())}));
    Bytes packageZipped;
    if (!ZipMemory(packageBody.data(), static_cast<uint32_t>(packageBody.size()), packageZipped))
        _exit(1);
    for (;;) {
        Bytes key;
        FakeServer server([&](FakeServer& s) {
            s.SetReadTimeout(60000);
            FakeServer::Frame frame;
            XiNetworkResource first = s.ReadMessage(&frame);
            if (FirstId(first) == kBareHello) {
                s.SetKey(kBareKey);
            } else {
                s.Send(MessageWith({BinaryNode(kServerTagServerKey, key)}), 1, frame.header.sequence);
                XiNetworkResource offer = s.ReadMessage(&frame);
                if (FirstId(offer) != kServerTagSessionKey)
                    return;
                const XiHandle<XiBlobImp>& b = offer->GetRoot()->ChildAt(0)->GetBlob();
                const Bytes blob(static_cast<const uint8_t*>(b->GetData()),
                                 static_cast<const uint8_t*>(b->GetData()) + b->GetSize());
                if (!s.AcceptSessionKey(blob))
                    return;
                s.Send(MessageWith({StringNode(kServerTagEncryptionAccepted, "")}), 2, frame.header.sequence);
            }
            const XiResNode answer = MessageWith({StringNode(1, kAnswerText.c_str())});
            for (uint32_t sequence = 10;; ++sequence) {
                XiNetworkResource request = s.ReadMessage(&frame);
                if (request.IsEmpty() || !request->Next())
                    return;
                const std::string text = request->GetString().c_str();
                if (text == "bye")
                    return;
                if (text != "package") {
                    s.Send(answer, sequence, frame.header.sequence, kMessageEncrypted);
                    continue;
                }
                Bytes out;
                Put(out, static_cast<uint32_t>(packageZipped.size()));
                Put(out, sequence);
                Put(out, frame.header.sequence);
                Put(out, kMessageZipped | kMessageEncrypted);
                Put(out, 0);
                const size_t head = out.size();
                out.insert(out.end(), packageZipped.begin(), packageZipped.end());
                FakeServer::Rc4(s.GetKey(), out.data() + head, packageZipped.size());
                s.SendRaw(out);
            }
        });
        key = server.MakeKey();
        // The key's digest goes with the port, so that the client can pin it.
        const uint32_t port = server.GetPort();
        const uint32_t keySize = static_cast<uint32_t>(key.size());
        if (::write(portPipe, &port, 4) != 4 || ::write(portPipe, &keySize, 4) != 4 ||
            ::write(portPipe, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
            _exit(1);
        server.Join();
    }
}

struct ServerProcess {
    pid_t pid = -1;
    int pipe = -1;
    bool Next(uint32_t& port, Bytes& key) {
        uint32_t size = 0;
        if (::read(pipe, &port, 4) != 4 || ::read(pipe, &size, 4) != 4 || size > 65536)
            return false;
        key.resize(size);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(pipe, key.data() + got, size - got);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
};

ServerProcess* g_server = nullptr;

// ---- our side: the session's own socket ----

std::vector<bench::Round> OurSide() {
    uint32_t port = 0;
    Bytes key;
    if (!g_server->Next(port, key))
        return {bench::Round{0, 0, false}};
    ServerSessionSettings settings;
    settings.trustedKeyDigest = ServerKeyDigest(key.data(), static_cast<uint32_t>(key.size()));
    auto socket = std::make_unique<CorvelClientSocket>(settings);
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    bool ok = socket->Connect("127.0.0.1", port);
    if (ok) {
        socket->ConnectToApplication("App", errors);
        ok = errors->GetErrorCount() == 0;
    }
    socket->SetOption("Encrypt", "1");
    std::vector<bench::Round> rounds;
    rounds.push_back(bench::TimeRound([&] {
        uint64_t sum = bench::kCheckStart;
        const XiResNode request = MessageWith({StringNode(1, kRequestText.c_str())});
        for (int i = 0; i < kRoundTrips && ok; ++i) {
            XiNetworkResource answer = socket->Request(request);
            if (answer.IsEmpty() || !answer->Next()) {
                ok = false;
                break;
            }
            const XiString& text = answer->GetString();
            sum = bench::Mix(sum, text.c_str(), static_cast<size_t>(text.GetLength()));
            sum = bench::MixValue(sum, answer->GetSequence() - 10 - static_cast<uint32_t>(i));
        }
        return sum;
    }));
    rounds.back().ok = ok;
    rounds.push_back(bench::TimeRound([&] {
        XiNetworkResource answer = socket->Request(MessageWith({StringNode(1, "package")}));
        if (answer.IsEmpty() || answer->GetRoot()->GetChildCount() == 0) {
            ok = false;
            return uint64_t{0};
        }
        const XiHandle<XiBlobImp>& blob = answer->GetRoot()->ChildAt(0)->GetBlob();
        return SumWords(0, static_cast<const uint8_t*>(blob->GetData()), blob->GetSize());
    }));
    rounds.back().ok = ok;
    (void)socket->SendMessage(MessageWith({StringNode(1, "bye")}));
    return rounds;
}

// ---- the bare client ----

class BareClient {
public:
    bool Connect(uint32_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const int one = 1;
        (void)::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BareClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // One frame of the body, encrypted when asked (a copy: the body stays plain).
    bool Send(const Bytes& plain, uint32_t flags) {
        out_.clear();
        Put(out_, static_cast<uint32_t>(plain.size()));
        Put(out_, ++sequence_);
        Put(out_, 0);
        Put(out_, flags);
        Put(out_, 0);
        out_.resize(20 + plain.size());
        if (flags & kMessageEncrypted)
            Rc4(plain.data(), out_.data() + 20, plain.size());
        else
            std::memcpy(out_.data() + 20, plain.data(), plain.size());
        return WriteAll(out_.data(), out_.size());
    }
    // The next frame's header words and its body, decrypted.
    bool Receive(uint32_t& replyTo, uint32_t& sequence, uint32_t& flags, Buffer& body) {
        uint8_t head[20];
        if (!ReadAll(head, 20))
            return false;
        const uint32_t length = Get32(head);
        sequence = Get32(head + 4);
        replyTo = Get32(head + 8);
        flags = Get32(head + 12);
        body.resize(length);
        if (!ReadAll(body.data(), length))
            return false;
        if (flags & kMessageEncrypted)
            Rc4(body.data(), body.data(), length);
        return true;
    }
    uint32_t LastSequence() const noexcept { return sequence_; }

private:
    static void Rc4(const uint8_t* in, uint8_t* out, size_t length) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        RC4_KEY key;
        RC4_set_key(&key, static_cast<int>(kBareKey.size()), kBareKey.data());
        RC4(&key, length, in, out);
#pragma GCC diagnostic pop
    }
    bool WriteAll(const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool ReadAll(uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::recv(fd_, data, size, 0);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
    uint32_t sequence_ = 0;
    Bytes out_;
};

// The member of a one-member archive, inflated and its CRC checked.
bool Unzip(const Buffer& zip, Buffer& out) {
    if (zip.size() < 30 || Get32(zip.data()) != 0x04034b50 || Get16(zip.data() + 8) != 8)
        return false;
    const uint32_t crc = Get32(zip.data() + 14);
    const uint32_t packed = Get32(zip.data() + 18);
    const uint32_t size = Get32(zip.data() + 22);
    const size_t data = 30u + Get16(zip.data() + 26) + Get16(zip.data() + 28);
    if (data + packed > zip.size())
        return false;
    out.resize(size);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(zip.data() + data);
    z.avail_in = packed;
    z.next_out = out.data();
    z.avail_out = size;
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return status == Z_STREAM_END && z.total_out == size &&
           static_cast<uint32_t>(crc32(0, out.data(), size)) == crc;
}

std::vector<bench::Round> BareSide() {
    uint32_t port = 0;
    Bytes key;
    if (!g_server->Next(port, key))
        return {bench::Round{0, 0, false}};
    // The bodies are the session's own bytes, made before the clock starts;
    // the bare client sends them as they are and reads the answers' texts
    // where the session's records put them.
    static const Bytes hello = Serialized(MessageWith({StringNode(kBareHello, "bare")}));
    static const Bytes request = Serialized(MessageWith({StringNode(1, kRequestText.c_str())}));
    static const Bytes packageRequest = Serialized(MessageWith({StringNode(1, "package")}));
    static const Bytes bye = Serialized(MessageWith({StringNode(1, "bye")}));
    static const size_t answerAt = OffsetOf(Serialized(MessageWith({StringNode(1, kAnswerText.c_str())})),
                                            kAnswerText);
    static const size_t payloadAt =
        OffsetOf(Serialized(MessageWith({BinaryNode(2, Bytes(kPackageSize, 'Z'))})), std::string(64, 'Z'));
    BareClient client;
    bool ok = client.Connect(port) && client.Send(hello, 0);
    std::vector<bench::Round> rounds;
    Buffer body;
    rounds.push_back(bench::TimeRound([&] {
        uint64_t sum = bench::kCheckStart;
        uint32_t replyTo = 0, sequence = 0, flags = 0;
        for (int i = 0; i < kRoundTrips && ok; ++i) {
            ok = client.Send(request, kMessageEncrypted) && client.Receive(replyTo, sequence, flags, body) &&
                 replyTo == client.LastSequence() && body.size() >= answerAt + kAnswerText.size();
            if (!ok)
                break;
            sum = bench::Mix(sum, body.data() + answerAt, kAnswerText.size());
            sum = bench::MixValue(sum, sequence - 10 - static_cast<uint32_t>(i));
        }
        return sum;
    }));
    rounds.back().ok = ok;
    Buffer plain;
    rounds.push_back(bench::TimeRound([&] {
        uint32_t replyTo = 0, sequence = 0, flags = 0;
        ok = ok && client.Send(packageRequest, kMessageEncrypted) &&
             client.Receive(replyTo, sequence, flags, body) && replyTo == client.LastSequence() &&
             (flags & kMessageZipped) && Unzip(body, plain) && plain.size() >= payloadAt + kPackageSize;
        return ok ? SumWords(0, plain.data() + payloadAt, kPackageSize) : uint64_t{0};
    }));
    rounds.back().ok = ok;
    (void)client.Send(bye, kMessageEncrypted);
    return rounds;
}

void BM_SessionAgainstBareClient(benchmark::State& state) {
    const std::vector<bench::Paired> paired = bench::RunPairedPhases(OurSide, BareSide);
    bench::Report(state, "bare client", {{"session round trips", "0.8"}, {"session 64 MiB package", "0.9"}},
                  paired);
}
BENCHMARK(BM_SessionAgainstBareClient)->Apply(bench::Once);

} // namespace

int main(int argc, char** argv) {
    int fds[2];
    if (::pipe(fds) != 0)
        return 1;
    // The server forks before any thread runs.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ServeForever(fds[1]);
    }
    ::close(fds[1]);
    ServerProcess server{pid, fds[0]};
    g_server = &server;
    // The session's key container lives in a folder of this run.
    const fs::path keys = fs::temp_directory_path() / ("qn_session_bench_" + std::to_string(::getpid()));
    fs::create_directories(keys);
    xin_test::CryptContainerFolderSet(keys.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::kill(pid, SIGTERM);
    (void)::waitpid(pid, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(keys, ignored);
    return 0;
}
