#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiDbContextImp;
class XiDbDatabaseImp;
class XiDbTableImp;
class XiResourceImp;

// Keyword ids of the arguments of the schema-information statements. Some
// ids mean an input in one statement and an output in another.
enum XiDbSchemaInfoKeyword : XiResKeywordId {
    kXiKwInfoLength = 2013,
    kXiKwInfoPrecision = 2014,
    kXiKwInfoScientific = 2015,
    kXiKwInfoAllowNull = 2016,
    kXiKwInfoFileName = 2045,
    kXiKwInfoDatabaseName = 2080,
    kXiKwInfoTableNameOut = 2101, // table info: output; key statements: input
    kXiKwInfoHeading = 2119,
    kXiKwInfoDescription = 2120,
    kXiKwInfoVersion = 2171,
    kXiKwInfoHidden = 2206,
    kXiKwInfoDomainCount = 2500,
    kXiKwInfoTableCount = 2501,
    kXiKwInfoTablePosition = 2503,
    kXiKwInfoFieldCount = 2504, // key info: the number of key parts
    kXiKwInfoKeyCount = 2505,
    kXiKwInfoIndexCount = 2506,
    kXiKwInfoForeignKeyCount = 2507,
    kXiKwInfoFieldPosition = 2508,
    kXiKwInfoFieldNameOut = 2509,
    kXiKwInfoDomainName = 2510,
    kXiKwInfoTypeCode = 2511,
    kXiKwInfoKeyPosition = 2517,
    kXiKwInfoKeyNameOut = 2518, // key info: output; key-field info: input
    kXiKwInfoKeyName = 2519,
    kXiKwInfoTableName = 2520,
    kXiKwInfoFieldName = 2521,
    kXiKwInfoDatabasePosition = 2523,
    kXiKwInfoDatabaseNameOut = 2524,
};

// Type codes under which the host registers the statements.
enum XiDbSchemaInfoCode : XiResKeywordId {
    kXiCodeDatabaseInfo = 2502,
    kXiCodeTableInfo = 2512,
    kXiCodeFieldInfo = 2513,
    kXiCodeDatabaseIsChanged = 2514,
    kXiCodeKeyInfo = 2515,
    kXiCodeKeyFieldInfo = 2516,
    kXiCodeDatabaseCount = 2522,
};

// The shape of the information statements: one argument expression per
// keyword id, inputs that select a database, table, field or key by name or
// by position, and outputs that name the variables that receive the answers
// (texts as VarString, numbers as LongInt, flags as Boolean). The value of
// the statement is a Boolean: whether the object was found. Nothing is
// reported at run time; a missing object or a position out of range only
// makes the value false and leaves every output as it was.
class XiDbSchemaInfoActionImp : public XiResActionImp {
    XI_TYPE_KIND(XiDbSchemaInfoActionImp, XiResActionImp)

public:
    ~XiDbSchemaInfoActionImp() override = default;

    // Binds every argument; one that does not bind is emptied (absent).
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

protected:
    // Reads the arguments of the ids from the reader's composite. When both
    // selecting ids (kXiNoKeywordId for none) are absent afterwards, 101 with
    // the message is reported at the node's place; the statement still runs
    // and answers false.
    XiDbSchemaInfoActionImp(XiResourceImp& reader, std::initializer_list<XiResKeywordId> ids,
                            XiResKeywordId selectA, XiResKeywordId selectB, int32_t messageId);
    XiDbSchemaInfoActionImp(const XiDbSchemaInfoActionImp& other) = default;

    // Not empty and evaluable.
    bool Usable(XiResKeywordId id) const;
    XiString Text(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context);
    int32_t Number(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context);
    // Assigns the answer to the output's variable, when the output is usable.
    void Out(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context, const XiValue& value);
    // The database named by the text input of the id, or null.
    XiDbDatabaseImp* DatabaseNamedBy(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context);
    // Sets the result to the flag; returns go-on.
    static ExecuteStatus Answer(const XiValue& result, bool found);

private:
    ActionExpression* Find(XiResKeywordId id);
    const ActionExpression* Find(XiResKeywordId id) const;

