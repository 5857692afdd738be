/*
 * Injects drag phases into the document window and into a button, and starts drags of its own, to
 * check which events the window's handler gets and which effect the drag source hears. The
 * Accepting handler copies each drag event into the list behind Drags, and the tests compare its
 * types: 28 enter, 29 over, 30 drop, 31 leave. Questions to the user and the system's drag loop
 * are replaced by callbacks set with SetTestAnswerer and SetDragRunner. These callbacks capture
 * nothing and exchange values with the tests through static variables, which therefore have to be
 * reset for each case.
 */
#include <gtest/gtest.h>

#include <QMimeData>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/drag_drop.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/system_services.h"
#include "xin/window_create.h"

namespace xin_test {
namespace {

using namespace plat;
using plat::detail::DragPhase;

// Holds the strings by value, so that a test can still read them after the event and its pointers
// are gone.
struct Drag {
    uint32_t type;
    int32_t h, v;
    uint16_t copy;
    std::string own, text;
};

std::vector<Drag>& Drags() {
    static std::vector<Drag> drags;
    return drags;
}

// The handler accepts every drag phase and keeps what it was told.
void Accepting(XinWindow*, XinEvent* e) {
    // The handler is called for other events too; the drag types form one closed range, and v.drag
    // is read only inside it.
    if (e->type < XinEventDragEnter || e->type > XinEventDragLeave)
        return;
    const auto& d = e->v.drag;
    // A null pointer is stored as an empty string, so the tests cannot tell missing data from
    // empty data.
    Drags().push_back(Drag{e->type, d.h, d.v, d.key_state,
                           d.format_data ? static_cast<const char*>(d.format_data) : "",
                           d.text ? d.text : ""});
    e->v.drag.result = 1;
}

class DropTargetTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        Drags().clear();
        Reaction() = Accepting;
        // The count of 6 takes the closing zero of "row 7" along, which Accepting needs because it
        // reads format_data as a C string.
        own.setData(QString::fromStdString(DragMimeOf(XinOwnClipboardFormat)), QByteArray("row 7", 6));
        text.setText("plain");
    }
    void TearDown() override {
        // The answerer is set for the process and not for this fixture, so it is removed before
        // the next test can meet it.
        SetTestAnswerer(nullptr);
        XinTest::TearDown();
    }
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> out;
        for (const Drag& d : Drags())
            out.push_back(d.type);
        return out;
    }
    // The third object stays empty: it has neither the own format nor text and stands for data the
    // window refuses.
    QMimeData own, text, other;
};

