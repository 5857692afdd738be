/*
 * Checks how an image control exchanges its picture with a bound variable, which pixel sizes it
 * requires, and when it accepts a new picture. Each test builds a window from property
 * definitions, finds the control by its id and then looks at the control, the window's variables
 * and the reported errors. Pictures are small bitmaps made in memory, so no image files are
 * needed. The acceptance test steers the outcome through static members of GroupProbe, which have
 * to be put back after each case.
 */
#include "runtime/controls/image_control.h"

#include <cstring>

#include "core/blob.h"
#include "tests/runtime/controls/shown_controls_fixture.h"

namespace {

using namespace shown;

// A packed 2 x 2, 24-bit device-independent bitmap of one colour.
XiHandle<XiBlobImp> SmallDib(uint8_t shade) {
    // A row of two 24-bit pixels takes 6 bytes and is padded to 8, since bitmap rows end on a
    // 4-byte boundary. Two rows make the 16 bytes after the 40-byte header.
    std::vector<uint8_t> bytes(40 + 16, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    // These are the header's own size, width, height, planes, bits per pixel and size of the pixel
    // data. The compression field at offset 16 stays zero, which means uncompressed.
    put32(0, 40);
    put32(4, 2);
    put32(8, 2);
    put16(12, 1);
    put16(14, 24);
    put32(20, 16);
    for (size_t row = 0; row < 2; ++row)
        for (size_t i = 0; i < 6; ++i)
            bytes[40 + row * 8 + i] = shade;
    return XiMake<XiBlobImp>(static_cast<uint32_t>(bytes.size()), bytes.data());
}

// An empty handle gives a null that still has the binary type, so clearing a picture does not look
// like a variable of the wrong type.
XiValue BinaryValue(const XiHandle<XiBlobImp>& blob) {
    XiValue value(XiMake<XiValueImp>(XiValueType(XiMake<XiValueTypeImp>(kXiTypeBinary))));
    if (blob.IsSet())
        value->SetBlob(blob);
    else
        value->SetNull(true);
    return value;
}

int32_t Count(const XiErrorGroupImp& group, int32_t code) {
    int32_t n = 0;
    for (int32_t i = 0; i < group.GetErrorCount(); ++i)
        n += group.GetErrorAt(i)->GetCode() == code;
    return n;
}

class ImageControlTest : public ShownControlsTest {};

TEST_F(ImageControlTest, TheReadsAndWritesOfThePictureFollowTheBinaryVariable) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3940, 10, {Expr(3495, "Picture")})}, {{"Picture", BinaryValue(SmallDib(0x40))}});
    auto* image = Find<XiCvImageImp>(window, 10);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->HasImage()) << "read at the refresh";
    Change(window, "Picture", BinaryValue(XiHandle<XiBlobImp>()));
    EXPECT_FALSE(image->HasImage()) << "a null value clears the picture";
    EXPECT_TRUE(ValueOf(window->GetContext(), "Picture")->IsNull());
    // LoadPicture only changes what is shown; the variable stays null until StorePicture is
    // called.
    image->LoadPicture(SmallDib(0x80));
    EXPECT_TRUE(ValueOf(window->GetContext(), "Picture")->IsNull())
        << "a picture from the program stores nothing";

    // A change by the user goes into the variable; clearing writes null.
    image->StorePicture();
    XiValue stored = ValueOf(window->GetContext(), "Picture");
    ASSERT_FALSE(stored->IsNull());
    ASSERT_TRUE(stored->GetBlob().IsSet());
    // The picture is loaded again from the variable's own blob, which shows that the stored form
    // is one the control can read.
    image->LoadPicture(stored->GetBlob());
    EXPECT_TRUE(image->HasImage()) << "what was stored reads back";
    image->RunCommand(kXiImageClear);
    EXPECT_FALSE(image->HasImage());
    EXPECT_TRUE(ValueOf(window->GetContext(), "Picture")->IsNull());
}

