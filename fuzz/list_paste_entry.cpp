// The list-paste target: text of any bytes pasted over a selection of a
// data-bound list whose columns show a field of each number type, a
// Boolean and a text, in a file database; then, when the input asks, the
// paste undone. Beside the sanitizers the target checks what a user relies
// on after a paste: every record is still there with its key; a number
// field holds its old value, null (an empty field) or the number one of
// the pasted fields names, never an infinity or NaN; and an undo gives
// every record back as it was.
//
// Input: the selection kind (low two bits: rows, cells, whole columns; bit
// 0x80: undo afterwards), the selected rows (five bits), the selected
// columns (two bytes, nine bits), then the text.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_frame.h"
#include "fuzz/fuzz_support.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_errors.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"
#include "xi/classes/change_list.h"
#include "xi/classes/window.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"
#include "xi/list/list_manager.h"
#include "xi/list/list_record.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

namespace {

constexpr int32_t kRecords = 5;
constexpr int32_t kListId = 7;

// The fields of Items in table order, as the list's columns show them.
enum Field { kId, kShort, kLong, kFloat, kDouble, kNumeric, kFlag, kText, kMore, kFieldCount };
const char* const kFieldNames[kFieldCount] = {"Id", "S", "L", "F", "D", "N", "B", "T", "M"};

const char* const kShop = "Name( Shop ) Version( \"1.0\" )\n"
                          "Table { Name( Items )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( S ) DataType( ShortInt ) }\n"
                          "  Field { Name( L ) DataType( LongInt ) }\n"
                          "  Field { Name( F ) DataType( Float ) }\n"
                          "  Field { Name( D ) DataType( Double ) }\n"
                          "  Field { Name( N ) DataType( Numeric ) }\n"
                          "  Field { Name( B ) DataType( Boolean ) }\n"
                          "  Field { Name( T ) DataType( VarString ) Length( 8 ) }\n"
                          "  Field { Name( M ) DataType( LongInt ) }\n"
                          "  Key { Part( Id ) } }\n";

// The value of a field of the record id before every input.
std::string BaseText(int32_t id, int32_t field) {
    switch (field) {
    case kId:
        return std::to_string(id);
    case kFloat:
        return std::to_string(id) + ".5";
    case kDouble:
        return std::to_string(id) + ".25";
    case kFlag:
        return id % 2 ? "TRUE" : "FALSE";
    case kText:
        return "t" + std::to_string(id);
    default:
        return std::to_string(id * 10 + field);
    }
}

// The main frame, with a task window and every question answered by its
// first button.
void StartFrame() {
    StartFuzzMainFrame();
    XinWindowTaskSet(XinWindowRecordNew(nullptr, XinKindTask));
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string("1"); });
    plat::PumpUntilIdle();
}

void Name(XiResNodeBuilder& b, XiResKeywordId id, const char* name) {
    b.AddProperty(id, kXiKindName);
    (void)b.SetValue(XiValue(name));
}

void Int(XiResNodeBuilder& b, XiResKeywordId id, int32_t value) {
    b.AddProperty(id, kXiKindInteger);
    (void)b.SetValue(XiValue(value));
}

// A window with the list of Items and a column for each field.
XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    b.AddProperty(kXiTypeDataBoundList, kXiKindComposite);
    Int(b, 1050, kListId);
    Name(b, kXiKwListTable, "Items");
    Int(b, 1731, 900); // wide and high enough to show every record
    Int(b, 1732, 300);
    for (const char* field : kFieldNames) {
        b.AddProperty(3123, kXiKindComposite);
        b.AddProperty(3022, kXiKindExpression);
        (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(field))));
        b.EndComposite(3123);
    }
    b.EndComposite(kXiTypeDataBoundList);
    return b.Root();
}

// The records of Items in key order: each field as text ("null" for a
// null) and, for the number fields, as its number (NaN for a null).
struct Snapshot {
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<double>> numbers;
};

