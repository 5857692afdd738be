/*
 * Turns a print layout into plain records that a print run draws from. The job holds an optional
 * first page and a normal page, and each page holds its print objects; the definition-built
 * classes fill these from a reader, finding the object kinds in a registry that must be filled
 * beforehand. Bind then ties expressions to variables and checks the control ids. Each output
 * method refreshes the expression texts, copies the layout into a job record, creates a run from
 * it and sees to the release of both. Texts that depend on the page are not copied but asked for
 * during the run, so the layout must outlive it.
 */
#include "xi/classes/print_layout.h"

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/action_factory.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"
#include "xi/classes/control.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/classes/print_preview.h"
#include "xi/classes/print_run.h"

namespace {

// The job defines its variable under this name and PageText looks it up by the same one; both must
// use this function, or the page number would not reach the expressions.
const XiString& PageNumberName() {
    static const XiString name("page_number");
    return name;
}

// An entry of the registry of print object kinds.
class XiResPrintMakeInfoImp : public XiMakeInfoImp {
    XI_TYPE_KIND(XiResPrintMakeInfoImp, XiMakeInfoImp)

public:
    XiResPrintMakeInfoImp(int32_t type_code, XiPrintObjectCreator creator)
        : XiMakeInfoImp(type_code), creator_(creator) {}
    XiPrintObjectCreator GetCreator() const noexcept { return creator_; }

private:
    XiPrintObjectCreator creator_;
};

// A static inside the function is built at first use, so kinds can be registered during static
// initialisation too.
std::vector<XiHandle<XiResPrintMakeInfoImp>>& PrintKinds() {
    static std::vector<XiHandle<XiResPrintMakeInfoImp>> kinds;
    return kinds;
}

// The run calls this through the record's text_function. The page comes from the run's state, so
// one record can give a different text on each page.
const char* PageTextOf(XiPrintRunState* state, XiPrintTextImp* text) {
    // One shared text: the pointer stays valid until the next call.
    static XiString shared("Init");
    shared = text->PageText(PrintRunCurrentPage(state));
    return shared.c_str();
}

// The properties every print object kind takes; false when not one of them.
bool ReadObjectProperty(XiResourceImp& node, XiPrintObjectImp& object) {
    // Starts from the current rectangle, so a property that gives one side leaves the other three
    // as they are. The font cases return early because they do not touch it.
    XiRect rect = object.GetRect();
    switch (node.GetKeywordId()) {
    case kXiKwPrintTop:
        rect.top = node.GetInteger();
        break;
    case kXiKwPrintLeft:
        rect.left = node.GetInteger();
        break;
    case kXiKwPrintBottom:
        rect.bottom = node.GetInteger();
        break;
    case kXiKwPrintRight:
        rect.right = node.GetInteger();
        break;
    case kXiKwPrintFont: {
        XiFontHandle font;
        (void)ReadFontDefinition(node, font);
        // The setter also raises the flag without which FillFonts would not pass the font on.
        object.SetPrintFont(font);
        return true;
    }
    case kXiKwPreviewFont: {
        XiFontHandle font;
        (void)ReadFontDefinition(node, font);
        object.SetPreviewFont(font);
        return true;
    }
    default:
        return false;
    }
    object.SetRect(rect);
    return true;
}

// Reads each property of the definition node into a print object: the
// properties every kind takes, else readOwn() for the kind's own (false:
// reported as unknown). The object holds itself while it reads.
template <class ReadOwn>
void ReadPrintObject(XiResourceImp& node, XiPrintObjectImp& object, ReadOwn readOwn) {
    object.IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            // The shared properties are tried first; readOwn is not asked about a keyword that
            // they have taken.
            if (!ReadObjectProperty(node, object) && !readOwn())
                node.ReportUnknownProperty();
        }
    }
    object.DecRef();
}

