#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"

// A temporary folder per test; every set left open is closed at the end so
// that the engine's process-wide state does not leak between tests.
class KfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kfs_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        while (kfs_close()) {
        }
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    // One read of the whole file: tests compare files after many steps.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void PatchBytes(const std::string& path, size_t offset, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> all = ReadBytes(path);
    ASSERT_LE(offset + bytes.size(), all.size());
    std::memcpy(all.data() + offset, bytes.data(), bytes.size());
    WriteBytes(path, all);
}

// A field value list owning its arrays.
class Values {
public:
    explicit Values(int fields) : arrays_(static_cast<size_t>(fields)) {
        for (auto& a : arrays_)
            a = kfs_array_new(1, 2);
    }
    ~Values() {
        for (auto* a : arrays_)
            kfs_array_free(a);
    }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    KfsArray** get() { return arrays_.data(); }
    Values& Bytes(int f, const void* data, int32_t n) {
        arrays_[f]->count = 0;
        EXPECT_TRUE(kfs_array_append(arrays_[f], n, data));
        return *this;
    }
    // A string with its terminating zero.
    Values& Text(int f, const std::string& s) {
        return Bytes(f, s.c_str(), static_cast<int32_t>(s.size() + 1));
    }
    Values& I32(int f, int32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return Bytes(f, b, 4);
    }
    Values& Empty(int f) {
        arrays_[f]->count = 0;
        return *this;
    }
    std::string AsText(int f) const {
        return std::string(reinterpret_cast<const char*>(arrays_[f]->data),
                           static_cast<size_t>(kfs_array_bytes(arrays_[f])));
    }
    std::vector<uint8_t> AsBytes(int f) const {
        return std::vector<uint8_t>(arrays_[f]->data, arrays_[f]->data + kfs_array_bytes(arrays_[f]));
    }
    int32_t AsI32(int f) const {
        const uint8_t* b = arrays_[f]->data;
        return int32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
    }

private:
    std::vector<KfsArray*> arrays_;
};

// The addresses of an address list.
inline std::vector<uint32_t> Addresses(const KfsArray* list) {
    std::vector<uint32_t> out(static_cast<size_t>(list->count));
    if (list->count)
        std::memcpy(out.data(), list->data, 4 * out.size());
    return out;
}

inline int16_t DefineType(std::vector<KfsFieldDesc> fields, std::vector<uint8_t> partCounts = {},
                          std::vector<uint16_t> parts = {}) {
    KfsTypeHeader header{static_cast<uint16_t>(fields.size()), 0, static_cast<uint8_t>(partCounts.size())};
    return kfs_define_type(&header, fields.data(), partCounts.empty() ? nullptr : partCounts.data(),
                           parts.empty() ? nullptr : parts.data());
}

// The entries of a field index of the current set in index order: each
// value's bytes as text, with its record's address. A cursor that cannot
// say where it stands ends the list with an entry of address kKfsNone.
inline std::vector<std::pair<std::string, uint32_t>> IndexEntries(int16_t type, uint8_t field) {
    std::vector<std::pair<std::string, uint32_t>> out;
    Values at(1);
    for (int more = kfs_index_first(type, field, at.get()[0], nullptr); more;
         more = kfs_index_next(at.get()[0], nullptr)) {
        int16_t current;
        uint8_t code;
        uint32_t address = kKfsNone;
        const bool known = kfs_cursor_current(&current, &code, at.get()[0], nullptr, &address) == 1;
        out.emplace_back(at.AsText(0), known ? address : kKfsNone);
        if (!known)
            break;
    }
    return out;
}
