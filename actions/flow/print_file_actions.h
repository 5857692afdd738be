#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/defs/stream.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// OpenPrintFile: opens the named file (a plain path is a disk file, a
// protocol prefix picks another handler) for reading, writing or
// appending, text or binary, and answers its number (LongInt) from the
// open file table; null when it cannot be made or opened.
class XiCvActionOpenPrintFileImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionOpenPrintFileImp)

public:
    explicit XiCvActionOpenPrintFileImp(XiResourceImp& reader);
    XiCvActionOpenPrintFileImp(const XiCvActionOpenPrintFileImp& other) = default;
    ~XiCvActionOpenPrintFileImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionOpenPrintFileImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression fileName;
    int32_t mode = 0; // kXiFsOpen* bits
};

// ClosePrintFile: closes the file of the number (the node; a LongInt, else
// reported when bound, 101/3035). Boolean: true when it closed the file. A
// number that names no open file is noted (106, 3069).
class XiCvActionClosePrintFileImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionClosePrintFileImp)

public:
    explicit XiCvActionClosePrintFileImp(XiResourceImp& reader);
    XiCvActionClosePrintFileImp(const XiCvActionClosePrintFileImp& other) = default;
    ~XiCvActionClosePrintFileImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionClosePrintFileImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression fileNumber;
    XiResErrorReference position; // the action's node, where notes are placed

protected:
    XiCvActionClosePrintFileImp() = default;
    // The number of an open file; 0 (noted unless the argument gives no
    // value at all) when there is none.
    int32_t CheckedNumber(const XiHandle<XiResVariableContextImp>& context);
};

// PrintToFile: writes the data to the file of the number: a Binary value
// as its bytes, any other as its text, no line end added.
class XiCvActionPrintToFileImp : public XiCvActionClosePrintFileImp {
    XI_TYPE_OWN(XiCvActionPrintToFileImp)

public:
    explicit XiCvActionPrintToFileImp(XiResourceImp& reader);
    XiCvActionPrintToFileImp(const XiCvActionPrintToFileImp& other) = default;
    ~XiCvActionPrintToFileImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrintToFileImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression data;
};

// ReadFromFile: a Binary target takes the rest of the file; any other
// target the next line without its end (a text-mode file takes CR LF as
// one end). Boolean: false only when the end came before anything.
class XiCvActionReadFromFileImp : public XiCvActionClosePrintFileImp {
    XI_TYPE_OWN(XiCvActionReadFromFileImp)

public:
    explicit XiCvActionReadFromFileImp(XiResourceImp& reader);
    XiCvActionReadFromFileImp(const XiCvActionReadFromFileImp& other) = default;
    ~XiCvActionReadFromFileImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionReadFromFileImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression target;
};