// Gives the constructors of all kinds the one function signature that the registry stores. A new
// kind needs a constructor taking the reader and the context.
template <class T>
void MakeObject(XiHandle<XiPrintObjectImp>& out, XiResourceImp& node,
                const XiHandle<XiResVariableContextImp>& context) {
    out = XiHandle<XiPrintObjectImp>(new T(node, context));
}

void ResolveLookup(XiHandle<XiControlImp>& out, const XiHandle<XiControlImp>& lookup, int32_t id) {
    // Cleared first, so that without a lookup control the answer is "not found" and not what the
    // handle held before.
    out.Reset();
    if (lookup.IsSet())
        lookup->FindById(out, id);
}

// The layout's row spacing for the run that is about to draw; the job
// record's free puts the setting back. -1 keeps the setting as it is.
void ApplyRowSpacing(int32_t spacing) {
    if (spacing != -1)
        PrintSettingSet(kXiPrintSettingRowSpacing, spacing);
}

} // namespace

// ---- records ----

void XiPrintJobRecordFree(XiPrintJobRecord* record) {
    if (!record)
        return;
    // This also runs for a job that never changed the setting; it then writes back the value that
    // was read.
    PrintSettingSet(kXiPrintSettingRowSpacing, record->saved_row_spacing);
    delete record;
}

// ---- objects ----

XiPrintObjectImp::XiPrintObjectImp(const XiRect& rect) : rect_(rect) {
    // The defaults do not raise the "set" flags, so the object has usable fonts while FillFonts
    // still treats them as not chosen.
    XiFontGetDefault(print_font_);
    preview_font_ = print_font_;
}

// For kinds with nothing to bind, such as the rectangle; texts and controls override it.
void XiPrintObjectImp::Bind(const XiHandle<XiResVariableContextImp>&, const XiHandle<XiControlImp>&) {}

void XiPrintObjectImp::SetPrintFont(const XiFontHandle& font) {
    print_font_ = font;
    print_font_set_ = 1;
}

void XiPrintObjectImp::SetPreviewFont(const XiFontHandle& font) {
    preview_font_ = font;
    preview_font_set_ = 1;
}

// Writes through the record's font pointers, so both handles must exist already; BuildRecords
// makes them. For a font that was not chosen the handle stays as it was created.
void XiPrintObjectImp::FillFonts(XiPrintItemRecord& record) const {
    if (print_font_set_)
        *record.print_font = print_font_;
    if (preview_font_set_)
        *record.preview_font = preview_font_;
}

void XiPrintTextImp::FillRecord(XiPrintItemRecord& record) {
    record.kind = kXiPrintItemText;
    FillFonts(record);
    record.rect = rect_;
    // Without a bound expression the text is copied and the record stands on its own. With one,
    // the record keeps a bare pointer to this object, which must therefore live until the run is
    // over. An empty fixed text still sets has_static_text.
    if (!bound_) {
        record.static_text.assign(text_.c_str(), static_cast<size_t>(text_.GetLength()));
        record.has_static_text = true;
    } else {
        record.owner = this;
        record.text_function = PageTextOf;
    }
    record.frame = frame_;
    // The three alignments are separate bits and are passed on as given, even when the definition
    // sets more than one.
    record.attributes = (right_ ? kXiPrintRightAligned : 0) | (centred_ ? kXiPrintCentred : 0) |
                        (v_centred_ ? kXiPrintVCentred : 0);
}

XiString XiPrintTextImp::PageText(int32_t page) {
    if (!context_ || !bound_)
        return XiString();
    XiHandle<XiVariableImp> variable;
    context_->LookupVariable(variable, PageNumberName());
    // The page number must be stored before the expression is evaluated: for page 3 the variable
    // holds 3 by then. Without such a variable the expression is evaluated all the same.
    if (variable.IsSet()) {
        XiHandle<XiValueImp> own;
        variable->SetValue(own, XiValue(page));
    }
    XiValue value;
    bound_->Evaluate(value, XiExprContext(context_), false);
    // An expression without a value gives an empty text, not the one of the page before.
    return value.IsSet() ? value.AsString() : XiString();
}

