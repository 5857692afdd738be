/*
 * Fills a database definition record from the composite a resource reader stands on. Read walks
 * the properties one at a time and stores each value in its field, while the engine and dialect
 * keywords go through two constant tables that turn them into codes. Nothing is reset first, so an
 * absent property keeps the value the record held before the call. No database is made here; that
 * field is left as it was.
 */
#include "runtime/app/database_definition.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/reader_steps.h"

namespace {

struct EngineWord {
    int32_t keyword;
    int32_t engine;
    // True where the keyword by itself also switches the open mode on; false leaves openMode alone
    // rather than clearing it.
    bool setsOpenMode;
};

// The engine keywords of a definition and the engine type each gives.
constexpr EngineWord kEngines[] = {
    {3628, kXiDbTypeFile, true},     {3149, kXiDbTypeFileOld, true}, {3629, kXiDbTypePlain, false},
    {3630, kXiDbTypeOdbc, false},    {3631, kXiDbTypeIms, false},    {3632, kXiDbTypeWatcom, false},
    {3856, kXiDbTypeNetwork, false}, {3043, kXiDbTypeDBase, false},  {3849, kXiDbTypeUnresolved, false},
};

struct DialectWord {
    int32_t keyword;
    int32_t dialect;
};

// The dialect keywords (code 5 is never named by a definition: the ODBC
// back end takes it from the driver). 3887 also asks for the engine
// interface.
constexpr int32_t kEngineInterfaceDialect = 3887;
// Keywords 3886 and 3887 both give dialect 6, so the code alone cannot tell them apart; only the
// engineInterface flag does.
constexpr DialectWord kDialects[] = {{3492, 1}, {3491, 2}, {3709, 3}, {3787, 4}, {3886, 6},
                                     {3887, 6}, {3942, 7}, {3965, 8}, {3104, 9}, {3140, 10}};

void ReadEngine(XiCvDatabaseDefinition& record, XiResourceImp& reader) {
    const int32_t word = reader.GetKeyword();
    for (const EngineWord& entry : kEngines)
        if (entry.keyword == word) {
            record.engineType = entry.engine;
            if (entry.setsOpenMode)
                record.openMode = 1;
            // Returning on the match keeps the report below for words without an entry.
            return;
        }
    reader.ReportBadValue();
}

void ReadDialect(XiCvDatabaseDefinition& record, XiResourceImp& reader) {
    const int32_t word = reader.GetKeyword();
    for (const DialectWord& entry : kDialects)
        if (entry.keyword == word) {
            record.dialect = entry.dialect;
            if (word == kEngineInterfaceDialect)
                record.engineInterface = 1;
            return;
        }
    reader.ReportBadValue();
}

} // namespace

void XiCvDatabaseDefinition::Read(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwDbDefName:
            name = reader.GetName();
            break;
        case kXiKwDbDefConversionSource:
            conversionSource = reader.GetString();
            break;
        case kXiKwDbDefConversionText1:
            conversionText1 = reader.GetString();
            break;
        case kXiKwDbDefConversionText2:
            conversionText2 = reader.GetString();
            break;
        case kXiKwDbDefEngine:
            ReadEngine(*this, reader);
            break;
        case kXiKwDbDefLookupName:
            lookupName = reader.GetName();
            break;
        case kXiKwDbDefEngineArgument:
            engineArgument = reader.GetName();
            break;
        case kXiKwDbDefDefault:
            isDefault = reader.GetBoolean() ? 1 : 0;
            break;
        case kXiKwDbDefOpenMode:
            // Shares its field with the engine keyword, so whichever is read later wins: engine
            // 3628 and then false here ends with 0, the reverse order with 1.
            openMode = reader.GetBoolean() ? 1 : 0;
            break;
        case kXiKwDbDefTableCheck:
            // In a fresh record the field starts at 1, so only an explicit false turns the check
            // off.
            tableCheck = reader.GetBoolean() ? 1 : 0;
            break;
        case kXiKwDbDefHidden:
            hidden = reader.GetBoolean() ? 1 : 0;
            break;
        case kXiKwDbDefOption3921:
            option3921 = reader.GetBoolean() ? 1 : 0;
            break;
        case kXiKwDbDefDescription:
            description = reader.GetString();
            break;
        case kXiKwDbDefDialect:
            ReadDialect(*this, reader);
            break;
        default:
            XiCvPassOver(reader);
            break;
        }
    }
}
