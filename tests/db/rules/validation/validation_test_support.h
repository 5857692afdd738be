#pragma once

// Fixtures of the validation rule tests: an edited control that counts its
// change notices and may move on by itself, key typing, and message texts
// that show their id and arguments.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "db/fileeng/validation.h"
#include "tests/db/core/db_test_support.h"

namespace validtest {

// An on-screen control as far as rules see it.
class EditControl : public XiDbStringControlSelectionImp {
public:
    explicit EditControl(bool autoTab = false) : autoTab_(autoTab) {}
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }

    void MarkChanged(bool) override { ++changes; }
    bool IsAutoTab() const override { return autoTab_; }

    int changes = 0;

private:
    bool autoTab_;
};

inline std::string TextOf(const XiDbTextControlImp& control) {
    return control.GetText().c_str();
}

inline std::string TextOf(const XiString& text) {
    return text.c_str();
}

inline std::string TextOf(const XiValue& value) {
    return value.IsEmpty() ? "<none>" : (value->IsNull() ? "<null>" : value.AsString().c_str());
}

// A message as the id texts show it, without the unused conversions.
inline std::string MessageOf(const XiError& errors) {
    std::string text = errors->GetMessage().c_str();
    while (text.size() >= 3 && text.compare(text.size() - 3, 3, "|%s") == 0)
        text.resize(text.size() - 3);
    return text;
}

// Types each key; answers the keys that were passed on (as the filter left them).
inline std::vector<int32_t> Type(XiDbValidateImp& validator, const std::vector<int32_t>& keys) {
    std::vector<int32_t> passed;
    for (int32_t key : keys)
        if (validator.FilterKey(0, key))
            passed.push_back(key);
    return passed;
}

// The characters of the text as keys.
inline std::vector<int32_t> KeysOf(const std::string& text) {
    std::vector<int32_t> keys;
    for (char c : text)
        keys.push_back(static_cast<unsigned char>(c));
    return keys;
}

inline XiValue Typed(int32_t code) {
    XiValueType type(new XiValueTypeImp(code));
    XiValue value(type);
    value->SetNull(true);
    return value;
}

inline XiValue Of(int32_t code, const char* text) {
    XiValue value = Typed(code);
    value.AssignValue(XiValue(text));
    return value;
}

class ValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new dbtest::IdTexts);
        XiDbValidateDefImp::SetShowNullAsBlank(false);
    }
    void TearDown() override {
        XiDbValidateDefImp::SetShowNullAsBlank(false);
        ClearStringTable();
    }

    // A validator of the rule (held by a handle) over a new control.
    XiDbValidate Edit(XiDbValidateDefImp& rule, bool autoTab = false) {
        control = XiHandle<EditControl>(new EditControl(autoTab));
        XiDbValidate validator;
        rule.CreateValidator(validator, XiDbTextControl(control));
        return validator;
    }

    XiHandle<EditControl> control;
};

} // namespace validtest
