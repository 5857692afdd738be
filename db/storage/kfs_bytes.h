#pragma once

#include <cstdint>
#include <cstring>

// Little-endian field access for the engine's stored layouts: every number
// on disk is read and written byte by byte, whatever the host order.
inline uint16_t KfsGet16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t KfsGetI16(const uint8_t* p) {
    return static_cast<int16_t>(KfsGet16(p));
}
inline uint32_t KfsGet32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void KfsPut16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void KfsPut32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// "No record" / "no block": all bits set.
constexpr uint32_t kKfsNone = 0xFFFFFFFFu;

// A check value of stored bytes, enough to tell a whole journal entry or
// seal from one cut short, never finished or written over.
inline uint32_t KfsCheckValue(const uint8_t* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}
