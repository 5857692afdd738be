/*
 * Plain C++ objects stand in for COM controls here, and the ActiveX host is checked against them:
 * its member tables, its event and property sinks, its ambient answers and its creation by ProgID.
 * A fake control keeps the sinks the host advises, so a test can take one and call it as a control
 * would; the call passes through the host to Handler, which appends a copy to one shared list the
 * tests read. The first fixture builds host and record by hand, the second goes through
 * XinWindowCreate and a registered factory. No fake deletes itself on its last release, so a host
 * must be detached or destroyed before its control ends.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/automation/connection_point.h"
#include "tests/xin/xin_fixture.h"
#include "xin/activex_control.h"

namespace xin_test {
namespace {

using namespace plat;

std::u16string U(const char* text) {
    return Utf16From1252(text);
}

// A connection point that keeps the advised sinks (one reference each).
class Point : public IConnectionPoint {
public:
    // Refuses each interface and clears the out pointer, as COM asks of a failed query.
    HRESULT QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A point is a member of its Control and ends with it, so the counts are constants and a
    // release deletes nothing.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    // Takes its own reference, which Unadvise gives back. The cookie is raised before use, so the
    // first is 1 and 0 is not the first one given; advising the same sink twice gives two entries.
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override {
        sink->AddRef();
        sinks[++next] = sink;
        *cookie = next;
        return S_OK;
    }
    // An unknown cookie changes nothing and returns E_INVALIDARG, so a second Unadvise with the
    // same cookie is caught.
    HRESULT Unadvise(uint32_t cookie) override {
        auto it = sinks.find(cookie);
        if (it == sinks.end())
            return E_INVALIDARG;
        // This may be the sink's last reference and end it. The map then holds a dead pointer
        // until the erase, which drops the entry without touching the sink.
        it->second->Release();
        sinks.erase(it);
        return S_OK;
    }
    // Ordered by cookie, so begin() is the oldest sink still advised.
    std::map<uint32_t, IUnknown*> sinks;
    uint32_t next = 0;
};

// A control with class information, a dispatch interface and (unless told
// otherwise) connection points for its events and property changes.
class Control : public IDispatch, public IProvideClassInfo, public IConnectionPointContainer {
public:
    // With points false the query for IConnectionPointContainer fails, and a host finds nowhere to
    // advise its sinks.
    explicit Control(std::shared_ptr<const TypeDescription> description, bool points = true)
        : description_(std::move(description)), points_(points) {}
    // Each base has its own part of the object, so the pointer handed out must be cast to the very
    // interface asked for. IUnknown is ambiguous among the three bases and goes through IDispatch,
    // which gives the same identity pointer each time. No reference is counted because the counts
    // are constants.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IProvideClassInfo)
            *out = static_cast<IProvideClassInfo*>(this);
        else if (iid == IID_IConnectionPointContainer && points_)
            *out = static_cast<IConnectionPointContainer*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    // The control is a local of a test or a static, so no release may delete it. In turn its owner
    // must keep it alive for as long as a host is attached.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        return E_NOTIMPL;
    }
    // Shares ownership of the description, so a host may hold it longer than the control lives.
    HRESULT GetClassInfo(std::shared_ptr<const TypeDescription>& out) override {
        out = description_;
        return S_OK;
    }
    // The property sink has a point of its own; any other interface id gets the events point,
    // since the description names no id for its source interface.
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) override {
        *out = iid == IID_IPropertyNotifySink ? &properties : &events;
        return S_OK;
    }
    // The cast from IUnknown is right only while the sink was advised through its IDispatch base.
    // Null when nothing is advised, so tests check it before calling.
    IDispatch* EventSink() const {
        return events.sinks.empty() ? nullptr : static_cast<IDispatch*>(events.sinks.begin()->second);
    }
    // As EventSink, for a sink advised through its IPropertyNotifySink base.
    IPropertyNotifySink* PropertySink() const {
        return properties.sinks.empty() ? nullptr
                                        : static_cast<IPropertyNotifySink*>(properties.sinks.begin()->second);
    }
    Point events, properties;

private:
    std::shared_ptr<const TypeDescription> description_;
    bool points_;
};

// Events Click (no arguments), Changed(a, b, c) and Many with 25
// parameters; the default interface has the property Caption and the method Refresh.
std::shared_ptr<const TypeDescription> Description(bool with_source = true) {
    auto source = std::make_shared<TypeInterface>();
    source->functions.push_back(TypeFunction{{U("Click")}, -600, DISPATCH_METHOD, {}, 0, 0, 4, VT_EMPTY});
    // The names start with the function's own, then one for each parameter, so the list is one
    // longer than the types: four names and three types here.
    source->functions.push_back(TypeFunction{{U("Changed"), U("a"), U("b"), U("c")},
                                             7,
                                             DISPATCH_METHOD,
                                             {VT_I2, VT_BSTR, VT_R8},
                                             1,
                                             0,
                                             4,
                                             VT_EMPTY});
    TypeFunction many{{U("Many")}, 8, DISPATCH_METHOD, {}, 0, 0, 4, VT_EMPTY};
    for (int i = 0; i < 25; ++i) {
        many.names.push_back(U(("p" + std::to_string(i)).c_str()));
        // p0 to p19 are VT_I4 and p20 to p24 are VT_BSTR, so the types change right after the
        // twentieth parameter.
        many.parameters.push_back(i < 20 ? VT_I4 : VT_BSTR);
    }
    source->functions.push_back(many);
    // The key is passed by reference and the shift state by value, which gives the event test both
    // forms of argument in one call.
    source->functions.push_back(TypeFunction{{U("KeyDown"), U("key"), U("shift")},
                                             -602,
                                             DISPATCH_METHOD,
                                             {VT_BYREF | VT_I2, VT_I2},
                                             0,
                                             0,
                                             4,
                                             VT_EMPTY});
    auto main = std::make_shared<TypeInterface>();
    main->variables.push_back(TypeVariable{U("Caption"), -518, VT_BSTR});
    main->functions.push_back(TypeFunction{{U("Refresh")}, -550, DISPATCH_METHOD, {}, 0, 0, 4, VT_EMPTY});
    auto description = std::make_shared<TypeDescription>();
    // The default flag alone marks the interface a caller uses; default and source together mark
    // the one whose events a host receives. Without the second entry there are no events to find.
    description->implemented.push_back(TypeImplemented{IMPLTYPEFLAG_FDEFAULT, main});
    if (with_source)
        description->implemented.push_back(
            TypeImplemented{IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, source});
    return description;
}

// The strings are copied, so an entry can be read after the handler has returned. For a control
// event arg_names and kinds run in parallel; for a property event both stay empty.
struct Heard {
    uint32_t type;
    std::string name;
    std::vector<std::string> arg_names;
    std::vector<uint32_t> kinds;
};
// Handler is a plain function with no link to the fixture, so what it hears is kept in a static.
// It lasts from test to test, and each SetUp must clear it.
std::vector<Heard>& Heards() {
    static std::vector<Heard> heard;
    return heard;
}
// While true, Handler refuses each property event by clearing its allow field.
bool g_refuse = false;

// Records control events with their arguments and property events by name alone; other events pass
// unnoticed, so window traffic does not disturb the counts the tests expect.
void Handler(XinWindow*, XinEvent* e) {
    if (e->type == XinEventActiveX) {
        Heard h{e->type, e->v.activex.name, {}, {}};
        for (uint32_t i = 0; i < e->v.activex.count; ++i) {
            // A std::string must not be built from a null pointer, so an argument without a name
            // is recorded as a visible word.
            h.arg_names.push_back(e->v.activex.args[i].name ? e->v.activex.args[i].name : "(null)");
            h.kinds.push_back(e->v.activex.args[i].kind);
        }
        Heards().push_back(h);
    } else if (e->type == XinEventPropertyChanged || e->type == XinEventPropertyRequestEdit) {
        // The entry is made before the refusal, so a refused edit still counts as heard.
        Heards().push_back(Heard{e->type, e->v.property.name, {}, {}});
        if (g_refuse)
            e->v.property.allow = 0;
    }
}

// Joins a real host window to a hand-made record, with no control yet. Each test attaches its own,
// which lets one host take several controls in turn.
class ActiveXControlTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        Heards().clear();
        g_refuse = false;
        host = new CXinActiveXCtrl;
        ASSERT_TRUE(host->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, doc, 1));
        record = XinWindowRecordNew(host, XinKindActiveX);
        host->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
        record->handler = Handler;
        record->creating = 0;
    }
    // Each test detaches while its control lives; the host object is the creator's to delete.
    void TearDown() override {
        // The link to the record is cut before the host is deleted, so the host's end cannot reach
        // the record through its core. The record is then deleted once, on its own.
        host->GetCore()->record = nullptr;
        delete host;
        XinWindowRecordDelete(record);
        XinTest::TearDown();
    }
    CXinActiveXCtrl* host = nullptr;
    XinWindow* record = nullptr;
};

TEST_F(ActiveXControlTest, TheTablesNameEventsAndKeepTwentyTypes) {
    Control control(Description());
    ASSERT_TRUE(host->Attach(static_cast<IDispatch*>(&control)));
    ASSERT_NE(host->event_table, nullptr);
    // The names come as an array of C strings closed by a null pointer, which is what ends the
    // loop below. Declared as a, b, c, they come back as c, b, a, the order in which DISPPARAMS
    // holds arguments.
    const char* const* names = host->EventParamNamesGet("Changed");
    ASSERT_NE(names, nullptr);
    std::vector<std::string> got;
    for (; *names; ++names)
        got.push_back(*names);
    EXPECT_EQ(got, (std::vector<std::string>{"c", "b", "a"})) << "the last declared parameter first";
    EXPECT_EQ(host->EventParamNamesGet("changed"), nullptr) << "names compare with their case";
    const char* const* list = nullptr;
    // Besides the member, Find hands out its list of parameter names, which is counted further
    // down.
    const XinActiveXMember* many = host->event_table->Find(8, &list);
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->param_count, 25);
    // Index 19 is the twentieth type, while param_count above still tells all 25 parameters.
    EXPECT_EQ(many->param_types[19], VT_I4);
    int named = 0;
    // The empty body only counts: named stops at the index of the closing null, 25 for p0 to p24.
    for (; list[named]; ++named) {
    }
    EXPECT_EQ(named, 25) << "every parameter keeps its name";
    ASSERT_NE(host->property_table, nullptr);
    EXPECT_EQ(host->property_table->entries[0].member_name, "Caption");
    ASSERT_NE(host->method_table, nullptr);
    EXPECT_EQ(host->method_table->entries[0].member_name, "Refresh");

    // Without a default source interface the control still attaches, without events.
    host->Detach();
    // The host was detached first, so it is free to take a second control. This one offers no
    // source interface, and attaching must succeed all the same, with a null event table.
    Control quiet(Description(false));
    EXPECT_TRUE(host->Attach(static_cast<IDispatch*>(&quiet)));
    EXPECT_EQ(host->event_table, nullptr);
    host->Detach();
}

TEST_F(ActiveXControlTest, EventsReachTheHandlerByNameExceptTabAndPropertyReads) {
    Control control(Description());
    ASSERT_TRUE(host->Attach(static_cast<IDispatch*>(&control)));
    IDispatch* sink = control.EventSink();
    ASSERT_NE(sink, nullptr);
    // DISPPARAMS holds arguments from last to first, so args[0] is the third declared parameter,
    // c, and args[2] is the first, a.
    VARIANT args[3];
    args[0].vt = VT_R8, args[0].dblVal = 1.5;                        // c
    args[1].vt = VT_BSTR, args[1].bstrVal = SysAllocString(u"text"); // b
    args[2].vt = VT_I2, args[2].iVal = 3;                            // a
    DISPPARAMS params{args, nullptr, 3, 0};
    EXPECT_EQ(sink->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    // The interface id of Invoke is reserved and must be IID_NULL; with any other the sink must
    // refuse before the handler hears of it.
    EXPECT_EQ(sink->Invoke(7, IID_IDispatch, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    // Reading a property is no event, so the same id with DISPATCH_PROPERTYGET counts as a member
    // not found.
    EXPECT_EQ(sink->Invoke(7, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // An id outside the table is no error: the event is still raised, with no name. The null
    // parameters must be taken as no arguments.
    EXPECT_EQ(sink->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(Heards().size(), 2u) << "the refused calls raise nothing";
    EXPECT_EQ(Heards()[0].name, "Changed");
    EXPECT_EQ(Heards()[0].arg_names, (std::vector<std::string>{"c", "b", "a"}));
    // The kinds follow the arguments as passed: the double c gives 5, the string b gives 1 and the
    // short a gives 2.
    EXPECT_EQ(Heards()[0].kinds, (std::vector<uint32_t>{5, 1, 2}));
    EXPECT_EQ(Heards()[1].name, "") << "an event the table does not know";
    // The caller of Invoke keeps ownership of its arguments, so the string is freed here, after
    // the last call that uses it.
    VariantClear(&args[1]);

    // KeyDown with Tab goes to the parent as a key and raises no event; another key raises one.
    Heards().clear();
    // The by-reference argument points at this variable, so setting it to 65 below changes the key
    // of the next call without building the arguments again.
    int16_t key = 9;
    VARIANT keys[2];
    // Last parameter first again: keys[0] is the shift state and keys[1] the key.
    keys[0].vt = VT_I2, keys[0].iVal = 0;
    keys[1].vt = VT_BYREF | VT_I2, keys[1].piVal = &key;
    DISPPARAMS key_params{keys, nullptr, 2, 0};
    // The control is told S_OK although the handler hears nothing, so the empty list below is the
    // only sign that Tab was taken aside.
    EXPECT_EQ(sink->Invoke(-602, IID_NULL, 0, DISPATCH_METHOD, &key_params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(Heards().empty());
    key = 65;
    sink->Invoke(-602, IID_NULL, 0, DISPATCH_METHOD, &key_params, nullptr, nullptr, nullptr);
    ASSERT_EQ(Heards().size(), 1u);
    EXPECT_EQ(Heards()[0].name, "KeyDown");
    EXPECT_EQ(Heards()[0].kinds, (std::vector<uint32_t>{2, 14})) << "a by-reference argument has no value";
    // The control is a local, so the host must let go of it before the test returns.
    host->Detach();
}

TEST_F(ActiveXControlTest, PropertySinkNamesTheChangeAndTheHandlerMayRefuseAnEdit) {
    Control control(Description());
    ASSERT_TRUE(host->Attach(static_cast<IDispatch*>(&control)));
    IPropertyNotifySink* sink = control.PropertySink();
    ASSERT_NE(sink, nullptr);
    // -518 is Caption in the property table, which is how the sink turns a bare id into a name.
    EXPECT_EQ(sink->OnChanged(-518), S_OK);
    // -550 belongs to the method Refresh. With nothing refused the edit is allowed, which S_OK
    // tells the control.
    EXPECT_EQ(sink->OnRequestEdit(-550), S_OK);
    g_refuse = true;
    // The handler's cleared allow field comes back to the control as S_FALSE, the answer that
    // forbids the edit.
    EXPECT_EQ(sink->OnRequestEdit(-518), S_FALSE);
    ASSERT_EQ(Heards().size(), 3u);
    EXPECT_EQ(Heards()[0].type, static_cast<uint32_t>(XinEventPropertyChanged));
    EXPECT_EQ(Heards()[0].name, "Caption");
    EXPECT_EQ(Heards()[1].name, "Refresh") << "a method's name when no property has the id";
    // Starts as a non-null value so that the check below proves the failed query cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Detaching unadvises both sinks; their last release ends them (the sanitizer checks the rest).
    host->Detach();
    EXPECT_TRUE(control.events.sinks.empty());
    EXPECT_TRUE(control.properties.sinks.empty());
}

TEST_F(ActiveXControlTest, AmbientsFollowTheModeAndLeaveColoursAndFontToTheContainer) {
    // No control is attached: the host answers ambients by itself. value is compared only where
    // answered is true, so the zeros in the other rows say nothing.
    struct Case {
        DISPID id;
        uint32_t user_mode;
        bool answered;
        int32_t value;
    } cases[] = {{CXinActiveXCtrl::kUserMode, 1, true, 1},     {CXinActiveXCtrl::kUserMode, 0, true, 0},
                 {CXinActiveXCtrl::kShowHatching, 0, true, 1}, {CXinActiveXCtrl::kUiDead, 1, true, 0},
                 {CXinActiveXCtrl::kAppearance, 1, true, 1},   {CXinActiveXCtrl::kLocaleId, 1, true, 1024},
                 {CXinActiveXCtrl::kForeColor, 1, false, 0},   {CXinActiveXCtrl::kFont, 1, false, 0},
                 {CXinActiveXCtrl::kBackColor, 1, false, 0},   {-1, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Set before each question, because an answer may depend on it: kUserMode gives 1 in the
        // first row and 0 in the second.
        host->user_mode = c.user_mode;
        VARIANT v;
        ASSERT_EQ(host->AmbientPropertyGet(c.id, &v), c.answered);
        if (c.answered) {
            // The value is read from the member the type tag names, with boolVal for any tag but
            // the two integers. A row therefore fixes the value and leaves the type open.
            EXPECT_EQ(v.vt == VT_I4 ? v.lVal : v.vt == VT_I2 ? v.iVal : v.boolVal, c.value);
        }
    }
    // The last row left user_mode at 1, so the flag is tried with the host in that mode.
    host->misc_status = CXinActiveXCtrl::kInvisibleAtRunTime;
    EXPECT_FALSE(host->VisibleAtRunTime());
}

} // namespace
} // namespace xin_test

#include "xin/activex_site.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

// One control for the whole run, created at first use. Its sinks would carry over into later
// tests, so a test that hosts it must see them gone at its end.
Control& Registered() {
    static Control control(Description());
    return control;
}

// Hosts a control the way a program does, by ProgID through XinWindowCreate, with the class
// registered for the length of one test.
class ActiveXCreateTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        XinWindowOpsInstall();
        Heards().clear();
        AutomationClass cls;
        cls.progId = "QN.TestControl";
        GuidFromString("{0E810000-0000-4C00-9A10-000000000015}", cls.clsid);
        // The factory hands out the shared control and not a new one, so a test can reach the very
        // object the host is using.
        cls.factory = [](const std::u16string&, IUnknown** out) {
            *out = static_cast<IDispatch*>(&Registered());
            return S_OK;
        };
        ASSERT_TRUE(RegisterAutomationClass(cls));
    }
    void TearDown() override {
        // Registrations are not part of the fixture object, so they are dropped here to keep them
        // out of the next test.
        ClearAutomationClasses();
        XinTest::TearDown();
    }
    // Tries to create a hosted control in the document and returns its record, or null on failure.
    // The rectangle is top, left, bottom, right: 40 high and 100 wide.
    XinWindow* Make(const char* prog_id, const char* title) {
        XiRect rect{5, 5, 45, 105};
        XinWindowDef def{};
        def.kind = 15;
        // Wider than 16 bits on purpose: the record is expected to keep 0x2345, the low half.
        def.id = 0x12345;
        def.rect = &rect;
        def.prog_id = prog_id;
        def.title = title;
        def.parent = DocRecord();
        def.handler = Handler;
        // Starts as a non-null value, so the comparison below also proves that a failed creation
        // sets the pointer to null.
        XinWindow* w = reinterpret_cast<XinWindow*>(1);
        const int16_t made = XinWindowCreate(&w, &def);
        EXPECT_EQ(made != 0, w != nullptr);
        return w;
    }
};

TEST_F(ActiveXCreateTest, ARegisteredClassIsHostedAndItsEventsReachTheHandler) {
    struct Case {
        const char* name;
        const char* prog_id;
        const char* title;
        bool made;
    } cases[] = {{"empty title", "QN.TestControl", "", false},
                 {"no ProgID", nullptr, nullptr, false},
                 {"a class not registered", "QN.Missing", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Make(c.prog_id, c.title), nullptr);
        // A failed creation must leave no host behind in this shared pointer, or the next creation
        // would start from it.
        EXPECT_EQ(activex_host, nullptr);
    }
    XinWindow* w = Make("QN.TestControl", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, XinKindActiveX);
    EXPECT_EQ(w->control_id, 0x2345);
    // native has a general window type; the checked cast gives null if a window of another class
    // was made.
    auto* host = dynamic_cast<CXinActiveXCtrl*>(w->native);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->class_text, "QN.TestControl");
    // The control has several bases at different addresses, so the expected pointer must be cast
    // to IDispatch before comparing.
    EXPECT_EQ(XinActiveXDispatchGet(w), static_cast<IDispatch*>(&Registered()));
    std::vector<std::string> names;
    ASSERT_TRUE(XinActiveXEventParamsGet(w, "Changed", names));
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
    ASSERT_NE(Registered().EventSink(), nullptr);
    // Click takes no arguments, so the parameters may be null, as for the unknown event above.
    Registered().EventSink()->Invoke(-600, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Heards().size(), 1u);
    EXPECT_EQ(Heards()[0].name, "Click");
    // Destroying the window takes the host with it and lets go of the control.
    XinWindowDestroy(w);
    // Runs the messages still queued after the destruction before the sinks are looked at.
    PumpUntilIdle();
    EXPECT_TRUE(Registered().events.sinks.empty());
    EXPECT_TRUE(Registered().properties.sinks.empty());
}

// A class whose objects have a drawing of a natural size, and one without.
class Sized : public IDispatch, public IOleObject {
public:
    // has_extent chooses between the two kinds of object; the tests need both answers from
    // GetExtent.
    explicit Sized(bool has_extent) : has_extent_(has_extent) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        // Only a successful query counts a reference, so the total can return to zero if the
        // caller releases exactly what it was given.
        ++references;
        return S_OK;
    }
    uint32_t AddRef() override { return ++references; }
    // Counts but does not delete: the objects are statics, and the test reads the count after the
    // last release.
    uint32_t Release() override { return --references; }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        return E_NOTIMPL;
    }
    HRESULT GetUserType(uint32_t, BSTR*) override { return E_NOTIMPL; }
    // Answers for the content aspect alone and leaves the size untouched otherwise. OLE measures
    // extents in hundredths of a millimetre, so 2540 by 1270 is one inch by half an inch.
    HRESULT GetExtent(uint32_t aspect, SIZEL* size) override {
        if (!has_extent_ || aspect != DVASPECT_CONTENT)
            return E_NOTIMPL;
        *size = SIZEL{2540, 1270};
        return S_OK;
    }
    // Starts at zero because no one holds the object until the factory hands it out; zero at the
    // end thus means a full balance.
    int references = 0;

private:
    bool has_extent_;
};

TEST_F(ActiveXCreateTest, TheExtentIsTheContentSizeOfANewObjectOfTheClass) {
    // Static because the factories registered below keep pointers to them, and the registrations
    // last until TearDown, after the test's locals are gone.
    static Sized sized(true), plain(false);
    for (auto [prog_id, clsid, object] :
         {std::tuple{"QN.Sized", "{0E810000-0000-4C00-9A10-000000000016}", &sized},
          std::tuple{"QN.Plain", "{0E810000-0000-4C00-9A10-000000000017}", &plain}}) {
        AutomationClass cls;
        cls.progId = prog_id;
        GuidFromString(clsid, cls.clsid);
        // A plain copy of the pointer, since a lambda could not capture a structured binding
        // before C++20.
        Sized* made = object;
        cls.factory = [made](const std::u16string&, IUnknown** out) {
            // The reference made here belongs to the caller of the factory, which must release it.
            made->AddRef();
            *out = static_cast<IDispatch*>(made);
            return S_OK;
        };
        ASSERT_TRUE(RegisterAutomationClass(cls));
    }
    struct Row {
        const char* name;
        const char* text;
        int32_t answer;
    };
    const Row rows[] = {
        {"by ProgID", "QN.Sized", 1},
        {"by class id text", "{0E810000-0000-4C00-9A10-000000000016}", 1},
        {"an object without a size", "QN.Plain", 0},
        {"a class not registered", "QN.Missing", 0},
        {"a damaged class id text", "{0E810000-0000", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both start at -1 to show that a failed query leaves them as they were; a good one gives
        // the object's own numbers, not pixels.
        int32_t w = -1, h = -1;
        EXPECT_EQ(XinActiveXExtentGet(row.text, &w, &h), row.answer);
        EXPECT_EQ(w, row.answer ? 2540 : -1);
        EXPECT_EQ(h, row.answer ? 1270 : -1);
    }
    EXPECT_EQ(sized.references, 0); // every reference taken was given back
    // This object was made and then had no size to give, so its reference must be released on the
    // failing path too.
    EXPECT_EQ(plain.references, 0);
}

} // namespace
} // namespace xin_test
