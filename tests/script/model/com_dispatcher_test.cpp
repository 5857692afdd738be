/*
 * Drives a dispatcher that creates automation objects by ProgID, reads their type data, passes
 * arguments, invokes members and converts results into typed values. Many tests register a class
 * with a shared Behaviour, which sets what the server answers and records what it received. A call
 * runs from BeginCall through the Add functions to Invoke and ConvertResult, with the dispatcher
 * holding arguments and result in between. Registered classes, hooks and the log sink outlive a
 * test and are put back, and each created object is released by its test. Smaller tests cover type
 * texts, error texts, safe arrays and number texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/value_type.h"
#include "core/xin_services.h"
#include "platform/automation/workbook.h"
#include "script/model/com_dispatcher.h"
#include "script/model/com_types.h"
#include "tests/script/model/com_test_server.h"

namespace {

using namespace plat;

std::string Text(const XiString& s) {
    return s.c_str();
}

TEST(ComTypesTest, TypeTextsAndReferenceFlags) {
    // VT_BYREF appends a word to the text of the base type, as "Long Integer" shows. An array or
    // vector flag gives an empty text whatever the element type, while a plain code without a text
    // of its own, such as 40, gives "Unrecognized Type".
    const struct {
        VARTYPE vt;
        const char* text;
        bool byReference;
    } rows[] = {
        {VT_I4, "Long Integer", false},
        {VT_I4 | VT_BYREF, "Long Integer Reference", true},
        {VT_I4 | VT_ARRAY, "", false},
        {VT_BSTR | VT_VECTOR, "", false},
        {VT_DISPATCH, "Unrecognized Type", false},
        {VT_UI2, "Short Integer", false},
        {VT_LPWSTR, "String", false},
        {VT_VARIANT | VT_BYREF, "VARIANT Reference Reference", true},
        {VT_PTR, "Pointer", false},
        {40, "Unrecognized Type", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vt);
        XiString text;
        // Starting from the opposite of the expected flag proves that the function writes it in
        // every row, also where the answer is false.
        bool byReference = !row.byReference;
        XiCOMTypeText(text, row.vt, byReference);
        EXPECT_EQ(Text(text), row.text);
        EXPECT_EQ(byReference, row.byReference);
    }
}

TEST(ComTypesTest, ClassNamesKeepLettersAndLaterDigits) {
    XiResCOMObjectStructureImp structure;
    // The leading 3 is dropped because a name cannot start with a digit; blanks and the dot go
    // too, while the 2 and the 0 stay since letters precede them.
    structure.SetClassName(XiString("3D Chart Object 2.0"));
    EXPECT_EQ(Text(structure.GetClassName()), "DChartObject20");
    structure.SetClassName(XiString("-- 1.2 --"));
    EXPECT_EQ(Text(structure.GetClassName()), "DChartObject20"); // nothing usable: kept
    // An underscore may start a name, so only the blank is lost.
    structure.SetClassName(XiString("_x 9"));
    EXPECT_EQ(Text(structure.GetClassName()), "_x9");
}

// Count (a get without parameters), Item (a get with an index and a put whose
// value has no name), a plain put, and three functions that are not listed.
std::shared_ptr<const TypeDescription> IndexedClass() {
    // The result, flags and optional count are set through back(), so each such line must directly
    // follow the push of the function it belongs to.
    auto itf = std::make_shared<TypeInterface>();
    itf->functions.push_back(comtest::Method(u"Count", {}, {}, DISPATCH_PROPERTYGET));
    itf->functions.back().result = VT_I4;
    itf->functions.push_back(comtest::Method(u"Item", {VT_I4}, {u"index"}, DISPATCH_PROPERTYGET));
    itf->functions.back().result = VT_BSTR;
    // Two parameter types but one name: the value to be put is the unnamed one, and the listing
    // shows it as rhs.
    itf->functions.push_back(comtest::Method(u"Item", {VT_I4, VT_BSTR}, {u"index"}, DISPATCH_PROPERTYPUT));
    itf->functions.push_back(comtest::Method(u"Name", {VT_BSTR}, {}, DISPATCH_PROPERTYPUT));
    itf->functions.push_back(comtest::Method(u"Secret", {}, {}));
    itf->functions.back().flags = FUNCFLAG_FHIDDEN;
    itf->functions.push_back(comtest::Method(u"Inner", {}, {}));
    itf->functions.back().flags = FUNCFLAG_FRESTRICTED;
    itf->functions.push_back(comtest::Method(u"Many", {VT_I4}, {u"first"}));
    // A count of -1 keeps the function out of the listing, unlike the 1 given to Open below.
    itf->functions.back().optionalCount = -1;
    itf->functions.push_back(comtest::Method(u"Open", {VT_BSTR, VT_I4 | VT_BYREF}, {u"path", u"mode"}));
    // Optional parameters are counted from the end: mode may be left out, path may not.
    itf->functions.back().optionalCount = 1;
    itf->variables.push_back(TypeVariable{u"Visible", 9, VT_BOOL});
    auto events = std::make_shared<TypeInterface>();
    events->functions.push_back(comtest::Method(u"Changed", {}, {}));
    auto description = std::make_shared<TypeDescription>();
    description->name = u"Sheet";
    description->helpFile = u"sheet.hlp";
    description->helpContext = 42;
    description->implemented.push_back(TypeImplemented{IMPLTYPEFLAG_FDEFAULT, itf});
    // Both interfaces carry the default flag, so only the source flag tells the events apart;
    // without that distinction Changed could end up in the listing.
    description->implemented.push_back(TypeImplemented{IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, events});
    return description;
}

class ComDispatcherTest : public ::testing::Test {
protected:
    // Registrations are not tied to the dispatcher, so a class left by another test would show up
    // in lists such as the one of creatable ProgIDs.
    void SetUp() override { ClearAutomationClasses(); }
    void TearDown() override { ClearAutomationClasses(); }

    // The caller owns the returned reference and must release it. A failed creation is reported
    // but does not end the test, since a fatal assertion needs a function that returns void.
    IDispatch* Create(const char* progId) {
        XiString error;
        IDispatch* made = dispatcher.CreateObject(XiString(progId), error, XiString());
        EXPECT_TRUE(made) << error.c_str();
        return made;
    }

    // The framework builds a new fixture for each test, so no arguments, results or type data
    // carry over from one test to the next.
    XiCOMDispatcher dispatcher;
};

TEST_F(ComDispatcherTest, TypeDataListsTheDefaultInterfaceAsTheReaderSeesIt) {
    auto behaviour = std::make_shared<comtest::Behaviour>();
    behaviour->classInfo = IndexedClass();
    behaviour->userType = u"3D Chart Object 2.0";
    comtest::Register("Test.Sheet", 7, behaviour);
    IDispatch* sheet = Create("Test.Sheet");
    // Creating the object has already loaded its type data; no separate request is needed.
    ASSERT_TRUE(dispatcher.IsTypeInformationReady());
    const XiHandle<XiResCOMObjectStructureImp> info = dispatcher.GetTypeInformation();
    ASSERT_TRUE(info.IsSet());
    // Three names from three sources: the ProgID, the user type reduced to an identifier, and the
    // name in the type description.
    EXPECT_EQ(Text(info->GetName()), "Test.Sheet");
    EXPECT_EQ(Text(info->GetClassName()), "DChartObject20");
    EXPECT_EQ(Text(info->GetTypeName()), "Sheet");
    EXPECT_EQ(Text(info->GetHelpFile()), "sheet.hlp");
    EXPECT_EQ(info->GetHelpContext(), 42u);
    XiString dump;
    info->DumpText(dump);
    // Members are the variable and the getter without parameters; the getter with an index counts
    // as a method. Name, Secret, Inner, Many and the event Changed do not appear.
    EXPECT_EQ(Text(dump), "Members:\nVisible\nCount\nMethods:\nItem( index )\nItem( index, rhs )\n"
                          "Open( path, mode )\n");
    // Being static, the vector can be used by a lambda without captures. It also outlives the test
    // run, hence the clear before use when the test is repeated in one process.
    static std::vector<std::string> logged;
    logged.clear();
    const XinDebugLogSink before =
        XinSetDebugLogSink([](const XiString& line) { logged.push_back(line.c_str()); });
    info->DumpToDebugLog();
    // If the sink stayed installed, later log lines would still go into this vector.
    XinSetDebugLogSink(before);
    EXPECT_EQ(logged, (std::vector<std::string>{"Members:", "Visible", "Count", "Methods:", "Item( index )",
                                                "Item( index, rhs )", "Open( path, mode )"}));
    XiHandle<XiResCOMMethodImp> getter, putter, any;
    info->FindMethod(getter, XiString("Item"), DISPATCH_PROPERTYGET);
    info->FindMethod(putter, XiString("Item"), DISPATCH_PROPERTYPUT);
    // Item has no entry as an ordinary method, so with DISPATCH_METHOD the name alone decides and
    // the entry listed first is found.
    info->FindMethod(any, XiString("Item"), DISPATCH_METHOD);
    ASSERT_TRUE(getter.IsSet() && putter.IsSet());
    EXPECT_TRUE(getter->IsPropertyGet());
    EXPECT_TRUE(putter->IsPropertyPut());
    EXPECT_TRUE(any.SameObject(getter)); // the first of the two
    XiHandle<XiResCOMMethodImp> none;
    // Member names are matched with their case, unlike the ProgID keys in the next test.
    info->FindMethod(none, XiString("item"), DISPATCH_METHOD);
    EXPECT_TRUE(none.IsEmpty());
    XiHandle<XiResCOMMethodImp> open;
    info->FindMethod(open, XiString("Open"), DISPATCH_METHOD);
    ASSERT_TRUE(open.IsSet());
    EXPECT_FALSE(open->GetParameter(0)->IsOptional());
    EXPECT_TRUE(open->GetParameter(1)->IsOptional());
    EXPECT_TRUE(open->GetParameter(1)->IsByReference());
    EXPECT_EQ(Text(open->GetParameter(1)->GetTypeText()), "Long Integer Reference");
    sheet->Release();
    // The type data in info is still held here, yet no server object is alive: neither it nor the
    // dispatcher keeps a reference to the object.
    EXPECT_EQ(behaviour->live, 0);
}

TEST_F(ComDispatcherTest, ARegisteredTypeLibraryIsFoundThroughTheClassKeys) {
    auto behaviour = std::make_shared<comtest::Behaviour>();
    auto library = std::make_shared<TypeLibrary>();
    library->descriptions.push_back(IndexedClass());
    // The behaviour has no class information of its own this time, so the type data can come only
    // from the registered library.
    comtest::Register("Test.Lib", 8, behaviour, library);
    XiString path;
    ASSERT_TRUE(dispatcher.FindTypeLibraryPath(XiString("test.lib"), path)); // keys ignore case
    EXPECT_EQ(Text(path), "/types/Test.Lib.tlb");
    IDispatch* object = Create("Test.Lib");
    ASSERT_TRUE(dispatcher.GetTypeInformation().IsSet());
    // The two Item entries and Open make three; Visible and Count are members and not counted.
    EXPECT_EQ(dispatcher.GetTypeInformation()->GetMethodCount(), 3);
    object->Release();

    XiStringArray creatable(10);
    dispatcher.ListCreatableProgIds(creatable);
    ASSERT_EQ(creatable.GetCount(), 1);
    EXPECT_EQ(Text(creatable.At(0)), "Test.Lib");
    XiString progId;
    CLSID clsid;
    // This is the number the class was registered with above; the other fields keep their initial
    // values.
    clsid.data1 = 8;
    dispatcher.ProgIdFromClsid(progId, clsid);
    EXPECT_EQ(Text(progId), "Test.Lib");
    EXPECT_TRUE(dispatcher.HasTypeMembers(XiString("Test.Lib"), XiString()));
    EXPECT_FALSE(dispatcher.HasTypeMembers(XiString("No.Such"), XiString()));
}

TEST_F(ComDispatcherTest, AnObjectWithoutTypeDataHasNone) {
    auto behaviour = std::make_shared<comtest::Behaviour>();
    comtest::Register("Test.Plain", 9, behaviour);
    IDispatch* object = Create("Test.Plain");
    // Missing type data does not stop creation: the object exists, and only the description is
    // empty.
    EXPECT_TRUE(dispatcher.GetTypeInformation().IsEmpty());
    EXPECT_FALSE(dispatcher.IsTypeInformationReady());
    object->Release();
    XiString error;
    EXPECT_EQ(dispatcher.CreateObject(XiString("No.Such"), error, XiString()), nullptr);
    EXPECT_TRUE(error.IsEmpty()); // an unknown ProgID has no error text
}

TEST_F(ComDispatcherTest, ExpectedTypesComeFromTheGivenTypeData) {
    auto info = XiMake<XiResCOMObjectStructureImp>();
    auto method = XiMake<XiResCOMMethodImp>(XiString("Set"), XiString(), false);
    // The types are stated in the order in which the arguments are added below, one for each way
    // of choosing the type that is sent.
    for (VARTYPE vt : {VT_USERDEFINED, VT_UI4, VT_PTR, VT_VARIANT, VT_R8})
        method->AppendParameter(XiMake<XiResCOMMemberImp>(XiString("p"), XiString(), vt, false, false));
    info->AppendMethod(method);
    // Arguments can be checked against the given type data without an object, so null is enough
    // until Invoke is called.
    dispatcher.BeginCall(nullptr, DISPATCH_METHOD, XiString("Set"), 5, info);
    EXPECT_TRUE(dispatcher.AddLongArgument(1));    // an enumeration: a long
    EXPECT_TRUE(dispatcher.AddLongArgument(2));    // kept as stated
    EXPECT_TRUE(dispatcher.AddShortArgument(3));   // a pointer: by reference
    EXPECT_TRUE(dispatcher.AddLongArgument(4));    // a variant takes the routine's own type
    EXPECT_FALSE(dispatcher.AddLongArgument(5));   // a double does not take a long
    // Five slots were asked for. The refused fifth argument has used up its slot as well, so a
    // sixth finds none.
    EXPECT_FALSE(dispatcher.AddMissingArgument()); // no room left
    XiString error;
    const std::vector<VARTYPE> expected = {VT_I4, VT_UI4, VT_I2 | VT_BYREF, VT_I4};
    // The slots hold the arguments from the end: the first given is the last slot.
    auto behaviour = std::make_shared<comtest::Behaviour>();
    behaviour->members = {"Set"};
    comtest::Register("Test.Set", 10, behaviour);
    IDispatch* object = Create("Test.Set");
    // Beginning again drops the arguments of the first attempt; four slots leave out the double,
    // which would refuse a long.
    dispatcher.BeginCall(object, DISPATCH_METHOD, XiString("Set"), 4, info);
    (void)dispatcher.AddLongArgument(1);
    (void)dispatcher.AddLongArgument(2);
    (void)dispatcher.AddShortArgument(3);
    (void)dispatcher.AddLongArgument(4);
    ASSERT_TRUE(dispatcher.Invoke(object, DISPATCH_METHOD, XiString("Set"), error, false));
    ASSERT_EQ(behaviour->calls.size(), 1u);
    const auto& arguments = behaviour->calls[0].arguments;
    ASSERT_EQ(arguments.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(arguments[3 - i].vt, expected[i]) << i;
    dispatcher.ClearArguments();
    object->Release();
}

// Builds a grid of two rows with three numbers each, checks which shapes are accepted, then
// follows the accepted one to the server. Three slots are reserved so that a refusal of the later
// shapes comes from their form and not from a lack of room.
TEST_F(ComDispatcherTest, OnlyRectangularNonEmptyWholeNumberArraysAreSent) {
    auto longType = XiMake<XiValueTypeImp>(kXiTypeLongInt);
    auto row = XiValueType(new XiValueTypeImp(XiString(), kXiTypeArray, 0));
    row->SetLength(3);
    row->SetElementType(longType);
    auto grid = XiValueType(new XiValueTypeImp(XiString(), kXiTypeArray, 0));
    grid->SetLength(2);
    grid->SetElementType(row);
    XiValue value(grid);
    // The value i * 10 + k names its own row and column, so swapped dimensions would show up in
    // the elements received.
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t k = 0; k < 3; ++k)
            XiValue(value->GetElement(i)->GetElement(k)).AssignValue(XiValue(int32_t(i * 10 + k)));
    dispatcher.BeginCall(nullptr, DISPATCH_METHOD, XiString("Send"), 3);
    ASSERT_TRUE(dispatcher.AddArrayArgument(value));
    XiValue jagged(grid);
    // Only the second row is shortened: rows of 3 and 2 numbers no longer form a rectangle.
    jagged->GetElement(1)->ResizeArray(2, false);
    EXPECT_FALSE(dispatcher.AddArrayArgument(jagged));
    XiValue empty(grid);
    empty->ResizeArray(0, false);
    EXPECT_FALSE(dispatcher.AddArrayArgument(empty));
    dispatcher.ClearArguments();

    // The two-dimensional array as the server receives it.
    auto behaviour = std::make_shared<comtest::Behaviour>();
    behaviour->members = {"Send"};
    comtest::Register("Test.Send", 11, behaviour);
    IDispatch* object = Create("Test.Send");
    dispatcher.BeginCall(object, DISPATCH_METHOD, XiString("Send"), 1);
    ASSERT_TRUE(dispatcher.AddArrayArgument(value));
    XiString error;
    ASSERT_TRUE(dispatcher.Invoke(object, DISPATCH_METHOD, XiString("Send"), error, false));
    const comtest::Argument& sent = behaviour->calls.at(0).arguments.at(0);
    ASSERT_EQ(sent.bounds.size(), 2u);
    // The first bound is the outer dimension, the rows; the elements arrive row by row, 0, 1, 2
    // and then 10, 11, 12.
    EXPECT_EQ(sent.bounds[0].cElements, 2u);
    EXPECT_EQ(sent.bounds[1].cElements, 3u);
    EXPECT_EQ(sent.elements, (std::vector<int32_t>{0, 1, 2, 10, 11, 12}));
    object->Release();
}

TEST_F(ComDispatcherTest, ResultsConvertIntoTheTargetsOwnType) {
    auto behaviour = std::make_shared<comtest::Behaviour>();
    behaviour->members = {"Get"};
    comtest::Register("Test.Get", 12, behaviour);
    IDispatch* object = Create("Test.Get");
    struct Row {
        const char* name;
        VARIANT result;
        int32_t targetCode;
        bool converts;
        const char* text;
    };
    VARIANT trueFlag, oneFlag, real, wide;
    trueFlag.vt = oneFlag.vt = VT_BOOL;
    // -1 is the automation value for true. The flag holding 1 comes out as 0 in the ShortInt row.
    trueFlag.boolVal = -1;
    oneFlag.boolVal = 1;
    real.vt = VT_R8;
    real.dblVal = 2.7;
    // 0x12345 is 74565; a short integer keeps only the low 16 bits, 0x2345, which is 9029.
    wide = comtest::Long(0x12345);
    const Row rows[] = {
        {"VT_BOOL -1 as Boolean", trueFlag, kXiTypeBoolean, true, "TRUE"},
        {"VT_BOOL 1 as ShortInt", oneFlag, kXiTypeShortInt, true, "0"},
        {"VT_R8 as LongInt is truncated", real, kXiTypeLongInt, true, "2"},
        {"VT_I4 as ShortInt keeps the low bits", wide, kXiTypeShortInt, true, "9029"},
        {"a number is no text", wide, kXiTypeVarString, false, ""},
        {"a number is no Time", wide, kXiTypeTime, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The stored variant may own memory such as a text, so it is cleared before it is
        // overwritten.
        VariantClear(&behaviour->results["Get"]);
        behaviour->results["Get"] = row.result;
        XiString error;
        dispatcher.BeginCall(object, DISPATCH_PROPERTYGET, XiString("Get"), 0);
        ASSERT_TRUE(dispatcher.Invoke(object, DISPATCH_PROPERTYGET, XiString("Get"), error, true));
        XiValue target(XiMake<XiValueTypeImp>(row.targetCode));
        // A refused conversion is reported by the return value alone, so the target's text is
        // compared only after a success.
        EXPECT_EQ(dispatcher.ConvertResult(target), row.converts);
        if (row.converts) {
            EXPECT_EQ(Text(target.AsString()), row.text);
        }
    }
    VariantClear(&behaviour->results["Get"]);
    behaviour->results["Get"] = comtest::Text("a long text");
    XiString error;
    dispatcher.BeginCall(object, DISPATCH_PROPERTYGET, XiString("Get"), 0);
    ASSERT_TRUE(dispatcher.Invoke(object, DISPATCH_PROPERTYGET, XiString("Get"), error, true));
    // The type and the full length can be asked for before converting, so a caller can choose a
    // fitting target.
    EXPECT_EQ(dispatcher.ResultTypeCode(), kXiTypeString);
    EXPECT_EQ(dispatcher.ResultTextLength(), 11);
    auto shortText = XiMake<XiValueTypeImp>(kXiTypeString);
    // The target takes six characters: "a long text" is cut to "a long", and the conversion still
    // counts as successful.
    shortText->SetLength(6);
    XiValue target(shortText);
    ASSERT_TRUE(dispatcher.ConvertResult(target));
    EXPECT_EQ(Text(target.AsString()), "a long");
    object->Release();
}

TEST(ComErrorTextTest, CodesWithoutTextGetTheirNumber) {
    // The 5 in the second text is the distance of 0x80040205 from 0x80040200; a code outside the
    // known ones is shown whole in hexadecimal.
    const struct {
        HRESULT code;
        const char* text;
    } rows[] = {
        {DISP_E_EXCEPTION, "Exception occurred."},
        {static_cast<HRESULT>(0x80040205), "IDispatch error #5"},
        {static_cast<HRESULT>(0x8007ABCD), "Unknown error 0x8007ABCD"},
    };
    for (const auto& row : rows) {
        XiString text;
        XiCOMDispatcher::ErrorText(text, row.code);
        EXPECT_EQ(Text(text), row.text);
    }
}

// What the message box was asked to show, and with which buttons.
std::string gBoxText, gBoxButtons;

TEST(ComErrorTextTest, AFailureIsShownInABoxWithAnOkButton) {
    XinHooks hooks;
    // The hook captures nothing and hands its findings out through the two globals; null labels
    // become empty, so "OK||" means that only the first button was given.
    hooks.dialogAsk = [](const char* b1, const char* b2, const char* b3, const XiString& message) {
        gBoxText = message.c_str();
        gBoxButtons = std::string(b1 ? b1 : "") + "|" + (b2 ? b2 : "") + "|" + (b3 ? b3 : "");
        return int32_t{0};
    };
    const XinHooks before = XinSetHooks(hooks);
    // The source is empty here and the description in the second call; either one is shown as the
    // word null, so the box keeps its five lines.
    XiCOMDispatcher::ReportComError(DISP_E_EXCEPTION, XiString(), XiString("Disk full"));
    EXPECT_EQ(gBoxText, "COM Error!\nCode: 80020009\nCode Meaning: Exception occurred.\nSource: null\n"
                        "Description: Disk full\n");
    EXPECT_EQ(gBoxButtons, "OK||");
    XiCOMDispatcher::ReportComError(static_cast<HRESULT>(0x80040205), XiString("Sheet"), XiString());
    EXPECT_EQ(gBoxText, "COM Error!\nCode: 80040205\nCode Meaning: IDispatch error #5\nSource: Sheet\n"
                        "Description: null\n");
    // The earlier hooks must return, or later dialogs would still be answered by this test.
    XinSetHooks(before);
}

TEST(AutomationTest, SafeArraysRefuseIndexesOutsideTheirBounds) {
    // Each bound is a count followed by the lowest index: the first dimension runs from 1 to 2,
    // the second from 0 to 2.
    SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_INT, 2, bounds);
    ASSERT_TRUE(array);
    const int32_t value = 5;
    // {2, 2} is the last valid element. {0, 0} is too low in the first dimension only, {1, 3} too
    // high in the second only.
    const int32_t inside[] = {2, 2}, below[] = {0, 0}, past[] = {1, 3};
    EXPECT_EQ(SafeArrayPutElement(array, inside, &value), S_OK);
    EXPECT_NE(SafeArrayPutElement(array, below, &value), S_OK);
    EXPECT_NE(SafeArrayPutElement(array, past, &value), S_OK);
    int32_t read = 0;
    EXPECT_EQ(SafeArrayGetElement(array, inside, &read), S_OK);
    EXPECT_EQ(read, 5);
    EXPECT_EQ(SafeArrayCreate(VT_BSTR, 1, bounds), nullptr); // no fixed-size elements
    SafeArrayDestroy(array);
    BSTR text = SysAllocString(u"caf\u00e9");
    // The length counts UTF-16 units, so the accented letter is one of four; in code page 1252 it
    // becomes the single byte 0xE9.
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(Cp1252FromBstr(text), "caf\xe9");
    SysFreeString(text);
}

} // namespace

namespace {

// The workbook application of the database transfer is a dispatcher's own
// class: that dispatcher creates it, the process-wide one (a script's) does not.
TEST(ComDispatcherOwnClassTest, OnlyTheDispatcherThatOwnsAClassCreatesIt) {
    XiCOMDispatcher own;
    // The class is added to this one dispatcher and not to the shared registrations, which is why
    // the two creations at the end find nothing.
    own.AddOwnClass(plat::WorkbookApplicationClass());
    XiString error;
    plat::IDispatch* made = own.CreateObject(XiString("Excel.Application"), error, XiString());
    ASSERT_NE(made, nullptr);
    // The forwards under the transfer's names reach the object.
    ASSERT_TRUE(own.PrepareCall(made, plat::DISPATCH_PROPERTYGET, XiString("Workbooks"), 0));
    ASSERT_TRUE(own.Invoke(made, plat::DISPATCH_PROPERTYGET, XiString("Workbooks"), error, true));
    plat::IDispatch* books = nullptr;
    // The object pointer is copied as raw bytes into books, so the size passed must be that of a
    // pointer. The test owns the reference it gets and releases it below.
    ASSERT_TRUE(own.GetResult(kXiTypeLongInt, &books, sizeof books));
    ASSERT_NE(books, nullptr);
    EXPECT_FALSE(own.Invoke(books, plat::DISPATCH_PROPERTYGET, XiString("NoSuchMember"), error, true));
    books->Release();
    // Quit goes through the object itself, so it has to come before the last reference is
    // released.
    EXPECT_TRUE(own.PrepareCall(made, plat::DISPATCH_METHOD, XiString("Quit"), 0));
    EXPECT_TRUE(own.Invoke(made, plat::DISPATCH_METHOD, XiString("Quit"), error, false));
    made->Release();
    XiString other;
    EXPECT_EQ(XiCOMDispatcher::Get().CreateObject(XiString("Excel.Application"), other, XiString()), nullptr);
    XiCOMDispatcher second;
    EXPECT_EQ(second.CreateObject(XiString("Excel.Application"), other, XiString()), nullptr);
}

TEST(WorkbookNumbersTest, OnlyPlainDecimalTextsAreWrittenAsNumbers) {
    // A general number parser such as strtod would also take "nan", "inf", "0x10" and a leading
    // blank. Here a text needs at least one digit, an exponent needs digits of its own, and
    // nothing may stand before or after the number.
    const struct {
        const char* text;
        bool number;
    } rows[] = {{"12", true},   {"-2.5", true}, {"+.5", true},   {"1e3", true},
                {"1E-3", true}, {"", false},    {"007x", false}, {"=1+1", false},
                {" 1", false},  {"1 ", false},  {"1e", false},   {".", false},
                {"nan", false}, {"inf", false}, {"0x10", false}, {"1,5", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(plat::IsPlainNumber(row.text), row.number);
    }
}

} // namespace
