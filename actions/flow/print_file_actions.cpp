#include "actions/flow/print_file_actions.h"

#include <string>
#include <vector>

#include "actions/flow/action_support.h"
#include "core/blob.h"
#include "runtime/windows/references.h"
#include "script/model/action_factory.h"
#include "xi/classes/file_protocols.h"
#include "xi/classes/open_file_table.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwFileName = 3058;
constexpr XiResKeywordId kKwMode = 3496;
constexpr XiResKeywordId kKwBinary = 3762;
constexpr XiResKeywordId kKwFileNumber = 3297;
constexpr XiResKeywordId kKwData = 3022;
constexpr XiResKeywordId kKwTarget = 3495;
constexpr int32_t kKeywordRead = 3602;
constexpr int32_t kKeywordWrite = 3603;
constexpr int32_t kKeywordAppend = 3604;

constexpr XiStringId kMsgNotOpen = 3069;

constexpr int32_t kNoPending = -2;

} // namespace

// --- OpenPrintFile -------------------------------------------------------------------

XiCvActionOpenPrintFileImp::XiCvActionOpenPrintFileImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeLongInt));
    ReadArguments(reader, {{kKwFileName, &fileName}}, [&](XiResKeywordId id) {
        if (id == kKwBinary) {
            if (reader.GetBoolean())
                mode |= kXiFsOpenBinary;
            return true;
        }
        if (id != kKwMode)
            return false;
        switch (reader.GetKeyword()) {
        case kKeywordRead:
            mode |= kXiFsOpenRead;
            break;
        case kKeywordWrite:
            mode |= kXiFsOpenWrite;
            break;
        case kKeywordAppend:
            mode |= kXiFsOpenAppend;
            break;
        default:
            reader.ReportInvalidValue();
        }
        return true;
    });
}

void XiCvActionOpenPrintFileImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(fileName, context);
}

ExecuteStatus XiCvActionOpenPrintFileImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    if (result.IsSet())
        result->SetNull(true);
    const XiString name = TextOf(fileName, context);
    if (name.IsEmpty())
        return kXiExecuteGoOn;
    XiHandle<XiFsFileImp> file = CreateFileFor(name);
    if (file.IsEmpty() || !file->Open(mode))
        return kXiExecuteGoOn;
    const int32_t number = XiFsOpenFileTable::Register(file, mode);
    if (number == 0) {
        (void)file->Close();
        return kXiExecuteGoOn;
    }
    Answer(result, XiValue(number));
    return kXiExecuteGoOn;
}

bool XiCvActionOpenPrintFileImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionOpenPrintFileImp>);
}

// --- ClosePrintFile ------------------------------------------------------------------

XiCvActionClosePrintFileImp::XiCvActionClosePrintFileImp(XiResourceImp& reader) {
    reader.GetSourceReference(position);
    SetResultType(TypeOf(kXiTypeBoolean));
    fileNumber.Read(reader);
}

void XiCvActionClosePrintFileImp::Bind(const XiResVariableContext& context) {
    BindLongIntArgument(fileNumber, context);
}

int32_t XiCvActionClosePrintFileImp::CheckedNumber(const XiResVariableContext& context) {
    const XiValue value = ValueOf(fileNumber, context);
    if (!value.IsSet())
        return 0;
    const int32_t number = value->IsNull() ? 0 : value.AsLongInt();
    if (number != 0 && XiFsOpenFileTable::Contains(number))
        return number;
    ReportActionNote(kXiErrRunTime, XiCvPlacedMessage(position, kMsgNotOpen));
    return 0;
}

ExecuteStatus XiCvActionClosePrintFileImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    Answer(result, false);
    const int32_t number = CheckedNumber(context);
    if (number == 0)
        return kXiExecuteGoOn;
    const bool closed = XiFsOpenFileTable::Find(number)->Close();
    XiFsOpenFileTable::Remove(number);
    Answer(result, closed);
    return kXiExecuteGoOn;
}

bool XiCvActionClosePrintFileImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionClosePrintFileImp>);
}

// --- PrintToFile ---------------------------------------------------------------------