// Passes no fonts on, although a rectangle's definition accepts the font properties like that of
// any other kind.
void XiPrintRectangleImp::FillRecord(XiPrintItemRecord& record) {
    record.kind = kXiPrintItemRectangle;
    record.rect = rect_;
}

void XiPrintControlImp::FillRecord(XiPrintItemRecord& record) {
    record.kind = kXiPrintItemControl;
    FillFonts(record);
    record.rect = rect_;
    // Only the id travels in the record; the control that Bind finds is not kept.
    record.control_id = control_id_;
    record.wrap = wrap_;
    record.own_font = own_font_;
    record.cell_colors = cell_colors_;
    record.extra_row_line = extra_row_line_;
    record.frame = frame_;
}

// ---- pages ----

void XiPrintPageImp::BuildRecords(XiPrintItemArray& out) {
    // Records are built afresh for each output, one for each object and in the page's order.
    out.clear();
    out.resize(objects_.size());
    for (size_t i = 0; i < objects_.size(); ++i) {
        // Both handles must be there before FillRecord, which may assign through them.
        out[i].print_font = std::make_unique<XiFontHandle>();
        out[i].preview_font = std::make_unique<XiFontHandle>();
        objects_[i]->FillRecord(out[i]);
    }
}

void XiPrintPageImp::BindObjects(const XiHandle<XiResVariableContextImp>& context,
                                 const XiHandle<XiControlImp>& lookup) {
    for (const XiHandle<XiPrintObjectImp>& object : objects_)
        object->Bind(context, lookup);
}

// ---- the job ----

XiPrintImp::XiPrintImp() {
    // Starting values; a definition that names fonts reads them into these same fields.
    XiFontGet(print_font_, 3, 12, false, false, false);
    XiFontGet(preview_font_, 3, 8, false, false, false);
}

void XiPrintImp::Bind(const XiHandle<XiResVariableContextImp>& context,
                      const XiHandle<XiControlImp>& lookup) {
    // The job's own context stays the inner one and the caller's becomes its parent. When either
    // is missing, the parent is left as it was.
    if (context_.IsSet() && context.IsSet())
        context_->SetParent(XiHandle<XiResScopeImp>(context.Get()));
    // The objects get the job's context and not the caller's, since the page number variable is
    // defined there.
    if (first_page_.IsSet())
        first_page_->BindObjects(context_, lookup);
    if (page_.IsSet())
        page_->BindObjects(context_, lookup);
}

XiPrintJobRecord* XiPrintImp::BuildRecord(const XiHandle<XiInterfaceImp>& window) {
    auto* record = new XiPrintJobRecord;
    // Without a window the record's itf and handler keep their initial values.
    if (window.IsSet()) {
        XiCallbackRecord callback;
        window->FillCallbackRecord(callback);
        record->itf = callback.itf;
        record->handler = callback.callback;
    }
    record->print_font = print_font_;
    record->preview_font = preview_font_;
    // Texts are copied by length into the record, so later changes to the job do not reach a run
    // under way.
    record->title.assign(title_.c_str(), static_cast<size_t>(title_.GetLength()));
    record->metrics_file.assign(metrics_file_.c_str(), static_cast<size_t>(metrics_file_.GetLength()));
    record->show_preview_buttons = show_preview_buttons_;
    record->selected_columns_only = selected_columns_only_;
    record->selected_rows_only = selected_rows_only_;
    record->visible_columns_only = visible_columns_only_;
    record->loaded_rows_only = loaded_rows_only_;
    record->export_header.assign(export_header_.c_str(), static_cast<size_t>(export_header_.GetLength()));
    record->watermark.assign(watermark_.c_str(), static_cast<size_t>(watermark_.GetLength()));
    if (page_.IsSet())
        page_->BuildRecords(record->own_items);
    // Points into the record itself, so the record must not be copied or moved: the pointer would
    // still lead to the old one.
    record->items = &record->own_items;
    if (first_page_.IsSet()) {
        first_page_->BuildRecords(record->own_first_items);
        record->first_items = &record->own_first_items;
    } else {
        // Without a first page of its own, the job prints page one from the same items as the
        // rest.
        record->first_items = record->items;
    }
    // Must be read before the caller applies the layout's spacing. With a setting of 2 and a
    // layout spacing of 5, 2 is saved, the run draws with 5, and freeing the record brings 2 back.
    // Read later, it would save 5 and the change would stick.
    record->saved_row_spacing = PrintSettingGet(kXiPrintSettingRowSpacing);
    return record;
}

