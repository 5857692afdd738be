/*
 * Turns script arguments into the fixed-layout records the zip kit takes, sends them and passes
 * the kit's code back to the script. Reading fills the argument expressions, Bind ties them to a
 * context, and Execute evaluates them, builds a record and makes the request. Both statements send
 * their archive path through XiZipKitPath, as the kit gets absolute paths with '/' separators. The
 * code goes to the return code argument, and the boolean result is true just for code 0. When the
 * needed arguments are missing, no request is made and the return code is not stored.
 */
#include "actions/util/zip_actions.h"

#include "actions/util/action_reading.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "core/xin_services.h"
#include "project/project.h"
#include "script/model/action_factory.h"

namespace {

// Properties of both statements.
constexpr XiResKeywordId kKwArchive = 1046;
constexpr XiResKeywordId kKwReturnCode = 1092;
constexpr XiResKeywordId kKwKeepFolders = 1093;
// Unzip.
constexpr XiResKeywordId kKwDestination = 1094;
constexpr XiResKeywordId kKwOverwrite = 1095;
// Zip.
constexpr XiResKeywordId kKwFileListText = 1096;
constexpr XiResKeywordId kKwDeleteSources = 1097;
constexpr XiResKeywordId kKwFile = 1098;
constexpr XiResKeywordId kKwFileArray = 1099;
constexpr XiResKeywordId kKwRecurse = 1100;

constexpr int32_t kCompressionLevel = 5;
constexpr int32_t kArrayErrorCode = 106;

XiString SlashesOf(const XiString& text) {
    return XiResProjectImp::NormalizePath(text);
}

} // namespace

// With the current directory "/home/u", "a/../b.zip" gives "/home/u/b.zip", "\tmp\x.zip" gives
// "/tmp/x.zip", and "C:\x.zip" gives "C:/x.zip".
XiString XiZipKitPath(const XiString& text) {
    // The length test comes first so that the second character exists before it is read.
    if (text.GetLength() >= 2 && text[1] == ':')
        return SlashesOf(text);
    if (!text.IsEmpty() && (text[0] == '/' || text[0] == '\\'))
        return XiResProjectImp::CanonicalPath(text);
    XiString here;
    // A relative path has no meaning without the current directory, so a failed lookup gives the
    // empty text, not the relative path.
    if (!XinDirectoryGetCurrent(here))
        return XiString();
    return XiResProjectImp::CanonicalPath(here + "/" + text);
}

// --- FilesUnzip --------------------------------------------------------------------------

XiCvActionFilesUnzipImp::XiCvActionFilesUnzipImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    IncRef(); // a handle taken and dropped while reading must not free the action
    UtilReadProperties(reader, {{kKwArchive, &archive_},
                                {kKwReturnCode, &returnCode_},
                                {kKwKeepFolders, &keepFolders_},
                                {kKwDestination, &destination_},
                                {kKwOverwrite, &overwrite_}});
    DecRef();
}

void XiCvActionFilesUnzipImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&archive_, &returnCode_, &keepFolders_, &destination_, &overwrite_});
}

// The numbers are offsets into the kit's record, so each value must stay at its place. The
// function word and the record size belong together.
plat::ZipCommandRecord XiCvActionFilesUnzipImp::MakeRecord(const XiString& archive,
                                                           const XiString& destination, bool overwrite,
                                                           bool keepFolders) {
    plat::ZipCommandRecord record(plat::kUnzipRecordSize);
    record.SetWord(4, plat::kUnzipFunction);
    record.SetText(8, archive.c_str());
    record.SetText(16, "*.*");
    record.SetWord(20, -1);
    record.SetText(24, destination.c_str());
    record.SetWord(36, overwrite ? 1 : 0);
    // This word is the inverse of the flag: keeping folders writes 0, dropping them writes 1.
    record.SetWord(48, keepFolders ? 0 : 1);
    record.SetWord(52, 1);
    record.SetWord(84, 1);
    return record;
}

ExecuteStatus XiCvActionFilesUnzipImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // Only the archive is required; the other arguments have a default or count as not set.
    if (archive_.IsEmpty()) {
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    const XiString archive = XiZipKitPath(XiArgumentText(archive_, context));
    XiString destination;
    // The current directory needs only its separators changed, while a given destination may be
    // relative and takes the full path treatment.
    if (destination_.IsEmpty()) {
        if (XinDirectoryGetCurrent(destination))
            destination = SlashesOf(destination);
    } else {
        destination = XiZipKitPath(XiArgumentText(destination_, context));
    }
    const bool overwrite = UtilFlag(overwrite_, context);
    const bool keepFolders = UtilFlag(keepFolders_, context);
    const int32_t code = plat::UnzipRequest(MakeRecord(archive, destination, overwrite, keepFolders));
    // The code is stored before the result is set, and also when the kit fails, so a script can
    // find out why the result is false.
    UtilStoreOutput(returnCode_, context, XiValue(code));
    XiSetResult(result, XiValue(code == 0));
    return kXiExecuteGoOn;
}

// --- FilesZip ----------------------------------------------------------------------------

XiCvActionFilesZipImp::XiCvActionFilesZipImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    IncRef(); // a handle taken and dropped while reading must not free the action
    // The function at the end takes the properties that the table cannot: the repeatable file
    // entry and the array, which needs its position noted as well. Its answer tells whether the id
    // was one of its own.
    UtilReadProperties(reader,
                       {{kKwArchive, &archive_},
                        {kKwReturnCode, &returnCode_},
                        {kKwKeepFolders, &keepFolders_},
                        {kKwDeleteSources, &deleteSources_},
                        {kKwFileListText, &fileListText_},
                        {kKwRecurse, &recurse_}},
                       [&](XiResKeywordId id) {
                           // Each occurrence gets a new entry, so repeated properties add up in
                           // definition order instead of replacing each other.
                           if (id == kKwFile) {
                               files_.push_back(std::make_unique<ActionExpression>());
                               files_.back()->Read(reader);
                               return true;
                           }
                           if (id == kKwFileArray) {
                               array_.Read(reader);
                               // The position is noted now because the array's type can be checked
                               // only in Bind, which has no reader.
                               reader.MakeErrorReference(arrayReference_);
                               return true;
                           }
                           return false;
                       });
    // Tests which properties are given, not what they evaluate to, as no values exist at this
    // point.
    if (files_.empty() && array_.IsEmpty() && fileListText_.IsEmpty()) {
        XiString text;
        LookupString(text, kXiMsgZipWithoutFiles);
        reader.ReportError(text);
    }
    DecRef();
}

// Written out because the file entries are held by unique pointers, which cannot be copied. A new
// member must be added here too, or copies made by Clone lose it.
XiCvActionFilesZipImp::XiCvActionFilesZipImp(const XiCvActionFilesZipImp& other)
    : XiResActionImp(other), archive_(other.archive_), returnCode_(other.returnCode_),
      keepFolders_(other.keepFolders_), deleteSources_(other.deleteSources_), array_(other.array_),
      arrayReference_(other.arrayReference_), fileListText_(other.fileListText_), recurse_(other.recurse_) {
    files_.reserve(other.files_.size());
    for (const auto& file : other.files_)
        files_.push_back(std::make_unique<ActionExpression>(*file));
}

void XiCvActionFilesZipImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&archive_, &returnCode_, &keepFolders_});
    // Entries that fail to bind are removed for good. When none is left, FileList turns to the
    // array or the list text as if no file had been given.
    std::erase_if(files_, [&](const std::unique_ptr<ActionExpression>& file) {
        return !XiBindStatementArgument(*file, context);
    });
    UtilBindPresent(context, {&deleteSources_});
    // Bound is used only after the binding succeeded; an array argument that fails to bind gets no
    // type check.
    if (!array_.IsEmpty() && XiBindStatementArgument(array_, context)) {
        XiHandle<XiVariableImp> variable;
        array_.Bound->GetVariable(variable, context);
        // The order of the tests matters: a missing variable or a variable without a type ends the
        // condition before the type code is read.
        if (variable.IsEmpty() || variable->GetValueType().IsEmpty() ||
            variable->GetValueType()->GetTypeCode() != kXiTypeArray) {
            XiString rendered;
            array_.Bound->ToTextAs(rendered, 0);
            XiString text;
            LookupString(text, kXiMsgZipNotAnArray, rendered);
            if (arrayReference_.IsSet())
                (void)arrayReference_->Report(kArrayErrorCode, text);
        }
    }
    UtilBindPresent(context, {&fileListText_, &recurse_});
}

