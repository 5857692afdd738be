#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/string.h"
#include "core/values/value.h"
#include "platform/automation/automation.h"
#include "script/model/com_types.h"

// The one process-wide automation dispatcher: the argument block of the call
// being made, the conversion of script values into VARIANTs and back, the
// dispatch call, error texts, object creation by ProgID and the reading of
// an object's type data. Not reentrant: a call is prepared (BeginCall and the
// argument routines), made (Invoke) and read back before the next begins.
// Arguments are stored from the end of the array, so that the last script
// argument is element 0. GUI thread only.
class XiCOMDispatcher {
public:
    static XiCOMDispatcher& Get();

    XiCOMDispatcher() = default;
    ~XiCOMDispatcher();
    XiCOMDispatcher(const XiCOMDispatcher&) = delete;
    XiCOMDispatcher& operator=(const XiCOMDispatcher&) = delete;

    // Clears the arguments and prepares room for n of them. The type data
    // consulted for the expected argument types is the called object's own
    // (empty: the routines' own types are used). Always true.
    bool
    BeginCall(plat::IDispatch* interface, uint16_t invokeKind, const XiString& member, int32_t count,
              const XiHandle<XiResCOMObjectStructureImp>& typeInfo = XiHandle<XiResCOMObjectStructureImp>());
    // The type the called member's type data states for the next parameter
    // replaces t (unless it is VT_VARIANT); true while the room holds it.
    bool ExpectedArgumentType(plat::VARTYPE& t);

    // Each stores one argument; false (nothing stored) when the room is
    // exceeded or the expected type does not take the value.
    bool AddMissingArgument();
    bool AddDispatchArgument(plat::IDispatch* interface);
    bool AddShortArgument(int16_t value);
    bool AddLongArgument(int32_t value);
    bool AddFloatArgument(float value);
    bool AddDoubleArgument(double value);
    bool AddStringArgument(const XiString& text);
    bool AddBooleanArgument(bool value, bool byReference);
    bool AddDateArgument(double oleDate, bool byReference);
    bool AddCharArgument(uint8_t value);
    // Exactly the routine's own type; for callers outside the script language.
    bool AddShortArgumentExact(int16_t value);
    bool AddUnsignedShortArgument(uint16_t value);
    bool AddLongArgumentExact(int32_t value);
    bool AddUnsignedLongArgument(uint32_t value);
    bool AddSignedByteArgument(int8_t value);
    bool AddByteArgument(uint8_t value);
    bool AddStringArgumentExact(const XiString& text);
    // A rectangular array of ShortInt or LongInt as a VT_INT safe array, one
    // bound per dimension (lower bound 0); false for an empty or jagged array.
    bool AddArrayArgument(const XiValue& array);

    // Calls the member; false with the error text (unchanged when the name
    // is unknown to the object). A server exception's description replaces
    // the text "Exception occurred.".
    bool Invoke(plat::IDispatch* interface, uint16_t invokeKind, const XiString& member, XiString& errorText,
                bool resultWanted);

    // One per argument, in script order, after a successful Invoke; false
    // only when every argument has been read. The target keeps its own type.
    bool ReadBackString(const XiValue& target);
    bool ReadBackShort(const XiValue& target);
    bool ReadBackLong(const XiValue& target);
    bool ReadBackFloat(const XiValue& target);
    bool ReadBackDouble(const XiValue& target);
    bool ReadBackBoolean(const XiValue& target);
    bool ReadBackDate(const XiValue& target);
    bool ReadBackChar(const XiValue& target);

    // The result in the target code's raw form: 0 text (at most size - 1
    // bytes and a 0), 2 int16_t, 3 int32_t, 4 float, 5 double, 6 int32_t 0/1,
    // 7 and 8 an XiHandle<XiDateTimeImp>. False when the result does not convert.
    bool GetResultAs(int32_t typeCode, void* buffer, int32_t size) const;
    // The script value type code of the result; -1 when none fits.
    int32_t ResultTypeCode() const;
    int32_t ResultTextLength() const;
    // The result into the value, which keeps its type; an object result is
    // attached to the automation object the value holds. True on success.
    bool ConvertResult(const XiValue& target);
    // "COM Error!" with the code, its meaning, the source and description.
    static void FormatComError(XiString& out, plat::HRESULT code, const XiString& source,
                               const XiString& description);
    // The same text in a message box with an OK button, for callers that
    // show a failure to the user rather than to an error receiver.
    static void ReportComError(plat::HRESULT code, const XiString& source, const XiString& description);
    void ClearArguments();