void XiPrintImp::Print(const XiHandle<XiInterfaceImp>& window, XinPrintSetup* setup) {
    // Comes before BuildRecord, which copies the title and the export header that this call
    // refreshes.
    BeforeOutput();
    XiPrintJobRecord* record = BuildRecord(window);
    if (XiPrintRunState* state = PrintRunCreate(record)) {
        ApplyRowSpacing(row_spacing_);
        PrintRunPrint(state, setup);
        // The run was created from the record, so it goes first and the record after it. When no
        // run could be created, only the record is left to free.
        PrintRunFree(state);
    }
    XiPrintJobRecordFree(record);
}

void XiPrintImp::Preview(const XiHandle<XiInterfaceImp>& window, int32_t first_page, int32_t first_band) {
    BeforeOutput();
    XiPrintJobRecord* record = BuildRecord(window);
    XiPrintRunState* state = PrintRunCreate(record);
    // Without a run nobody else would free the record, so it is done here.
    if (!state) {
        XiPrintJobRecordFree(record);
        return;
    }
    // From here on the record belongs to the preview, which is given the function that frees it.
    // It must not be freed here as well, and the changed row spacing lasts until that function
    // runs.
    ApplyRowSpacing(row_spacing_);
    (void)PrintRunPreview(state, first_page, first_band, XiPrintJobRecordFree);
}

void XiPrintImp::ExportList(const XiHandle<XiInterfaceImp>& window, const XiString& file) {
    BeforeOutput();
    XiPrintJobRecord* record = BuildRecord(window);
    // An export leaves the row spacing setting alone, unlike the other outputs.
    if (XiPrintRunState* state = PrintRunCreate(record)) {
        PrintRunExport(state, file.c_str());
        PrintRunFree(state);
    }
    XiPrintJobRecordFree(record);
}

void XiPrintImp::PrintToPdf(const XiHandle<XiInterfaceImp>& window, const XiString& file) {
    BeforeOutput();
    XiPrintJobRecord* record = BuildRecord(window);
    if (XiPrintRunState* state = PrintRunCreate(record)) {
        // The PDF holds the printed pages: its rows are spaced as on paper.
        ApplyRowSpacing(row_spacing_);
        PrintRunPdf(state, file.c_str());
        PrintRunFree(state);
    }
    XiPrintJobRecordFree(record);
}

// ---- definition-built forms ----

