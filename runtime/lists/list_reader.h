#pragma once

#include "core/object.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiResInterfaceImp;
class XiResourceImp;
class XiResVariableContextImp;

// Reading a data-bound list's definition: the construction from a node,
// the list's property reader (XiCvListImp::ReadProperty) and the steps of
// that reader that take more than a line: its data source, members, mark
// field and mode, insert row and the column number composite. Each reports
// what it refuses on the node.
//
// A member of its list, used while the definition is read. GUI thread only.
class XiCvListReader {
public:
    explicit XiCvListReader(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListReader(const XiCvListReader&) = delete;
    XiCvListReader& operator=(const XiCvListReader&) = delete;

    // The list's construction from its definition node: each property
    // through the list's ReadProperty (one nobody takes is reported);
    // without a view message 2038 is reported. The selection table is made
    // for the interface; without a multi-line column every row is one line
    // high; the defined size is kept.
    void ReadDefinition(XiResourceImp& node, XiCvInterfaceImp* interface);
    // The list's ReadProperty: the members (columns and other objects of the
    // object map) first, then the list's own properties (data source, link
    // values, marks, rules, actions, variables, insert row, the column
    // number composite), a table defined in the list, then the abstract
    // list's and the XI list's. A second source reports 3050 (an inline
    // view still replaces the first). True when the property was taken.
    bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                      const XiHandle<XiResInterfaceImp>& context);

    // A table name (a view over it) or an inline view; a second source is
    // reported (an inline view still replaces the first).
    bool ReadSource(XiResourceImp& node, XiCvInterfaceImp* interface);
    // A runtime column kind, else any kind of the object map, joins the list
    // as a member; false when no kind makes the node.
    bool ReadMember(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface);
    void ReadMarkField(XiResourceImp& node);
    void ReadMarkTableMode(XiResourceImp& node);
    // False for the lists built on the data-bound list, which have none.
    bool ReadInsertRow(XiResourceImp& node);
    void ReadColumnComposite(XiResourceImp& node);

private:
    XiCvListImp& list_;
    bool columnNumberRead_ = false; // 1724 came
    bool compositeFlag_ = false;    // 3119 came; nothing reads it yet
};
