/*
 * Holds two things: an import definition with its dependencies, suspended rules and parse passes,
 * and a registry of resources from which single definitions are taken by name. Registering a
 * resource only indexes the names and keeps the nodes. A later lookup copies one node into a small
 * tree of its own and returns a reader on it. The definition class reads such content through
 * ReadItemProperty, says through IsReady whether its turn has come, and marks itself started when
 * Parse begins.
 */
#include "db/rules/impexp/import_definition.h"

#include <map>
#include <memory>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/message_text.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"
#include "db/rules/impexp/import_values.h"
#include "db/views/view.h"

namespace {

template <class... A> XiString Text(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    return text;
}

} // namespace

// --- Definition ---------------------------------------------------------------------------

XiDbImportDefinitionImp::XiDbImportDefinitionImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                 const XiResVariableContext& context)
    : XiDbImportGroupImp(parent) {
    // Called here and not left to the base constructor, because virtual calls made while the base
    // is being built would not reach this class's ReadItemProperty.
    ReadNode(reader, context);
}

// Takes the keywords that only a definition has and passes the others on to the group. The result
// tells whether the keyword was recognised.
bool XiDbImportDefinitionImp::ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportText:
        text_.Read(reader);
        return true;
    case kXiKwImportDependencies:
        ReadDependencies(reader, context);
        return true;
    case kXiKwImportSuspendedRule:
        ReadSuspendedRule(reader, context);
        return true;
    case kXiKwImportTitle:
        title_ = reader.GetString();
        return true;
    case kXiKwImportEscapesOff:
        escapesOff_ = reader.GetBoolean();
        return true;
    default:
        return XiDbImportGroupImp::ReadItemProperty(reader, context);
    }
}

void XiDbImportDefinitionImp::ReadDependencies(XiResourceImp& reader, const XiResVariableContext& context) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwImportGroupTable: {
            XiDbTable table = LookupTable(reader, reader.GetName(), context);
            // Only tables that were found are listed, so HasRequiredData can use each entry
            // without a test.
            if (table.IsSet())
                requiredTables_.Append(table);
            break;
        }
        case kXiKwImportResource: {
            // Among the definitions of the root read so far.
            const XiString name = reader.GetName();
            XiDbImportItemImp* root = GetImportParent();
            XiDbImportItemImp* found = nullptr;
            // The search covers the parent's children and takes the first definition whose name
            // matches, ignoring case. Since it runs during reading, a prerequisite has to stand
            // before the definition that names it; one further down is reported as unknown.
            if (root && root->IsKindOf(XiDbImportGroupImp::StaticTypeId())) {
                auto* group = static_cast<XiDbImportGroupImp*>(root);
                for (int32_t i = 0; i < group->GetChildCount() && !found; ++i) {
                    XiString childName;
                    group->ChildAt(i)->GetName(childName);
                    if (childName.CompareString(name, true) == 0 &&
                        group->ChildAt(i)->IsKindOf(XiDbImportDefinitionImp::StaticTypeId()))
                        found = group->ChildAt(i);
                }
            }
            if (found)
                prerequisites_.Append(XiHandleBase(found));
            else
                XiDbReportAt(reader, kXiMsgImportUnknownDefinition, name);
            break;
        }
        default:
            // Other keywords are passed over without an error.
            XiDbPassOver(reader);
        }
    }
}

void XiDbImportDefinitionImp::ReadSuspendedRule(XiResourceImp& reader, const XiResVariableContext& context) {
    const XiString text = reader.GetName();
    const char* chars = text.c_str();
    int32_t point = -1;
    // Runs to the end on purpose of finding the last point, since table names may hold points too.
    // For "Orders.Total" the point is at 6, so the table is the first 6 characters, "Orders", and
    // the rule starts at 7, "Total". "A.B.C" splits into "A.B" and "C".
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (chars[i] == '.')
            point = i;
    XiDbTable table;
    XiString rule = text;
    if (point >= 0) {
        table = LookupTable(reader, XiString(chars, point), context);
        if (table.IsEmpty())
            return;
        rule = XiString(chars + point + 1);
    } else {
        // A name without a point is a rule of the definition's own table.
        GetTable(table);
    }
    XiHandleBase found;
    // Without a table nothing is looked up, and the rule is reported below as unknown.
    if (table.IsSet())
        table->GetIntegrityCheck(found, XiValue(rule));
    // The kind is tested here because SetRulesEnabled casts each entry without looking.
    if (found.IsSet() && found.Get()->IsKindOf(XiDbIntegrityCheckImp::StaticTypeId()))
        suspendedRules_.Append(found);
    else
        XiDbReportAt(reader, kXiMsgUnknownName, rule);
}