XiResPrintImp::XiResPrintImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context) {
    IncRef(); // handles made while reading must not end the job
    auto variables = XiMake<XiResVariableContextImp>();
    if (context.IsSet())
        variables->SetParent(XiHandle<XiResScopeImp>(context.Get()));
    (void)variables->AddVariable(
        XiHandle<XiVariableImp>(new XiResVariableImp(PageNumberName(), XiSharedValueType(kXiTypeShortInt))),
        false);
    // The context must be complete and set before the loop, because the pages read there are given
    // context_.
    SetContext(variables);
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            switch (node.GetKeywordId()) {
            case kXiKwPrintName:
                name_ = node.GetString();
                break;
            case kXiKwPrintFont:
                (void)ReadFontDefinition(node, print_font_);
                break;
            case kXiKwPreviewFont:
                (void)ReadFontDefinition(node, preview_font_);
                break;
            case kXiKwVisibleColumnsOnly:
                visible_columns_only_ = node.GetBoolean();
                break;
            case kXiKwFirstPage:
                // Reads the whole page at once, objects included. If the property is repeated, the
                // later page replaces the earlier one.
                first_page_ = XiHandle<XiPrintPageImp>(new XiResPrintPageImp(node, context_));
                break;
            case kXiKwPage:
                page_ = XiHandle<XiPrintPageImp>(new XiResPrintPageImp(node, context_));
                break;
            case kXiKwLoadedRowsOnly:
                loaded_rows_only_ = node.GetBoolean();
                break;
            case kXiKwPrintTitle:
                // Only the expression is read here; title_ gets its text in BeforeOutput, so each
                // output shows the value of that moment. The export header works the same way.
                title_expression_.Read(node);
                break;
            case kXiKwSelectedColumnsOnly:
                selected_columns_only_ = node.GetBoolean();
                break;
            case kXiKwSelectedRowsOnly:
                selected_rows_only_ = node.GetBoolean();
                break;
            case kXiKwExportHeader:
                header_expression_.Read(node);
                break;
            case kXiKwRowSpacing:
                row_spacing_ = node.GetInteger();
                break;
            default:
                node.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

void XiResPrintImp::Bind(const XiHandle<XiResVariableContextImp>& context,
                         const XiHandle<XiControlImp>& lookup) {
    // Links the job's context to the caller's first; BeforeOutput evaluates in the job's context
    // and reaches the caller's variables through that link.
    XiPrintImp::Bind(context, lookup);
    const XiResScope scope(context.Get());
    // An empty Defined means that the definition gave no such expression, so there is nothing to
    // bind.
    if (!title_expression_.Defined.IsEmpty())
        (void)title_expression_.Bind(scope, XiHandle<XiExprParserImp>());
    if (!header_expression_.Defined.IsEmpty())
        (void)header_expression_.Bind(scope, XiHandle<XiExprParserImp>());
}

void XiResPrintImp::BeforeOutput() {
    // An expression that does not evaluate leaves the text as it was.
    const XiExprContext context(context_.Get());
    XiValue value;
    if (!title_expression_.IsEmpty()) {
        title_expression_.Evaluate(value, context, false);
        if (value.IsSet())
            title_ = value.AsString();
    }
    if (!header_expression_.IsEmpty()) {
        // Cleared so that a header without a value cannot pick up the title's.
        value.Reset();
        header_expression_.Evaluate(value, context, false);
        if (value.IsSet())
            export_header_ = value.AsString();
    }
}

XiResPrintPageImp::XiResPrintPageImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>& context) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            const int32_t code = node.GetKeywordId();
            XiPrintObjectCreator creator = nullptr;
            // The first entry with the code wins; a later one with the same code is not reached.
            for (const XiHandle<XiResPrintMakeInfoImp>& kind : PrintKinds())
                if (kind->GetTypeCode() == code) {
                    creator = kind->GetCreator();
                    break;
                }
            if (!creator) {
                node.ReportUnknownProperty();
                // An unknown kind costs only its own property; the rest of the page is still read.
                continue;
            }
            XiHandle<XiPrintObjectImp> object;
            creator(object, node, context);
            if (object.IsSet())
                Add(object);
        }
    }
    DecRef();
}

XiResPrintTextImp::XiResPrintTextImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>&)
    : XiPrintTextImp(XiRect(), XiString()) {
    // Runs in the constructor's body, when expression_ and the other members exist and can be
    // filled.
    ReadPrintObject(node, *this, [&] {
        switch (node.GetKeywordId()) {
        case kXiKwPrintText:
            expression_.Read(node);
            break;
        case kXiKwPrintTextFrame:
            frame_ = node.GetBoolean();
            break;
        case kXiKwPrintWrap:
            unconsulted_ = node.GetBoolean();
            break;
        case kXiKwPrintRightAligned:
            right_ = node.GetBoolean();
            break;
        case kXiKwPrintCentred:
            centred_ = node.GetBoolean();
            break;
        case kXiKwPrintVCentred:
            v_centred_ = node.GetBoolean();
            break;
        default:
            return false;
        }
        return true;
    });
}