// Whether two snapshots hold the same numbers, NaN (no number) matching NaN.
bool SameNumbers(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (size_t f = 0; f < a[r].size(); ++f)
            if (!(a[r][f] == b[r][f] || (std::isnan(a[r][f]) && std::isnan(b[r][f]))))
                return false;
    }
    return true;
}

// The process's database, window and list, made on first use.
class Stage {
public:
    Stage() {
        StartFrame();
        application_ = new XiCvApplication;
        application_->SetErrorHandler(errors_);
        SetActionNoteErrors(errors_);
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterDataBoundList();
        InFuzzDirectory in;
        auto stream = XiMake<XiResStringStreamImp>(XiString(kShop), XiError(errors_));
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors_), 0);
        XiResource reader =
            XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(FuzzDatabaseSchema()),
                                  XiMake<XiResVariableContextImp>(), XiError(errors_), nullptr, 0, 1, 1);
        CreateDatabase(shop_, kXiDbTypeFile, *reader, application_->GetRootContext(), kXiDbLoadProject,
                       XiString());
        // The set stays open while the entries change directory: its name
        // is absolute.
        const std::string path = std::filesystem::current_path() / "listpaste";
        for (const char* extension : {".idx", ".dat", ".inf", ".def"})
            std::remove((path + extension).c_str());
        if (shop_.IsEmpty() || !shop_->Create(XiString(path.c_str()), XiString(), XiString(), XiString()))
            Fail("the database is not made");
        application_->GetRootContext()->AddDatabase(shop_);
        shop_->FindTable(items_, XiString("Items"));
        if (items_.IsEmpty() || !shop_->BeginTransaction(false))
            Fail("no table Items");
        for (int32_t id = 1; id <= kRecords; ++id) {
            XiDbRow row(new XiDbRowImp(*items_));
            for (int32_t f = 0; f < kFieldCount; ++f)
                (void)row->ColumnAt(f)->GetValue()->AssignFrom(XiValue(BaseText(id, f).c_str()));
            if (!items_->InsertRecord(*row, false))
                Fail("a record is not stored");
        }
        if (!shop_->EndTransaction(true))
            Fail("the records are not committed");
        const Snapshot base = Stored();
        base_ = base.texts;
        baseNumbers_ = base.numbers;
        XiResource definition = XiMake<XiResourceImp>(WindowDefinition(), XiError(errors_));
        window_ = XiMake<XiCvWindowImp>(definition.Get(), XiHandle<XiWindowImp>(), XiString("W"),
                                        XiResAction(), XiResAction());
        XiHandle<XiControlImp> found;
        if (!window_->Show())
            Fail("the window is not shown");
        window_->GetCvInterface().FindById(found, kListId);
        list_ = dynamic_cast<XiCvListImp*>(found.Get());
        if (!list_ || !list_->GetCObject() || list_->GetChildCount() != kFieldCount)
            Fail("the list is not made with its columns");
        plat::PumpUntilIdle();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "list paste: %s\n", what);
        std::abort();
    }

    // Puts every record back to its base values and forgets the undo list,
    // so that an input leaves the heap as it found it (libFuzzer runs a
    // leak check of the whole process after any input that does not).
    void Reset(const Snapshot& now) {
        window_->GetCvInterface().GetChanges().Clear();
        errors_->Clear();
        // The texts show a number as its field formats it (1.25 as "1"):
        // the numbers tell a record that a paste changed within that.
        if (now.texts == base_ && SameNumbers(now.numbers, baseNumbers_))
            return;
        if (!shop_->BeginTransaction(false))
            Fail("no transaction for the reset");
        XiDbView view = XiMake<XiDbViewImp>(*items_);
        for (int32_t i = 0; i < kRecords; ++i) {
            XiDbRowGroup record;
            if (!view->GetRecordAt(i, record) || record.IsEmpty())
                Fail("a record is missing at the reset");
            record->MakeSavedRows();
            const int32_t id = record->GetFirstRow()->ColumnAt(kId)->GetValue().AsLong();
            for (int32_t f = 1; f < kFieldCount; ++f)
                (void)record->GetFirstRow()->ColumnAt(f)->GetValue()->AssignFrom(
                    XiValue(BaseText(id, f).c_str()));
            if (!record->SaveChanges())
                Fail("a record is not put back");
        }
        if (!shop_->EndTransaction(true))
            Fail("the reset is not committed");
        plat::PumpUntilIdle();
        const Snapshot reset = Stored();
        if (reset.texts != base_ || !SameNumbers(reset.numbers, baseNumbers_))
            Fail("the reset left other records");
    }

    // The records as the file holds them, in key order, read in one pass.
    Snapshot Stored() {
        Snapshot out;
        XiDbView view = XiMake<XiDbViewImp>(*items_);
        XiDbRowGroup record;
        for (int32_t i = 0; view->GetRecordAt(i, record) && record.IsSet(); ++i) {
            std::vector<std::string> texts;
            std::vector<double> numbers;
            for (int32_t f = 0; f < kFieldCount; ++f) {
                const XiValue value = record->GetFirstRow()->ColumnAt(f)->GetValue();
                texts.emplace_back(value->IsNull() ? "null" : value.AsString().c_str());
                numbers.push_back(value->IsNull() || f == kFlag || f == kText ? std::nan("")
                                                                              : value.AsDouble());
            }
            out.texts.push_back(texts);
            out.numbers.push_back(numbers);
        }
        return out;
    }
    // The texts of every record as first stored, which each input starts from.
    const std::vector<std::vector<std::string>>& Base() const { return base_; }
    XiCvListImp& List() { return *list_; }
    XiCvWindowImp& Window() { return *window_; }

