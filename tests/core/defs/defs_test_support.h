#pragma once

// Fixtures of the definition-language tests: a string set of fixed texts, a
// stream that serves a prebuilt node tree the way a reader of a lazy source
// does, a client that records its notices, and small makers of definitions
// and nodes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/source_offset.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/values/value.h"

namespace defstest {

// Texts by id, as a project's string definitions would give them.
class FixedStringSet : public XiStringSet {
public:
    explicit FixedStringSet(std::map<int32_t, std::string> texts) : texts_(std::move(texts)) {}
    XiString Answer(XiStringId id) override {
        auto found = texts_.find(id);
        return found == texts_.end() ? XiString() : XiString(found->second.c_str());
    }

private:
    std::map<int32_t, std::string> texts_;
};

// Loads the message texts the reader and schema tests look for, and empties
// the table again afterwards.
class WithMessageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new FixedStringSet({
            {600, "%s is not a composite"},
            {602, "Bad value %s for %s"},
            {604, "Include %s of %s not found"},
            {618, "Unknown property %s in %s"},
            {619, "%s is not simple"},
            {621, "Read past the end"},
            {625, "Wrong kind for %s"},
            {626, "Missing %s in %s"},
            {627, "Repeated %s in %s"},
            {664, "Cannot open %s"},
            {689, "Empty expression"},
        }));
    }
    void TearDown() override { ClearStringTable(); }
};

inline XiResProperty Prop(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiMake<XiResPropertyImp>(XiString(name), id, kind);
}

inline XiHandle<XiResCompositePropertyImp> Composite(const char* name, XiResKeywordId id) {
    return XiMake<XiResCompositePropertyImp>(XiString(name), id);
}

inline XiResNode NodeOf(const XiResProperty& definition, int32_t order = 1) {
    return XiMake<XiResNodeImp>(definition, order, false);
}

// A node with a value, added under the parent with a parent link.
inline XiResNode AddValue(const XiResNode& parent, const XiResProperty& definition, const XiValue& value) {
    XiResNode node = NodeOf(definition, definition->GetOrdinal());
    if (value.IsSet()) {
        EXPECT_TRUE(node->SetValue(value));
    }
    parent->AddChild(node, kXiLinkParent);
    return node;
}

inline XiResNode AddNode(const XiResNode& parent, const XiResProperty& definition) {
    XiResNode node = NodeOf(definition, definition->GetOrdinal());
    parent->AddChild(node, kXiLinkParent);
    return node;
}

// The errors a group collected, as "code: message" lines.
inline std::vector<std::string> Errors(const XiHandle<XiErrorGroupImp>& group) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < group->GetErrorCount(); ++i) {
        XiErrorImp* error = group->GetErrorAt(i);
        lines.push_back(std::to_string(error->GetCode()) + ": " + error->GetMessage().c_str());
    }
    return lines;
}

// Serves the children of a source tree depth first, one child of the
// composite being read per ReadNode, each as a fresh copy carrying a file
// reference ("a.qnp", line = its place in preorder + 1). Optionally records
// offsets from which single nodes are read again.
class TreeStream : public XiResStreamImp {
    XI_TYPE_KIND(TreeStream, XiResStreamImp)

public:
    TreeStream(const XiResNode& source, bool text, const XiError& errors, bool recordOffsets = false)
        : XiResStreamImp(errors), source_(source), text_(text), recordOffsets_(recordOffsets) {
        Flatten(source.Get());
        stack_.push_back({source.Get(), 0});
    }

    bool IsText() override { return text_; }
    void GetSourceName(XiString& out) override { out = "a.qnp"; }

