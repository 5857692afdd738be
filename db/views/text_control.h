#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"

// What database-side code (formatting, validation, input checks) reads and
// changes of whatever holds an edited value's text: a field or cell on
// screen, or a text buffer off screen.
class XiDbTextControlImp : public XiImp {
public:
    ~XiDbTextControlImp() override = default;

    virtual XiString GetText() const = 0;
    virtual void GetSelection(int32_t& start, int32_t& end) const = 0;
    virtual bool GetFlag() const = 0;
    virtual void SetText(const XiString& text) = 0;
    virtual void SetSelection(int32_t start, int32_t end) = 0;
    // A yes/no state of an on-screen control; nothing off screen.
    virtual void SetFlag(bool) {}
    virtual void SetMaxLength(int32_t length) = 0;
    // Told before an editing rule changes the text (true: it changes);
    // nothing off screen.
    virtual void MarkChanged(bool) {}
    // An on-screen control that moves on to the next one once its mask is
    // full; never off screen.
    virtual bool IsAutoTab() const { return false; }
};

// An off-screen text: no selection (always 0 to 0), no flag, no length limit.
class XiDbStringControlImp : public XiDbTextControlImp {
    XI_TYPE_OWN(XiDbStringControlImp)
    XI_POOLED(XiDbStringControlImp, 25)

public:
    XiDbStringControlImp() = default;

    XiString GetText() const override { return text_; }
    void GetSelection(int32_t& start, int32_t& end) const override { start = end = 0; }
    bool GetFlag() const override { return false; }
    void SetText(const XiString& text) override { text_ = text; }
    void SetSelection(int32_t, int32_t) override {}
    void SetMaxLength(int32_t) override {}

private:
    XiString text_; // empty at construction
};

// An off-screen text with a selection, kept as given (not clamped to the text).
class XiDbStringControlSelectionImp : public XiDbStringControlImp {
    XI_TYPE_OWN(XiDbStringControlSelectionImp)
    XI_POOLED(XiDbStringControlSelectionImp, 25)

public:
    XiDbStringControlSelectionImp() = default;

    void GetSelection(int32_t& start, int32_t& end) const override {
        start = start_;
        end = end_;
    }
    void SetSelection(int32_t start, int32_t end) override {
        start_ = start;
        end_ = end;
    }

private:
    int32_t start_ = 0;
    int32_t end_ = 0;
};
