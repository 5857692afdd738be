/*
 * Answers a spreadsheet application's automation calls over a sheet held in memory. A client turns
 * a member name into an id with GetIDsOfNames, then Invoke takes the branch for the object's kind,
 * and a member that leads deeper returns a new Object sharing the same Application and Book. A
 * cell is reached by a path such as ActiveWorkbook, ActiveSheet, Cells, Item, Value. Opening a
 * file parses it in a child process and unpacks the bytes sent back, while saving packs the sheet
 * and hands it to the loaded module directly. ActiveWorkbook fails until a workbook has been
 * opened or added.
 */
#include "platform/automation/workbook.h"

#include <strings.h>

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/workbook_calls.h"
#include "platform/os/child_work.h"
#include "platform/os/text_1252.h"

namespace plat {
namespace {

using workbook::Cell;
using workbook::Sheet;

// A workbook is its one sheet, so the workbook, sheet, range, cell and font objects can all carry
// the same Book, and a change through one shows in the others.
struct Book {
    Sheet sheet;
};

// The parsing libraries have crashed, aborted, looped and asked for
// gigabytes on damaged files, so a workbook from outside is read in a child
// process: whatever happens there, the program is told only that the
// workbook cannot be read.
bool ReadBookApart(const std::string& path, Book& book, std::string& why) {
    // Loaded here rather than in the child, which would load it anew for
    // every workbook.
    const QnWorkbookCalls* calls = LoadWorkbook();
    if (!calls) {
        why = "The workbook cannot be read.";
        return false;
    }
    std::string bytes;
    const plat::ChildOutcome outcome = RunInChild(
        [&path, calls] {
            uint64_t size = 0;
            char* packed = calls->read_book(path.c_str(), &size);
            // A null result becomes an empty string, copied before the module's buffer is given
            // back.
            std::string reading(packed ? packed : "", packed ? size : 0);
            calls->free_bytes(packed);
            return reading;
        },
        bytes);
    bool ok = false;
    Sheet sheet;
    // A child that did not finish and bytes that do not unpack are treated alike, with one general
    // message. The result goes into a local sheet first, so book stays as it was on failure.
    if (outcome != plat::ChildOutcome::kDone || !workbook::UnpackReading(bytes, ok, why, sheet)) {
        why = "The workbook cannot be read.";
        return false;
    }
    // The child can finish properly and still report that the file was not readable; book is then
    // left alone and why keeps what unpacking put there.
    if (ok)
        book.sheet = std::move(sheet);
    return ok;
}

// The sheet written through the spreadsheet module; false when it cannot be.
bool WriteBook(const std::string& path, const Book& book) {
    const QnWorkbookCalls* calls = LoadWorkbook();
    if (!calls)
        return false;
    // The same packed form that ReadBookApart unpacks: true and the empty string stand where a
    // reading carries its ok flag and its reason.
    const std::string sheet = workbook::PackReading(true, std::string(), book.sheet);
    return calls->write_book(path.c_str(), sheet.data(), sheet.size()) != 0;
}

// ---- the automation objects ----------------------------------------------------------------------

enum Member : DISPID {
    // The ids run from 1 without gaps in the order of kMemberNames, because GetIDsOfNames computes
    // an id from the name's index. A new member must go at the same place in both lists.
    kVisible = 1,
    kWorkbooks,
    kOpen,
    kAdd,
    kActiveWorkbook,
    kActiveSheet,
    kSheetsInNewWorkbook,
    kUsedRange,
    kColumns,
    kRows,
    kCount,
    kCells,
    kItem,
    kValue,
    kFont,
    kBold,
    kSaveAs,
    kQuit,
};
// Index plus one is the id: "Cells" is at index 11 and kCells is 12.
constexpr const char* kMemberNames[] = {
    "Visible",   "Workbooks", "Open",   "Add",   "ActiveWorkbook", "ActiveSheet", "SheetsInNewWorkbook",
    "UsedRange", "Columns",   "Rows",   "Count", "Cells",          "Item",        "Value",
    "Font",      "Bold",      "SaveAs", "Quit"};

// State shared by every object that descends from one application object; it lives until the last
// of them is released.
struct Application {
    std::shared_ptr<Book> active;
    int32_t sheetsInNewWorkbook = 1;
    bool visible = false;
};

// Which object a dispatch object stands for; each kind answers its members.
enum class Kind {
    kApplication,
    kWorkbooks,
    kWorkbook,
    kSheet,
    kUsedRange,
    kRowsOrColumns,
    kCells,
    kCell,
    kFont
};

// Builds the failure a caller can show to a user: the text goes into the exception record, whose
// string the caller must free. The return code is the same when no record was passed, and only the
// text is lost.
HRESULT Fail(EXCEPINFO* exception, const std::string& text) {
    if (exception) {
        exception->scode = E_FAIL;
        const std::u16string wide = Utf16From1252(text);
        exception->bstrDescription = SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
    }
    return DISP_E_EXCEPTION;
}

// Reads the numeric types as an integer; a double loses its fraction, so 2.9 gives 2. For any
// other type it returns false and leaves out untouched, so callers that ignore the result keep the
// default they set beforehand.
bool IntegerArgument(const VARIANT& v, int32_t& out) {
    switch (v.vt) {
    case VT_I2:
        out = v.iVal;
        return true;
    case VT_I4:
    case VT_INT:
        out = v.lVal;
        return true;
    case VT_R8:
        out = static_cast<int32_t>(v.dblVal);
        return true;
    case VT_BOOL:
        out = v.boolVal ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// One class plays all the kinds; kind_ decides which members answer and which of the other fields
// mean anything. The shared pointers keep a cell usable after the client has released the workbook
// or application it came from.
class Object : public IDispatch {
public:
    Object(Kind kind, std::shared_ptr<Application> app, std::shared_ptr<Book> book, int32_t row = 0,
           int32_t column = 0, int32_t count = 0)
        : kind_(kind), app_(std::move(app)), book_(std::move(book)), row_(row), column_(column),
          count_(count) {}

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out)
            return E_POINTER;
        // Both interfaces give the same pointer, as COM requires for comparing object identity.
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        assert(refs_ > 0); // a release without its reference
        // The count is kept in a local because the object may be gone after the delete, so refs_
        // cannot be read for the return value.
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // Names are matched without regard to case and regardless of kind: a cell object also resolves
    // "Quit", and it is Invoke that then refuses it with DISP_E_MEMBERNOTFOUND.
    HRESULT GetIDsOfNames(const IID&, const char16_t* const* names, uint32_t count, LCID,
                          DISPID* ids) override {
        if (count == 0 || !names || !ids)
            return E_INVALIDARG;
        const std::string name = Cp1252FromUtf16(names[0], std::char_traits<char16_t>::length(names[0]));
        for (size_t i = 0; i < std::size(kMemberNames); ++i)
            if (strcasecmp(kMemberNames[i], name.c_str()) == 0) {
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, uint32_t*) override {
        // Frees what the variant held and leaves it VT_EMPTY, which is the answer of puts, of
        // methods without a result and of empty cells. The caller must therefore pass an
        // initialised variant.
        if (result)
            VariantClear(result);
        const uint32_t argc = params ? params->cArgs : 0;
        // Arguments arrive last first.
        auto arg = [&](uint32_t i) -> const VARIANT& { return params->rgvarg[argc - 1 - i]; };
        // The flags are a bit mask and more than one may be set, so each is tested by itself.
        const bool get = (flags & DISPATCH_PROPERTYGET) != 0, put = (flags & DISPATCH_PROPERTYPUT) != 0,
                   method = (flags & DISPATCH_METHOD) != 0;
        switch (kind_) {
        case Kind::kApplication:
            return InvokeApplication(member, get, put, method, argc, arg, result, exception);
        case Kind::kWorkbooks:
            if (member == kOpen && method && argc >= 1) {
                if (arg(0).vt != VT_BSTR)
                    return DISP_E_TYPEMISMATCH;
                auto book = std::make_shared<Book>();
                std::string why;
                if (!ReadBookApart(Cp1252FromBstr(arg(0).bstrVal), *book, why))
                    return Fail(exception, why);
                // Set only after the read succeeded, so a failed Open leaves the previous workbook
                // active.
                app_->active = book;
                return Answer(result, Kind::kWorkbook, book);
            }
            if (member == kAdd && method) {
                app_->active = std::make_shared<Book>();
                return Answer(result, Kind::kWorkbook, app_->active);
            }
            break;
        case Kind::kWorkbook:
            if (member == kActiveSheet && get)
                return Answer(result, Kind::kSheet, book_);
            if (member == kSaveAs && method && argc >= 1) {
                if (arg(0).vt != VT_BSTR)
                    return DISP_E_TYPEMISMATCH;
                if (!WriteBook(Cp1252FromBstr(arg(0).bstrVal), *book_))
                    return Fail(exception, "The workbook cannot be saved.");
                return S_OK;
            }
            break;
        case Kind::kSheet:
            if (member == kUsedRange && get)
                return Answer(result, Kind::kUsedRange, book_);
            if (member == kCells && get)
                return Answer(result, Kind::kCells, book_);
            break;
        case Kind::kUsedRange:
            if ((member == kRows || member == kColumns) && get) {
                int32_t rows = 0, columns = 0;
                // The size is measured now and stored in the returned object; cells filled later
                // do not change the Count of a rows or columns object already handed out.
                book_->sheet.UsedSize(rows, columns);
                return Answer(result, Kind::kRowsOrColumns, book_, 0, 0, member == kRows ? rows : columns);
            }
            break;
        case Kind::kRowsOrColumns:
            if (member == kCount && get && result) {
                result->vt = VT_I4;
                result->lVal = count_;
                return S_OK;
            }
            break;
        case Kind::kCells:
            if (member == kItem && (get || method) && argc >= 2) {
                // Item(3, 5) arrives as rgvarg {5, 3}; arg(0) gives row 3 and arg(1) column 5.
                // Clients count from 1 and the sheet from 0, so the cell object holds 2 and 4.
                int32_t row = 0, column = 0;
                if (!IntegerArgument(arg(0), row) || !IntegerArgument(arg(1), column))
                    return DISP_E_TYPEMISMATCH;
                if (row < 1 || column < 1)
                    return Fail(exception, "The cell does not exist.");
                return Answer(result, Kind::kCell, book_, row - 1, column - 1);
            }
            break;
        case Kind::kCell:
            if (member == kValue && get)
                return CellValue(result);
            // arg(argc - 1) is rgvarg[0], where the value of a property put is passed.
            if (member == kValue && put && argc >= 1)
                return PutValue(arg(argc - 1));
            if (member == kFont && get)
                return Answer(result, Kind::kFont, book_, row_, column_);
            break;
        case Kind::kFont:
            if (member == kBold && put && argc >= 1) {
                // A value that is not numeric leaves the 0, which means not bold.
                int32_t bold = 0;
                (void)IntegerArgument(arg(argc - 1), bold);
                book_->sheet.At(row_, column_).bold = bold != 0;
                return S_OK;
            }
            break;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    // Private, so that an object can end only through Release.
    ~Object() override = default;

    template <class Arg>
    HRESULT InvokeApplication(DISPID member, bool get, bool put, bool method, uint32_t argc, Arg&& arg,
                              VARIANT* result, EXCEPINFO* exception) {
        (void)exception;
        switch (member) {
        case kVisible:
            if (put && argc >= 1) {
                int32_t visible = 0;
                (void)IntegerArgument(arg(argc - 1), visible);
                app_->visible = visible != 0;
                return S_OK;
            }
            break;
        case kSheetsInNewWorkbook:
            if (put && argc >= 1) {
                int32_t count = 1;
                (void)IntegerArgument(arg(argc - 1), count);
                app_->sheetsInNewWorkbook = count;
                return S_OK;
            }
            break;
        case kWorkbooks:
            // The collection has no book of its own; its Open and Add work on app_->active.
            if (get)
                return Answer(result, Kind::kWorkbooks, nullptr);
            break;
        case kActiveWorkbook:
            if (get) {
                if (!app_->active)
                    return Fail(exception, "No workbook is open.");
                return Answer(result, Kind::kWorkbook, app_->active);
            }
            break;
        case kQuit:
            if (method) {
                // Drops only the application's hold on the workbook. Objects the client still has
                // keep their Book, but ActiveWorkbook fails until the next Open or Add.
                app_->active.reset();
                return S_OK;
            }
            break;
        default:
            break;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT Answer(VARIANT* result, Kind kind, std::shared_ptr<Book> book, int32_t row = 0,
                   int32_t column = 0, int32_t count = 0) {
        // A caller that wants no result gets no object, yet the work done before, such as opening
        // the workbook, stands.
        if (!result)
            return S_OK;
        result->vt = VT_DISPATCH;
        result->pdispVal = new Object(kind, app_, std::move(book), row, column, count);
        // A new object starts with a count of 0; this reference belongs to the result and goes
        // when the caller clears the variant.
        result->pdispVal->AddRef();
        return S_OK;
    }

    HRESULT CellValue(VARIANT* result) {
        if (!result)
            return S_OK;
        // Find may give null for a cell, which reads as empty. The early returns rely on Invoke
        // having cleared the result.
        const Cell* cell = book_->sheet.Find(row_, column_);
        if (!cell || cell->kind == Cell::kEmpty)
            return S_OK; // VT_EMPTY
        switch (cell->kind) {
        case Cell::kNumber:
            result->vt = VT_R8;
            result->dblVal = cell->number;
            break;
        // Dates share the number field with plain numbers; only the variant type tells them apart.
        case Cell::kDate:
            result->vt = VT_DATE;
            result->date = cell->number;
            break;
        case Cell::kBool:
            result->vt = VT_BOOL;
            // Automation's true is -1, all bits set, not 1.
            result->boolVal = cell->number != 0 ? -1 : 0;
            break;
        default: {
            const std::u16string wide = Utf16From1252(cell->text);
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
            break;
        }
        }
        return S_OK;
    }

    HRESULT PutValue(const VARIANT& value) {
        // Only the fields assigned below change, so a bold set earlier through the font object
        // survives a new value.
        Cell& cell = book_->sheet.At(row_, column_);
        switch (value.vt) {
        case VT_BSTR:
            cell.kind = Cell::kText;
            cell.text = Cp1252FromBstr(value.bstrVal);
            return S_OK;
        case VT_R8:
            cell.kind = Cell::kNumber;
            cell.number = value.dblVal;
            return S_OK;
        case VT_EMPTY:
            cell.kind = Cell::kEmpty;
            return S_OK;
        default: {
            // Integers and booleans are stored as numbers: a put of true becomes 1 and reads back
            // as the double 1.0.
            int32_t number = 0;
            if (!IntegerArgument(value, number))
                return DISP_E_TYPEMISMATCH;
            cell.kind = Cell::kNumber;
            cell.number = number;
            return S_OK;
        }
        }
    }

    // Starts at 0, so whoever creates an Object must call AddRef before handing it out, as Answer
    // and the class factory do.
    std::atomic<uint32_t> refs_{0};
    Kind kind_;
    std::shared_ptr<Application> app_;
    std::shared_ptr<Book> book_; // the workbook the object belongs to (none for the collection)
    int32_t row_, column_;       // a cell's or font's place, 0-based
    int32_t count_;              // of a rows or columns object
};

} // namespace

// Describes the class for creation by its program id. Each factory call makes a fresh Application,
// so two clients that create one share neither workbooks nor settings; the caller receives one
// reference and must release it.
AutomationClass WorkbookApplicationClass() {
    AutomationClass cls;
    cls.progId = "Excel.Application";
    (void)GuidFromString("{4F6E2C1A-9B3D-4E57-8A21-6C0D5E7F9A13}", cls.clsid);
    cls.factory = [](const std::u16string&, IUnknown** out) -> HRESULT {
        if (!out)
            return E_POINTER;
        auto* application = new Object(Kind::kApplication, std::make_shared<Application>(), nullptr);
        application->AddRef();
        *out = application;
        return S_OK;
    };
    return cls;
}

} // namespace plat