TEST_F(DropTargetTest, PhasesOfAnAcceptedDragAndRefusedData) {
    // The own data's MIME name is derived from this number, so the rest means nothing while it is
    // 0.
    ASSERT_NE(XinOwnClipboardFormat, 0);
    HWND h = DocHwnd();
    // The modifier keys choose the effect: none gives a move, Ctrl a copy.
    EXPECT_EQ(test::InjectDrag(h, DragPhase::kEnter, 10, 12, &own, MK_LBUTTON, 0), DROPEFFECT_MOVE);
    EXPECT_EQ(test::InjectDrag(h, DragPhase::kOver, 11, 13, &own, MK_LBUTTON, MOD_CONTROL), DROPEFFECT_COPY);
    test::InjectDrag(h, DragPhase::kDrop, 11, 13, &own, MK_LBUTTON, MOD_CONTROL);
    // An accepted enter sends 28 and at once a 29; the over phase adds the second 29 and the drop
    // the 30.
    EXPECT_EQ(Types(), (std::vector<uint32_t>{28, 29, 29, 30}));
    ASSERT_EQ(Drags().size(), 4u);
    EXPECT_EQ(Drags()[3].h, 11);
    EXPECT_EQ(Drags()[3].v, 13);
    EXPECT_EQ(Drags()[3].own, "row 7");
    EXPECT_EQ(Drags()[3].copy, 1); // Ctrl held: a copy

    Drags().clear();
    test::InjectDrag(h, DragPhase::kEnter, 5, 5, &text, MK_LBUTTON, 0);
    test::InjectDrag(h, DragPhase::kLeave, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(Types(), (std::vector<uint32_t>{28, 29, 31}));
    EXPECT_EQ(Drags()[0].text, "plain");

    Drags().clear();
    EXPECT_EQ(test::InjectDrag(h, DragPhase::kEnter, 5, 5, &other, MK_LBUTTON, 0), DROPEFFECT_NONE);
    EXPECT_EQ(test::InjectDrag(h, DragPhase::kDrop, 5, 5, &other, MK_LBUTTON, 0), 0u);
    // Refused data gives no enter, over or drop event. A single leave is tolerated, so the test
    // does not fix whether one is sent.
    EXPECT_TRUE(Types().empty() || Types() == std::vector<uint32_t>{31});
}

TEST_F(DropTargetTest, ShiftAndControlTogetherGiveNoEffectAndNoOverEvent) {
    HWND h = DocHwnd();
    EXPECT_EQ(test::InjectDrag(h, DragPhase::kEnter, 5, 5, &own, MK_LBUTTON, MOD_SHIFT | MOD_CONTROL),
              DROPEFFECT_NONE);
    EXPECT_EQ(test::InjectDrag(h, DragPhase::kOver, 6, 6, &own, MK_LBUTTON, MOD_SHIFT | MOD_CONTROL),
              DROPEFFECT_NONE);
    // The enter event still comes, but the 29 that otherwise follows it does not.
    EXPECT_EQ(Types(), (std::vector<uint32_t>{28}));
}

TEST_F(DropTargetTest, ARightButtonDropAsksMoveOrCopy) {
    // The answer is the chosen menu item's number as text: 1002 copies and 1001 moves, both ending
    // in a drop event, while 1000 and an empty answer turn the drop into a leave.
    struct Case {
        const char* answer;
        std::vector<uint32_t> after_enter;
        uint16_t copy;
    } cases[] = {{"1002", {30}, 1}, {"1001", {30}, 0}, {"1000", {31}, 0}, {"", {31}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Static, so that the answerer can use them without a capture; they outlive the pass of
        // the loop, hence the clear before each case.
        static std::vector<std::string> offered;
        offered.clear();
        static std::string answer;
        answer = c.answer;
        SetTestAnswerer([](const TestQuestion& q) {
            offered = q.items;
            return answer;
        });
        HWND h = DocHwnd();
        test::InjectDrag(h, DragPhase::kEnter, 20, 30, &own, MK_RBUTTON, 0);
        // The events of the enter are dropped, so that the list holds just what the drop itself
        // sends.
        Drags().clear();
        test::InjectDrag(h, DragPhase::kDrop, 20, 30, &own, MK_RBUTTON, 0);
        EXPECT_EQ(offered, (std::vector<std::string>{"Move", "Copy", "Cancel"}));
        EXPECT_EQ(Types(), c.after_enter);
        ASSERT_FALSE(Drags().empty());
        EXPECT_EQ(Drags()[0].copy, c.copy);
        // A cancelled drop carries no position: the leave reports 0, 0 and not the 20, 30 of the
        // drop.
        if (c.after_enter[0] == 31) {
            EXPECT_EQ(Drags()[0].h, 0);
            EXPECT_EQ(Drags()[0].v, 0);
        }
    }
}

TEST_F(DropTargetTest, ADropOnAButtonGivesThePointInTheWindow) {
    XiRect rect{40, 50, 60, 110};
    XinWindowDef def{};
    def.kind = 4;
    def.rect = &rect;
    def.title = "Go";
    def.visible = 1;
    def.parent = DocRecord();
    def.handler = LoggingHandler;
    XinWindow* button = nullptr;
    ASSERT_EQ(XinWindowCreate(&button, &def), 1);
    HWND bh = button->native->GetSafeHwnd();
    // The button's corner is measured in the document's client coordinates and not taken from
    // rect, so the expected point holds wherever the native button really lies. With a corner at
    // 50, 40 the drop at 3, 4 would be reported as 53, 44.
    POINT origin{0, 0};
    ClientToScreen(bh, &origin);
    ScreenToClient(DocHwnd(), &origin);
    test::InjectDrag(bh, DragPhase::kEnter, 3, 4, &own, MK_LBUTTON, 0);
    test::InjectDrag(bh, DragPhase::kDrop, 3, 4, &own, MK_LBUTTON, 0);
    ASSERT_FALSE(Drags().empty());
    EXPECT_EQ(Drags().back().type, 30u);
    EXPECT_EQ(Drags().back().h, origin.x + 3);
    EXPECT_EQ(Drags().back().v, origin.y + 4);
}

// A drag started here offers the own data behind its length word and the
// text as plain text; the runner stands for the window system and drops it
// on the document window, whose target (like the original's) takes nothing.
TEST_F(DropTargetTest, AStartedDragOffersItsDataAndTextAndReachesADropTarget) {
    // With neither data nor text the runner must not be called at all, and the result is 0
    // although its answer would have been a copy. Otherwise the result is 1 for a move or copy and
    // 0 for no effect.
    struct Case {
        const char* name;
        const char* data;
        const char* text;
        bool offered;
        bool has_own, has_text;
        DWORD effect; // the runner's answer
        int32_t result;
    } cases[] = {
        {"data and text", "rows", "a\tb", true, true, true, DROPEFFECT_COPY, 1},
        {"text alone", nullptr, "only text", true, false, true, DROPEFFECT_MOVE, 1},
        {"data alone", "rows", nullptr, true, true, false, DROPEFFECT_NONE, 0},
        {"nothing", nullptr, nullptr, false, false, false, DROPEFFECT_COPY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static bool ran;
        static bool own_seen, text_seen;
        static std::string own_bytes, text_seen_as;
        static DWORD answer;
        // The case without data never enters the runner, so values left from the case before would
        // be taken for its own.
        ran = own_seen = text_seen = false;
        own_bytes.clear();
        text_seen_as.clear();
        answer = c.effect;
        test::SetDragRunner([](const DragData& data, DWORD allowed) -> DWORD {
            ran = true;
            EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
            own_seen = data.Has(XinOwnClipboardFormat);
            own_bytes = data.Get(XinOwnClipboardFormat);
            text_seen = data.Has(kDragTextFormat);
            text_seen_as = data.Get(kDragTextFormat);
            return answer;
        });
        const uint32_t length = c.data ? static_cast<uint32_t>(std::strlen(c.data)) : 0;
        // The text length includes the closing zero and the data length does not: "a\tb" counts 4,
        // and "rows" also counts 4.
        const uint32_t text_length = c.text ? static_cast<uint32_t>(std::strlen(c.text)) + 1 : 0;
        EXPECT_EQ(XinDragStart(c.data, length, c.text, text_length), c.result);
        EXPECT_EQ(ran, c.offered);
        EXPECT_EQ(own_seen, c.has_own);
        EXPECT_EQ(text_seen, c.has_text);
        if (c.has_own) {
            // For "rows" that makes 8 bytes: a length word of 4 and the four characters.
            ASSERT_EQ(own_bytes.size(), 4u + length);
            uint32_t word = 0;
            // Copied out, because the bytes of a string need not be aligned for a 32-bit read.
            std::memcpy(&word, own_bytes.data(), 4);
            EXPECT_EQ(word, length);
            EXPECT_EQ(own_bytes.substr(4), c.data);
        }
        if (c.has_text) {
            // The comparison covers the size too, so the closing zero counted in text_length must
            // not arrive as a character.
            EXPECT_EQ(text_seen_as, c.text);
        }
    }

    // Through the platform's drag to the window's target: the drop arrives
    // with the data, the source hears that nothing was taken.
    static HWND h;
    h = DocHwnd();
    test::SetDragRunner([](const DragData& data, DWORD) -> DWORD {
        const QMimeData* mime = data.Mime();
        test::InjectDrag(h, DragPhase::kEnter, 10, 12, mime, MK_LBUTTON, 0);
        test::InjectDrag(h, DragPhase::kOver, 11, 12, mime, MK_LBUTTON, 0);
        // The answer to the drop becomes the effect the source hears. The target returns 0 here
        // even though the handler set its result to 1, so XinDragStart gives 0.
        return test::InjectDrag(h, DragPhase::kDrop, 11, 12, mime, MK_LBUTTON, 0) ? DROPEFFECT_MOVE
                                                                                  : DROPEFFECT_NONE;
    });
    Drags().clear();
    EXPECT_EQ(XinDragStart("row 9", 5, "row 9", 6), 0);
    test::SetDragRunner(nullptr);
    EXPECT_EQ(Types(), (std::vector<uint32_t>{28, 29, 29, 30}));
    ASSERT_EQ(Drags().size(), 4u);
    EXPECT_EQ(Drags()[3].text, "row 9");
}

} // namespace
} // namespace xin_test
