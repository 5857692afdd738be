/*
 * Checks the table of default message texts row by row, then the order in which a lookup finds a
 * text: a project's string set, the default text, the bare number. The string table outlives a
 * single test, so the lookup test clears it before it starts and again at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/message_ids.h"

namespace {

// True when every '%' of the text starts a conversion the checked formatter
// knows: flags, width, precision, a length of h, l, ll or I64, then one of
// "diouxXeEfgGcsp%".
bool ConversionsWellFormed(const char* text, std::string& why) {
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // strchr also finds the terminating zero of its set, so *p is tested first; without that,
        // a text ending in '%' would be read past its end.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // The longer lengths are tried first: if a single 'l' were taken from "%lld", the second
        // 'l' would stand where the conversion letter is expected.
        if (std::strncmp(p, "I64", 3) == 0)
            p += 3;
        else if (std::strncmp(p, "ll", 2) == 0)
            p += 2;
        else if (*p == 'h' || *p == 'l')
            ++p;
        // p stays on the conversion letter, and the loop's own ++p steps over it. For "%%" that
        // letter is the second '%', which therefore does not start a conversion of its own.
        if (!*p || !std::strchr("diouxXeEfgGcsp%", *p)) {
            why = std::string("bad conversion at \"") + (p - 1) + "\"";
            return false;
        }
    }
    return true;
}

TEST(MessageIds, TableHasEachIdOnceInOrderWithWellFormedTexts) {
    int32_t count = 0;
    const XiMessageDefault* rows = XiMessageDefaults(count);
    ASSERT_GT(count, 0);
    std::set<XiStringId> seen;
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_TRUE(seen.insert(rows[i].id).second) << "id listed twice";
        if (i > 0) {
            EXPECT_LT(rows[i - 1].id, rows[i].id) << "table out of order: lookups would miss it";
        }
        // Fatal, because the checks below read through the pointer.
        ASSERT_NE(rows[i].text, nullptr);
        EXPECT_GT(std::strlen(rows[i].text), 0u);
        std::string why;
        EXPECT_TRUE(ConversionsWellFormed(rows[i].text, why)) << why;
        // Compares pointers, not characters: the lookup must return this very row's text.
        EXPECT_EQ(XiMessageDefaultText(rows[i].id), rows[i].text);
    }
    EXPECT_EQ(XiMessageDefaultText(1), nullptr);
}

// A set that defines one text, as a loaded project would.
class OneText : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        return id == kXiMsgCannotFindResource ? XiString("Resource '%s' is missing") : XiString();
    }
};

TEST(MessageIds, ProjectTextThenDefaultThenNumber) {
    ClearStringTable();
    XiString out;
    LookupMessage(out, kXiMsgCannotFindResource, "Main");
    EXPECT_STREQ(out.c_str(), "Cannot find resource 'Main'");
    LookupMessage(out, 123456);
    EXPECT_STREQ(out.c_str(), "String #123456");

    XiStringTableAppend(new OneText());
    LookupMessage(out, kXiMsgCannotFindResource, "Main");
    EXPECT_STREQ(out.c_str(), "Resource 'Main' is missing");
    // OneText answers this id with an empty string, which counts as no answer, so the default text
    // is used although a set is loaded.
    LookupMessage(out, kXiMsgDuplicateResource, "Main");
    EXPECT_STREQ(out.c_str(), "Duplicate resource name 'Main'.");
    ClearStringTable();
}

} // namespace