// The first source present decides, and sources are not mixed. Files "a.txt" and "b c.txt" in "/w"
// give "/w/a.txt" "/w/b c.txt", quotes included, so that a space inside a path does not split it.
XiString XiCvActionFilesZipImp::FileList(const XiResVariableContext& context) {
    XiString list;
    auto append = [&](const XiString& path) {
        if (!list.IsEmpty())
            list += " ";
        list += "\"";
        list += XiZipKitPath(path);
        list += "\"";
    };
    if (!files_.empty()) {
        for (const auto& file : files_)
            append(XiArgumentText(*file, context));
        return list;
    }
    if (!array_.IsEmpty()) {
        XiValue value;
        array_.Evaluate(value, context, false);
        // The run-time value is tested again, since Bind reports a wrong argument but keeps it.
        // The list is then empty; the list text is not tried.
        if (value.IsEmpty() || value->GetTypeCode() != kXiTypeArray)
            return list;
        for (int32_t i = 0; i < value->GetElementCount(); ++i) {
            // The elements "a", "" and "b" give a list with "a" alone, because the first empty one
            // ends it.
            const XiString path = XiValue(value->GetElement(i)).AsString();
            if (path.IsEmpty())
                break;
            append(path);
        }
        return list;
    }
    // This text gets no quoting and no path change, so the script itself must write it in the form
    // the kit reads.
    return XiArgumentText(fileListText_, context);
}

// On false the caller's record is left as it was. The first test looks at the arguments given,
// before any of them is evaluated.
bool XiCvActionFilesZipImp::BuildRecord(plat::ZipCommandRecord& out, const XiResVariableContext& context) {
    if (archive_.IsEmpty() || (files_.empty() && array_.IsEmpty() && fileListText_.IsEmpty()))
        return false;
    const XiString archive = XiZipKitPath(XiArgumentText(archive_, context));
    const XiString list = FileList(context);
    (void)UtilFlag(keepFolders_,
                   context); // evaluated for what its expression does; the kit has no word for it
    const bool recurse = UtilFlag(recurse_, context);
    const bool deleteSources = UtilFlag(deleteSources_, context);
    plat::ZipCommandRecord record(plat::kZipRecordSize);
    record.SetWord(4, plat::kZipFunction);
    record.SetText(8, archive.c_str());
    record.SetText(12, list.c_str());
    // The recurse flag is written twice, here as it is and in word 76 inverted: true gives 1 and
    // 0, false gives 0 and 1. The two must stay opposite.
    record.SetWord(36, recurse ? 1 : 0);
    record.SetWord(40, kCompressionLevel);
    record.SetWord(44, 1);
    record.SetWord(68, deleteSources ? 1 : 0);
    record.SetWord(76, recurse ? 0 : 1);
    // The record is built in a local and moved out only when complete.
    out = std::move(record);
    return true;
}

// BuildRecord replaces this record whole; its first size only gives it something valid to start
// from.
ExecuteStatus XiCvActionFilesZipImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    plat::ZipCommandRecord record(plat::kZipRecordSize);
    if (!BuildRecord(record, context)) {
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    const int32_t code = plat::ZipRequest(record);
    UtilStoreOutput(returnCode_, context, XiValue(code));
    XiSetResult(result, XiValue(code == 0));
    return kXiExecuteGoOn;
}

// --- Registration ------------------------------------------------------------------------

bool XiCvActionFilesUnzipImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiCvActionFilesUnzipImp>);
}

bool XiCvActionFilesZipImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiCvActionFilesZipImp>);
}