bool XiDbImportDefinitionImp::HasRequiredData() {
    // No required tables counts as no data, so that IsReady goes on to ask the prerequisites.
    // Returning true here would make every definition without required tables ready at once.
    if (requiredTables_.GetCount() == 0)
        return false;
    for (int32_t i = 0; i < requiredTables_.GetCount(); ++i) {
        auto view = XiMake<XiDbViewImp>(*requiredTables_.AtAs<XiDbTableImp>(i));
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*requiredTables_.AtAs<XiDbTableImp>(i));
        // One row is enough. The first table without any ends the search, as all of them must hold
        // data.
        if (!view->First(group))
            return false;
    }
    return true;
}

// Rows in all required tables make the prerequisites irrelevant. Otherwise each prerequisite must
// have been started: with two of them and one started, the answer is false. A definition without
// prerequisites is ready even if a required table is empty.
bool XiDbImportDefinitionImp::IsReady() {
    if (HasRequiredData())
        return true;
    for (int32_t i = 0; i < prerequisites_.GetCount(); ++i)
        if (!prerequisites_.AtAs<XiDbImportDefinitionImp>(i)->IsStarted())
            return false;
    return true;
}

XiString XiDbImportDefinitionImp::GetTitle() {
    if (!title_.IsEmpty())
        return title_;
    XiString name;
    GetName(name);
    return name;
}

// Gives all listed checks the same state. Their earlier state is not remembered, so switching back
// on also enables a check that was off before.
void XiDbImportDefinitionImp::SetRulesEnabled(bool flag) {
    for (int32_t i = 0; i < suspendedRules_.GetCount(); ++i)
        suspendedRules_.AtAs<XiDbIntegrityCheckImp>(i)->SetEnabled(flag);
}

XiString XiDbImportDefinitionImp::EvaluateText() {
    XiString text;
    // Each way out before the evaluation returns an empty text: no expression given, or one that
    // does not bind.
    if (text_.Defined.IsEmpty())
        return text;
    // The text is evaluated in a new scope of its own and not in the context of the run.
    auto scope = XiMake<XiResVariableContextImp>();
    if (!text_.Bind(XiResScope(scope), XiHandle<XiExprParserImp>()))
        return text;
    XiValue value;
    text_.Evaluate(value, XiExprContext(scope), false);
    if (value.IsSet())
        value.AsString(text);
    return text;
}

XiString XiDbImportDefinitionImp::Describe() {
    XiString name;
    GetName(name);
    return Text(kXiMsgImportNamedDefinition, name);
}

ImportParseStatus XiDbImportDefinitionImp::Parse(XiDbImportSource& source, const XiDbProgressBar& progress) {
    // Set before any reading, so definitions that depend on this one see it as started even if the
    // parse then fails.
    started_ = true;
    (void)source.Seek(0, 2);
    // The position after seeking to the end is the size of the source and serves as the measure of
    // progress. The source has to be set back to its start before the group parses it.
    int32_t measure = source.Tell();
    (void)source.Seek(0, 0);
    // A second pass reads the source again, so the range covers both: a size of 1000 gives a range
    // of 2000.
    if (NeedsSecondPass())
        measure *= 2;
    if (progress.IsSet())
        progress->SetRange(measure);
    return XiDbImportGroupImp::Parse(source, progress);
}

ImportParseStatus XiDbImportDefinitionImp::ParseAgain(XiDbImportSource& source,
                                                      const XiDbProgressBar& progress) {
    // The first pass leaves the source where it stopped, so the second has to start from the
    // beginning again.
    source.Rewind();
    return XiDbImportGroupImp::ParseAgain(source, progress);
}

// --- Registry -------------------------------------------------------------------------------

namespace {

// Compares with case, so "Orders" and "orders" are two entries, whereas resource names are
// compared without case in the lookup.
struct NameLess {
    bool operator()(const XiString& a, const XiString& b) const { return a.CompareString(b, false) < 0; }
};

// The node is kept unread, together with the keyword it stood under, which later decides between
// an import and an export.
struct DefinitionEntry {
    XiResNode node;
    XiResKeywordId kind;
};

// One registered resource. Either flag, reading or busy, makes a lookup return an empty reader.
struct DefinitionResource {
    XiString name;
    std::map<XiString, DefinitionEntry, NameLess> definitions; // names in exact case
    XiResNode expression;                                      // the resource's 2095, when given
    bool reading = true;
    bool busy = false;
};

// The list is created at the first call. Its entries are held by pointer, so a resource keeps its
// address when the list grows.
std::vector<std::unique_ptr<DefinitionResource>>& Resources() {
    static std::vector<std::unique_ptr<DefinitionResource>> resources;
    return resources;
}

// A copy of the node with its whole subtree, in child order.
XiResNode CopyTree(const XiResNodeImp& node, bool isRoot) {
    auto copy = XiMake<XiResNodeImp>(node.GetProperty(), node.GetOrder(), isRoot);
    XiHandle<XiResScopeImp> context;
    // The scope is taken over only if the node has one.
    node.GetContext(context);
    if (context.IsSet())
        copy->SetContext(context);
    switch (node.GetKind()) {
    case kXiKindComposite:
        break;
    case kXiKindExpression:
        // The expression is cloned, so the copy and the registered node do not share one and work
        // on the copy leaves the original as it is.
        if (node.GetExpression().IsSet()) {
            XiExpr expression;
            node.GetExpression()->Clone(expression);
            (void)copy->SetExpression(expression);
        }
        break;
    case kXiKindBinary:
        (void)copy->SetBinary(node.GetBlob());
        break;
    default:
        if (node.GetValue().IsSet())
            (void)copy->SetValue(node.GetValue());
    }
    // Children are copied by the same function and added in index order, so the copy has the same
    // shape at every level.
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        XiResNode child;
        node.GetChild(child, i);
        if (child.IsSet())
            (void)copy->AddChild(CopyTree(*child, false), 1);
    }
    return XiResNode(copy);
}

