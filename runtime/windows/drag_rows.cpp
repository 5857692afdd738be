/*
 * Packs copied table rows into one byte package for a native drag, and turns such a package back
 * into rows of a memory table on the receiving side. Building writes a definition block and a data
 * block, then a directory holding their positions; reading starts at the root position and goes
 * through the directory to a named block. One static drag state links the drop target's answer to
 * the code that later asks for the rows: it owns the package bytes and the view made from them on
 * request. Setting or clearing the state forgets that view.
 */
#include "runtime/windows/drag_rows.h"

#include "core/defs/binary_memory.h"
#include "core/defs/binary_record.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "xin/system_services.h"

// Several value types share one keyword, so a package tells the family of a field and not its
// exact type: short and long integers both give 2002, while float, double and numeric all give
// 2004.
int32_t XiCvPackageTypeKeyword(int32_t valueTypeCode) {
    switch (valueTypeCode) {
    case kXiTypeShortInt:
    case kXiTypeLongInt:
        return kXiKwTypeInteger;
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return kXiKwTypeNumber;
    case kXiTypeBoolean:
        return kXiKwTypeBoolean;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return kXiKwTypeDateTime;
    case kXiTypeBinary:
        return kXiKwTypeBinary;
    // Also takes the -1 that BuildPackage passes for a field without a value type, so such a field
    // is announced as a string (2009).
    default:
        return kXiKwTypeString;
    }
}

// The order of the calls becomes the order of the rows in both the package and the text.
void XiCvDragRows::AddRow(const XiDbRowImp& row) {
    XiHandle<XiDbRowImp> copy(new XiDbRowImp(row));
    copy->CopyValuesFrom(row);
    rows_.Append(copy);
}

namespace {

// The blocks are written without a root header, so the bytes do not say what their root is. Writer
// and reader both take it from here and must go on agreeing on it.
XiHandle<XiResCompositePropertyImp> AnonymousRoot() {
    return XiMake<XiResCompositePropertyImp>(XiString("Package"), -1);
}

// Writes the builder's tree as a new block; kNone when a write fails.
uint32_t WriteBlock(XiResBinaryMemImp& store, const XiResNodeBuilder& builder, const XiError& errors) {
    XiResBinaryBlock block;
    store.NewBlock(block);
    bool written = false;
    {
        // The inner scope releases this handle to the output before the block is finished.
        XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, errors));
        written = builder.Root()->WriteTo(output, kXiNoRootHeader, kXiWriteInOrder);
    }
    // Finish stands first in the condition so that it runs even after a failed write.
    if (!block->Finish() || !written)
        return XiResBinaryDataImp::kNone;
    return block->GetFirstPosition();
}

// T selects the XiValue constructor, so the caller's argument type decides how the value is
// stored; that is why BuildPackage casts a position to int32_t for a long property.
template <typename T>
void Typed(XiResNodeBuilder& builder, XiResKeywordId id, XiResPropertyKind kind, T value) {
    if (builder.AddProperty(id, kind))
        (void)builder.SetValue(XiValue(value));
}

} // namespace

// The package exists only for the length of the native call. The text length handed over is one
// more than GetLength, to count the terminating zero.
bool XiCvDragRows::DoDragDrop() const {
    std::vector<uint8_t> package;
    XiString text;
    // The size test also keeps the subtraction below from wrapping around on a package shorter
    // than its length word.
    if (!BuildPackage(package, text) || package.size() < sizeof(uint32_t))
        return false;
    // The native drag puts the length word in front of the bytes itself.
    const bool dropped = XinDragStart(package.data() + sizeof(uint32_t),
                                      static_cast<uint32_t>(package.size() - sizeof(uint32_t)), text.c_str(),
                                      static_cast<uint32_t>(text.GetLength()) + 1) != 0;
    // A drop target in this program sets the drag state while the native call runs, so it can be
    // cleared only after the call has returned.
    XiCvClearDragState();
    return dropped;
}

