// The order of string comparison on random pairs of texts, against the
// order stored under tests/data/string_order.txt. The pairs favour what the
// order depends on: shared prefixes, letters of both cases, accented letters,
// ligatures that count as two letters, and the ignored hyphen and apostrophe.
// QN_UPDATE_GOLDEN=1 rewrites the stored order from the present comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/string.h"
#include "platform/os/collation.h"

#ifndef QN_TEST_DATA_DIR
#error "QN_TEST_DATA_DIR must name tests/data"
#endif

namespace {

// A fixed generator, so that the pairs are the same on every machine.
struct Random {
    uint64_t state;
    uint32_t Next(uint32_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33) % bound;
    }
};

std::string RandomText(Random& r) {
    static const unsigned char kAlphabet[] = {'a', 'A', 'b', 'B', 'e', 'E', 's', 'S', 'o', 'z', '1', '2',
                                              '-', '\'', ' ', '.', 0xAD, 0xE6, 0xC6, 0xDF, 0xE9, 0xC9,
                                              0x9C, 0x8C, 0xFE, 0xDE, 0xB2, 0xFF};
    std::string text;
    for (uint32_t n = r.Next(14); n > 0; --n)
        text += static_cast<char>(kAlphabet[r.Next(sizeof kAlphabet)]);
    return text;
}

// The second text of a pair: mostly the first with one change, so that
// long common prefixes and late differences are common.
std::string Partner(Random& r, const std::string& first) {
    if (r.Next(4) == 0 || first.empty())
        return RandomText(r);
    std::string text = first;
    const uint32_t at = r.Next(static_cast<uint32_t>(text.size()));
    switch (r.Next(3)) {
    case 0:
        text[at] = RandomText(r).append("x")[0];
        break;
    case 1:
        text.erase(at, 1);
        break;
    default:
        text.insert(at, RandomText(r).substr(0, 2));
        break;
    }
    return text;
}

char Sign(int v) {
    return v < 0 ? '<' : v > 0 ? '>' : '=';
}

// One line per pair: the signs of CompareString with case, without case,
// and of Compare against the C text.
std::string Orders(int pairs) {
    Random r{20240611};
    std::string out;
    for (int i = 0; i < pairs; ++i) {
        std::string a = RandomText(r);
        std::string b = Partner(r, a);
        XiString x(a.c_str()), y(b.c_str());
        out += Sign(x.CompareString(y, false));
        out += Sign(x.CompareString(y, true));
        out += Sign(x.Compare(b.c_str(), false));
        out += Sign(x.Compare(b.c_str(), true));
        out += '\n';
    }
    return out;
}

TEST(StringOrderTest, RandomPairsKeepTheStoredOrder) {
    const std::string path = std::string(QN_TEST_DATA_DIR) + "/string_order.txt";
    const std::string orders = Orders(20000);
    if (std::getenv("QN_UPDATE_GOLDEN"))
        std::ofstream(path, std::ios::binary) << orders;
    std::ifstream in(path, std::ios::binary);
    std::stringstream stored;
    stored << in.rdbuf();
    ASSERT_EQ(stored.str().size(), orders.size());
    for (size_t i = 0; i < orders.size(); ++i)
        ASSERT_EQ(stored.str()[i], orders[i]) << "pair " << i / 5;
}

// Texts that agree up to their ends: lengths known to the strings decide
// nothing on their own, only the weights do.
TEST(StringOrderTest, LongTextsDifferingAtTheEnd) {
    std::string base(100, 'q');
    struct Case {
        const char* name;
        std::string a, b;
        int withCase, withoutCase;
    } cases[] = {
        {"equal", base, base, 0, 0},
        {"last letter", base + "a", base + "b", -1, -1},
        {"case only", base + "a", base + "A", -1, 0},
        {"accent only", base + "e", base + "\xE9", -1, -1},
        {"prefix", base, base + "a", -1, -1},
        {"hyphen ignored", base + "co-op", base + "coop", 1, 0},
        {"ligature", base + "\xE6", base + "ae", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiString a(c.a.c_str()), b(c.b.c_str());
        EXPECT_EQ(Sign(a.CompareString(b, false)), Sign(c.withCase));
        EXPECT_EQ(Sign(a.CompareString(b, true)), Sign(c.withoutCase));
        EXPECT_EQ(Sign(b.CompareString(a, false)), Sign(-c.withCase));
        EXPECT_EQ(Sign(plat::lstrcmpA(c.a.c_str(), c.b.c_str())), Sign(c.withCase));
    }
}

// The common prefix is found many bytes a step: a difference or a NUL at any
// place in a text of any length is seen, also in a step's overlapping tail.
TEST(StringOrderTest, DifferenceOrNulAtEveryPlaceIsSeen) {
    for (size_t n = 1; n <= 130; ++n) {
        for (size_t at = 0; at < n; ++at) {
            std::string a(n, 'q'), b(n, 'q');
            b[at] = 'r';
            ASSERT_LT(plat::Collate(a.data(), n, b.data(), n, false), 0) << n << " " << at;
            ASSERT_GT(plat::Collate(b.data(), n, a.data(), n, true), 0) << n << " " << at;
            // Both end at a NUL there: what follows it decides nothing.
            a[at] = b[at] = '\0';
            if (at + 1 < n)
                b[at + 1] = 'r';
            ASSERT_EQ(plat::Collate(a.data(), n, b.data(), n, false), 0) << n << " " << at;
        }
    }
}

} // namespace