private:
    XiCvApplication* application_ = nullptr;
    XiHandle<XiErrorGroupImp> errors_ = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop_;
    XiDbTable items_;
    XiHandle<XiCvWindowImp> window_;
    XiCvListImp* list_ = nullptr;                  // of window_
    std::vector<std::vector<std::string>> base_;   // the texts of every record as first stored
    std::vector<std::vector<double>> baseNumbers_; // and their numbers
};

Stage& TheStage() {
    static Stage* stage = new Stage; // kept to the end of the process
    return *stage;
}

void Select(XiCvListImp& list, uint32_t kind, uint32_t rows, uint32_t columns) {
    LM lm = XiListLm(list.GetCObject());
    lm_selection_clear(lm);
    lm->selection_kind = kind;
    for (int32_t c = 0; c < kFieldCount; ++c) {
        if (!(columns & (1u << c)))
            continue;
        if (kind == kLmKindColumns)
            lm_set_attrib(lm, kLmColumn, c, 0, lm_get_attrib(lm, kLmColumn, c, 0) | kLmSelected, 0);
        for (int32_t r = 0; r < kRecords && kind == kLmKindCells; ++r)
            if (rows & (1u << r))
                lm_set_attrib(lm, kLmCell, r, c, kLmSelected, 0);
    }
    for (int32_t r = 0; r < kRecords && kind == kLmKindRows; ++r)
        if (rows & (1u << r))
            lm_set_attrib(lm, kLmRow, r, 0, lm_get_attrib(lm, kLmRow, r, 0) | kLmSelected, 0);
}

// The fields of the text as a paste splits it: lines at line feeds (a
// carriage return before one dropped), fields at tabs.
std::vector<std::string> FieldsOf(const std::string& text) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\t' || c == '\n')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The number a text names as a user writes one: digits, a sign, a point
// and an exponent, read whole by strtod; false for anything else.
bool NamesNumber(const std::string& field, double* number) {
    if (field.find_first_not_of(" +-.0123456789eE") != std::string::npos)
        return false;
    const char* start = field.c_str();
    char* end = nullptr;
    const double d = std::strtod(start, &end);
    if (end == start)
        return false;
    while (*end == ' ')
        ++end;
    if (*end != '\0' || !std::isfinite(d))
        return false;
    *number = d;
    return true;
}

