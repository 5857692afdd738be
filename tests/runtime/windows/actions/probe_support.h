#pragma once

// What the Xvfb probes of the runtime windows share: action groups that
// print a label, definition builders and a project of one window.

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/geometry.h"
#include "project/project.h"
#include "script/model/action.h"

namespace probe {

constexpr XiResKeywordId kLabel = 9001; // the probes' own action text

// Prints its label when it runs, then does what the probe asks for it.
class LabelAction : public XiResActionImp {
    XI_TYPE_KIND(LabelAction, XiResActionImp)

public:
    explicit LabelAction(std::string label) : label_(std::move(label)) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        std::printf("%s\n", label_.c_str());
        std::fflush(stdout);
        if (AfterRun())
            AfterRun()(label_);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<LabelAction>(label_); }
    static std::function<void(const std::string&)>& AfterRun() {
        static std::function<void(const std::string&)> after;
        return after;
    }

private:
    std::string label_;
};

// The group creator: a group's label is its kLabel property.
inline XiResActionImp* MakeLabel(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    std::string label;
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (reader.GetKeywordId() == kLabel)
                label = reader.GetString().c_str();
    }
    return new LabelAction(label);
}

inline void AddInt(XiResNodeBuilder& b, XiResKeywordId id, XiResPropertyKind kind, int32_t value) {
    b.AddProperty(id, kind);
    (void)b.SetValue(XiValue(value));
}

inline void AddText(XiResNodeBuilder& b, XiResKeywordId id, const char* text) {
    b.AddProperty(id, kXiKindString);
    (void)b.SetValue(XiValue(text));
}

// A window definition at the place (top, left, bottom, right) with the title.
inline void AddPlace(XiResNodeBuilder& b, const XiRect& place) {
    AddInt(b, 1513, kXiKindInteger, place.top);
    AddInt(b, 1514, kXiKindInteger, place.left);
    AddInt(b, 1515, kXiKindInteger, place.bottom);
    AddInt(b, 1516, kXiKindInteger, place.right);
}

// The project of the definitions given by name (a window's, a popup menu's).
class Project : public XiResProjectImp {
public:
    using Definitions = std::vector<std::pair<const char*, XiResNode (*)()>>;
    Project(const XiError& errors, Definitions definitions)
        : XiResProjectImp(XiString("/nowhere/probe"), errors, XiString(), XiString(), XiString(), XiString()),
          errors_(errors), definitions_(std::move(definitions)) {}
    void FindResource(XiResource& out, const XiString& name, int32_t, const XiString&, const int32_t*,
                      uint8_t) override {
        Find(out, name);
    }
    void GetResource(XiResource& out, const XiString& name, int32_t, const XiString&, uint8_t) override {
        Find(out, name);
    }

private:
    void Find(XiResource& out, const XiString& name) const {
        out.Reset();
        for (const auto& [known, definition] : definitions_)
            if (std::strcmp(name.c_str(), known) == 0)
                out = XiMake<XiResourceImp>(definition(), errors_);
    }

    XiError errors_;
    Definitions definitions_;
};

} // namespace probe