    std::vector<XiResKeywordId> ids_;    // the keyword id of each argument
    std::vector<ActionExpression> args_; // parallel to ids_; empty when absent
};

// Database information: by name (2080) when usable, else by position in
// the outermost database context (2523).
class XiDbActionDatabaseInfoImp : public XiDbSchemaInfoActionImp {
    XI_TYPE_KIND(XiDbActionDatabaseInfoImp, XiDbSchemaInfoActionImp)

public:
    explicit XiDbActionDatabaseInfoImp(XiResourceImp& reader);
    XiDbActionDatabaseInfoImp(const XiDbActionDatabaseInfoImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionDatabaseInfoImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Table information in the named database: by name (2520), else by
// position (2503), which a by-name selection reports back.
class XiDbActionTableInfoImp : public XiDbSchemaInfoActionImp {
    XI_TYPE_KIND(XiDbActionTableInfoImp, XiDbSchemaInfoActionImp)

public:
    explicit XiDbActionTableInfoImp(XiResourceImp& reader);
    XiDbActionTableInfoImp(const XiDbActionTableInfoImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionTableInfoImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Field information of the table at a position of the named database: the
// field by name (2521), else by position (2508).
class XiDbActionFieldInfoImp : public XiDbSchemaInfoActionImp {
    XI_TYPE_KIND(XiDbActionFieldInfoImp, XiDbSchemaInfoActionImp)

public:
    explicit XiDbActionFieldInfoImp(XiResourceImp& reader);
    XiDbActionFieldInfoImp(const XiDbActionFieldInfoImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionFieldInfoImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Key information (keys are the table's indexes): by name (2519), else by
// position (2517).
class XiDbActionKeyInfoImp : public XiDbSchemaInfoActionImp {
    XI_TYPE_KIND(XiDbActionKeyInfoImp, XiDbSchemaInfoActionImp)

public:
    explicit XiDbActionKeyInfoImp(XiResourceImp& reader);
    XiDbActionKeyInfoImp(const XiDbActionKeyInfoImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionKeyInfoImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// The field name of one part of a key chosen by name.
class XiDbActionKeyFieldInfoImp : public XiDbSchemaInfoActionImp {
    XI_TYPE_KIND(XiDbActionKeyFieldInfoImp, XiDbSchemaInfoActionImp)

public:
    explicit XiDbActionKeyFieldInfoImp(XiResourceImp& reader);
    XiDbActionKeyFieldInfoImp(const XiDbActionKeyFieldInfoImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionKeyFieldInfoImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// The changed flag of the database that the node's own name names, as a
// Boolean; false when there is no such database.
class XiDbActionDatabaseIsChangedImp : public XiResActionImp {
    XI_TYPE_KIND(XiDbActionDatabaseIsChangedImp, XiResActionImp)

public:
    explicit XiDbActionDatabaseIsChangedImp(XiResourceImp& reader);
    XiDbActionDatabaseIsChangedImp(const XiDbActionDatabaseIsChangedImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionDatabaseIsChangedImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    XiString database_; // as the node names it
};

// The number of databases of the outermost database context, as a number.
class XiDbActionDatabaseCountImp : public XiResActionImp {
    XI_TYPE_KIND(XiDbActionDatabaseCountImp, XiResActionImp)

public:
    XiDbActionDatabaseCountImp();
    XiDbActionDatabaseCountImp(const XiDbActionDatabaseCountImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiDbActionDatabaseCountImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// The database of the name (case ignored) in the nearest database context
// of the context, else in the ones that enclose it, nearest first; null when
// none has it.
XiDbDatabaseImp* XiDbFindDatabaseFor(const XiExprContextImp* context, const XiString& name);
// The outermost database context above the context: the nearest one, then
// the ones that enclose it as far as they go; null when there is none.
XiDbContextImp* XiDbOutermostContext(const XiExprContextImp* context);

// Registers the schema-information statements under their codes; false
// when a code was taken.
[[nodiscard]] bool RegisterSchemaInfoStatements();
