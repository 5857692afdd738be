#include "tests/script_run/builtin_schema.h"

#include <gtest/gtest.h>

#include "core/values/value_type.h"
#include "db/core/schema_info_actions.h"
#include "project/actions/errors_log.h"
#include "project/actions/find_file_path.h"
#include "script/actions/builder_hints.h"
#include "script/actions/conversions.h"
#include "script/actions/date_functions.h"
#include "script/actions/number_functions.h"
#include "script/actions/project_handles.h"
#include "script/actions/property_read.h"
#include "script/actions/text_functions.h"
#include "script/model/action_group.h"

namespace scriptrun {

namespace {

using Composite = XiHandle<XiResCompositePropertyImp>;

struct Argument {
    const char* name;
    XiResKeywordId id;
    bool output = false;
};

XiResProperty Expression(const char* name, XiResKeywordId id, bool output = false) {
    auto property = XiMake<XiResPropertyImp>(XiString(name), id, kXiKindExpression);
    property->SetRepeatable(true);
    property->SetExpressionB(output);
    return property;
}

void AddComposite(const Composite& statements, const char* name, XiResKeywordId code,
                  std::initializer_list<Argument> arguments) {
    auto statement = XiMake<XiResCompositePropertyImp>(XiString(name), code);
    statement->SetRepeatable(true);
    for (const Argument& a : arguments)
        statement->AddProperty(Expression(a.name, a.id, a.output), 1);
    statements->AddProperty(XiResProperty(statement), 1);
}

void AddOwnValue(const Composite& statements, const char* name, XiResKeywordId code) {
    statements->AddProperty(Expression(name, code), 1);
}

// Property reads: their names and codes.
const struct {
    const char* name;
    XiResKeywordId code;
} kReads[] = {
    {"PropertyStep", 1815},    {"ReadString", 1816},     {"ReadInteger", 1817}, {"ReadLong", 1818},
    {"ReadBoolean", 1819},     {"ReadDouble", 1820},     {"ReadKeyword", 1821}, {"ReadName", 1859},
    {"ReadKeywordName", 1860}, {"ReadExpression", 1861}, {"ReadAny", 1904},
};

// The schema-information statements of the databases.
void AddSchemaInfoStatements(const Composite& statements) {
    AddComposite(statements, "DatabaseInfo", kXiCodeDatabaseInfo,
                 {{"Database", kXiKwInfoDatabaseName},
                  {"Position", kXiKwInfoDatabasePosition},
                  {"NameOut", kXiKwInfoDatabaseNameOut, true},
                  {"PathOut", kXiKwInfoFileName, true},
                  {"VersionOut", kXiKwInfoVersion, true},
                  {"DomainsOut", kXiKwInfoDomainCount, true},
                  {"TablesOut", kXiKwInfoTableCount, true},
                  {"HiddenOut", kXiKwInfoHidden, true}});
    AddComposite(statements, "TableInfo", kXiCodeTableInfo,
                 {{"Database", kXiKwInfoDatabaseName},
                  {"Table", kXiKwInfoTableName},
                  {"Position", kXiKwInfoTablePosition},
                  {"NameOut", kXiKwInfoTableNameOut, true},
                  {"FieldsOut", kXiKwInfoFieldCount, true},
                  {"KeysOut", kXiKwInfoKeyCount, true},
                  {"IndexesOut", kXiKwInfoIndexCount, true},
                  {"ForeignKeysOut", kXiKwInfoForeignKeyCount, true},
                  {"HiddenOut", kXiKwInfoHidden, true}});
    AddComposite(statements, "FieldInfo", kXiCodeFieldInfo,
                 {{"Database", kXiKwInfoDatabaseName},
                  {"TablePosition", kXiKwInfoTablePosition},
                  {"Field", kXiKwInfoFieldName},
                  {"Position", kXiKwInfoFieldPosition},
                  {"NameOut", kXiKwInfoFieldNameOut, true},
                  {"AllowNullOut", kXiKwInfoAllowNull, true},
                  {"HeadingOut", kXiKwInfoHeading, true},
                  {"DescriptionOut", kXiKwInfoDescription, true},
                  {"DomainOut", kXiKwInfoDomainName, true},
                  {"TypeOut", kXiKwInfoTypeCode, true},
                  {"LengthOut", kXiKwInfoLength, true},
                  {"PrecisionOut", kXiKwInfoPrecision, true},
                  {"ScientificOut", kXiKwInfoScientific, true},
                  {"HiddenOut", kXiKwInfoHidden, true}});
    AddComposite(statements, "KeyInfo", kXiCodeKeyInfo,
                 {{"Database", kXiKwInfoDatabaseName},
                  {"Table", kXiKwInfoTableNameOut},
                  {"Key", kXiKwInfoKeyName},
                  {"Position", kXiKwInfoKeyPosition},
                  {"NameOut", kXiKwInfoKeyNameOut, true},
                  {"PartsOut", kXiKwInfoFieldCount, true}});
    AddComposite(statements, "KeyFieldInfo", kXiCodeKeyFieldInfo,
                 {{"Database", kXiKwInfoDatabaseName},
                  {"Table", kXiKwInfoTableNameOut},
                  {"Key", kXiKwInfoKeyNameOut},
                  {"Position", kXiKwInfoFieldPosition},
                  {"NameOut", kXiKwInfoFieldNameOut, true}});
    auto changed =
        XiMake<XiResPropertyImp>(XiString("DatabaseIsChanged"), kXiCodeDatabaseIsChanged, kXiKindName);
    changed->SetRepeatable(true);
    statements->AddProperty(XiResProperty(changed), 1);
    auto count = XiMake<XiResPropertyImp>(XiString("DatabaseCount"), kXiCodeDatabaseCount, kXiKindNone);
    count->SetRepeatable(true);
    statements->AddProperty(XiResProperty(count), 1);
}

} // namespace

void AddBuiltinStatements(const Composite& statements) {
    for (const auto& read : kReads) {
        AddComposite(statements, read.name, read.code,
                     {{"Resource", kXiKwResourceReadHandle},
                      {"NameOut", kXiKwPropertyNameOut, true},
                      {"IdOut", kXiKwKeywordIdOut, true},
                      {"KindOut", kXiKwPropertyKindOut, true},
                      {"Property", kXiKwReadByName},
                      {"Id", kXiKwReadById}});
    }
    AddComposite(statements, "ReadDone", 1822,
                 {{"Resource", kXiKwReadDoneHandle}, {"Project", kXiKwProjectNumber}});
    AddComposite(statements, "ProjectClose", 1056, {{"Project", kXiKwProjectNumber}});
    AddComposite(statements, "ProjectVerify", 1828, {{"Path", kXiKwProjectPath}, {"Key", kXiKwProjectKey}});
    AddComposite(statements, "HintWrite", 1087,
                 {{"Name", kXiKwBuilderHintName},
                  {"Value", kXiKwBuilderHintValue},
                  {"Handle", kXiKwBuilderHintHandle}});
    AddComposite(statements, "HintRead", 1086,
                 {{"Name", kXiKwBuilderHintName},
                  {"Value", kXiKwBuilderHintValue, true},
                  {"Handle", kXiKwBuilderHintHandle}});
    AddComposite(statements, "Substring", 1033,
                 {{"Text", kXiKwSubstringText}, {"From", kXiKwSubstringFirst}, {"To", kXiKwSubstringLast}});
    AddComposite(statements, "Power", 1067, {{"Base", kXiKwPowerBase}, {"Exponent", kXiKwPowerExponent}});
    AddComposite(statements, "FindFilePath", 1102,
                 {{"SearchPath", kXiKwSearchPath},
                  {"File", kXiKwSearchedFile},
                  {"StartDirectory", kXiKwSearchStartDir}});
    auto now = XiMake<XiResPropertyImp>(XiString("CurrentDate"), 1682, kXiKindNone);
    now->SetRepeatable(true);
    statements->AddProperty(XiResProperty(now), 1);

    const struct {
        const char* name;
        XiResKeywordId code;
    } ownValue[] = {
        {"StringLength", 1063}, {"Ln", 1071},           {"Log10", 1072},     {"Random", 1839},
        {"Month", 1840},        {"Day", 1841},          {"Year", 1842},      {"Weekday", 1843},
        {"DayOfYear", 1844},    {"ToBoolean", 1877},    {"ToDouble", 1878},  {"ToLongInt", 1879},
        {"CharToNumber", 1090}, {"NumberToChar", 1091}, {"ErrorsLog", 1917},
    };
    for (const auto& s : ownValue)
        AddOwnValue(statements, s.name, s.code);

    AddSchemaInfoStatements(statements);

    auto assign = XiMake<XiResCompositePropertyImp>(XiString("ValueAssign"), 1906);
    assign->SetRepeatable(true);
    assign->AddProperty(Expression("Target", kXiKwAssignTarget), 1);
    assign->AddProperty(Expression("Source", kXiKwAssignSource), 1);
    assign->AddProperty(XiMake<XiResPropertyImp>(XiString("AnyClass"), kXiKwAssignAnyClass, kXiKindBoolean),
                        1);
    statements->AddProperty(XiResProperty(assign), 1);
}

XiResAction FirstStatement(const StatementRunner& run) {
    XiResAction statement;
    if (run.Group().IsSet())
        static_cast<XiResActionGroupImp*>(run.Group().Get())->GetStatement(statement, 0);
    return statement;
}

XiValue CallFirst(StatementRunner& run, int32_t resultTypeCode) {
    XiResAction statement = FirstStatement(run);
    if (statement.IsEmpty())
        return XiValue();
    XiValue result(XiMake<XiValueTypeImp>(resultTypeCode));
    EXPECT_EQ(statement->Execute(run.Global(), result), kXiExecuteGoOn);
    return result;
}

} // namespace scriptrun
