#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/string.h"
#include "script/reader/token.h"

// A growable stack of 32-bit values: the operator stack of the expression
// builder and the conditional-state stack of the preprocessor. Storage is
// made on the first push (one step of values) and grows when a push finds it
// full: by one step while it holds up to one step, then by its own size. Pop and Top trust the caller to test
// IsEmpty first.
class XiIntStack {
public:
    explicit XiIntStack(int32_t step = 50) noexcept : step_(step) {}
    ~XiIntStack() { delete[] data_; }

    XiIntStack(const XiIntStack&) = delete;
    XiIntStack& operator=(const XiIntStack&) = delete;

    void Push(int32_t value) {
        if (count_ == capacity_)
            Grow();
        data_[count_++] = value;
    }
    int32_t Pop() noexcept { return data_[--count_]; }
    int32_t Top() const noexcept { return data_[count_ - 1]; }
    void Clear() noexcept { count_ = 0; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    int32_t GetCount() const noexcept { return count_; }
    int32_t GetCapacity() const noexcept { return capacity_; }
    // Makes storage for the capacity now (the preprocessor starts with 10).
    void Reserve(int32_t capacity);
    // Takes over the other's values and storage; the other becomes empty.
    void TakeFrom(XiIntStack& other) noexcept;

private:
    void Grow();

    int32_t* data_ = nullptr; // storage, null until the first push
    int32_t capacity_ = 0;    // values the storage holds
    int32_t count_ = 0;       // values in use
    int32_t step_;            // growth step
};

// One row of the operator table of the expression builder, indexed by token
// operator code (0 to 47).
struct XiTokenOperatorRow {
    int32_t operatorCode; // expression operator code; 0 for brackets, marker and comma
    int32_t precedence;   // 0 binds tightest, 15 loosest
    bool rightAssoc;
    bool unary;
};

// The row of a token operator code (0 to 47).
const XiTokenOperatorRow& XiTokenOperatorTable(int32_t tokenCode) noexcept;

// The definitions of the call statements one reader reads ("Assign{
// Target(t) Value(v) }" in a list of actions): the call's name, and for each
// argument its name, its place among the arguments as the id and its rank
// among the names given first as the ordinal. All of that follows from the
// call's name and its arguments' names in written order, repeats included, so
// every statement written with the same names (byte for byte) shares one
// definition, and each argument's definition is shared by every statement
// whose names agree up to it. A definition that a finished statement holds is
// never changed again; one still growing serves only to find the names
// already read. Owned by the reader; what it made lives as long as a node
// holds it.
class XiResCallShapes {
    struct Shape;

public:
    XiResCallShapes();
    ~XiResCallShapes();

    XiResCallShapes(const XiResCallShapes&) = delete;
    XiResCallShapes& operator=(const XiResCallShapes&) = delete;

    // One statement being read, from its name to its closing brace. Walks
    // may nest (an argument's value may hold a call); each one's nodes stay
    // its own.
    class Walk {
    public:
        Walk(XiResCallShapes& shapes, const XiString& callName);
        // Drops the nodes kept for a statement that did not end.
        ~Walk();

        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        // Takes the next argument's name; true when the statement named it
        // before (ignoring case), which keeps its first definition.
        bool Advance(const XiString& argumentName);
        // A definition to read the current argument with: it holds the
        // arguments read so far, and may hold more of a statement that
        // began alike, but it finds each of these names as the statement's
        // own definition would.
        const XiResProperty& GetReadingDefinition() const noexcept;
        // Keeps an argument's node for the call node.
        void Keep(XiResNode&& argument) { shapes_.arguments_.push_back(std::move(argument)); }
        // The statement's call node: its definition, with the kept arguments
        // as children in the order they were read.
        void Finish(XiResNode& out);

    private:
        XiResCallShapes& shapes_;
        Shape* at_;         // the shape of the names read so far
        XiResProperty own_; // the statement's own growing definition while each step since it was made is new
        size_t firstArgument_; // where the statement's nodes begin in arguments_
    };

private:
    // A definition with the arguments of the shape's names, made in order.
    static XiResProperty MakeDefinition(const Shape& shape);

    std::unordered_map<std::string_view, std::unique_ptr<Shape>> byCallName_; // keys view the shapes' names
    std::vector<XiResNode> arguments_; // argument nodes of the walks under way, innermost last
};