XiCvActionPrintToFileImp::XiCvActionPrintToFileImp(XiResourceImp& reader) {
    reader.GetSourceReference(position);
    SetResultType(XiValueType());
    ReadArguments(reader, {{kKwFileNumber, &fileNumber}, {kKwData, &data}});
}

void XiCvActionPrintToFileImp::Bind(const XiResVariableContext& context) {
    BindLongIntArgument(fileNumber, context);
    (void)XiBindStatementArgument(data, context);
}

ExecuteStatus XiCvActionPrintToFileImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    if (fileNumber.IsEmpty() || data.IsEmpty())
        return kXiExecuteGoOn;
    const int32_t number = CheckedNumber(context);
    if (number == 0)
        return kXiExecuteGoOn;
    XiFsFileImp* file = XiFsOpenFileTable::Find(number);
    const XiValue value = ValueOf(data, context);
    if (!value.IsSet())
        return kXiExecuteGoOn;
    if (value->GetTypeCode() == kXiTypeBinary) {
        const XiHandle<XiBlobImp> blob = value->GetBlob();
        if (blob.IsSet())
            (void)file->Write(blob->GetData(), static_cast<int32_t>(blob->GetSize()));
    } else {
        (void)file->WriteText(value.AsString());
    }
    return kXiExecuteGoOn;
}

bool XiCvActionPrintToFileImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPrintToFileImp>);
}

// --- ReadFromFile --------------------------------------------------------------------

XiCvActionReadFromFileImp::XiCvActionReadFromFileImp(XiResourceImp& reader) {
    reader.GetSourceReference(position);
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwFileNumber, &fileNumber}, {kKwTarget, &target}});
}

void XiCvActionReadFromFileImp::Bind(const XiResVariableContext& context) {
    BindLongIntArgument(fileNumber, context);
    (void)XiBindStatementArgument(target, context);
}

ExecuteStatus XiCvActionReadFromFileImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    Answer(result, false);
    if (fileNumber.IsEmpty() || target.IsEmpty() || !target.IsEvaluable())
        return kXiExecuteGoOn;
    const int32_t number = CheckedNumber(context);
    if (number == 0)
        return kXiExecuteGoOn;
    XiFsFileImp* file = XiFsOpenFileTable::Find(number);
    XiValue place;
    target.Evaluate(place, context, true);
    if (!place.IsSet())
        return kXiExecuteGoOn;
    if (place->GetTypeCode() == kXiTypeBinary) {
        const int64_t size = file->GetSize();
        if (size < 0)
            return kXiExecuteGoOn;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        const int32_t read = size > 0 ? file->Read(bytes.data(), static_cast<int32_t>(size)) : 0;
        auto blob = XiMake<XiBlobImp>(static_cast<uint32_t>(read > 0 ? read : 0), bytes.data());
        XiValue value(TypeOf(kXiTypeBinary));
        value->SetBlob(blob);
        place.AssignValue(value);
        Answer(result, read > 0);
        return kXiExecuteGoOn;
    }
    // One line; a text-mode file takes CR LF as one line end, so the byte
    // after a CR is read ahead and kept for the next read when it is no LF.
    const bool textMode = (XiFsOpenFileTable::GetMode(number) & kXiFsOpenBinary) == 0;
    std::string line;
    bool ended = false;
    int32_t c = XiFsOpenFileTable::TakePending(number);
    for (;;) {
        if (c == kNoPending)
            c = file->GetChar();
        if (c < 0 || file->HasError())
            break;
        if (c == '\n' || c == '\r') {
            ended = true;
            if (c == '\r' && textMode) {
                const int32_t next = file->GetChar();
                if (next >= 0 && next != '\n')
                    XiFsOpenFileTable::SetPending(number, next);
            }
            break;
        }
        line += static_cast<char>(c);
        c = kNoPending;
    }
    place.AssignValue(XiValue(line.c_str()));
    Answer(result, ended || !line.empty());
    return kXiExecuteGoOn;
}

bool XiCvActionReadFromFileImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionReadFromFileImp>);
}
