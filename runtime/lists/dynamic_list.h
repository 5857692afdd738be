#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "runtime/lists/list.h"
#include "script/model/action_expression.h"

// The type code of the dynamic list in the object map.
constexpr XiResKeywordId kXiTypeDynamicList = 3857;
// Keywords of its definition: the expression naming the table, and the
// number of fixed columns.
enum : XiResKeywordId {
    kXiKwDynamicListSource = 3340,
    kXiKwDynamicListFixedColumns = 1611,
};

// A data-bound list whose table is named at run time by an expression: on
// each refresh, and when something the expression depends on changes, the
// list evaluates it; when the name differs from the one the columns were
// built for, it drops its columns, opens a view over the named table and
// builds one column per field, in field order, titled by the field's label
// (its name without one) and sized from the field's type and domain. A
// column defined in the list's definition is the template every built
// column is a copy of. A name of no table leaves the list without columns
// and without view. GUI thread only.
class XiCvDynamicListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvDynamicListImp, XiCvListImp)

public:
    // Reads every property of the node (one nobody takes is reported), then
    // makes the selection table for the interface.
    XiCvDynamicListImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvDynamicListImp() override;

    // The creator of the object map.
    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // A column made by the object map becomes the template (a later one
    // replaces it; other objects are dropped); 3340 the table's name, 3350
    // the row name, 1611 the fixed columns (applied at once); the rest goes
    // to the data-bound list.
    bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                      const XiHandle<XiResInterfaceImp>& context) override;
    // The data-bound list's binding, then the table name's expression.
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    // The data-bound list's refresh, then the columns for the table the
    // expression names (when it can be evaluated).
    void Refresh() override;
    // The columns again when the expression depends on a change; then the
    // data-bound list's answer.
    void RefreshDependents(const XiHandleArray& changes) override;

    // Evaluates the table name and reloads; a new name replaces the view and
    // the columns (see the class comment).
    void BuildColumns(XiCvInterfaceImp& interface);
    // Every column leaves the list; the next BuildColumns builds them for
    // whatever name it finds.
    void RemoveDynamicColumns();

    const XiString& GetBuiltTableName() const noexcept { return builtName_; }
    XiCvColumnImp* GetColumnTemplate() const noexcept { return template_.Get(); }
    int32_t GetFixedColumns() const noexcept { return fixedColumns_; }

private:
    // One column for the field at the position of the table.
    void AddFieldColumn(XiCvInterfaceImp& interface, const XiDbFieldImp& field, int32_t position);
    // The new view over the table, its row groups under the window's context.
    void ShowTable(XiCvInterfaceImp& interface, XiDbTableImp& table);

    ActionExpression source_;          // 3340
    XiString builtName_;               // the source's value when the columns were built
    XiHandle<XiCvColumnImp> template_; // every built column is a copy of it; may be empty
    int32_t fixedColumns_ = 0;         // 1611
};

// Registers the dynamic list's creator under 3857.
void RegisterDynamicList();
