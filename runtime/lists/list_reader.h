#pragma once

#include "core/object.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiResInterfaceImp;
class XiResourceImp;
class XiResVariableContextImp;

// The steps of reading a data-bound list's definition that take more than
// a line of the list's property reader (XiCvListImp::ReadProperty): its
// data source, members, mark field and mode, insert row and the column
// number composite. Each reports what it refuses on the node.
//
// A member of its list, used while the definition is read. GUI thread only.
class XiCvListReader {
public:
    explicit XiCvListReader(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListReader(const XiCvListReader&) = delete;
    XiCvListReader& operator=(const XiCvListReader&) = delete;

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
};
