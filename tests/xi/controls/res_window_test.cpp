/*
 * Checks how a window definition is read and what it leaves behind in the window and its
 * interface. Read hands the properties one at a time to the resource window, which shares them
 * with the interface it was built on; settings end up in the interface's definition and window
 * words, and control nodes go through the registered creators to become children. Many settings
 * depend on what was read before them, so the order inside a text matters. The two small creators
 * at the top stand for real control kinds. A second fixture adds a task record, so that one test
 * can create the window for real.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/application.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/line.h"
#include "xi/controls/res_interface.h"
#include "xi/controls/res_window.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xin/window_ops.h"

namespace xi_test {
namespace {

// The order is top, left, bottom, right, and the expected lists below follow it. A plain vector
// also lets a failed comparison print its numbers.
std::vector<int32_t> Edges(const XiRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

// Passes over the properties of the composite the reader stands on.
void PassOver(XiResourceImp& node) {
    if (node.ExpectComposite())
        while (node.NextInOrder()) {
        }
}

// A list kind whose definition follows the window's size.
XiHandle<XiImp>& MakeFollowingList(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                   const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    // The Id in the text is read past and not given to the list, so the tests find their lists by
    // index.
    PassOver(node);
    XiColor none(0);
    auto list = XiMake<XiListBaseImp>(
        xi_add_list_def(nullptr, 0, 0, 0, 100, kXiAttrVisible, none, none, none, none, none, 0));
    // This is the flag the interface takes away again when the window has scroll bars of its own.
    list->SetFlag1615(true);
    out = list;
    return out;
}

// A plain field with the id of its definition, as the field kinds' creators
// make one.
XiHandle<XiImp>& MakeField(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                           const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    auto field = XiMake<XiFieldImp>(0, XiPoint{}, 10, 10);
    // WindowSchema allows nothing but Id inside Field, so the value is taken as the id without a
    // look at the keyword.
    if (node.ExpectComposite())
        while (node.NextInOrder())
            field->SetId(node.GetInteger());
    out = field;
    return out;
}

class ResWindowTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        resItf = XiMake<XiResInterfaceImp>();
        // The window is tied to the interface it is constructed with. A test that replaces resItf
        // has to build a new resWindow too, or the text would still go to the old interface.
        resWindow = XiMake<XiResWindowImp>(resItf);
    }
    void TearDown() override {
        ClearResMakeInfoRegistries();
        // The window is let go before the interface it was built on, the reverse of SetUp.
        resWindow.Reset();
        resItf.Reset();
        ControlsTest::TearDown();
    }
    // The window schema: the window's own keywords, the interface's, a line
    // and a list control.
    static XiHandle<XiResCompositePropertyImp> WindowSchema() {
        // Keywords such as Top, Left and Hidden, which the tests use but which are not added
        // below, come from this base schema.
        auto root = ControlSchema();
        for (auto [name, id] : {std::pair{"PTop", 1588},
                                {"PLeft", 1589},
                                {"PBottom", 1590},
                                {"PRight", 1591},
                                {"Option1570", 1570},
                                {"Option1775", 1775},
                                {"Option1713", 1713},
                                {"SizeA", 1689},
                                {"SizeB", 1688},
                                {"ValueB", 1832}})
            Add(root, Simple(name, id, kXiKindInteger));
        for (auto [name, id] : {std::pair{"SysMenu", 1581},
                                {"Option1584", 1584},
                                {"Option1585", 1585},
                                {"Option1586", 1586},
                                {"NoMinMax", 1803},
                                {"OwnFlag", 1639},
                                {"Caption", 1801},
                                {"WindowOff", 1504},
                                {"EnterMoves", 1658},
                                {"Ignored", 1763}})
            Add(root, Simple(name, id, kXiKindBoolean));
        for (auto [name, id] :
             {std::pair{"Title", 1572}, {"DockName", 1764}, {"IconFile", 1799}, {"TextB", 1756}})
            Add(root, Simple(name, id, kXiKindString));
        Add(root, Simple("Background", 1526, kXiKindLong));
        Add(root,
            Keywords("Type", 1573,
                     {{"Plain", 1580}, {"Fixed", 1520}, {"Child", 1011}, {"Popup", 1744}, {"Odd", 1998}}));
        Add(root,
            Keywords("Frame", 1708, {{"None", 1709}, {"Single", 1710}, {"Modal", 1711}, {"Odd", 1998}}));
        // Thick and Thin carry the ids of the options 1585 and 1586, so the value names the option
        // it switches on: Border(Thick) leaves 1585 at 1 and 1586 at 0. NoBorder clears both.
        Add(root,
            Keywords("Border", 1802, {{"NoBorder", 1558}, {"Thick", 1585}, {"Thin", 1586}, {"Odd", 1998}}));
        Add(root, Keywords("Dock", 1773, Sides()));
        // Dock and Initial share their words but fill different settings: Initial(Every) makes the
        // default style 4, Dock(Every) makes the style flags 16.
        Add(root, Keywords("Initial", 1774, Sides()));
        auto bars = Group("ScrollBars", 1594);
        AddSimple(bars, {{"Vertical", 1582, kXiKindBoolean},
                         {"Horizontal", 1583, kXiKindBoolean},
                         {"Junk", 1999, kXiKindInteger}});
        Add(root, bars);
        auto line = Group("Line", kXiTypeLine);
        Add(line, Simple("Id", 1050, kXiKindInteger));
        Add(root, line);
        auto field = Group("Field", 1612);
        Add(field, Simple("Id", 1050, kXiKindInteger));
        Add(root, field);
        auto list = Group("List", 1611);
        Add(list, Simple("Id", 1050, kXiKindInteger));
        Add(root, list);
        return root;
    }
    // Reads the definition text through the window; the answers of the
    // reader, one per property; a property not taken is reported.
    std::vector<bool> Read(const std::string& text) {
        XiResource node = Reader(text, WindowSchema());
        std::vector<bool> taken;
        // emplace_back returns the element it has just added, so one condition both records the
        // answer and tests it. A composite such as ScrollBars gives a single answer, whatever is
        // inside it.
        if (node->ExpectComposite())
            while (node->NextInOrder())
                if (!taken.emplace_back(resWindow->ReadProperty(*node)))
                    node->ReportUnknownProperty(); // as the runtime window does
        return taken;
    }
    // One definition text read into a fresh window, what must hold after it
    // and the messages it reports (no XIN error).
    struct Case {
        const char* text;
        // The lambdas run after RunCases has replaced the interface and the window. They have to
        // go through the fixture's members when called, not through a handle saved beforehand.
        std::function<bool()> holds;
        std::vector<int32_t> reported;
    };
    template <size_t N> void RunCases(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Settings stay in these objects, so both are made anew for a case; otherwise a
            // Type(Child) would still hold when the next text is read. The interface comes first
            // because the window's constructor takes it.
            resItf = XiMake<XiResInterfaceImp>();
            resWindow = XiMake<XiResWindowImp>(resItf);
            errors = XiMake<XiErrorGroupImp>(0);
            Errors().clear();
            Read(c.text);
            EXPECT_TRUE(c.holds());
            EXPECT_EQ(IdsOf(errors), c.reported);
            EXPECT_EQ(Errors(), std::vector<int32_t>{});
        }
    }
    // The definition is looked up on every call, so the result fits the current interface even
    // after resItf has been replaced. A pointer kept from an earlier call would not.
    XiItfDef* Words() { return static_cast<XiItfDef*>(resItf->GetDefinition()->type_def); }

    XiHandle<XiResInterfaceImp> resItf;
    XiHandle<XiResWindowImp> resWindow;
};

TEST_F(ResWindowTest, AConstructedInterfaceUsesTheDefaultBackgroundAndOption1584) {
    EXPECT_EQ(Words()->system_back, 1);
    // Other tests lean on this default: NoMinMax is refused as long as option 1584 is on, so their
    // texts first turn it off.
    EXPECT_EQ(resItf->GetWindowOption(1584), 1u);
    // The form comes into being when a field is placed in the interface, not at construction.
    EXPECT_EQ(resItf->GetDefaultForm(), nullptr);
    EXPECT_TRUE(resWindow->IsKindOf(XiWindowImp::StaticTypeId()));
    EXPECT_TRUE(resItf->IsKindOf(XiInterfaceImp::StaticTypeId()));
}

TEST_F(ResWindowTest, SideKeywordsEditTheInterfaceRectangleInOrder) {
    struct Case {
        const char* text;
        // Left treats the right edge as Top treats the bottom one: Right(90) Left(5) ends with
        // both at 5. In a text the far edges have to follow the near ones to survive.
        std::vector<int32_t> rect;
    } cases[] = {
        {"Top(10) Bottom(50)", {10, 0, 50, 0}},
        {"Bottom(50) Top(10)", {10, 0, 10, 0}}, // the top sets both
        {"Left(5) Right(90) Top(1)", {1, 5, 1, 90}},
        {"Right(90) Left(5)", {0, 5, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one interface, so the rectangle is cleared to keep edges from the
        // previous text out of the result.
        resItf->SetDefinitionRect(XiRect{});
        // A property has one opening bracket here, so counting brackets gives the number of
        // answers: \"Top(10) Bottom(50)\" must give two, both true.
        EXPECT_EQ(Read(c.text), std::vector<bool>(std::count(c.text, c.text + strlen(c.text), '('), true));
        EXPECT_EQ(Edges(resItf->GetDefinitionRect()), c.rect);
    }
}

TEST_F(ResWindowTest, PercentSidesFollowTheParentWindowAndTheFrame) {
    CreateWith({});
    // The percentages need a window to refer to; this ties the interface to the one the fixture
    // created.
    resItf->AttachWindowId(*window);
    const XiRect p = window->GetPixelRect();
    const int32_t h = p.bottom - p.top, w = p.right - p.left;
    // With a height of zero the percentages would all come to nothing and the comparisons below
    // would prove little.
    ASSERT_GT(h, 0);
    ASSERT_EQ(resItf->GetWindowType(), 1);
    EXPECT_EQ(Read("PTop(50) PBottom(75) PLeft(10) PRight(100)"), std::vector<bool>(4, true));
    // The multiplication comes before the division because these are integers; 50 / 100 on its own
    // would be 0. For a height of 200 the share is 100, to which the parent's top and the frame
    // are added.
    const int32_t top = p.top + XiWindowImp::FrameTop(1, false) + h * 50 / 100;
    const int32_t left = p.left + XiWindowImp::FrameSide(1) + w * 10 / 100;
    // Top and left start from the parent's origin and move inward by the frame. Bottom and right
    // are plain shares of the size less the frame, with no origin added: for a height of 200,
    // PBottom(75) gives 150 minus the bottom frame.
    EXPECT_EQ(Edges(resItf->GetDefinitionRect()),
              (std::vector<int32_t>{top, left, h * 75 / 100 - XiWindowImp::FrameBottom(1),
                                    w - XiWindowImp::FrameSide(1)}));
    // The caption counts only once option 1801 is read.
    Read("Caption(true) PTop(0)");
    // At 0 percent the share of the height drops out, which leaves the parent's top and the frame,
    // now measured with the caption.
    EXPECT_EQ(resItf->GetDefinitionRect().top, p.top + XiWindowImp::FrameTop(1, true));
}

TEST_F(ResWindowTest, KeywordValuesMapOntoTheInterfaceSettings) {
    // A value the reader does not know is handled differently by keyword. Type(Odd) and Frame(Odd)
    // report 602 and leave type 1 and frame 0, Border(Odd) changes nothing and reports nothing,
    // and Dock(Elsewhere) gives the flags -1 without a message.
    const Case cases[] = {
        {"Initial(Every)", [&] { return resItf->Options().GetStyleDefault() == 4; }, {}},
        {"Dock(Every)", [&] { return resItf->Options().GetStyleFlags() == 16; }, {}},
        {"Dock(Left) Dock(Right)", [&] { return resItf->Options().GetStyleFlags() == 12; }, {}},
        {"Dock(Elsewhere)", [&] { return resItf->Options().GetStyleFlags() == -1; }, {}},
        {"Type(Child)", [&] { return resItf->GetWindowType() == 2; }, {}},
        {"Type(Odd)", [&] { return resItf->GetWindowType() == 1; }, {602}},
        {"Frame(Modal)", [&] { return resItf->GetFrameKind() == 3; }, {}},
        {"Frame(Odd)", [&] { return resItf->GetFrameKind() == 0; }, {602}},
        {"Border(Thick)",
         [&] { return resItf->GetWindowOption(1585) == 1 && resItf->GetWindowOption(1586) == 0; },
         {}},
        {"Border(Thin)",
         [&] { return resItf->GetWindowOption(1585) == 0 && resItf->GetWindowOption(1586) == 1; },
         {}},
        {"Border(Thick) Border(NoBorder)",
         [&] { return resItf->GetWindowOption(1585) == 0 && resItf->GetWindowOption(1586) == 0; },
         {}},
        {"Border(Odd)", [&] { return resItf->GetWindowOption(1585) == 0; }, {}},
        {"Title(\"Orders\") IconFile(\"a.ico\")",
         [&] {
             // The title is kept in the interface's definition, the icon file in the separate
             // window words.
             return std::string(Words()->title) == "Orders" && resItf->GetWindowWords().icon_file == "a.ico";
         },
         {}},
        {"Option1570(30000) Option1775(-1)",
         [&] {
             // Options are read back as unsigned 32-bit values, so -1 comes out as 0xFFFFFFFF.
             return resItf->GetWindowOption(1570) == 30000u && resItf->GetWindowOption(1775) == 0xFFFFFFFFu;
         },
         {}},
        {"OwnFlag(true)", [&] { return resWindow->GetFlag(); }, {}},
        {"WindowOff(true)", [&] { return Words()->enabled == 0; }, {}},
        {"Hidden(true)", [&] { return Words()->visible == 0 && !resItf->IsShownItself(); }, {}},
    };
    RunCases(cases);
}

// Refusal depends on the type read so far, which is why Type stands before the setting it affects.
// A refused setting keeps its earlier value: a child window reports 731 for SysMenu(true) and the
// flag stays 1, while SysMenu(false) is accepted and makes it 0.
TEST_F(ResWindowTest, SettingsOfSomeWindowTypesAreRefused) {
    // Option 1584 and NoMinMax exclude each other. NoMinMax with the option on reports 742, and
    // turning the option back on after NoMinMax reports 732 and leaves it 0. Type(Plain) refuses
    // NoMinMax even with the option off. DockName gives 744 for a child window or a single frame,
    // and 602 when the name is not known.
    const Case cases[] = {
        {"SysMenu(false)", [&] { return Words()->win_flag1 == 0; }, {}},
        {"Type(Child) SysMenu(true)", [&] { return Words()->win_flag1 == 1; }, {731}},
        {"Type(Child) SysMenu(false)", [&] { return Words()->win_flag1 == 0; }, {}},
        {"Type(Popup) Option1585(true)", [&] { return resItf->GetWindowOption(1585) == 0; }, {731}},
        {"Type(Child) Border(Thick)", [&] { return resItf->GetWindowOption(1585) == 0; }, {731}},
        {"Option1584(false)", [&] { return resItf->GetWindowOption(1584) == 0; }, {}},
        {"Option1584(false) NoMinMax(true)", [&] { return resItf->GetWindowWords().no_min_max == 1; }, {}},
        {"NoMinMax(true)", [&] { return resItf->GetWindowWords().no_min_max == 0; }, {742}},
        {"Option1584(false) Type(Plain) NoMinMax(true)",
         [&] { return resItf->GetWindowWords().no_min_max == 0; },
         {742}},
        {"Option1584(false) NoMinMax(true) Option1584(true)",
         [&] { return resItf->GetWindowOption(1584) == 0; },
         {732}},
        {"Type(Child) DockName(\"Tools\")", [&] { return resItf->GetNameText().IsEmpty(); }, {744}},
        {"Frame(Single) DockName(\"Tools\")", [&] { return resItf->GetNameText().IsEmpty(); }, {744}},
        {"DockName(\"Unknown\")", [&] { return resItf->GetNameText().IsEmpty(); }, {602}},
    };
    RunCases(cases);
}

TEST_F(ResWindowTest, TheInterfaceReaderTakesItsSettings) {
    // Nine properties, nine answers. Ignored is among those taken, though no setting is checked
    // for it afterwards.
    EXPECT_EQ(
        Read(
            "Background(255) SizeA(30) SizeB(40) ValueB(9) Option1713(-2) TextB(\"second\") EnterMoves(true) "
            "Ignored(true) ScrollBars{Vertical(true)}"),
        std::vector<bool>(9, true));
    EXPECT_EQ(Words()->back_color, 255u);
    EXPECT_EQ(Words()->system_back, 0) << "a colour replaces the default background";
    // Giving the sizes also switches the definition to margins of its own; SizeA becomes the
    // horizontal and SizeB the vertical one.
    EXPECT_EQ(Words()->own_margins, 1);
    EXPECT_EQ(Words()->margin_h, 30);
    EXPECT_EQ(Words()->margin_v, 40);
    EXPECT_EQ(resItf->GetWindowWords().value_b, 9u);
    EXPECT_EQ(resItf->GetWindowOption(1713), 0xFFFFFFFEu);
    EXPECT_STREQ(resItf->GetWindowWords().text_b.c_str(), "second");
    EXPECT_TRUE(resItf->GetEnterMovesFocus());
    EXPECT_TRUE(resItf->HasWindowScrollBars());
    EXPECT_EQ(Words()->v_scroll_bar, 1);
    // The composite named just the vertical bar, so the horizontal one stays off.
    EXPECT_EQ(Words()->h_scroll_bar, 0);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});

    // The bad entry inside ScrollBars is reported there and then, yet the composite itself counts
    // as taken. Junk(2) is the property that gets a false answer.
    EXPECT_EQ(Read("ScrollBars{Junk(1)} Junk(2)"), (std::vector<bool>{true, false}));
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{618, 618}))
        << "the bad sub-property, then the unknown one";
}

TEST_F(ResWindowTest, ControlNodesBecomeChildrenOfTheInterface) {
    // Not registered yet: the node falls through to the common reader,
    // which does not know it.
    EXPECT_EQ(Read("Line{Id(4)}"), std::vector<bool>{false});
    EXPECT_EQ(resItf->GetChildCount(), 0);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{618});
    errors = XiMake<XiErrorGroupImp>(0);

    // The creator is looked up when a node is read, so the window made in SetUp accepts lines from
    // now on without being rebuilt.
    RegisterResLine();
    EXPECT_EQ(Read("Line{Id(4)} Line{Id(5)}"), (std::vector<bool>{true, true}));
    ASSERT_EQ(resItf->GetChildCount(), 2);
    XiHandle<XiControlImp> child;
    // Children keep the order of the text, so index 1 is the line with id 5.
    resItf->GetChild(child, 1);
    EXPECT_TRUE(child.HoldsKind<XiResLineImp>());
    EXPECT_EQ(child->GetId(), 5);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});
}

TEST_F(ResWindowTest, AListUnderWindowScrollBarsNoLongerFollowsTheWindow) {
    RegisterResMakeInfo(1611, MakeFollowingList);
    XiHandle<XiControlImp> list;
    {
        // The node goes straight to the interface here, past the window, which hands back the
        // control it built.
        XiResource node = First("List{Id(1)}", WindowSchema());
        resItf->AddControlFromNode(list, *node);
    }
    ASSERT_TRUE(list.HoldsKind<XiListBaseImp>());
    EXPECT_TRUE(XiHandle<XiListBaseImp>::Cast(list)->GetFlag1615()) << "no scroll bars: kept";
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});

    // ScrollBars has to come before List, since the interface looks at the scroll bars when the
    // list is added. The first list is still child 0, so this one is found at index 1.
    Read("ScrollBars{Vertical(true)} List{Id(2)}");
    resItf->GetChild(list, 1);
    ASSERT_TRUE(list.HoldsKind<XiListBaseImp>());
    EXPECT_FALSE(XiHandle<XiListBaseImp>::Cast(list)->GetFlag1615());
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{681});
    EXPECT_EQ(resItf->GetChildCount(), 2) << "the list is added all the same";
}

TEST_F(ResWindowTest, FieldsPlacedInTheInterfaceGoIntoForms) {
    RegisterResMakeInfo(1612, MakeField);
    RegisterResLine();
    auto childOf = [](const XiHandle<XiControlImp>& parent, int32_t index) {
        XiHandle<XiControlImp> child;
        parent->GetChild(child, index);
        return child;
    };
    {
        SCOPED_TRACE("one shared default form");
        Read("Field{Id(1)} Line{Id(2)} Field{Id(3)}");
        // Three controls but two children: the first field brings the form in at index 0, the line
        // follows, and the second field joins the form already there.
        ASSERT_EQ(resItf->GetChildCount(), 2);
        XiHandle<XiControlImp> form = childOf(resItf, 0);
        ASSERT_TRUE(form.HoldsKind<XiFormImp>());
        EXPECT_EQ(form.Get(), resItf->GetDefaultForm());
        EXPECT_EQ(form->GetChildCount(), 2);
        EXPECT_TRUE(childOf(form, 1).HoldsKind<XiFieldImp>());
        EXPECT_TRUE(childOf(resItf, 1).HoldsKind<XiResLineImp>());
    }
    {
        SCOPED_TRACE("a form per field");
        XiApplication app;
        // With this option on, fields no longer share a form. The interface and window are made
        // anew afterwards, because the old interface already has its default form.
        app.GetOptions().flag2 = true;
        resItf = XiMake<XiResInterfaceImp>();
        resWindow = XiMake<XiResWindowImp>(resItf);
        Read("Field{Id(1)} Field{Id(3)}");
        ASSERT_EQ(resItf->GetChildCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            XiHandle<XiControlImp> form = childOf(resItf, i);
            ASSERT_TRUE(form.HoldsKind<XiFormImp>());
            EXPECT_EQ(form->GetChildCount(), 1);
        }
        // Forms made for single fields are not recorded as the default form.
        EXPECT_EQ(resItf->GetDefaultForm(), nullptr);
    }
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});
}

// A definition-built window created for real: the task record is the screen.
class ResWindowCreationTest : public ResWindowTest {
protected:
    void SetUp() override {
        ResWindowTest::SetUp();
        // The record has to be in place before a window is created, and it must outlast every
        // window made under it.
        task = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task);
    }
    void TearDown() override {
        // The order matters: windows are closed first, then the platform's pending events and the
        // deferred ones are worked off, and after that the check for leftovers means something.
        // Checked earlier, a window still on its way out could be taken for one left behind.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        XiHandle<XiWindowImp> left;
        EXPECT_FALSE(XiWindowImp::FirstWindow(left)) << "a window outlived its test";
        resWindow.Reset();
        resItf.Reset();
        // The task pointer is cleared before its record is deleted, so it does not go on pointing
        // at freed memory.
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
        ResWindowTest::TearDown();
    }
    XinWindow* task = nullptr;
};

TEST_F(ResWindowCreationTest, AReadWindowCreatesItsFieldsInTheDefaultForm) {
    RegisterResMakeInfo(1612, MakeField);
    // SetUp built its pair before the task record was set; this pair is made after it.
    resItf = XiMake<XiResInterfaceImp>();
    resWindow = XiMake<XiResWindowImp>(resItf);
    // Top and Left stand before Bottom and Right, since they would overwrite them otherwise. The
    // rectangle comes out 300 wide and 120 high.
    Read("Top(20) Left(30) Bottom(140) Right(330) Title(\"Orders\") Field{Id(1)} Field{Id(2)}");
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});
    ASSERT_TRUE(resWindow->CreateFrame());
    // Deferred events are worked off before the state is checked, so anything creation left in
    // that queue has run by then.
    XiFlushDeferredEvents();
    ASSERT_TRUE(resWindow->IsCreated());
    ASSERT_TRUE(resItf->IsCreated());
    XiHandle<XiControlImp> field;
    // The search reaches into forms: the field is a child of the default form, not of the
    // interface itself.
    resItf->FindById(field, 2);
    ASSERT_TRUE(field.HoldsKind<XiFieldImp>());
    EXPECT_TRUE(field->IsCreated());
    // The nesting has to hold for the underlying objects as well, not just for the handles: the
    // field's parent is the form's own object.
    EXPECT_EQ(field->GetCObject()->parent, resItf->GetDefaultForm()->GetCObject());
    EXPECT_TRUE(resWindow->Close(true));
}

} // namespace
} // namespace xi_test