    // The object of the ProgID on this machine (empty server) or the one
    // named; one reference goes to the caller. Its type data becomes the
    // dispatcher's (TypeInformation). Null, with the error text when there
    // is one, when it cannot be made.
    plat::IDispatch* CreateObject(const XiString& progId, XiString& errorText, const XiString& server);
    plat::IDispatch* CreateInstance(const plat::CLSID& clsid, XiString& errorText, const XiString& server);
    // The type data of the interface; empty when it has none. The system
    // never asks the user to look for a type library.
    void ReadTypeInformation(XiHandle<XiResCOMObjectStructureImp>& out, plat::IDispatch* interface,
                             const XiString& name, bool ask);
    std::shared_ptr<const plat::TypeLibrary> LoadRegisteredTypeLibrary(const XiString& progId);
    bool FindTypeLibraryPath(const XiString& progId, XiString& path);
    void ProgIdFromClsid(XiString& out, const plat::CLSID& clsid);
    void ListCreatableProgIds(XiStringArray& out);
    bool HasTypeMembers(const XiString& progId, const XiString& server);
    // The text for a failure code.
    static void ErrorText(XiString& out, plat::HRESULT code);

    // --- The call names of the workbook transfer (forwards to the above) ---
    bool PrepareCall(plat::IDispatch* object, uint16_t invokeKind, const XiString& member, int32_t count) {
        return BeginCall(object, invokeKind, member, count);
    }
    bool AddShortArg(int16_t value) { return AddShortArgumentExact(value); }
    bool AddLongArg(int32_t value) { return AddLongArgumentExact(value); }
    bool AddStringArg(const XiString& text) { return AddStringArgumentExact(text); }
    bool AddBoolArg(bool value, bool byReference) { return AddBooleanArgument(value, byReference); }
    int32_t GetResultType() const { return ResultTypeCode(); }
    // As GetResultAs; target type 3 of an object result gives the object
    // (plat::IDispatch*, one reference for the caller) instead of a number.
    bool GetResult(int32_t typeCode, void* buffer, int32_t size);
    // A class that only this dispatcher creates, looked up by its ProgID
    // before the process-wide registry; other dispatchers never see it.
    void AddOwnClass(const plat::AutomationClass& cls);

    // The type data of the object created last, and whether it was read.
    const XiHandle<XiResCOMObjectStructureImp>& GetTypeInformation() const noexcept { return typeInfo_; }
    bool IsTypeInformationReady() const noexcept { return typeInfoReady_ != 0; }
    // The argument block and result of the latest call (for inspection).
    const plat::DISPPARAMS& GetArguments() const noexcept { return arguments_; }
    const plat::VARIANT& GetResult() const noexcept { return result_; }

private:
    plat::VARIANT* NextSlot();
    // Stores the value (size bytes) in the next slot under the tag; a
    // by-reference tag stores a new cell holding it.
    bool Store(plat::VARTYPE tag, const void* value, size_t size);
    // Expected type of a routine; false when the room is exceeded.
    bool Expect(plat::VARTYPE preset, plat::VARTYPE& expected);
    bool AddExact(plat::VARTYPE type, const void* value, size_t size);
    // The slot at the read-back cursor; null when the cursor is exhausted.
    plat::VARIANT* ReadSlot();
    void ReadText(const plat::VARIANT& slot, const XiValue& target);
    void WalkType(XiResCOMObjectStructureImp& structure, const plat::TypeInterface& type);

    std::vector<plat::VARIANT> slots_;               // room slots, zeroed
    plat::DISPPARAMS arguments_;                     // over slots_
    int32_t room_ = 0;                               // announced by BeginCall
    int32_t added_ = 0;                              // arguments stored so far
    plat::DISPID putId_ = plat::DISPID_PROPERTYPUT;  // named argument of a put
    plat::VARIANT result_;                           // of the latest call
    uint8_t typeInfoReady_ = 0;                      // set by ReadTypeInformation
    XiHandle<XiResCOMObjectStructureImp> typeInfo_;  // of the object created last
    XiHandle<XiResCOMObjectStructureImp> callTypes_; // of the object being called
    int32_t cursor_ = -1;                            // read-back slot
    XiString member_;                                // name being called
    uint16_t invokeKind_ = plat::DISPATCH_METHOD;
    std::vector<plat::AutomationClass> ownClasses_; // created by this dispatcher only
};

// The automation caller of the database transfer: the same dispatcher.
using XiCOMDispatchCaller = XiCOMDispatcher;
