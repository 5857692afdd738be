// Records of the newer file database's tables and their stored forms.

#include <cstring>
#include <functional>

#include "core/blob.h"
#include "core/date_time.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

// A LongInt type with a format text, as a domain with a format gives it.
class FormattedType : public XiValueTypeImp {
public:
    explicit FormattedType(const char* format) : XiValueTypeImp(kXiTypeLongInt), format_(format) {}
    // Returning true says that there is a format. Such a number is stored as text filled up to the
    // format's length: 123 under "00000000" becomes "00000123" and an end byte.
    bool GetFormat(XiString& out) const override {
        out = format_;
        return true;
    }

private:
    XiString format_;
};

std::string Hex(const KfsArray* buffer) {
    std::string out;
    // Room for a space, two hex digits and the end byte, which is the longest piece that one byte
    // gives.
    char two[4];
    for (int32_t i = 0; i < buffer->count; ++i) {
        // The space goes before each byte but the first, so the bytes of "ab" with their end byte
        // give "61 62 00" with nothing trailing.
        std::snprintf(two, sizeof two, i ? " %02X" : "%02X", buffer->data[i]);
        out += two;
    }
    return out;
}

// A value of the type holding the text, null without one; empty when the
// text does not convert.
XiValue ValueOf(const XiValueType& type, const char* text) {
    // The two empty results differ: a null value is a set handle whose value is null, while a
    // failed conversion gives an unset handle. Callers test IsSet before they use the value.
    XiValue value(type);
    if (!text)
        value->SetNull(true);
    else if (!value->AssignFrom(XiValue(text)))
        return XiValue();
    return value;
}

class Kfs2TableTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        // This only defines the set; a test that needs storage calls Create itself. Id is numbered
        // through the Sequential key. GetIndex reaches the primary key as 0 and ByLabel as 1.
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Price ) DataType( Double ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) }\n"
                    "  Index { Name( ByLabel ) Part( Label ) } }\n");
        items = Table(XiDbDatabase(db.Get()), "Items");
    }
    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* items = nullptr;
};

TEST_F(Kfs2TableTest, ValuesAreStoredInTheirFixedFormsAndReadBack) {
    // Numbers are stored low byte first: 258 is 0x0102 and gives 02 01 00 00. Null takes a value
    // out of the range: the smallest integer for ShortInt and LongInt, the lowest finite number
    // for Float and Double. Formatted numbers are text, and the filling zeros stand before the
    // sign, so -5 under eight places is "000000-5".
    struct Case {
        const char* name;
        XiValueType type;
        const char* text; // null: a null value
        std::string bytes;
        // The text that ToString gives, which can differ from the text put in: a Double set from
        // "1" reads back as "1.000000".
        const char* readBack; // null: null
    } cases[] = {
        {"null String", XiValueType(new XiValueTypeImp(XiString(), 10)), nullptr, "7F 00", nullptr},
        {"VarString", XiSharedValueType(kXiTypeVarString), "ab", "61 62 00", "ab"},
        {"null Boolean", XiSharedValueType(kXiTypeBoolean), nullptr, "7F 00", nullptr},
        {"Boolean", XiSharedValueType(kXiTypeBoolean), "TRUE", "01 00", "TRUE"},
        {"null ShortInt", XiSharedValueType(kXiTypeShortInt), nullptr, "00 80", nullptr},
        {"ShortInt", XiSharedValueType(kXiTypeShortInt), "-2", "FE FF", "-2"},
        {"null LongInt", XiSharedValueType(kXiTypeLongInt), nullptr, "00 00 00 80", nullptr},
        {"LongInt", XiSharedValueType(kXiTypeLongInt), "258", "02 01 00 00", "258"},
        {"null Float", XiSharedValueType(kXiTypeFloat), nullptr, "FF FF 7F FF", nullptr},
        {"null Double", XiSharedValueType(kXiTypeDouble), nullptr, "FF FF FF FF FF FF EF FF", nullptr},
        {"Double", XiSharedValueType(kXiTypeDouble), "1", "00 00 00 00 00 00 F0 3F", "1.000000"},
        {"null Date", XiSharedValueType(kXiTypeDate), nullptr, "00", nullptr},
        {"formatted", XiValueType(new FormattedType("00000000")), "123", "30 30 30 30 30 31 32 33 00", "123"},
        {"formatted negative", XiValueType(new FormattedType("00000000")), "-5", "30 30 30 30 30 30 2D 35 00",
         "-5"},
        {"null formatted", XiValueType(new FormattedType("00000000")), nullptr, "7F 00", nullptr},
    };
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe belongs to no schema and is never opened, so its values are coded from their
        // types alone.
        XiDbKFS2TableImp probe(XiString("Probe"), db.Get());
        ASSERT_TRUE(probe.AddField(XiDbField(new XiDbFieldImp(XiString("F"), c.type)), true));
        XiValue value(c.type);
        if (c.text)
            ASSERT_TRUE(value->AssignFrom(XiValue(c.text)));
        else
            value->SetNull(true);
        // A new buffer for each case, so the bytes compared below come from this one value.
        KfsArray* buffer = kfs_array_new(1, 8);
        ASSERT_TRUE(probe.EncodeValue(*value, *c.type, buffer));
        EXPECT_EQ(Hex(buffer), c.bytes);
        XiValue back(c.type);
        // The second argument is a list with one buffer per field. The probe has a single field,
        // so the address of the one buffer serves as the list.
        probe.DecodeValue(0, &buffer, *back);
        if (c.readBack) {
            XiString text;
            back->ToString(text);
            EXPECT_EQ(std::string(text.c_str()), c.readBack);
        } else {
            EXPECT_TRUE(back->IsNull());
        }
        kfs_array_free(buffer);
    }
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2TableTest, ADecodedValueReplacesWhatItsTargetHeldWhateverTheTargetsType) {
    // Stored values read one after another into the same target, as a
    // scan reads its records into one row.
    struct Case {
        const char* name;
        XiValueType field;
        XiValueType target;
        // Stored and read run in parallel: stored[i] is encoded, and read[i] is what the target
        // must then show.
        std::vector<const char*> stored; // null: a null value
        // The target's type decides the form. "abcdefg" in a String(5) target reads "abcde", and a
        // stored LongInt 3 in a Double target reads "3.000000".
        std::vector<const char*> read;   // null: null
    } cases[] = {
        {"VarString into VarString",
         XiSharedValueType(kXiTypeVarString),
         XiSharedValueType(kXiTypeVarString),
         {"a longer text", "ab", nullptr, "xyz"},
         {"a longer text", "ab", nullptr, "xyz"}},
        {"VarString into String(5)",
         XiSharedValueType(kXiTypeVarString),
         XiValueType(new XiValueTypeImp(XiString(), 5)),
         {"abcdefg", nullptr, "xy"},
         {"abcde", nullptr, "xy"}},
        {"LongInt into LongInt",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeLongInt),
         {"7", nullptr, "-12"},
         {"7", nullptr, "-12"}},
        {"LongInt into Double",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeDouble),
         {"3", nullptr, "4"},
         {"3.000000", nullptr, "4.000000"}},
        {"Boolean into Boolean",
         XiSharedValueType(kXiTypeBoolean),
         XiSharedValueType(kXiTypeBoolean),
         {"TRUE", nullptr, "FALSE"},
         {"TRUE", nullptr, "FALSE"}},
    };
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbKFS2TableImp probe(XiString("Probe"), db.Get());
        ASSERT_TRUE(probe.AddField(XiDbField(new XiDbFieldImp(XiString("F"), c.field)), true));
        // Buffer and target are made once per case and kept for all its values. "ab" after "a
        // longer text" would show leftover characters, and a value after a null would show a null
        // mark that was not taken back.
        KfsArray* buffer = kfs_array_new(1, 8);
        XiValue target(c.target);
        for (size_t i = 0; i < c.stored.size(); ++i) {
            SCOPED_TRACE(i);
            const XiValue value = ValueOf(c.field, c.stored[i]);
            ASSERT_TRUE(value.IsSet());
            ASSERT_TRUE(probe.EncodeValue(*value, *c.field, buffer));
            probe.DecodeValue(0, &buffer, *target);
            // Decoding converts to the target's type and must not turn the target into the field's
            // type.
            EXPECT_EQ(target->GetTypeCode(), c.target->GetTypeCode());
            // This has to hold before the texts are compared, since a null has no expected text to
            // compare with.
            ASSERT_EQ(target->IsNull(), c.read[i] == nullptr);
            XiString text;
            if (c.read[i]) {
                EXPECT_EQ(std::string(target->ToString(text).c_str()), c.read[i]);
            }
        }
        kfs_array_free(buffer);
    }
    EXPECT_TRUE(db->Close(false));
}