bool Matches(int32_t field, double stored, double named) {
    switch (field) {
    case kFloat:
        return stored == static_cast<double>(static_cast<float>(named));
    case kNumeric:
        return std::fabs(stored - named) <= 0.5;
    default:
        return stored == named;
    }
}

// A changed number field must hold what one of the fields names, or null
// or 0 where a field is blank (the empty text and blanks go through the
// type's conversion, which gives 0 where the column keeps no null); never
// an infinity or NaN.
void CheckNumbers(const Snapshot& stored_now, const std::vector<std::string>& fields) {
    bool anyEmpty = false;
    for (const std::string& f : fields)
        anyEmpty = anyEmpty || f.find_first_not_of(' ') == std::string::npos;
    for (int32_t r = 0; r < kRecords; ++r) {
        for (int32_t field : {kShort, kLong, kFloat, kDouble, kNumeric, kMore}) {
            const double stored = stored_now.numbers[r][field];
            if (std::isnan(stored)) {
                if (!anyEmpty)
                    Stage::Fail("a number field became null without a blank field");
                continue;
            }
            if (std::isinf(stored))
                Stage::Fail("a number field holds an infinity");
            double base = 0.0;
            if (NamesNumber(BaseText(r + 1, field), &base) && Matches(field, stored, base))
                continue;
            if (anyEmpty && stored == 0.0)
                continue;
            bool named = false;
            for (const std::string& f : fields) {
                double number = 0.0;
                if (NamesNumber(f, &number) && Matches(field, stored, number)) {
                    named = true;
                    break;
                }
            }
            if (!named) {
                std::fprintf(stderr, "record %d field %s holds %.17g\n", r + 1, kFieldNames[field], stored);
                Stage::Fail("a number field holds a number no pasted field names");
            }
        }
    }
}

} // namespace

int FuzzListPaste(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    InFuzzDirectory in;
    Stage& stage = TheStage();
    // Every input starts from the base records: the one before left them so.
    const std::vector<std::vector<std::string>>& before = stage.Base();

    const uint32_t kinds[] = {kLmKindRows, kLmKindCells, kLmKindColumns, kLmKindCells};
    const uint32_t kind = kinds[data[0] & 3];
    const bool undo = (data[0] & 0x80) != 0;
    const uint32_t rows = data[1];
    const uint32_t columns = data[2] | (static_cast<uint32_t>(data[3]) << 8);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    Select(stage.List(), kind, rows, columns);
    stage.List().PasteText(XiString(text.c_str(), static_cast<int32_t>(text.size())));
    plat::PumpUntilIdle();

    Snapshot after = stage.Stored();
    if (std::getenv("QN_FUZZ_VERBOSE"))
        for (const std::vector<std::string>& record : after.texts) {
            for (const std::string& field : record)
                std::fprintf(stderr, "%s|", field.c_str());
            std::fprintf(stderr, "\n");
        }
    if (after.texts.size() != before.size())
        Stage::Fail("a paste added or removed records");
    for (size_t r = 0; r < after.texts.size(); ++r)
        if (after.texts[r][kId] != before[r][kId])
            Stage::Fail("a paste changed a key");
    // The paste reads the text up to its first zero byte.
    CheckNumbers(after, FieldsOf(std::string(text.c_str())));

    if (undo && stage.Window().GetCvInterface().GetChanges().GetCount() > 0) {
        if (!stage.Window().GetCvInterface().GetChanges().RunEditCommand(kXiCmdUndo))
            Stage::Fail("the paste's undo record did not run");
        plat::PumpUntilIdle();
        after = stage.Stored();
        if (after.texts != before)
            Stage::Fail("an undo did not give every record back");
    }
    stage.Reset(after);
    return 0;
}