// The name of the definition the reader stands on, read up to its first
// composite property; empty when it has none there.
XiString IndexedName(XiResourceImp& reader) {
    XiString name;
    if (!reader.ExpectComposite())
        return name;
    bool stopped = false;
    // Stops at the name or at the first composite property, whichever comes first. A definition
    // whose name follows a composite therefore counts as having none.
    while (!stopped && reader.NextInOrder()) {
        if (reader.GetKeywordId() == kXiKwImportGroupName) {
            name = reader.GetName();
            stopped = true;
        } else if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite) {
            stopped = true;
        } else {
            (void)reader.ExpectComposite(); // anything before the name is out of place
        }
    }
    // The rest of the definition is read when a run asks for it.
    if (stopped) {
        // Leaving the loop early leaves the reader inside the definition. Skipping the rest and
        // stepping once more brings it to the end that the loop reaches by itself when it is not
        // stopped, so the caller can go on with the next definition.
        reader.SkipRest();
        (void)reader.NextInOrder();
    }
    return name;
}

} // namespace

void RegisterDefinitionResource(XiResourceImp& reader, const XiString& name) {
    auto resource = std::make_unique<DefinitionResource>();
    resource->name = name;
    while (reader.NextInOrder()) {
        const XiResKeywordId id = reader.GetKeywordId();
        if (id == kXiKwImportResource || id == kXiKwImportExportDefinition ||
            id == kXiKwImportEditingDefinition) {
            // The node has to be taken first, because IndexedName moves the reader on.
            const XiResNode node = reader.GetCurrent();
            const XiString definition = IndexedName(reader);
            if (node.IsEmpty())
                continue;
            if (definition.IsEmpty()) {
                reader.ReportError(XiString("Incomplete ImportDef property."));
                continue;
            }
            // A name that exists already is not replaced: the first definition stays and the later
            // one is reported.
            if (!resource->definitions.emplace(definition, DefinitionEntry{node, id}).second) {
                XiString text;
                text.Format("Duplicate ImportDef: %s", definition.c_str());
                reader.ReportError(text);
            }
        } else if (id == kXiKwImportResourceExpression) {
            // If the property occurs more than once, the last one counts.
            resource->expression = reader.GetCurrent();
        } else {
            reader.ReportUnknownProperty();
        }
    }
    // The resource joins the registry only now, complete and with its reading flag cleared, so
    // lookups never meet a half-filled index.
    resource->reading = false;
    Resources().push_back(std::move(resource));
}

void ClearDefinitionResources() {
    Resources().clear();
}

XiResource XiDbFindDefinitionResource(const XiString& resourceName, const XiString& definitionName) {
    DefinitionResource* resource = nullptr;
    // The first resource with the name is taken, so one registered later under the same name is
    // not reached.
    for (const auto& candidate : Resources())
        if (candidate->name.CompareString(resourceName, true) == 0) {
            resource = candidate.get();
            break;
        }
    if (!resource || resource->reading || resource->busy)
        return XiResource();
    // Marks the resource while its nodes are copied. There must be no return before the flag is
    // cleared, or later lookups would find the resource busy for good.
    resource->busy = true;
    XiResource reader;
    const auto found = resource->definitions.find(definitionName);
    if (found != resource->definitions.end()) {
        // Just the export keyword makes an export; import and editing definitions both become an
        // import.
        const bool import = found->second.kind != kXiKwImportExportDefinition;
        auto kind = XiMake<XiResCompositePropertyImp>(XiString(import ? "DatabaseImport" : "DatabaseExport"),
                                                      import ? kXiKwImportResource : kXiKwExportResource);
        // The new root holds the copied definition and, if the resource has one, a copy of its
        // expression. The reader thus sees a resource with this single definition, and the
        // registered nodes stay untouched for the next lookup.
        auto root = XiMake<XiResNodeImp>(XiResProperty(kind), 0, true);
        (void)root->AddChild(CopyTree(*found->second.node, false), 1);
        if (resource->expression.IsSet())
            (void)root->AddChild(CopyTree(*resource->expression, false), 1);
        // The reader gets an error group of its own, apart from the one used at registration. If
        // the definition is not found, this step is skipped and the result is empty.
        reader = XiMake<XiResourceImp>(XiResNode(root), XiError(XiMake<XiErrorGroupImp>(0)));
    }
    resource->busy = false;
    return reader;
}