// A table with open storage decodes its records' fields by a plan made from
// their types; what it reads must be what the type's own decoding reads (a
// table without storage), for every kind, stored value and target.
TEST_F(Kfs2TableTest, AnOpenTableDecodesAsTheFieldsTypeDecodes) {
    // There is no column of expected results: the unopened table's reading is the measure for the
    // open one. Both ways being wrong alike is caught further down, where the text is compared
    // with what was stored.
    struct Case {
        const char* name;
        XiValueType field;
        XiValueType target;
        // The integers start at -32767 and -2147483647, since the next lower value of each type is
        // its stored null.
        std::vector<const char*> stored; // null: a null value
    } cases[] = {
        {"VarString",
         XiSharedValueType(kXiTypeVarString),
         XiSharedValueType(kXiTypeVarString),
         {"a longer text", "", nullptr, "Paris", "a text past the value's own short buffer",
          "a text of more than sixty-four characters, which no short copy takes whole, read last"}},
        {"String(5) into VarString",
         XiValueType(new XiValueTypeImp(XiString(), 5)),
         XiSharedValueType(kXiTypeVarString),
         {"abcde", nullptr, "x"}},
        {"VarString into String(3)",
         XiSharedValueType(kXiTypeVarString),
         XiValueType(new XiValueTypeImp(XiString(), 3)),
         {"abcdef", nullptr}},
        {"ShortInt",
         XiSharedValueType(kXiTypeShortInt),
         XiSharedValueType(kXiTypeShortInt),
         {"-32767", "32767", "0", nullptr}},
        {"ShortInt into LongInt",
         XiSharedValueType(kXiTypeShortInt),
         XiSharedValueType(kXiTypeLongInt),
         {"-2", nullptr}},
        {"LongInt",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeLongInt),
         {"-2147483647", "2147483647", "0", nullptr}},
        {"LongInt into Double",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeDouble),
         {"3", nullptr}},
        {"formatted LongInt",
         XiValueType(new FormattedType("000000")),
         XiSharedValueType(kXiTypeLongInt),
         {"123", "-5", nullptr}},
        {"Double",
         XiSharedValueType(kXiTypeDouble),
         XiSharedValueType(kXiTypeDouble),
         {"0.5", "-1e300", nullptr}},
        {"Numeric",
         XiValueType(new XiValueTypeImp(XiString(), kXiTypeNumeric, 2)),
         XiValueType(new XiValueTypeImp(XiString(), kXiTypeNumeric, 2)),
         {"12.34", "-0.5", nullptr}},
        {"Double into LongInt",
         XiSharedValueType(kXiTypeDouble),
         XiSharedValueType(kXiTypeLongInt),
         {"7.75", nullptr}},
        {"Boolean", XiSharedValueType(kXiTypeBoolean), XiSharedValueType(kXiTypeBoolean), {"TRUE", nullptr}},
    };
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    int32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbKFS2TableImp plain(XiString("Plain"), db.Get());
        // Each case opens a table of its own in the same database, so each gets its own name:
        // Open1, Open2 and so on.
        const std::string name = "Open" + std::to_string(++number);
        XiDbKFS2TableImp open(XiString(name.c_str()), db.Get());
        // Both tables get the same single field. Only one of them is opened, and that is the whole
        // difference between them.
        for (XiDbKFS2TableImp* table : {&plain, &open})
            ASSERT_TRUE(table->AddField(XiDbField(new XiDbFieldImp(XiString("F"), c.field)), true));
        ASSERT_TRUE(open.Open());
        KfsArray* buffer = kfs_array_new(1, 8);
        // The two targets live through all values of the case, so each way of decoding also has to
        // clear what the value before left.
        XiValue fromPlain(c.target), fromOpen(c.target);
        // A whole record's decoding into a row of the table (the field's own
        // type) reads as the type's decoding into a value of that type.
        XiValue plainOfField(c.field);
        // The row takes its column types from the table, not from c.target, which is why its
        // values are compared with plainOfField.
        const XiDbRow row(new XiDbRowImp(open));
        for (size_t i = 0; i < c.stored.size(); ++i) {
            SCOPED_TRACE(i);
            const XiValue value = ValueOf(c.field, c.stored[i]);
            ASSERT_TRUE(value.IsSet());
            // One encoding feeds all four readings below, so a difference between them can come
            // only from decoding.
            ASSERT_TRUE(plain.EncodeValue(*value, *c.field, buffer));
            plain.DecodeValue(0, &buffer, *fromPlain);
            open.DecodeValue(0, &buffer, *fromOpen);
            plain.DecodeValue(0, &buffer, *plainOfField);
            // Decodes the whole record into the row, a path of its own beside the single
            // DecodeValue calls.
            open.BuffersToRow(&buffer, *row);
            XiValueImp& inRow = *row->ColumnAt(0)->GetValue();
            EXPECT_EQ(inRow.GetTypeCode(), plainOfField->GetTypeCode());
            EXPECT_EQ(inRow.IsNull(), plainOfField->IsNull());
            XiString r, f;
            EXPECT_EQ(std::string(inRow.ToString(r).c_str()), plainOfField->ToString(f).c_str()) << "row";
            EXPECT_EQ(fromOpen->GetTypeCode(), fromPlain->GetTypeCode());
            ASSERT_EQ(fromOpen->IsNull(), fromPlain->IsNull());
            XiString a, b;
            EXPECT_EQ(std::string(fromOpen->ToString(a).c_str()), fromPlain->ToString(b).c_str());
            // The stored text is comparable only where reading gives it back unchanged. A null has
            // no text, another target type may cut or convert, and a Double prints with six
            // decimals, so "0.5" would come back as "0.500000".
            if (c.stored[i] && fromPlain->GetTypeCode() == c.field->GetTypeCode() &&
                c.field->GetTypeCode() != kXiTypeDouble && c.field->GetTypeCode() != kXiTypeBoolean &&
                c.field->GetTypeCode() != kXiTypeNumeric) {
                EXPECT_EQ(std::string(b.c_str()), c.stored[i]); // and it is the stored value
            }
        }
        kfs_array_free(buffer);
        EXPECT_TRUE(open.Close());
    }
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2TableTest, AnOpenTableEncodesEveryValueAsTheFieldsTypeEncodes) {
    // The cases keep plain pointers into these two strings, so both must live until the loop over
    // the cases has ended.
    const std::string forty(40, 'x'), long300(300, 'q');
    struct Case {
        const char* name;
        XiValueType field;
        // This is often not the field's type, so encoding has to convert as well: a LongInt 42
        // into a VarString field, or the text "0x1F" into a LongInt field. No result is written
        // down here; the two tables must agree on it.
        XiValueType given;               // the value's own type
        std::vector<const char*> values; // null: a null value
    } cases[] = {
        {"VarString",
         XiSharedValueType(kXiTypeVarString),
         XiSharedValueType(kXiTypeVarString),
         {"Paris", "", nullptr, forty.c_str(), long300.c_str(), "\xE9t\xE9"}},
        {"String(5)",
         XiValueType(new XiValueTypeImp(XiString(), 5)),
         XiValueType(new XiValueTypeImp(XiString(), 5)),
         {"abcde", "", "x", nullptr}},
        {"VarString into String(3)",
         XiValueType(new XiValueTypeImp(XiString(), 3)),
         XiSharedValueType(kXiTypeVarString),
         {"abcdef", nullptr}},
        {"LongInt into VarString",
         XiSharedValueType(kXiTypeVarString),
         XiSharedValueType(kXiTypeLongInt),
         {"42", "-7", nullptr}},
        {"Double into VarString",
         XiSharedValueType(kXiTypeVarString),
         XiSharedValueType(kXiTypeDouble),
         {"0.25", nullptr}},
        {"LongInt",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeLongInt),
         {"-2147483647", "2147483647", "0", nullptr}},
        {"VarString into LongInt",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeVarString),
         {"0x1F", "12", "", nullptr}},
        {"Double into LongInt", XiSharedValueType(kXiTypeLongInt), XiSharedValueType(kXiTypeDouble), {"7.75"}},
        {"ShortInt into LongInt",
         XiSharedValueType(kXiTypeLongInt),
         XiSharedValueType(kXiTypeShortInt),
         {"-2", nullptr}},
        {"formatted LongInt",
         XiValueType(new FormattedType("000000")),
         XiSharedValueType(kXiTypeLongInt),
         {"123", "-5", "999999", nullptr}},
        {"ShortInt",
         XiSharedValueType(kXiTypeShortInt),
         XiSharedValueType(kXiTypeShortInt),
         {"-32767", "32767", nullptr}},
        {"Float", XiSharedValueType(kXiTypeFloat), XiSharedValueType(kXiTypeFloat), {"1.5", nullptr}},
        {"Double",
         XiSharedValueType(kXiTypeDouble),
         XiSharedValueType(kXiTypeDouble),
         {"0.5", "-1e300", "-0", nullptr}},
        {"Numeric",
         XiValueType(new XiValueTypeImp(XiString(), kXiTypeNumeric, 2)),
         XiValueType(new XiValueTypeImp(XiString(), kXiTypeNumeric, 2)),
         {"12.34", "-0.5", nullptr}},
        {"Boolean", XiSharedValueType(kXiTypeBoolean), XiSharedValueType(kXiTypeBoolean), {"TRUE", nullptr}},
        {"Date", XiSharedValueType(kXiTypeDate), XiSharedValueType(kXiTypeDate), {nullptr}},
        {"Binary", XiSharedValueType(kXiTypeBinary), XiSharedValueType(kXiTypeBinary), {nullptr}},
    };
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // The two buffers serve all cases, so a short value often follows a long one. Bytes left from
    // the 300 characters would show up in the comparison.
    KfsArray* fromPlain = kfs_array_new(1, 8);
    KfsArray* fromOpen = kfs_array_new(1, 8);
    // Compares what both tables write for the value into their field.
    auto check = [&](XiDbKFS2TableImp& plain, XiDbKFS2TableImp& open, const XiValue& value,
                     const XiValueType& field) {
        // EncodeValue is given the field's type by the caller, while EncodeFieldValue below gets
        // just the field's number and finds the rest in its table.
        const bool plainDone = plain.EncodeValue(*value, *field, fromPlain);
        // A refusal has to be shared too: if one table rejects the value, so must the other. After
        // a refusal the buffers are not compared, as their content means nothing then. A failing
        // ASSERT leaves this lambda, not the test.
        ASSERT_EQ(open.EncodeFieldValue(0, *value, fromOpen), plainDone);
        if (plainDone) {
            EXPECT_EQ(Hex(fromOpen), Hex(fromPlain));
        }
    };
    int32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbKFS2TableImp plain(XiString("Plain"), db.Get());
        const std::string name = "Enc" + std::to_string(++number);
        XiDbKFS2TableImp open(XiString(name.c_str()), db.Get());
        for (XiDbKFS2TableImp* table : {&plain, &open})
            ASSERT_TRUE(table->AddField(XiDbField(new XiDbFieldImp(XiString("F"), c.field)), true));
        // Only after this does the table have the storage whose encoding is under test; the plain
        // one stays without.
        ASSERT_TRUE(open.Open());
        for (const char* text : c.values) {
            SCOPED_TRACE(text ? text : "(null)");
            const XiValue value = ValueOf(c.given, text);
            // A text that does not convert to the given type is a mistake in the table of cases,
            // and it stops here instead of reaching the comparison.
            ASSERT_TRUE(value.IsSet());
            check(plain, open, value, c.field);
        }
        // A value of each other kind as well, set and null.
        XiValue when(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 2, 29, 13, 5, 9, 42)));
        // The zero in the middle matters: code that took the data for text would stop after the
        // first byte.
        const uint8_t bytes[3] = {1, 0, 2};
        XiValue blob(XiSharedValueType(kXiTypeBinary));
        blob->SetBlob(XiHandle<XiBlobImp>(new XiBlobImp(3, bytes)));
        // The null mark is cleared separately, after the blob is set; the value must not count as
        // null here.
        blob->SetNull(false);
        XiValue nullText = ValueOf(XiSharedValueType(kXiTypeVarString), nullptr);
        // These go into each field type, fitting or not, so that odd pairs such as a blob into a
        // LongInt field are compared as well.
        for (const XiValue& other : {when, blob, nullText}) {
            SCOPED_TRACE(other->GetTypeCode());
            check(plain, open, other, c.field);
        }
        EXPECT_TRUE(open.Close());
    }
    kfs_array_free(fromPlain);
    kfs_array_free(fromOpen);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2TableTest, DatesBinariesAndOverlongFormattedNumbers) {
    XiDbKFS2TableImp probe(XiString("Probe"), db.Get());
    // Field 0 becomes the DateTime and field 1 the Binary; the DecodeValue calls below choose
    // between them by these numbers.
    for (int32_t code : {kXiTypeDateTime, kXiTypeBinary})
        ASSERT_TRUE(
            probe.AddField(XiDbField(new XiDbFieldImp(XiString("F"), XiSharedValueType(code))), false));
    KfsArray* buffer = kfs_array_new(1, 8);
    // One entry per field, both leading to the same buffer. Either field can then read whatever
    // was put there last.
    KfsArray* lists[2] = {buffer, buffer};

    XiValue when(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 2, 29, 13, 5, 9, 42)));
    ASSERT_TRUE(probe.EncodeValue(*when, *XiSharedValueType(kXiTypeDateTime), buffer));
    // 2024-02-29 13:05:09.042 is written as eight digits for the date, six for the time and three
    // for the milliseconds: 17 characters and the end byte make 18.
    EXPECT_EQ(buffer->count, 18);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer->data), "20240229130509042");
    XiValue back(XiSharedValueType(kXiTypeDateTime));
    probe.DecodeValue(0, lists, *back);
    EXPECT_EQ(back->GetDateTime()->Compare(*when->GetDateTime()), 0);
    // Seventeen zeros are no date, and the other texts are shorter than the 17 digits of a full
    // one. The target held a real date before the first of them, so a null result shows that the
    // old value was dropped.
    for (const char* stored : {"00000000000000000", "2024022913", ""}) {
        SCOPED_TRACE(stored);
        // Appending starts at the current end, so the count is set back first. The added 1 takes
        // the end byte along.
        buffer->count = 0;
        ASSERT_EQ(kfs_array_append(buffer, static_cast<int32_t>(std::strlen(stored)) + 1, stored), 1);
        probe.DecodeValue(0, lists, *back);
        EXPECT_TRUE(back->IsNull());
    }

    // Two bytes of data are data; only the null form reads back as null.
    const uint8_t two[2] = {1, 2};
    XiValue blob(XiSharedValueType(kXiTypeBinary));
    blob->SetBlob(XiHandle<XiBlobImp>(new XiBlobImp(2, two)));
    blob->SetNull(false);
    ASSERT_TRUE(probe.EncodeValue(*blob, *XiSharedValueType(kXiTypeBinary), buffer));
    XiValue blobBack(XiSharedValueType(kXiTypeBinary));
    // The same buffer, now read as field 1, the Binary one.
    probe.DecodeValue(1, lists, *blobBack);
    ASSERT_FALSE(blobBack->IsNull());
    EXPECT_EQ(blobBack->GetBlob()->GetSize(), 2u);
    buffer->count = 0;
    // The literal's own end byte is the second of the two bytes. The null form is thus as long as
    // the data {1, 2} above, and length alone cannot tell them apart.
    ASSERT_EQ(kfs_array_append(buffer, 2, "\x7F"), 1);
    probe.DecodeValue(1, lists, *blobBack);
    EXPECT_TRUE(blobBack->IsNull());

    // A number longer than its format is refused, not cut.
    XiValueType format(new FormattedType("00000000"));
    XiValue big(format);
    // Ten digits against the eight places of the format.
    ASSERT_TRUE(big->AssignFrom(XiValue(int32_t{1234567890})));
    EXPECT_FALSE(probe.EncodeValue(*big, *format, buffer));
    kfs_array_free(buffer);
}