// Fills the store block by block and copies it out at the end. The text is assigned last, so each
// early return leaves both results empty.
bool XiCvDragRows::BuildPackage(std::vector<uint8_t>& package, XiString& text) const {
    package.clear();
    text = XiString();
    if (rows_.GetCount() == 0 || table_.IsEmpty())
        return false;
    const XiError errors(XiMake<XiErrorGroupImp>());
    XiHandle<XiResBinaryMemImp> store(new XiResBinaryMemImp(errors, nullptr, 0));

    XiResNodeBuilder definition(AnonymousRoot());
    // ReadShape on the receiving side refuses a definition that has no table name.
    Typed(definition, kXiKwPackageName, kXiKindName, table_->GetName());
    for (int32_t i = 0; i < table_->GetFieldCount(); ++i) {
        const XiDbFieldImp* field = table_->FieldAt(i);
        // Fields go out in table order because the drop target compares their names index by
        // index.
        definition.AddProperty(kXiKwPackageField, kXiKindComposite);
        Typed(definition, kXiKwPackageName, kXiKindName, field->GetName());
        const int32_t code = field->GetValueType().IsSet() ? field->GetValueType()->GetTypeCode() : -1;
        Typed(definition, kXiKwPackageFieldType, kXiKindKeyword, XiCvPackageTypeKeyword(code));
        definition.EndComposite(kXiKwPackageField);
    }
    // A failed write is not acted on here; the three positions are tested together once the
    // directory has been written.
    const uint32_t defPosition = WriteBlock(*store, definition, errors);

    XiResNodeBuilder data(AnonymousRoot());
    std::string rendered;
    for (int32_t r = 0; r < rows_.GetCount(); ++r) {
        const XiDbRowImp& row = *rows_.AtAs<XiDbRowImp>(r);
        data.AddProperty(kXiKwPackageRow, kXiKindComposite);
        // Separators go before each item except the first, so none trails: rows (a, b) and (c, d)
        // become a, tab, b, line feed, c, tab, d.
        if (r > 0)
            rendered += '\n';
        for (int32_t c = 0; c < row.GetColumnCount(); ++c) {
            const XiValue& value = row.ColumnAt(c)->GetValue();
            // Values carry no column name. Their place in the row composite is what assigns them
            // to a column when they are read.
            data.AddValueProperty(kXiKwPackageValue, value);
            if (c > 0)
                rendered += '\t';
            rendered += value.AsString().c_str();
        }
        data.EndComposite(kXiKwPackageRow);
    }
    const uint32_t dataPosition = WriteBlock(*store, data, errors);

    // The directory has to be written after the other two blocks, since it records the positions
    // they were given.
    XiResNodeBuilder directory(AnonymousRoot());
    for (const auto& [name, position] : {std::pair{"Def", defPosition}, std::pair{"Data", dataPosition}}) {
        directory.AddProperty(kXiKwPackageEntry, kXiKindComposite);
        Typed(directory, kXiKwPackageEntryName, kXiKindString, XiString(name));
        Typed(directory, kXiKwPackageEntryPosition, kXiKindLong, static_cast<int32_t>(position));
        directory.EndComposite(kXiKwPackageEntry);
    }
    const uint32_t rootPosition = WriteBlock(*store, directory, errors);
    // The root position is set only when all three blocks were written, because the condition
    // stops at the first failure.
    if (defPosition == XiResBinaryDataImp::kNone || dataPosition == XiResBinaryDataImp::kNone ||
        rootPosition == XiResBinaryDataImp::kNone || !store->SetRootPosition(rootPosition))
        return false;

    // GetData lends the store's own bytes, so they are copied into the package while the store is
    // still alive.
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    store->GetData(bytes, size);
    package.resize(4 + static_cast<size_t>(size));
    // Lowest byte first, whatever the machine's byte order: a store of 300 bytes gives 44, 1, 0,
    // 0. The length does not count these four bytes.
    for (int i = 0; i < 4; ++i)
        package[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
    std::copy(bytes, bytes + size, package.begin() + 4);
    text = XiString(rendered.c_str());
    return true;
}

namespace {

// A reader over the whole block at the position.
XiHandle<XiResourceImp> ReadBlock(XiResBinaryMemImp& store, uint32_t position, const XiError& errors) {
    XiResBinaryBlock block;
    store.OpenBlock(block, position);
    XiHandle<XiResBinaryStreamImp> stream(new XiResBinaryStreamImp(block, errors, 0, 0));
    return XiHandle<XiResourceImp>(new XiResourceImp(XiResStream(stream), XiResProperty(AnonymousRoot()),
                                                     XiResScope(), errors, nullptr, 0, 0, 1));
}

} // namespace

// Finds a block in four steps: length word, store header, directory, then the entry of the name.
// The result is reset first, so each early return leaves it empty.
void XiCvReadPackageBlock(XiHandle<XiResourceImp>& out, const uint8_t* data, int64_t size,
                          const XiString& name) {
    out.Reset();
    if (!data || size < 4)
        return;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(data[i]) << (8 * i);
    // The length word is the sender's claim: the delivered bytes decide.
    if (static_cast<int64_t>(length) > size - 4 || length > XiResBinaryMemImp::kMaxSize)
        return;
    const XiError errors(XiMake<XiErrorGroupImp>());
    XiHandle<XiResBinaryMemImp> store(new XiResBinaryMemImp(errors, data + 4, length));
    // The header is tested before any position is read from the store.
    if (!store->IsHeaderAccepted())
        return;
    const uint32_t rootPosition = store->ReadRootPosition();
    if (!store->IsExtentPosition(rootPosition))
        return;
    XiHandle<XiResourceImp> directory = ReadBlock(*store, rootPosition, errors);
    uint32_t found = XiResBinaryDataImp::kNone;
    const XiResNode& root = directory->GetRoot();
    // The first entry that fits ends the search, so a later entry of the same name is not looked
    // at.
    for (int32_t i = 0; found == XiResBinaryDataImp::kNone && i < root->GetChildCount(); ++i) {
        XiResNode entry;
        root->GetChild(entry, i);
        if (entry.IsEmpty() || entry->GetProperty()->GetId() != kXiKwPackageEntry)
            continue;
        XiResource fields(new XiResourceImp(entry, errors));
        XiString entryName;
        // Stays -1 when the entry has no position, which the test after the loop then refuses. The
        // two properties may come in either order.
        int32_t entryPosition = -1;
        if (!fields->ExpectComposite())
            continue;
        while (fields->NextInOrder()) {
            if (fields->GetKeywordId() == kXiKwPackageEntryName)
                entryName = fields->GetString();
            else if (fields->GetKeywordId() == kXiKwPackageEntryPosition)
                entryPosition = fields->GetLong();
        }
        if (entryName.Equals(name) && entryPosition >= 0)
            found = static_cast<uint32_t>(entryPosition);
    }
    // The position comes out of the package, so it is checked against the store before a block is
    // opened there.
    if (found == XiResBinaryDataImp::kNone || !store->IsExtentPosition(found))
        return;
    out = ReadBlock(*store, found, errors);
}

namespace {

struct DragState {
    XiHandle<XiDbTableImp> dropTable;
    std::vector<uint8_t> data;
    XiDbView droppedRows;                // made on request; forgotten when the state changes
    XiHandle<XiDbTableImp> droppedTable; // the view's table: a view does not hold its table
};

DragState& State() {
    static DragState state;
    return state;
}

} // namespace

// Copies the bytes, so the caller's buffer need not outlive the call. Null data or a size of zero
// or less leaves an empty package, even with a drop table set.
void XiCvSetDragState(const XiHandle<XiDbTableImp>& dropTable, const uint8_t* data, int64_t size) {
    DragState& state = State();
    state.dropTable = dropTable;
    state.droppedRows.Reset(); // the view before its table
    state.droppedTable.Reset();
    if (data && size > 0)
        state.data.assign(data, data + size);
    else
        state.data.clear();
}

void XiCvClearDragState() {
    XiCvSetDragState(XiHandle<XiDbTableImp>(), nullptr, 0);
}

void XiCvGetDropTable(XiHandle<XiDbTableImp>& out) {
    out = State().dropTable;
}

// The reference is to the state's own vector: the next set or clear changes what it shows.
const std::vector<uint8_t>& XiCvGetDraggedData() {
    return State().data;
}

namespace {

// Fills the row from one row composite of the "Data" block: each value in
// turn into the next column; binary values as their blob.
void ReadRowValues(const XiResNode& composite, XiDbRowImp& row, const XiError& errors) {
    XiResource values(new XiResourceImp(composite, errors));
    if (!values->ExpectComposite())
        return;
    int32_t column = 0;
    while (values->NextInOrder()) {
        // Other properties do not use up a column. With two columns in the table, a third value is
        // passed over.
        if (values->GetKeywordId() != kXiKwPackageValue || column >= row.GetColumnCount())
            continue;
        // The column is counted here, before the value is known to be usable. A value that cannot
        // be used leaves its own column as it was, and the next one still lands in the right
        // place.
        XiValue target = row.ColumnAt(column++)->GetValue();
        const XiResNode& node = values->GetCurrent();
        if (node->GetProperty()->GetKind() == kXiKindBinary) {
            XiHandle<XiBlobImp> blob;
            values->GetBinary(blob);
            target->SetBlob(blob);
        } else {
            // Values travel as literals; a literal needs no context.
            const XiExpr literal = values->GetValue();
            if (literal.IsSet() && literal->IsConstant()) {
                XiValue value;
                literal->Evaluate(value, XiExprContext());
                if (value.IsSet())
                    target.AssignValue(value);
            }
        }
    }
}

} // namespace

// The finished view is kept in the state, so a second call returns the same rows and not a second
// set built from the package.
void XiCvGetDroppedRows(XiDbView& out) {
    DragState& state = State();
    out = state.droppedRows;
    if (out.IsSet() || state.dropTable.IsEmpty())
        return;
    XiHandle<XiDbMemoryTableImp> table(new XiDbMemoryTableImp(*state.dropTable));
    // The rows come from another window or program: their references are
    // not this database's to check.
    table->Switches().SetCheckReferences(false);
    XiDbDatabaseImp* database = table->GetDatabase();
    // A table without a database is filled without a transaction. If the transaction cannot begin,
    // no rows are read and the view made below is over an empty table.
    const bool begun = !database || database->BeginTransaction(false);
    if (begun) {
        const XiError errors(XiMake<XiErrorGroupImp>());
        XiHandle<XiResourceImp> data;
        XiCvReadPackageBlock(data, state.data.data(), static_cast<int64_t>(state.data.size()),
                             XiString("Data"));
        // A missing or malformed "Data" block leaves the root empty, and the loop then adds
        // nothing.
        const XiResNode root = data.IsSet() ? data->GetRoot() : XiResNode();
        for (int32_t i = 0; root.IsSet() && i < root->GetChildCount(); ++i) {
            XiResNode composite;
            root->GetChild(composite, i);
            if (composite->GetProperty()->GetId() != kXiKwPackageRow)
                continue;
            // A new row for each composite, so columns that get no value do not keep one from the
            // row before. A refused insert does not stop the rows that follow.
            XiHandle<XiDbRowImp> row(new XiDbRowImp(*table));
            ReadRowValues(composite, *row, errors);
            (void)table->InsertRecord(*row, true);
        }
        if (database)
            (void)database->EndTransaction(true);
    }
    // The table is stored along with the view because the view does not keep it alive.
    state.droppedTable = table;
    state.droppedRows = XiDbView(new XiDbViewImp(*table));
    out = state.droppedRows;
}