void XiResPrintTextImp::Bind(const XiHandle<XiResVariableContextImp>& context,
                             const XiHandle<XiControlImp>&) {
    // Cleared first because each early return below must leave a fixed text. A bound_ left from an
    // earlier Bind would make FillRecord choose the page function.
    bound_ = nullptr;
    context_ = nullptr;
    if (expression_.Defined.IsEmpty())
        return;
    if (!expression_.Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>()))
        return;
    // A constant prints as a fixed text.
    if (expression_.Bound.IsSet() && expression_.Bound->IsConstant()) {
        // The value is worked out once, here, and bound_ stays null, so FillRecord copies text_
        // into the record instead of asking for it on each page.
        XiValue value;
        expression_.Evaluate(value, XiExprContext(), false);
        text_ = value.IsSet() ? value.AsString() : XiString();
        return;
    }
    // Points to this object's own member, which PageText evaluates again on each call.
    bound_ = &expression_;
    context_ = context.Get();
}

XiResPrintRectangleImp::XiResPrintRectangleImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>&)
    : XiPrintRectangleImp(XiRect()) {
    // A rectangle has no properties of its own, so whatever the shared ones do not take is
    // reported as unknown.
    ReadPrintObject(node, *this, [] { return false; });
}

XiResPrintControlImp::XiResPrintControlImp(XiResourceImp& node, const XiHandle<XiResVariableContextImp>&)
    : XiPrintControlImp(XiRect(), 0) {
    ReadPrintObject(node, *this, [&] {
        switch (node.GetKeywordId()) {
        case kXiKwPrintControlId:
            control_id_ = node.GetInteger();
            // Kept for Bind, where the controls are known but the reader has long moved on; a
            // missing control can then still be reported against this property.
            node.MakeErrorReference(error_reference_);
            break;
        case kXiKwPrintWrap:
            wrap_ = node.GetBoolean();
            break;
        case kXiKwPrintOwnFont:
            own_font_ = node.GetBoolean();
            break;
        case kXiKwPrintCellColors:
            cell_colors_ = node.GetBoolean();
            break;
        case kXiKwPrintExtraRowLine:
            extra_row_line_ = node.GetBoolean();
            break;
        case kXiKwPrintControlFrame:
            frame_ = node.GetBoolean();
            break;
        default:
            return false;
        }
        return true;
    });
}

void XiResPrintControlImp::Bind(const XiHandle<XiResVariableContextImp>&,
                                const XiHandle<XiControlImp>& lookup) {
    XiHandle<XiControlImp> found;
    ResolveLookup(found, lookup, control_id_);
    // The control is looked up only to see that it exists. A definition without a control id has
    // no reference and is passed over without a report.
    if (found.IsSet() || error_reference_.IsNull())
        return;
    XiString message;
    LookupString(message, kXiMsgNoSuchControl, control_id_);
    (void)error_reference_->Report(kXiErrPrintControl, message);
}

// ---- registry ----

void RegisterPrintObjectKind(int32_t type_code, XiPrintObjectCreator creator) {
    PrintKinds().push_back(XiMake<XiResPrintMakeInfoImp>(type_code, creator));
}

void ClearPrintObjectKinds() {
    // Pages read after this find no kinds and report each object as an unknown property, until the
    // kinds are registered again.
    PrintKinds().clear();
}

// Must run before a print definition is read. Calling it twice without clearing adds entries that
// the search never reaches, since it stops at the first match.
void RegisterPrintObjectKinds() {
    RegisterPrintObjectKind(kXiKwPrintControl, MakeObject<XiResPrintControlImp>);
    RegisterPrintObjectKind(kXiKwPrintRectangle, MakeObject<XiResPrintRectangleImp>);
    RegisterPrintObjectKind(kXiKwPrintText, MakeObject<XiResPrintTextImp>);
}