TEST_F(Kfs2TableTest, RecordsAreNumberedFoundChangedCountedAndRefused) {
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // Made on first use and entered in the catalogue.
    EXPECT_EQ(items->GetRecordCount(), 0);
    // The lookup goes to the current database's catalogue, so db has to be made current before it.
    db->MakeCurrent();
    EXPECT_EQ(LookupTypeNumber("Items", nullptr), items->GetTypeNumber());

    // The Id is null and the table is empty, so the insert gives number 1 and writes it back into
    // the row, where the next check reads it.
    XiDbRow a = Row(*items, {nullptr, "apple", "1.5"});
    ASSERT_TRUE(Insert(*items, *a));
    EXPECT_EQ(Text(*a, 0), "1");
    XiDbRow given = Row(*items, {"10", "given", nullptr});
    // InsertRecord is called directly from here on, so the test opens and ends the transaction
    // itself.
    ASSERT_TRUE(db->BeginTransaction(false));
    ASSERT_TRUE(items->InsertRecord(*given, true));
    EXPECT_EQ(Text(*given, 0), "10"); // kept: not null
    XiDbRow b = Row(*items, {nullptr, "banana", nullptr});
    ASSERT_TRUE(items->InsertRecord(*b, false));
    EXPECT_EQ(Text(*b, 0), "11"); // largest + 1
    (void)db->EndTransaction(true);
    EXPECT_EQ(items->GetRecordCount(), 3);

    XiDbIndex byLabel;
    // Index 1 is ByLabel. A search through it needs only Label in its key row, so the other values
    // stay null.
    items->GetIndex(byLabel, 1);
    XiDbRow found(new XiDbRowImp(*items));
    // The key row names just the label; the search fills found with the whole record, from which
    // the Id 11 is read.
    ASSERT_TRUE(
        items->FindRecord(byLabel, *Row(*items, {nullptr, "banana", nullptr}), *found, XiHandleBase()));
    EXPECT_EQ(Text(*found, 0), "11");
    // "b" is no complete label, so this finds "banana" by its beginning alone.
    EXPECT_TRUE(items->FindRecordByPrefix(byLabel, *Row(*items, {nullptr, "b", nullptr}), *found, 0));
    EXPECT_FALSE(
        items->FindRecord(byLabel, *Row(*items, {nullptr, "cherry", nullptr}), *found, XiHandleBase()));

    ASSERT_TRUE(db->BeginTransaction(false));
    XiDbRow changed = Row(*items, {"11", "blueberry", "2"});
    // The first row says which record is meant, the second what it becomes. b carries Id 11 and
    // the label "banana", so the label's index entry has to change with the record.
    EXPECT_TRUE(items->UpdateRecord(*b, *changed));
    XiDbRow ghost = Row(*items, {"99", "ghost", nullptr});
    // The three calls run while the array is initialised, in the order written, so their error
    // codes arrive in that order as well.
    struct Refusal {
        const char* name;
        bool ok;
        const char* code;
    } refusals[] = {
        {"duplicate key", items->InsertPhysical(*Row(*items, {"1", "again", nullptr}), true), "204/2045"},
        {"update of a missing record", items->UpdatePhysical(*ghost, *changed), "209/2050"},
        {"delete of a missing record", items->DeletePhysical(*ghost), "209/2030"},
    };
    std::vector<std::string> codes = Codes();
    // This is the first reading of the codes, so exactly three also shows that the search for
    // "cherry", though it found nothing, reported no error.
    ASSERT_EQ(codes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(refusals[i].name);
        EXPECT_FALSE(refusals[i].ok);
        EXPECT_EQ(codes[i], refusals[i].code);
    }
    // Of the records 1, 10 and 11 the first goes, which leaves two; the refused calls above
    // changed nothing.
    EXPECT_TRUE(items->DeleteRecord(*a, XiHandleBase()));
    (void)db->EndTransaction(true);
    EXPECT_EQ(items->GetRecordCount(), 2);

    // The range walks the primary index and keeps what its filter passes.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
    XiDbRange range;
    // The filter expression is unset, so the walk meets each record. The group is given both here
    // and to the moves, which put the current record into its first row.
    items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    std::vector<std::string> ids;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
        ids.push_back(Text(*group->GetFirstRow(), 0) + ":" + Text(*group->GetFirstRow(), 1));
    // The order is that of the Ids, not of the inserts or labels, and record 11 shows its updated
    // label.
    EXPECT_EQ(ids, (std::vector<std::string>{"10:given", "11:blueberry"}));

    EXPECT_TRUE(items->DeleteAll());
    EXPECT_EQ(items->GetRecordCount(), 0);
    EXPECT_TRUE(db->Close(false));
}

