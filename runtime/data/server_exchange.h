#pragma once

#include <cstdint>

#include "core/defs/node.h"
#include "core/defs/node_builder.h"
#include "core/string.h"
#include "core/values/value.h"

class XiDbColumnImp;

// Tags of the requests and replies of server-held databases, tables,
// ranges, files and folders. Each request is one definition node sent
// through the application's server session; the reply is a node too.
enum XiCvServerTag : int32_t {
    kXiSrvLocation = 4007,
    kXiSrvDatabaseName = 4005,
    kXiSrvNewLocation = 4002,
    kXiSrvHandle = 4008,
    kXiSrvData = 4009,
    kXiSrvUserName = 4507,
    kXiSrvPassword = 4508,
    kXiSrvCatalog = 4591,
    kXiSrvNotifyOption = 4574,
    kXiSrvTableName = 4511,
    kXiSrvFilter = 4512,
    kXiSrvOrder = 4513,
    kXiSrvOrderColumn = 4514,
    kXiSrvColumnName = 4515,
    kXiSrvDescending = 4516,
    kXiSrvGroupColumn = 4517,
    kXiSrvAggregates = 4518,
    kXiSrvAggregate = 4519,
    kXiSrvAggregateKind = 4520,
    kXiSrvAggregateExpression = 4526,
    kXiSrvAggregateDistinct = 4527,
    kXiSrvAggregateText = 4528,
    kXiSrvRangeId = 4530,
    kXiSrvValues = 4531,
    kXiSrvValue = 4532,
    kXiSrvSource = 4533,
    kXiSrvOldValues = 4540,
    kXiSrvIndexName = 4542, // also the column index of a changed value
    kXiSrvStatement = 4544,
    kXiSrvChangeLogging = 4571,
    kXiSrvNotify = 4572,
    kXiSrvOldColumnName = 4577,
    kXiSrvKeepKey = 4578,
    kXiSrvServerFeature = 4582,
    kXiSrvByteCount = 4585,
    kXiSrvOpenMode = 4756,
    kXiSrvNewName = 4763,

    kXiMsgRangeQuery = 4510,
    kXiMsgRangeFetch = 4529,
    kXiMsgRangeClose = 4580,
    kXiMsgDbNew = 4557,
    kXiMsgDbOpen = 4504,
    kXiMsgDbClose = 4509,
    kXiMsgDbReset = 4556,
    kXiMsgDbSave = 4554,
    kXiMsgDbSaveAs = 4555,
    kXiMsgDbDeleteStorage = 4558,
    kXiMsgDbExecute = 4543,
    kXiMsgTxBegin = 4534,
    kXiMsgTxEnd = 4535,
    kXiMsgTxAbort = 4536,
    kXiMsgTableClear = 4579,
    kXiMsgTableReadRecord = 4541,
    kXiMsgTableInsert = 4537,
    kXiMsgTableUpdate = 4539,
    kXiMsgTableDelete = 4538,
    kXiMsgTableWatch = 4567,
    kXiMsgTableUnwatch = 4568,
    kXiMsgTableChanged = 4570,

    kXiMsgFileOpen = 4750,
    kXiMsgFileAttribute = 4751,
    kXiMsgFileClose = 4752,
    kXiMsgFileRead = 4753,
    kXiMsgFileWrite = 4754,
    kXiMsgFileDelete = 4755,
    kXiSrvAttrExists = 4757,
    kXiSrvAttrReadOnly = 4758,
    kXiSrvAttrFolder = 4759,
    kXiMsgDirCreate = 4760,
    kXiMsgDirRemove = 4761,
    kXiMsgFileRename = 4762,
    kXiMsgDirList = 4764,
    kXiMsgFileSetReadOnly = 4765,
    kXiMsgFileSize = 4766,

    kXiMsgDbOpenReply = 4701,
    kXiMsgReplyOk = 4702,
    kXiSrvEngineFlag1 = 4703,
    kXiSrvEngineFlag2 = 4704,
    kXiMsgResultSet = 4709,
    kXiSrvRecordCount = 4710,
    kXiMsgServerError = 4711,
    kXiMsgEndOfData = 4716,
};

// Message of a missing server session (argument: the database name).
constexpr int32_t kXiMsgNoServerSession = 3158;

// One request under construction: a root with anonymous properties, built
// in order. Composites nest with Begin/End.
class XiCvServerRequest {
public:
    XiCvServerRequest();
    XiCvServerRequest(const XiCvServerRequest&) = delete;
    XiCvServerRequest& operator=(const XiCvServerRequest&) = delete;

    void Begin(int32_t tag) { (void)builder_.AddProperty(tag, kXiKindComposite); }
    void End(int32_t tag) { (void)builder_.EndComposite(tag); }
    // kind is kXiKindName or kXiKindString.
    void AddText(int32_t tag, const XiString& text, XiResPropertyKind kind);
    void AddBool(int32_t tag, bool flag);
    void AddShort(int32_t tag, int32_t value); // 16 bits on the wire
    void AddLong(int32_t tag, int32_t value);
    void AddPresence(int32_t tag) { (void)builder_.AddProperty(tag, kXiKindNone); }
    // A column value by its type: dates as digit texts, Numeric as a
    // double, Binary as its bytes, others as constants.
    void AddValue(int32_t tag, const XiValue& value);
    void AddExpression(int32_t tag, const XiExpr& expression);
    void AddBinary(int32_t tag, const void* bytes, uint32_t size);

    const XiResNode& Root() const noexcept { return builder_.Root(); }
    // For definitions that write themselves into the request.
    XiResNodeBuilder& Builder() noexcept { return builder_; }

    // Hands the request to the application's session and waits for the
    // reply; empty without an application, a session or a reply.
    XiResNode Send() const;

private:
    XiResNodeBuilder builder_;
};

// Whether the application has a server session (false without an
// application).
bool HasServerSessionNow();

// The reply's property at the index, or null past its end (also for an
// empty reply).
const XiResNodeImp* ReplyPropertyAt(const XiResNode& reply, int32_t index);
// The first property's tag; 0 for an empty reply or one without properties.
int32_t FirstReplyTag(const XiResNode& reply);
// The first property of the tag among the reply's properties, or null.
const XiResNodeImp* FindReplyProperty(const XiResNode& reply, int32_t tag);
// The text of a name or string property; false (out empty) for any other
// kind or a missing value.
bool ReplyText(const XiResNodeImp* property, XiString& out);
// For a reply that is not empty: true, with the server's error text, when
// its first property is the server's error (4711); false otherwise.
bool ReplyServerError(const XiResNode& reply, XiString& text);
// The number of an integer, long, boolean or expression property; false
// for other kinds.
bool ReplyNumber(const XiResNodeImp* property, int32_t& out);

// A value property of a reply into a column by the column's type: a
// Binary column takes the binary data, any other the evaluated expression
// (or the plain value). A property of an unfit kind leaves the column.
void TakeReplyValue(XiDbColumnImp& column, const XiResNodeImp& property);