TEST_F(ImageControlTest, AVariableWithoutBinaryDataIsReportedOnceAndDropped) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3940, 11, {Expr(3495, "Name")})}, {{"Name", XiValue("not a picture")}});
    auto* image = Find<XiCvImageImp>(window, 11);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Count(*readErrors, 101), 1);
    EXPECT_FALSE(image->HasPictureVariable());
    // The first report dropped the variable, so neither this refresh nor the store after it finds
    // a binding to complain about or to write to.
    SendHookEvent(*image, [](XiCvHookImp& hook) { hook.Refresh(); });
    image->StorePicture();
    EXPECT_EQ(Count(*readErrors, 101), 1) << "later refreshes and changes are silent";
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Name")), "not a picture");

    // A picture stored before any refresh checks the value first: no blob
    // goes into a value that is not binary.
    XiHandle<XiCvWindowImp> early = Build({Control(3940, 12, {Expr(3495, "Text")})}, "Early");
    AddVariable(early->GetContext(), "Text", XiValue("text"));
    auto* unrefreshed = Find<XiCvImageImp>(early, 12);
    ASSERT_NE(unrefreshed, nullptr);
    unrefreshed->BindNames(XiHandle<XiResVariableContextImp>(early->GetContext().Get()));
    unrefreshed->LoadPicture(SmallDib(0x20));
    unrefreshed->StorePicture();
    // The first store finds text, reports it and drops the variable; the second has nothing left
    // to check. With the one report of the first control that makes 2.
    unrefreshed->StorePicture();
    EXPECT_EQ(Count(*readErrors, 101), 2) << "reported once more, for the second control";
    EXPECT_FALSE(unrefreshed->HasPictureVariable());
}

// Inside a box a missing size is reported and replaced by 100, while a given one is kept: a width
// of 60 alone gives 60 by 100. Outside a box missing sizes stay at -1 without a report.
TEST_F(ImageControlTest, AnImageInABoxNeedsItsPixelSizes) {
    struct Case {
        const char* name;
        std::vector<Prop> sizes;
        bool inBox;
        const char* lastReport; // of the binding's collection; the width is reported first
        int32_t width, height;
    } cases[] = {
        {"in a box without sizes: both reported, 100 each", {}, true, "626 PixelHeight Image", 100, 100},
        {"in a box with a width only", {Int(1731, 60)}, true, "626 PixelHeight Image", 60, 100},
        {"in a box with a height only", {Int(1732, 40)}, true, "626 PixelWidth Image", 100, 40},
        {"in a box with both", {Int(1731, 60), Int(1732, 40)}, true, "", 60, 40},
        {"outside a box nothing is needed", {}, false, "", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Prop image = Control(3940, 20, c.sizes);
        XiHandle<XiCvWindowImp> window = Open({c.inBox ? Composite(1885, {image}) : image}, {});
        auto* control = Find<XiCvImageImp>(window, 20);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetPixelWidth(), c.width);
        EXPECT_EQ(control->GetPixelHeight(), c.height);
        // The substituted width also goes into the layout as both minimum and maximum, so the
        // control cannot be stretched or shrunk from it.
        if (c.width == 100) {
            EXPECT_EQ(control->GetLayoutSizes().minimum_width, 100);
            EXPECT_EQ(control->GetLayoutSizes().maximum_width, 100);
        }
        const XiError& collected = window->GetContext()->GetErrors();
        // The collection answers with its latest error. When both sizes are missing the height is
        // reported after the width and is the one seen here; an empty text stands for no error,
        // with code 0.
        EXPECT_EQ(collected->GetCode(), *c.lastReport ? 101 : 0);
        EXPECT_STREQ(collected->GetMessage().c_str(), c.lastReport);
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(ImageControlTest, TheAcceptanceClauseDecidesOnANewPictureBySize) {
    struct Case {
        const char* name;
        std::vector<Prop> clause;
        int result; // what the actions set; -1 leaves the receiver unset
        bool accepted;
    } cases[] = {
        {"no clause: every picture", {}, -1, true},
        {"actions that set no result refuse",
         {Composite(3110, {Composite(3294), Expr(3023, "Size")})},
         -1,
         false},
        {"actions answering true accept", {Composite(3110, {Composite(3294), Expr(3023, "Size")})}, 1, true},
        {"actions answering false refuse", {Composite(3110, {Composite(3294)})}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = Open({Control(3940, 30, c.clause)}, {{"Size", XiValue(int32_t{0})}});
        auto* image = Find<XiCvImageImp>(window, 30);
        ASSERT_NE(image, nullptr);
        GroupProbe::result = c.result;
        // The variable starts at 0 and so does seen, so a -1 can only come from a size written
        // before the actions ran.
        int32_t seen = 0;
        GroupProbe::during = [&] { seen = ValueOf(window->GetContext(), "Size").AsLongInt(); };
        EXPECT_EQ(image->AcceptImage(-1), c.accepted);
        // Only a clause with two children names a variable for the size besides its actions; the
        // last case has the actions alone and writes no size.
        if (!c.clause.empty() && c.clause[0].children.size() == 2) {
            EXPECT_EQ(seen, -1) << "an unreadable file's size reaches the variable before the actions";
        }
        // Both members are static and outlive the case, and the callback refers to locals of this
        // loop pass, so they are reset before those locals go.
        GroupProbe::result = -1;
        GroupProbe::during = nullptr;
        ASSERT_TRUE(window->Close(true));
    }
}

} // namespace
