#pragma once

#include <cstdint>
#include <typeinfo>

#include "db/core/table.h"
#include "db/views/view.h"
#include "script/model/function_argument.h"

class XiResourceImp;

// Properties of an argument declaration that pass rows.
constexpr int32_t kXiKwArgumentTable = 2033; // the name of a table
constexpr int32_t kXiKwArgumentView = 3152;  // a view definition

// A declared argument of a script function that, besides the typed values
// of its base, passes a table row or the row group of a view by reference:
// at the call the function's row takes over the caller's record, and after
// the call the caller's row takes over the function's. At most one of the
// value type, the table and the view is set; a typed argument behaves as
// its base. GUI thread only.
class XiCvArgumentImp : public XiResArgumentImp {
    XI_TYPE_KIND(XiCvArgumentImp, XiResArgumentImp)

public:
    // Reads the declaration at the reader; the argument is made whatever was
    // reported.
    XiCvArgumentImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                    XiResFunctionDefImp* owner);
    // Shares the table and the view.
    XiCvArgumentImp(const XiCvArgumentImp& other);
    ~XiCvArgumentImp() override = default;

    void Clone(XiHandle<XiResArgumentImp>& out) const override;
    // A table or view argument becomes a row scope of the function's context.
    void DeclareVariable(const XiHandle<XiResVariableContextImp>& local) override;
    // The actual of a table or view argument must name a fitting row or row
    // group (3278, or 2029 when nothing has the name, to the context's errors).
    void BindActual(XiExpr& actual, const XiHandle<XiResVariableContextImp>& context) override;
    // The function's row takes the caller's record; a mismatch changes nothing.
    void PassActual(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& scope,
                    const XiHandle<XiResVariableContextImp>& runtime, int32_t& status) override;
    // After the call the caller's row takes the function's record.
    void RestoreVariable(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& scope,
                         const XiHandle<XiResVariableContextImp>& runtime) override;
    bool ReadProperty(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                      XiResFunctionDefImp* owner) override;
    // A typed argument passes as its base does.
    bool HasPlainPass() const noexcept override {
        return typeid(*this) == typeid(XiCvArgumentImp) && table_.IsEmpty() && view_.IsEmpty();
    }

    const XiHandle<XiDbTableImp>& GetTable() const noexcept { return table_; }
    const XiDbView& GetView() const noexcept { return view_; }

private:
    // Whether a value type, a table or a view was given already (700 when so).
    bool AlreadyTyped(XiResourceImp& reader, XiResFunctionDefImp* owner) const;
    // The row transfer of PassActual (inward) and RestoreVariable (outward).
    void Transfer(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& scope,
                  const XiHandle<XiResVariableContextImp>& runtime, bool inward);

    XiHandle<XiDbTableImp> table_; // the argument passes a row over it; may be empty
    XiDbView view_;                // the argument passes its row group; may be empty
};

// The runtime's argument maker for the script model.
void MakeArgument(XiHandle<XiResArgumentImp>& out, XiResourceImp& reader,
                  const XiHandle<XiResVariableContextImp>& context, XiResFunctionDefImp* owner);