// A numbered key is one more than the last key, whatever changed the index
// since the insert before: a delete of the last record, a given key, a
// rolled-back insert.
TEST_F(Kfs2TableTest, EachNumberFollowsTheLastKeyWhateverChangedBefore) {
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // Returns the Id that the row holds after the insert, so a number given by the table becomes
    // visible. The flag is true just when the caller brings a key of its own.
    auto insert = [&](const char* id) {
        XiDbRow row = Row(*items, {id, "x", nullptr});
        return items->InsertRecord(*row, id != nullptr) ? Text(*row, 0) : std::string("refused");
    };
    // The key row has nulls beside the Id, so the full record is read first and that one is handed
    // to DeleteRecord.
    auto remove = [&](const char* id) {
        XiDbRow key = Row(*items, {id, nullptr, nullptr}), found(new XiDbRowImp(*items));
        XiDbIndex primary;
        items->GetIndex(primary, 0);
        return items->FindRecord(primary, *key, *found, XiHandleBase()) &&
               items->DeleteRecord(*found, XiHandleBase());
    };
    ASSERT_TRUE(db->BeginTransaction(false));
    EXPECT_EQ(insert(nullptr), "1");
    EXPECT_EQ(insert(nullptr), "2");
    EXPECT_EQ(insert(nullptr), "3");
    ASSERT_TRUE(remove("3"));
    // The last key is 2 again, so the number 3 is given a second time. A counter that merely went
    // up would give 4.
    EXPECT_EQ(insert(nullptr), "3") << "after the last record went";
    EXPECT_EQ(insert("20"), "20");
    EXPECT_EQ(insert(nullptr), "21") << "after a given key";
    ASSERT_TRUE(remove("21"));
    ASSERT_TRUE(remove("20"));
    // With 21 and 20 gone the last key is 3, so the next is 4; the numbers between do not stay
    // used up by the given key.
    EXPECT_EQ(insert(nullptr), "4");
    (void)db->EndTransaction(true);
    ASSERT_TRUE(db->BeginTransaction(false));
    // Number 5 is handed out here and taken back by the abort. The next transaction has to see 4
    // as the last key and give 5 again.
    EXPECT_EQ(insert(nullptr), "5");
    (void)db->AbortTransaction();
    ASSERT_TRUE(db->BeginTransaction(false));
    EXPECT_EQ(insert(nullptr), "5") << "after a rolled-back insert";
    (void)db->EndTransaction(true);
    // The records left are 1, 2, 3, 4 and 5.
    EXPECT_EQ(items->GetRecordCount(), 5);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2TableTest, AVarStringKeyIsMeasuredByItsTextUpToTheLimit) {
    // The key is a VarString without a length, so its size cannot be judged from the definition;
    // it has to be measured with each value.
    auto texts = Define("Name( Texts ) Version( \"1\" )\n"
                        "Table { Name( T ) Field { Name( S ) DataType( VarString ) }\n"
                        "  Key { Part( S ) } }\n");
    ASSERT_TRUE(texts->Create(XiString("texts"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* table = Table(XiDbDatabase(texts.Get()), "T");
    table->SetErrorReceiver(errors);
    // A key may take 250 bytes. 249 characters and the end byte fill that exactly, and 250
    // characters need 251.
    const std::string fits(249, 'k'), over(250, 'k');
    struct Case {
        const char* name;
        const char* text;
        bool stored;
    } cases[] = {
        {"249 characters and the end byte", fits.c_str(), true},
        {"one more", over.c_str(), false},
        {"empty", "", true},
        {"short", "abc", true},
    };
    ASSERT_TRUE(texts->BeginTransaction(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        table->SetErrorReceiver(errors);
        XiDbRow row = Row(*table, {c.text});
        EXPECT_EQ(table->InsertRecord(*row, false), c.stored);
        // A stored record must report nothing and a refused one must report something, so neither
        // a silent refusal nor a needless error passes.
        EXPECT_EQ(Codes().empty(), c.stored);
        // The code is read only when there is one, since front() on an empty vector is undefined.
        if (!c.stored && !Codes().empty()) {
            EXPECT_EQ(Codes().front(), "215/2142");
        }
    }
    (void)texts->EndTransaction(true);
    // The 249 characters, the empty text and "abc" are in; the refused insert left no record and
    // did not spoil the transaction for those after it.
    EXPECT_EQ(table->GetRecordCount(), 3);
    EXPECT_TRUE(texts->Close(false));
}

// Each field's buffer serves every record: a value goes straight into the
// room a longer one left, or the buffer grows. Texts just below, at and
// past the room a buffer has, after longer and shorter ones, read back
// whole with the numbers beside them.
TEST_F(Kfs2TableTest, ValuesOfEveryLengthInTurnReadBackWhole) {
    auto texts = Define("Name( Texts ) Version( \"1\" )\n"
                        "Table { Name( T ) Field { Name( Id ) DataType( LongInt ) }\n"
                        "  Field { Name( S ) DataType( VarString ) } Field { Name( N ) DataType( Double ) }\n"
                        "  Key { Part( Id ) Sequential( TRUE ) } }\n");
    ASSERT_TRUE(texts->Create(XiString("texts"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* table = Table(XiDbDatabase(texts.Get()), "T");
    // The lengths lie around 16, 32 and 64 and jump up and down, so that short texts follow long
    // ones: 0 after 17, then 2 after 299. The value -1 stands for a null.
    const int lengths[] = {15, 16, 17, 0, 31, 32, 33, 1, 300, 299, 2, -1, 64, 63};
    std::vector<std::string> expected;
    ASSERT_TRUE(texts->BeginTransaction(false));
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string text;
        // The first letter moves on with each record: record 0 starts with 'a', record 1 with 'b'.
        // Bytes left from the text before would thus differ from the expected ones. For -1 the
        // loop does not run.
        for (int c = 0; c < lengths[i]; ++c)
            text += static_cast<char>('a' + (c + i) % 26);
        // "null" is the text that the Text helper gives for a null value, which keeps a null apart
        // from the empty text of length 0.
        expected.push_back(lengths[i] < 0 ? "null" : text);
        // Multiples of one half are exact in a double and in six decimals, so the value can be
        // compared for equality after reading.
        const std::string number = std::to_string(i * 0.5);
        XiDbRow row = Row(*table, {nullptr, lengths[i] < 0 ? nullptr : text.c_str(), number.c_str()});
        ASSERT_TRUE(table->InsertRecord(*row, false)) << lengths[i];
    }
    (void)texts->EndTransaction(true);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
    XiDbRange range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    size_t i = 0;
    // Ids are numbered from 1 in insert order and the walk follows them, so position i of the walk
    // belongs to lengths[i].
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group), ++i) {
        // Guards the two lookups by i below; one record too many ends the test here instead of
        // reading past the end.
        ASSERT_LT(i, expected.size());
        SCOPED_TRACE(std::to_string(lengths[i]) + " characters");
        const XiDbRowImp& back = *group->GetFirstRow();
        EXPECT_EQ(Text(back, 0), std::to_string(i + 1));
        EXPECT_EQ(Text(back, 1), expected[i]);
        EXPECT_EQ(back.ColumnAt(2)->GetValue().AsDouble(), i * 0.5);
    }
    // The loop alone would not notice missing records at the end, so the number walked is checked
    // too.
    EXPECT_EQ(i, expected.size());
    EXPECT_TRUE(texts->Close(false));
}

// A key's fixed parts count by their types (a String its length and end
// byte, dates, times and numbers their stored sizes), a VarString part by
// its text: the longest text that fits is stored, one more character is
// refused with the key-length error.
TEST_F(Kfs2TableTest, AKeyOfFixedAndTextPartsFitsUpToItsLastByte) {
    // The text part stands last in Named and Dated and before two numbers in Between, so parts
    // behind the text must be counted as well as those in front of it.
    auto keys = Define("Name( Keys ) Version( \"1\" )\n"
                       "Table { Name( Named ) Field { Name( S ) DataType( String ) Length( 200 ) }\n"
                       "  Field { Name( V ) DataType( VarString ) } Key { Part( S ) Part( V ) } }\n"
                       "Table { Name( Dated ) Field { Name( D ) DataType( Date ) }\n"
                       "  Field { Name( W ) DataType( DateTime ) } Field { Name( M ) DataType( Time ) }\n"
                       "  Field { Name( H ) DataType( ShortInt ) } Field { Name( V ) DataType( VarString ) }\n"
                       "  Key { Part( D ) Part( W ) Part( M ) Part( H ) Part( V ) } }\n"
                       "Table { Name( Between ) Field { Name( S ) DataType( String ) Length( 200 ) }\n"
                       "  Field { Name( V ) DataType( VarString ) } Field { Name( N ) DataType( LongInt ) }\n"
                       "  Field { Name( H ) DataType( ShortInt ) } Key { Part( S ) Part( V ) Part( N ) Part( H ) } }\n");
    ASSERT_TRUE(keys->Create(XiString("keys"), XiString(), XiString(), XiString()));
    const XiValue when(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 2, 29, 13, 5, 9, 42)));
    struct Case {
        const char* name;
        const char* table;
        int32_t textColumn;
        // Worked out from the 250 bytes of a key. Named: 201 for the String and 1 end byte leave
        // 48 characters. Dated: 9, 18, 10, 2 and 1 leave 210. Between: 201, 4, 2 and 1 leave 42.
        size_t longest; // characters of the longest text that fits
    } cases[] = {
        {"a String(200) then the text", "Named", 1, 250 - 201 - 1},
        {"a date, a date and time, a time, a ShortInt then the text", "Dated", 4, 250 - 9 - 18 - 10 - 2 - 1},
        {"the text between a String(200) and two numbers", "Between", 1, 250 - 201 - 4 - 2 - 1},
    };
    ASSERT_TRUE(keys->BeginTransaction(false));
    for (const Case& c : cases) {
        XiDbKFS2TableImp* table = Table(XiDbDatabase(keys.Get()), c.table);
        // The fitting text comes first and is stored. The longer one is a different key, so its
        // refusal can only be about length and not about a duplicate.
        for (size_t length : {c.longest, c.longest + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " characters");
            ClearErrors();
            table->SetErrorReceiver(errors);
            XiDbRow row(new XiDbRowImp(*table));
            for (int32_t i = 0; i < table->GetFieldCount(); ++i) {
                // The value is filled by its column's type, so one loop serves all three tables.
                const XiValue& value = row->ColumnAt(i)->GetValue();
                const int32_t code = value->GetTypeCode();
                const bool dated = code == kXiTypeDate || code == kXiTypeDateTime || code == kXiTypeTime;
                // The order of the choices matters: dates are picked first, then the text column
                // by its number, then the String. The String gets just "s" and is still counted
                // with its full 201 bytes, or the longer text would fit.
                ASSERT_TRUE(value->AssignFrom(dated                  ? when
                                              : i == c.textColumn    ? XiValue(std::string(length, 'k').c_str())
                                              : code == kXiTypeString ? XiValue("s")
                                                                      : XiValue(int32_t{7})));
            }
            const bool fits = length == c.longest;
            EXPECT_EQ(table->InsertRecord(*row, false), fits);
            if (fits) {
                EXPECT_TRUE(Codes().empty()) << ::testing::PrintToString(Codes());
            } else {
                EXPECT_EQ(Codes(), std::vector<std::string>{"215/2142"});
            }
        }
        // One record for the fitting text, none for the refused one.
        EXPECT_EQ(table->GetRecordCount(), 1);
    }
    (void)keys->EndTransaction(true);
    EXPECT_TRUE(keys->Close(false));
}

// The count a table keeps from its creation on follows every change: after
// each step it is what a walk of the records counts.
TEST_F(Kfs2TableTest, TheCountKeptFromTheTablesCreationIsWhatAWalkCounts) {
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    items->SetErrorReceiver(errors);
    // Counts by walking a new range, without using the kept count, so the two numbers are
    // independent of each other.
    auto walked = [&] {
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
        XiDbRange range;
        items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        int32_t n = 0;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            ++n;
        return n;
    };
    // Each change in a transaction of its own, unless a step holds one.
    auto within = [&](const std::function<bool()>& change) {
        // If the transaction does not begin, the change is not tried.
        const bool ok = db->BeginTransaction(false) && change();
        // EndTransaction stands first in the condition, so it runs even after a failed change. The
        // other way round, a failure would leave the transaction open for the next step.
        return db->EndTransaction(true) && ok;
    };
    // Expects an open transaction. The insert lambda below supplies one, while the rollback steps
    // call this directly inside their own.
    auto insertNow = [&](const char* id) {
        XiDbRow row = Row(*items, {id, "x", nullptr});
        return items->InsertRecord(*row, id != nullptr);
    };
    auto insert = [&](const char* id) { return within([&] { return insertNow(id); }); };
    // Gives the whole record under the key, or an unset handle when there is none; callers test
    // IsSet.
    auto stored = [&](const char* id) {
        XiDbRow key = Row(*items, {id, nullptr, nullptr}), found(new XiDbRowImp(*items));
        XiDbIndex primary;
        items->GetIndex(primary, 0);
        return items->FindRecord(primary, *key, *found, XiHandleBase()) ? found : XiDbRow();
    };
    auto removeNow = [&](const char* id) {
        XiDbRow found = stored(id);
        return found.IsSet() && items->DeleteRecord(*found, XiHandleBase());
    };
    // The steps build on each other, so their order is part of the test. Keys 1, 2, 3 go in, the
    // rolled-back inserts leave no trace, 2 is deleted, 3 survives its rolled-back delete, 1 is
    // updated and 40 is added, which makes three before everything is deleted.
    struct Step {
        const char* name;
        // True means that the step went as its name says, so the duplicate key step turns the
        // result of its insert round.
        std::function<bool()> run;
        int32_t count;
    } steps[] = {
        {"made", [] { return true; }, 0},
        {"three inserts", [&] { return insert(nullptr) && insert(nullptr) && insert(nullptr); }, 3},
        {"a duplicate key refused", [&] { return !insert("2"); }, 3},
        {"two inserts rolled back",
         [&] {
             // The result is kept until after the abort, so that the rollback happens even if an
             // insert failed.
             const bool ok = db->BeginTransaction(false) && insertNow(nullptr) && insertNow(nullptr);
             return db->AbortTransaction() && ok;
         },
         3},
        {"a delete", [&] { return within([&] { return removeNow("2"); }); }, 2},
        {"a delete rolled back",
         [&] {
             // The record with key 3 is really deleted here before the abort, so the kept count
             // has to go down to 1 and come back to 2.
             const bool ok = db->BeginTransaction(false) && removeNow("3");
             return db->AbortTransaction() && ok;
         },
         2},
        {"an update",
         [&] {
             return within([&] {
                 // The stored record is read first, since UpdateRecord needs the old row beside
                 // the new one.
                 XiDbRow before = stored("1");
                 return before.IsSet() && items->UpdateRecord(*before, *Row(*items, {"1", "y", "2"}));
             });
         },
         2},
        {"a given key", [&] { return insert("40"); }, 3},
        {"all deleted", [&] { return within([&] { return items->DeleteAll(); }); }, 0},
        {"one more", [&] { return insert(nullptr); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ClearErrors();
        items->SetErrorReceiver(errors);
        EXPECT_TRUE(step.run());
        // The kept count is compared first and the walk second; a failure of just one of them
        // tells which side is wrong.
        EXPECT_EQ(items->GetRecordCount(), step.count);
        EXPECT_EQ(walked(), step.count);
    }
    // Up to here the count has been carried along from 0. Closing and opening again shows that a
    // set which already holds a record gives the right number too.
    ASSERT_TRUE(db->Close(true));
    ASSERT_TRUE(db->Open(XiString("shop"), XiString(), XiString(), XiString()));
    EXPECT_EQ(items->GetRecordCount(), 1) << "counted again after the open";
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2TableTest, FormattedKeysLongKeysAndTooManyFieldsAreRefused) {
    // Built by hand, since the format comes from FormattedType. The table, its field and its key
    // are all in place before Create.
    XiDbKFS2TableImp* formatted = new XiDbKFS2TableImp(XiString("Codes"), db.Get());
    ASSERT_TRUE(db->AddTable(XiDbTable(formatted)));
    formatted->SetErrorReceiver(errors);
    XiDbField code(new XiDbFieldImp(XiString("Code"), XiValueType(new FormattedType("0000"))));
    ASSERT_TRUE(formatted->AddField(code, true));
    XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
    // The key part refers to the same field object that was added to the table, not to a second
    // field with an equal name.
    key->AddField(XiDbIndexField(new XiDbIndexFieldImp(code, false)));
    ASSERT_TRUE(formatted->AddKey(key));
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(db->BeginTransaction(false));
    XiDbRow small = Row(*formatted, {"42"});
    // 42 fits the four places of "0000" and is stored as "0042".
    EXPECT_TRUE(formatted->InsertRecord(*small, false));
    XiDbRow large = Row(*formatted, {"123456"});
    // Six digits do not fit four places, so the key cannot be encoded, and neither the insert nor
    // the update below goes through.
    EXPECT_FALSE(formatted->InsertRecord(*large, false));
    EXPECT_FALSE(formatted->UpdateRecord(*small, *large));
    (void)db->EndTransaction(true);
    // The insert gives the first code and the update the second, in the order of the calls.
    EXPECT_EQ(Codes(), (std::vector<std::string>{"204/2053", "209/2050"}));
    EXPECT_EQ(formatted->GetRecordCount(), 1);
    EXPECT_TRUE(db->Close(false));

    ClearErrors();
    auto wide = Define("Name( Wide ) Version( \"1\" )\n"
                       "Table { Name( T ) Field { Name( Id ) DataType( LongInt ) }\n"
                       "  Field { Name( S ) DataType( String ) Length( 250 ) }\n"
                       "  Key { Part( Id ) } Index { Name( ByS ) Part( S ) } }\n");
    ASSERT_TRUE(wide->Create(XiString("wide"), XiString(), XiString(), XiString()));
    // The String(250) of ByS needs 251 bytes with its end byte, one more than a key may have.
    // Create still succeeds; the error comes when the table is first used, and -1 in place of a
    // count shows the failure.
    EXPECT_EQ(Table(XiDbDatabase(wide.Get()), "T")->GetRecordCount(), -1);
    EXPECT_EQ(Codes().front(), "215/2141");
    EXPECT_TRUE(wide->Close(false));

    ClearErrors();
    std::string text = "Name( Many ) Table { Name( T )\n";
    // 257 fields are defined and a single error comes back, so the first 256 pass without one.
    for (int i = 0; i < 257; ++i)
        text += "Field { Name( F" + std::to_string(i) + " ) DataType( ShortInt ) }\n";
    text += "Key { Part( F0 ) } }\n";
    // No table exists yet that could be given a receiver, so the errors are caught by the general
    // sink. It is reset right after the definition, before later code can report into it.
    SetErrorSink(errors); // reported while the database is built
    auto many = Define(text);
    SetErrorSink(XiError());
    EXPECT_EQ(Codes(), std::vector<std::string>{"206/2155"});
    // The definition still yields its table in spite of the error.
    EXPECT_EQ(many->Tables().GetCount(), 1);
}

} // namespace

namespace {

// The null form of a text is its marker byte alone: a text that begins with
// that byte is data, the marker itself cannot be stored, and a null written
// before reads as null still.
TEST_F(Kfs2TableTest, TextsBeginningWithTheNullMarkerReadBackAndTheMarkerAloneIsRefused) {
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // The marker and the letters are separate literals because a hex escape takes all hex digits
    // that follow; written together, "abc" would become part of the number.
    const struct {
        const char* name;
        const char* label; // null: a null value
        bool stored;
    } cases[] = {
        {"marker then text", "\x7F" "abc", true},
        {"marker then one byte", "\x7F" "x", true},
        {"the marker alone", "\x7F", false},
        {"null", nullptr, true},
        {"plain", "abc", true},
    };
    ASSERT_TRUE(db->BeginTransaction(false));
    // Gathers the labels of the accepted records alone. The Ids are numbered upwards, so the walk
    // at the end meets them in this same order.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbRow row = Row(*items, {nullptr, c.label, "1"});
        ClearErrors();
        EXPECT_EQ(items->InsertRecord(*row, false), c.stored);
        // An error must be there exactly when the insert was refused: the lone marker may not be
        // dropped in silence, and the texts that merely begin with it may not raise one.
        EXPECT_EQ(errors->GetCode() != 0, !c.stored);
        if (c.stored)
            expected.push_back(c.label ? c.label : "null");
    }
    ASSERT_TRUE(db->EndTransaction(true));
    // Closing and opening again makes the labels come from the stored set, read through a fresh
    // open.
    ASSERT_TRUE(db->Close(false));
    ASSERT_TRUE(db->Open(XiString("shop"), XiString(), XiString(), XiString()));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
    XiDbRange range;
    items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    std::vector<std::string> read;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
        read.push_back(Text(*group->GetFirstRow(), 1));
    // A text wrongly taken for null would show as "null" here, and a null read as data would show
    // its marker.
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(db->Close(false));
}

// Two tables of the same shape in one set.
class Kfs2TwoTablesTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        // With equal fields and keys, a table that reads the other's records decodes them without
        // any error. Only the Label tells whose record it was. The keys are not sequential, so the
        // tests give the Ids.
        db = Define("Name( Pair ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Key { Part( Id ) } }\n"
                    "Table { Name( Others )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Key { Part( Id ) } }\n");
        items = Table(XiDbDatabase(db.Get()), "Items");
        others = Table(XiDbDatabase(db.Get()), "Others");
    }
    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* items = nullptr;
    XiDbKFS2TableImp* others = nullptr;
};

// A reopened set's tables find their record types as the catalogue holds
// them when each table is first used, whatever happened to the set between
// the open and that use.
TEST_F(Kfs2TwoTablesTest, EachTableReadsTheTypeTheCatalogueNamesAtItsFirstUse) {
    struct Case {
        const char* name;
        // Runs after the set is reopened and before the test reads Items, which is where a wrongly
        // remembered type would do harm.
        std::function<void(XiDbKFS2DatabaseImp&, XiDbKFS2TableImp& others)> between;
        const char* itemsReads; // the Label of Items' only record
        const char* othersReads;
    } cases[] = {
        {"nothing", [](XiDbKFS2DatabaseImp&, XiDbKFS2TableImp&) {}, "item", "other"},
        {"a record of the other table inserted",
         [](XiDbKFS2DatabaseImp&, XiDbKFS2TableImp& others) {
             // This uses Others before Items has been used at all. Key 7 leaves the record with
             // key 1 in place for the check at the end.
             XiDbRow row = Row(others, {"7", "later"});
             ASSERT_TRUE(Insert(others, *row));
         },
         "item", "other"},
        {"the catalogue's entries of the two tables swapped",
         [](XiDbKFS2DatabaseImp& db, XiDbKFS2TableImp&) {
             // The lookups and the kfs calls below work on the current database and not on an
             // object, so it must be chosen first.
             db.MakeCurrent();
             uint32_t itemsAt = 0, othersAt = 0;
             // Gives the type number and, through the pointer, the place of the entry's record,
             // which kfs_delete needs. Both numbers are read before anything is deleted;
             // afterwards they could no longer be looked up.
             const int16_t itemsType = LookupTypeNumber("Items", &itemsAt);
             const int16_t othersType = LookupTypeNumber("Others", &othersAt);
             ASSERT_NE(itemsType, 0);
             ASSERT_NE(othersType, 0);
             ASSERT_EQ(kfs_delete(1, itemsAt, nullptr), 1);
             ASSERT_EQ(kfs_delete(1, othersAt, nullptr), 1);
             // Items now names the type of Others and the other way round. The records themselves
             // were not touched, so Items has to read "other".
             ASSERT_TRUE(AddCatalogueEntry("Items", othersType));
             ASSERT_TRUE(AddCatalogueEntry("Others", itemsType));
             // The entries were changed without a transaction of the database object, so the test
             // commits them itself.
             ASSERT_EQ(kfs_commit(), 1);
         },
         "other", "item"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, two0, two1 and two2, so swapped entries of one case cannot
        // reach another.
        const XiString path(("two" + std::to_string(n++)).c_str());
        ASSERT_TRUE(db->Create(path, XiString(), XiString(), XiString()));
        XiDbRow item = Row(*items, {"1", "item"});
        XiDbRow other = Row(*others, {"1", "other"});
        ASSERT_TRUE(Insert(*items, *item));
        ASSERT_TRUE(Insert(*others, *other));
        // Inserting has already made both tables known to this open set. The close ends that, so
        // the search after the reopen has to ask the catalogue anew.
        ASSERT_TRUE(db->Close(false));
        ASSERT_TRUE(db->Open(path, XiString(), XiString(), XiString()));
        c.between(*db, *others);
        XiDbIndex key;
        XiDbRow found(new XiDbRowImp(*items));
        items->GetIndex(key, 0);
        // The Id is the whole key, so the row leaves Label null and the search fills it in.
        ASSERT_TRUE(items->FindRecord(key, *Row(*items, {"1", nullptr}), *found, XiHandleBase()));
        EXPECT_EQ(Text(*found, 1), c.itemsReads);
        XiDbRow foundOther(new XiDbRowImp(*others));
        // The key handle is reused and now has to be that of Others; an index goes with the table
        // it was taken from.
        others->GetIndex(key, 0);
        ASSERT_TRUE(others->FindRecord(key, *Row(*others, {"1", nullptr}), *foundOther, XiHandleBase()));
        EXPECT_EQ(Text(*foundOther, 1), c.othersReads);
        ASSERT_TRUE(db->Close(false));
    }
}

} // namespace
