#pragma once

#include <cstdint>

#include "core/defs/stream.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// The statements that maintain the platform's own file databases and adjust
// a running schema. Every message goes to the plain action error sink, the
// run-time ones (106) after the definition's source position. Status 0 on
// every path.

// DatabaseFileCheck (3191) and DatabaseCompress (2996): verify or compact the
// files of a database given by path (3058), by name (3494) or, with
// neither, of the application's default database. A database opened by
// path lives only for the statement; a file that an open database of the
// application holds (111/2149) is maintained through that database, which
// stays open. Boolean result; nothing stored without a default database.
class XiCvActionDatabaseFileCheckImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseFileCheckImp, XiResActionImp)

public:
    // Path and name both given: 101/3295, the path dropped.
    explicit XiCvActionDatabaseFileCheckImp(XiResourceImp& reader);
    XiCvActionDatabaseFileCheckImp(const XiCvActionDatabaseFileCheckImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseFileCheckImp>(*this); }

    ActionExpression path;
    ActionExpression databaseName;
    XiResErrorReference source;

protected:
    // Compress: open mode 1 before a database is opened by path, compaction
    // instead of verification, and a failed compaction of a database the
    // statement opened is dropped rather than written back.
    virtual bool IsCompress() const { return false; }
};

class XiCvActionDatabaseCompressImp : public XiCvActionDatabaseFileCheckImp {
    XI_TYPE_KIND(XiCvActionDatabaseCompressImp, XiCvActionDatabaseFileCheckImp)

public:
    using XiCvActionDatabaseFileCheckImp::XiCvActionDatabaseFileCheckImp;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseCompressImp>(*this); }

protected:
    bool IsCompress() const override { return true; }
};

// DatabaseSchemaCompare (3158): whether the table definitions of the named
// own file database agree with what its files store; each difference is
// reported (204) by the engine. Boolean result; false without a name.
class XiCvActionDatabaseSchemaCompareImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseSchemaCompareImp, XiResActionImp)

public:
    explicit XiCvActionDatabaseSchemaCompareImp(XiResourceImp& reader);
    XiCvActionDatabaseSchemaCompareImp(const XiCvActionDatabaseSchemaCompareImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseSchemaCompareImp>(*this); }

    ActionExpression databaseName;
    XiResErrorReference source;
};

// FieldAdjust (3159): a field's name, heading and description change in the
// running schema (an empty text changes nothing; a name another field has
// is refused before anything changes). No result.
class XiCvActionFieldAdjustImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFieldAdjustImp, XiResActionImp)

public:
    explicit XiCvActionFieldAdjustImp(XiResourceImp& reader);
    XiCvActionFieldAdjustImp(const XiCvActionFieldAdjustImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFieldAdjustImp>(*this); }

    ActionExpression databaseName;
    ActionExpression tableName;
    ActionExpression fieldName;
    ActionExpression newName;
    ActionExpression heading;
    ActionExpression description;
    XiResErrorReference source;
};

// Registers 2996, 3158, 3159 and 3191; false when a code was taken.
[[nodiscard]] bool RegisterMaintenanceActions();
