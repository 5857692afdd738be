#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiResProjectImp;

// Keyword ids of the project-building statements' arguments.
enum XiResProjectStatementKeyword : XiResKeywordId {
    kXiKwPsName = 1004,           // resource name
    kXiKwPsPath = 1046,           // project path; resource file name
    kXiKwPsVersion = 1047,        // project version
    kXiKwPsProject = 1048,        // the project's number (output of open and create)
    kXiKwPsWriteHandle = 1049,    // a write handle's number
    kXiKwPsKeywordId = 1050,      // a property's keyword id
    kXiKwPsTypeName = 1058,       // resource type; property name
    kXiKwPsStringResource = 1059, // a string resource
    kXiKwPsIncludePath = 1060,    // directories separated by ';'
    kXiKwPsScriptDefinition = 1061,
    kXiKwPsFileForm = 1064, // keyword: text (1065) or binary (1066)
    kXiKwPsFormText = 1065, // also the text of TextWrite
    kXiKwPsFormBinary = 1066,
    kXiKwPsIgnored = 1077,    // boolean, accepted and of no effect
    kXiKwPsValue = 1028,      // a property's value
    kXiKwPsReadHandle = 1823, // a read handle's number (output)
    kXiKwPsKind = 1830,       // a property kind
    kXiKwPsWritable = 1865,   // open for writing
    kXiKwPsTyped = 1876,      // the value is typed (or parsed)
};

// The open project of a script number, or null for a number that names no
// open project (or an open object that is not a project).
XiResProjectImp* XiOpenProjectOf(int32_t number);

// Opens a project file and gives the script its number. Answers true when
// the project opened without error (it is then listed until it is closed);
// a path that is empty or does not open, and a binary file of another
// version than the one asked for, answer false and leave the variable as
// it was. Always 0.
class XiResActionProjectOpenImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectOpenImp, XiResActionImp)

public:
    explicit XiResActionProjectOpenImp(XiResourceImp& reader);
    XiResActionProjectOpenImp(const XiResActionProjectOpenImp& other) = default;
    ~XiResActionProjectOpenImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectOpenImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression path_;     // the project file
    ActionExpression version_;  // the version a binary file must have; optional
    ActionExpression project_;  // receives the number
    ActionExpression writable_; // optional, true by default
};

// Creates a project (its directories; a binary file in binary form) and
// gives the script its number. A project whose creation reported errors is
// listed and numbered all the same (its errors go to the note receiver) and
// answers false; the close statement releases it. Always 0.
class XiResActionProjectCreateImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionProjectCreateImp, XiResActionImp)

public:
    explicit XiResActionProjectCreateImp(XiResourceImp& reader);
    XiResActionProjectCreateImp(const XiResActionProjectCreateImp& other) = default;
    ~XiResActionProjectCreateImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionProjectCreateImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // 0 text form, 1 binary form.
    int32_t GetFileForm() const noexcept { return fileForm_; }

private:
    ActionExpression path_;
    ActionExpression version_;          // optional
    ActionExpression includePath_;      // optional
    ActionExpression scriptDefinition_; // optional
    ActionExpression project_;          // receives the number
    int32_t fileForm_ = 0;              // 0 text, 1 binary
};
