#pragma once

// Fixtures of the report expression tests: a memory table whose row gives
// the column nodes real columns, a node that counts its evaluations and can
// stand for a deferred part (the page number of a run), and readers of
// values and system expressions as text.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/expr/expr_node.h"
#include "core/values/value.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_expression.h"

namespace rwtest {

// A leaf that hands out a value of its own and counts how often it is
// evaluated; with deferred set it answers IsDeferred as a page number does.
class ProbeNode : public XiRwExprImp {
    XI_TYPE_KIND(ProbeNode, XiRwExprImp)

public:
    ProbeNode(const XiValue& value, bool deferred) : XiRwExprImp(0), value_(value), deferred_(deferred) {}

    uint32_t GetType() override { return static_cast<uint32_t>(value_->GetTypeCode()); }
    XiValueType GetTypeHandle() override { return value_->GetType(); }
    bool IsDeferred() override { return deferred_; }
    XiValue Evaluate(uint32_t) override {
        ++evaluations;
        return value_;
    }
    XiRwExprImp* Clone() override { return new ProbeNode(value_, deferred_); }
    XiExpr MakeFilterExpr(const XiString&) override { return XiExpr(); }
    // A deferred part stays itself when frozen.
    XiRwExpr Freeze() override { return deferred_ ? XiRwExpr(this) : XiRwExprImp::Freeze(); }

    int evaluations = 0;

private:
    XiValue value_;
    bool deferred_;
};

inline XiHandle<ProbeNode> Probe(const XiValue& value, bool deferred = false) {
    return XiHandle<ProbeNode>(new ProbeNode(value, deferred));
}

// The value as "null" or its text.
inline std::string TextOf(const XiValue& value) {
    if (value.IsEmpty())
        return "<none>";
    if (value->IsNull())
        return "null";
    return value.AsString().c_str();
}

// The system expression's script text; "<none>" for an empty handle.
inline std::string ScriptOf(const XiExpr& expr) {
    if (expr.IsEmpty())
        return "<none>";
    XiString text;
    expr->ToTextAs(text, kXiTextScript);
    return text.c_str();
}

// A value type of the code with an empty name (Numeric: length 10 and the
// decimals given).
inline XiValueType TypeOf(int32_t code, int32_t decimals = 0) {
    return XiValueType(new XiValueTypeImp(XiString(), code, decimals));
}

// One field per (name, type) in a memory table, and one row of the table:
// its columns are the ones the nodes read.
class TableRow {
public:
    TableRow(const char* table, const std::vector<std::pair<const char*, XiValueType>>& fields) {
        table_ = XiMake<XiDbMemoryTableImp>(XiString(table), nullptr, false);
        for (const auto& [name, type] : fields)
            EXPECT_TRUE(table_->AddField(XiDbField(new XiDbFieldImp(XiString(name), type)), true));
        row_ = XiDbRow(new XiDbRowImp(*table_));
    }

    XiHandle<XiDbColumnImp> Column(const char* name) const {
        XiHandle<XiDbColumnImp> column = row_->FindColumn(XiString(name));
        EXPECT_TRUE(column.IsSet()) << name;
        return column;
    }
    // Stores the native value into the column (converted to its type).
    template <class T> void Set(const char* name, T value) {
        XiValue held = Column(name)->GetValue();
        held.AssignValue(XiValue(value));
    }
    void SetNull(const char* name) { Column(name)->GetValue()->SetNull(true); }
    // A column node of the query.
    XiRwExpr Node(const char* name, const char* query, uint16_t position = 0) const {
        return XiRwExpr::MakeColumn(Column(name), XiString(query), position);
    }

private:
    XiHandle<XiDbMemoryTableImp> table_;
    XiDbRow row_;
};

// Dates and times read by fixed patterns during a test.
class FixedPatterns {
public:
    FixedPatterns() : date_(XiDateTimeImp::GetDateFormat()), time_(XiDateTimeImp::GetTimeFormat()) {
        XiDateTimeImp::SetDateFormat("YYYY/MM/DD");
        XiDateTimeImp::SetTimeFormat("HH:mm:ss.SSS");
    }
    ~FixedPatterns() {
        XiDateTimeImp::ClearFormats();
        XiDateTimeImp::SetDateFormat(date_.c_str());
        XiDateTimeImp::SetTimeFormat(time_.c_str());
    }

private:
    XiString date_;
    XiString time_;
};

} // namespace rwtest