    bool ReadNode(const XiResProperty& parentDefinition, const XiHandle<XiResScopeImp>& context,
                  XiResNode& out) override {
        lastContext_ = context;
        ++reads_;
        if (seek_ >= 0) {
            out = Copy(flat_[seek_], parentDefinition);
            seek_ = -1;
            return true;
        }
        if (stack_.empty())
            return false;
        Frame& top = stack_.back();
        if (top.index >= top.node->GetChildCount()) {
            stack_.pop_back();
            return false;
        }
        XiResNodeImp* next = top.node->ChildAt(top.index++);
        out = Copy(next, parentDefinition);
        if (next->GetKind() == kXiKindComposite)
            stack_.push_back({next, 0});
        return true;
    }

    XiExpr& ReadExpression(XiExpr& out, const XiHandle<XiResScopeImp>&, const XiString&) override {
        out.Reset();
        return out;
    }

    void MakeErrorReference(XiResErrorReference& out) override {
        out = XiMake<XiResFileReferenceImp>(XiString("a.qnp"), line_, XiString());
    }

    bool SeekOffset(const XiResOffset& offset) override {
        if (!offset.HoldsKind<XiResOffsetTextImp>())
            return false;
        seek_ = static_cast<int32_t>(XiHandle<XiResOffsetTextImp>::Cast(offset)->GetFilePosition());
        return seek_ < static_cast<int32_t>(flat_.size());
    }

    void EndRead() override { ++endReads_; }
    void AssignNodeNumber(const XiResNode& node) override { node->SetOrder(99); }

    int32_t endReads_ = 0;
    int32_t reads_ = 0;
    XiHandle<XiResScopeImp> lastContext_;

private:
    struct Frame {
        XiResNodeImp* node;
        int32_t index;
    };

    void Flatten(XiResNodeImp* node) {
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            flat_.push_back(node->ChildAt(i));
            Flatten(node->ChildAt(i));
        }
    }

    XiResNode Copy(XiResNodeImp* from, const XiResProperty& parentDefinition) {
        int32_t place = 0;
        while (flat_[place] != from)
            ++place;
        line_ = static_cast<uint32_t>(place + 1);
        XiResNode copy = XiMake<XiResNodeImp>(from->GetProperty(), from->GetOrder(), false);
        if (from->GetValue().IsSet()) {
            EXPECT_TRUE(copy->SetValue(from->GetValue()));
        }
        copy->SetExpression(from->GetExpression());
        copy->SetSourceReference(XiMake<XiResFileReferenceImp>(XiString("a.qnp"), line_, XiString()));
        if (recordOffsets_) {
            XiResOffset offset = XiMake<XiResOffsetTextImp>(static_cast<uint32_t>(place));
            offset->SetStream(XiResStream(this));
            offset->SetDefinition(parentDefinition);
            copy->SetOffset(offset);
        }
        return copy;
    }

    XiResNode source_;                // the tree served
    std::vector<XiResNodeImp*> flat_; // its nodes in preorder
    std::vector<Frame> stack_;        // composites being read
    bool text_;
    bool recordOffsets_;
    int32_t seek_ = -1; // preorder place of the node to read again
    uint32_t line_ = 0; // line of the node read last
};

// One notice as a client saw it.
struct Seen {
    std::string client;
    uint32_t change;
    uint32_t kind;
    XiResNodeImp* node;
    XiResNodeImp* via;
};

class RecordingClient : public XiResNodeClientImp {
    XI_TYPE_KIND(RecordingClient, XiImp)

public:
    RecordingClient(std::string name, std::vector<Seen>* log, uint32_t mode = 0)
        : XiResNodeClientImp(mode), name_(std::move(name)), log_(log) {}

    void NodeUpdated(const XiResNode&, const XiResNodeUpdate& notice) override {
        log_->push_back({name_, notice->Change, notice->Kind, notice->Node.Get(), notice->Via.Get()});
        if (onUpdate)
            onUpdate();
    }
    void Detach() override {}
    void NodeDestroyed() override { ++destroyed; }

    std::function<void()> onUpdate;
    int32_t destroyed = 0;

private:
    std::string name_;
    std::vector<Seen>* log_;
};

} // namespace defstest
