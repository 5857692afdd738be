/*
 * Walks the entries of one folder that match a mask and hands each one's data to script variables.
 * Execute splits the pattern, opens the folder's listing and resets the position, then leaves the
 * loop to the base class. First, Next and GetCount work on a list of matches that Lists builds
 * once, on first need. This state belongs to the latest Execute, so these methods give entries
 * only after it has run.
 */
#include "actions/util/files_iterate_action.h"

#include <fnmatch.h>

#include <cassert>
#include <cstring>
#include <string>

#include "actions/util/action_reading.h"
#include "core/date_time.h"
#include "core/defs/resource_reader.h"
#include "script/model/action_factory.h"

namespace {

// These numbers are local to the statement: 3315 is the size here but the time in the file
// attribute query, and 3855 is the date here.
constexpr XiResKeywordId kKwPattern = 3090;
constexpr XiResKeywordId kKwName = 3058;
constexpr XiResKeywordId kKwDirectory = 3652;
constexpr XiResKeywordId kKwDate = 3855;
constexpr XiResKeywordId kKwSize = 3315;

XiResActionImp* Create(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiCvActionFilesIterateImp(reader, context);
}

// Targets are optional: one that is absent or unusable is skipped without an error. The others are
// evaluated to a value that stands for the variable, and the assignment goes through it.
void Assign(ActionExpression& target, const XiResVariableContext& context, const XiValue& value) {
    if (!UtilUsable(target) || context.IsEmpty())
        return;
    XiValue place;
    target.Evaluate(place, context, true);
    if (place.IsSet())
        place.AssignValue(value);
}

bool IsDotEntry(const XiString& name) {
    return std::strcmp(name.c_str(), ".") == 0 || std::strcmp(name.c_str(), "..") == 0;
}

} // namespace

XiCvActionFilesIterateImp::XiCvActionFilesIterateImp(XiResourceImp& reader,
                                                     const XiResVariableContext& context) {
    caption1 = XiString("Files");
    UtilReadProperties(reader,
                       {{kKwPattern, &pattern},
                        {kKwName, &nameTarget},
                        {kKwDirectory, &directoryTarget},
                        {kKwDate, &dateTarget},
                        {kKwSize, &sizeTarget}},
                       [&](XiResKeywordId) { return ReadBaseProperty(reader, context); });
}

XiCvActionFilesIterateImp::XiCvActionFilesIterateImp(const XiCvActionFilesIterateImp& other)
    : XiCvActionBaseIterateImp(other), pattern(other.pattern), nameTarget(other.nameTarget),
      directoryTarget(other.directoryTarget), dateTarget(other.dateTarget), sizeTarget(other.sizeTarget) {
    caption1 = other.caption1;
}

void XiCvActionFilesIterateImp::Bind(const XiResVariableContext& context) {
    XiCvActionBaseIterateImp::Bind(context);
    UtilBindPresent(context, {&pattern, &nameTarget, &directoryTarget, &dateTarget, &sizeTarget});
}

void XiCvActionFilesIterateImp::SplitPattern(const XiString& text, XiString& folder, XiString& mask) {
    const std::string whole = text.c_str();
    const size_t cut = whole.find_last_of("/\\");
    if (cut == std::string::npos) {
        folder = XiString(".");
        mask = text;
    } else {
        // A separator right at the start (or after a drive letter) stays
        // with the folder: "/" is the root, not an empty name.
        const bool keep = cut == 0 || (cut == 2 && whole[1] == ':');
        // With "/a*" the cut is at 0 and the folder is "/"; with "c:\a*" it is at 2 and the folder
        // is "c:\". Elsewhere the separator is dropped.
        folder = XiString(whole.substr(0, keep ? cut + 1 : cut).c_str());
        mask = XiString(whole.substr(cut + 1).c_str());
    }
    // "/tmp/" leaves an empty mask, which would match no entry name; "*" lists the whole folder.
    if (mask.IsEmpty())
        mask = XiString("*");
}

ExecuteStatus XiCvActionFilesIterateImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    const XiString text = UtilUsable(pattern) ? XiArgumentText(pattern, context) : XiString();
    // The old state is dropped before the early returns below, so that after a refused pattern
    // GetCount gives 0 and Next gives false, not entries of the previous run.
    runContext_ = context;
    listing_.Reset();
    matches_.clear();
    listed_ = false;
    cursor_ = 0;
    if (text.IsEmpty()) {
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    XiString folder;
    SplitPattern(text, folder, mask_);
    listing_ = CreateDirFor(folder);
    if (listing_.IsEmpty()) {
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    caption2 = text;
    return XiCvActionBaseIterateImp::Execute(context, result);
}

void XiCvActionFilesIterateImp::Lists() {
    if (listed_ || listing_.IsEmpty())
        return;
    // Set before the filtering so that the listing is filtered once per execution; a second pass
    // would append the same indexes again.
    listed_ = true;
    const int32_t count = listing_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const XiFsDirEntry& entry = listing_->GetEntry(i);
        // "*.TXT" takes "a.txt" because of FNM_CASEFOLD. Without FNM_PERIOD, "*" also takes names
        // that begin with a dot, which is why "." and ".." need their own test.
        if (!IsDotEntry(entry.name) && fnmatch(mask_.c_str(), entry.name.c_str(), FNM_CASEFOLD) == 0)
            matches_.push_back(i);
    }
}

int32_t XiCvActionFilesIterateImp::GetCount() {
    Lists();
    return static_cast<int32_t>(matches_.size());
}

bool XiCvActionFilesIterateImp::First() {
    // No rewind is needed, as Execute has already set the cursor to 0.
    return Next();
}

bool XiCvActionFilesIterateImp::Next() {
    Lists();
    if (cursor_ >= matches_.size())
        return false;
    // Matches come only from the listing of this execution.
    assert(listing_.IsSet() && matches_[cursor_] < listing_->GetCount());
    // The cursor moves on before the targets are assigned, so it points at the following match
    // while the body runs.
    const XiFsDirEntry& entry = listing_->GetEntry(matches_[cursor_++]);
    Assign(nameTarget, runContext_, XiValue(entry.name));
    Assign(directoryTarget, runContext_, XiValue(entry.attributes & kXiFsAttrDirectory));
    // Tested here as well as in Assign, to avoid making a date object that no target takes.
    if (UtilUsable(dateTarget))
        Assign(dateTarget, runContext_, XiValue(XiMake<XiDateTimeImp>(static_cast<time_t>(entry.time))));
    Assign(sizeTarget, runContext_, XiValue(entry.size));
    return true;
}

bool XiCvActionFilesIterateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create);
}
