#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/object.h"
#include "core/skip_list.h"
#include "core/string.h"

class XiResourceImp;
class XiResBasePropertyImp;
class XiResCompositePropertyImp;

// What the nodes of a property definition carry.
enum XiResPropertyKind : int32_t {
    kXiKindNone = 0,      // a property without a value
    kXiKindComposite = 1, // holds child properties
    kXiKindName = 2,      // an unquoted word
    kXiKindKeyword = 3,   // one keyword of the definition, stored as its id
    kXiKindString = 4,
    kXiKindInteger = 5, // 16 bits in binary form
    kXiKindLong = 6,    // 32 bits
    kXiKindDouble = 7,
    kXiKindBoolean = 8,
    kXiKindExpression = 9, // an expression of the script language
    kXiKindBinary = 10,    // a blob
};

using XiResProperty = XiHandle<XiResBasePropertyImp>;

// Counts the changes that may change which properties a composite requires
// (a definition added, an include, a required flag set), so that answers
// drawn from a schema are kept until the next one.
uint64_t XiResRequiredGeneration() noexcept;
void XiResNoteRequiredChange() noexcept;

// A property definition: a keyword that also says what kind of value its
// nodes carry, whether it repeats or is required and, for a composite, which
// children it may hold and in which order. A tree of definitions is a schema;
// nodes hold counted handles to their definitions, so a schema lives as long
// as any node of it. Built once (in code or while a project is read), then
// only read.
//
// The base answers every operation with "nothing": no kind, no keywords, no
// children. The three derived classes override what they hold.
class XiResBasePropertyImp : public XiResKeywordImp {
    XI_TYPE_KIND(XiResBasePropertyImp, XiResKeywordImp)

public:
    // Empty name, id -1.
    XiResBasePropertyImp() = default;
    // The name is the text of the string id.
    XiResBasePropertyImp(int32_t nameStringId, XiResKeywordId id) : XiResKeywordImp(nameStringId, id) {}
    XiResBasePropertyImp(const XiString& name, XiResKeywordId id) : XiResKeywordImp(name, id) {}
    ~XiResBasePropertyImp() override = default;

    virtual XiResPropertyKind GetKind() const;
    // Keyword-valued definitions: the name of the keyword with the id, or empty.
    virtual void GetKeywordName(XiString& out, XiResKeywordId id) const;
    // Keyword-valued definitions: the id of the keyword of that name
    // (ignoring case), or 0.
    virtual XiResKeywordId GetKeywordId(const XiString& name) const;
    // Appends the names of the keywords that are not hidden, in name order.
    virtual void GetKeywordNames(XiStringArray& out) const;
    // The id of the first keyword added, or 0.
    virtual XiResKeywordId GetDefaultKeywordId() const;
    // Expression definitions whose expression may be empty (type 33).
    virtual bool IsExpressionA() const;
    // Expression definitions declared with type 45.
    virtual bool IsExpressionB() const;
    // False (set unchanged) when a keyword of that name is already there.
    virtual bool AddKeyword(const XiResKeyword& keyword);
    // Adds a child definition; with sameOrdinal the next child shares its
    // ordinal. A child of the same name (ignoring case) is replaced.
    virtual bool AddProperty(const XiResProperty& definition, uint8_t sameOrdinal);
    // Includes the properties of the composite; ordinal 0 takes the next one.
    // False, nothing included, when the composite is this one or includes it.
    virtual bool AddInclude(const XiResProperty& composite, int32_t ordinal);
    // Records an include of a composite not defined yet (schema roots only).
    virtual void AddPendingInclude(const XiResProperty& composite, const XiString& name,
                                   const XiError& errors, int32_t ordinal);
    virtual void SetExpressionA(uint8_t flag);
    // The child definition with the id, own children first, then includes;
    // its ordinal goes to *ordinal when given. Empty (ordinal untouched) when none.
    virtual void FindPropertyById(XiResProperty& out, XiResKeywordId id, int32_t* ordinal) const;
    // The same by name, ignoring case.
    virtual void FindPropertyByName(XiResProperty& out, const XiString& name, int32_t* ordinal) const;
    // Every property a node of this composite may have; own definitions
    // replace included ones of the same name.
    virtual void CollectProperties(XiHandleArray& out) const;
    // The same, required properties only.
    virtual void CollectRequired(XiHandleArray& out) const;
    // True when CollectRequired into an empty list gives any.
    virtual bool HasRequired() const;
    // Keyword-valued definitions: the keyword of that name, or empty.
    virtual void FindKeyword(XiResKeyword& out, const XiString& name) const;
    // True for this composite, one it includes or one of its direct children.
    virtual bool Contains(const XiResBasePropertyImp* definition) const;
    // Takes the reader's current property of a definition node; false when
    // the property is none of this definition's.
    virtual bool ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot);
    // Reports (101, message 604) and drops every pending include; true when
    // one was reported.
    virtual bool ResolvePendingIncludes();
    // Spreads the ordinals so that each include occupies as many as the
    // included composite has properties; includes that share one ordinal
    // keep sharing it.
    virtual void Renumber();
    // Own children plus the properties of every include.
    virtual int32_t GetPropertyCount() const;

    bool IsDisplayValue() const noexcept { return displayValue_ != 0; }
    void SetDisplayValue(bool flag) noexcept { displayValue_ = flag ? 1 : 0; }
    bool IsRepeatable() const noexcept { return repeatable_ != 0; }
    void SetRepeatable(bool flag) noexcept { repeatable_ = flag ? 1 : 0; }
    bool IsRequired() const noexcept { return required_ != 0; }
    void SetRequired(bool flag) noexcept {
        required_ = flag ? 1 : 0;
        XiResNoteRequiredChange();
    }
    int32_t GetOrdinal() const noexcept { return ordinal_; }
    void SetOrdinal(int32_t ordinal) noexcept { ordinal_ = ordinal; }
    // The fields kept for the schema's users (keywords 21, 32, 35, 44), the
    // text no keyword sets and the flag only code sets.
    bool GetFlag21() const noexcept { return flag21_ != 0; }
    void SetFlag21(bool flag) noexcept { flag21_ = flag ? 1 : 0; }
    const XiString& GetText32() const noexcept { return text32_; }
    void SetText32(const XiString& text) { text32_ = text; }
    bool GetFlag35() const noexcept { return flag35_ != 0; }
    void SetFlag35(bool flag) noexcept { flag35_ = flag ? 1 : 0; }
    int32_t GetNumber44() const noexcept { return number44_; }
    void SetNumber44(int32_t number) noexcept { number44_ = number; }
    const XiString& GetCodeText() const noexcept { return codeText_; }
    void SetCodeText(const XiString& text) { codeText_ = text; }
    bool GetCodeFlag() const noexcept { return codeFlag_ != 0; }
    void SetCodeFlag(bool flag) noexcept { codeFlag_ = flag ? 1 : 0; }

protected:
    // Copies the keyword's and the definition's fields.
    XiResBasePropertyImp(const XiResBasePropertyImp& other) = default;

private:
    uint8_t repeatable_ = 0;   // may occur more than once under one parent
    uint8_t required_ = 0;     // must be present under its parent
    uint8_t flag21_ = 0;       // kept for the schema's users
    uint8_t displayValue_ = 0; // this child's value text stands for its parent's
    XiString codeText_;        // set by no definition keyword; copied with the definition
    int32_t ordinal_ = 0;      // place among the children of its composite
    XiString text32_;          // kept for the schema's users
    uint8_t flag35_ = 0;       // kept for the schema's users
    uint8_t codeFlag_ = 0;     // set only in code
    int32_t number44_ = -1;    // kept for the schema's users; passed on through includes
};

// A definition of any kind given at construction. Pooled (200 per chunk).
class XiResPropertyImp : public XiResBasePropertyImp {
    XI_TYPE_KIND(XiResPropertyImp, XiResBasePropertyImp)
    XI_POOLED(XiResPropertyImp, 200)

public:
    // Kind 0.
    XiResPropertyImp() = default;
    XiResPropertyImp(int32_t nameStringId, XiResKeywordId id, XiResPropertyKind kind)
        : XiResBasePropertyImp(nameStringId, id), kind_(kind) {}
    XiResPropertyImp(const XiString& name, XiResKeywordId id, XiResPropertyKind kind)
        : XiResBasePropertyImp(name, id), kind_(kind) {}
    // Copies the base fields of any definition; kind 0, no expression flags.
    explicit XiResPropertyImp(const XiResBasePropertyImp& from) : XiResBasePropertyImp(from) {}
    XiResPropertyImp(const XiResPropertyImp& other)
        : XiResPropertyImp(static_cast<const XiResBasePropertyImp&>(other)) {}
    ~XiResPropertyImp() override = default;

    XiResPropertyKind GetKind() const override { return kind_; }
    bool IsExpressionA() const override { return expressionA_ != 0; }
    bool IsExpressionB() const override { return expressionB_ != 0; }
    void SetExpressionA(uint8_t flag) override { expressionA_ = flag ? 1 : 0; }
    // Takes the type property (4); other ids go to the base.
    bool ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot) override;

    void SetKind(XiResPropertyKind kind) noexcept { kind_ = kind; }
    void SetExpressionB(bool flag) noexcept { expressionB_ = flag ? 1 : 0; }

private:
    XiResPropertyKind kind_ = kXiKindNone; // what the nodes carry
    uint8_t expressionA_ = 0;              // the expression may be empty
    uint8_t expressionB_ = 0;              // declared with type 45
};

// A composite definition: its children ordered by name (ignoring case), the
// composites it includes and, at a schema root, the includes still waiting
// for a definition of their name. Includes point to their composites without
// counting them (a schema may include a composite that encloses it); a child
// replaced by one of the same name is kept until the composite dies, so an
// include never outlives what it names. Includes never form a cycle: one that
// would lead back is refused. Pooled (200 per chunk).
// How many child definitions a composite is made for: a schema's composites
// take any number, a call statement's own definition holds its arguments.
enum class XiResChildCount : uint8_t { kAny, kFew };

class XiResCompositePropertyImp : public XiResBasePropertyImp {
    XI_TYPE_KIND(XiResCompositePropertyImp, XiResBasePropertyImp)
    XI_POOLED(XiResCompositePropertyImp, 200)

public:
    // No name, id -1: the root of a schema or of a message.
    XiResCompositePropertyImp() = default;
    XiResCompositePropertyImp(int32_t nameStringId, XiResKeywordId id)
        : XiResBasePropertyImp(nameStringId, id) {}
    XiResCompositePropertyImp(const XiString& name, XiResKeywordId id) : XiResBasePropertyImp(name, id) {}
    // The same, made for the expected number of children: kFew keeps them in
    // a short array instead of the ordered index and its table of names (a
    // read project makes one such definition for each way its call
    // statements are written), at a longer search once it holds more than a
    // few dozen.
    XiResCompositePropertyImp(const XiString& name, XiResKeywordId id, XiResChildCount expected)
        : XiResBasePropertyImp(name, id) {
        if (expected == XiResChildCount::kFew)
            many_.reset();
    }
    // Copies the base fields of any definition; no children, next ordinal 1.
    explicit XiResCompositePropertyImp(const XiResBasePropertyImp& from) : XiResBasePropertyImp(from) {}
    XiResCompositePropertyImp(const XiResCompositePropertyImp& other)
        : XiResCompositePropertyImp(static_cast<const XiResBasePropertyImp&>(other)) {}
    ~XiResCompositePropertyImp() override;

    XiResPropertyKind GetKind() const override { return kXiKindComposite; }
    bool AddProperty(const XiResProperty& definition, uint8_t sameOrdinal) override;
    bool AddInclude(const XiResProperty& composite, int32_t ordinal) override;
    void AddPendingInclude(const XiResProperty& composite, const XiString& name, const XiError& errors,
                           int32_t ordinal) override;
    void FindPropertyById(XiResProperty& out, XiResKeywordId id, int32_t* ordinal) const override;
    void FindPropertyByName(XiResProperty& out, const XiString& name, int32_t* ordinal) const override;
    void CollectProperties(XiHandleArray& out) const override;
    void CollectRequired(XiHandleArray& out) const override;
    bool HasRequired() const override;
    bool Contains(const XiResBasePropertyImp* definition) const override;
    // Takes the type (4), a property list (29), child definitions (1) and
    // includes (6); other ids go to the base.
    bool ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot) override;
    bool ResolvePendingIncludes() override;
    void Renumber() override;
    int32_t GetPropertyCount() const override;

    int32_t GetChildCount() const noexcept {
        return many_ ? many_->byName.GetCount() : static_cast<int32_t>(few_.size());
    }
    // True when the target is this composite or is included by it, directly
    // or through other includes.
    bool Includes(const XiResBasePropertyImp* target) const;

private:
    struct Include;
    struct PendingInclude;

    // Reads the current property as a child definition or an include; false
    // when it is neither.
    bool ReadChild(XiResourceImp& reader, const XiResProperty& schemaRoot, uint8_t sameOrdinal);
    void CollectInto(XiHandleArray& out, bool requiredOnly) const;
    XiResBasePropertyImp* ChildByName(const XiString& name) const;

    int32_t nextOrdinal_ = 1;                 // the ordinal the next child or include receives
    mutable uint8_t hasRequired_ = 0;         // HasRequired's answer while requiredGeneration_ is current
    mutable uint64_t requiredGeneration_ = 0; // XiResRequiredGeneration() when it was found; 0 for never
    XiPtrArray includes_{10};                 // Include records, in the order added
    XiPtrArray pending_{10};                  // PendingInclude records (schema roots only)
    XiHandleArray retired_{4};                // replaced children, kept for includes that name them
    // Heterogeneous hashing, so that a lookup by a name's view copies nothing.
    struct NameHash {
        using is_transparent = void;
        // Names are short: eight bytes at a time with one multiply each,
        // the last ones read overlapping, is cheaper than the library's
        // general byte hash.
        size_t operator()(std::string_view text) const noexcept {
            const char* at = text.data();
            const size_t size = text.size();
            uint64_t hash = size * 0x9E3779B97F4A7C15ull;
            if (size >= 8) {
                size_t done = 0;
                for (; done + 8 <= size; done += 8)
                    hash = Mix(hash ^ Load(at + done, 8));
                if (done < size)
                    hash = Mix(hash ^ Load(at + size - 8, 8));
            } else if (size >= 4) {
                hash = Mix(hash ^ (Load(at, 4) << 32 | Load(at + size - 4, 4)));
            } else if (size > 0) {
                const uint64_t bytes = static_cast<uint8_t>(at[0]) | static_cast<uint8_t>(at[size / 2]) << 8 |
                                       static_cast<uint8_t>(at[size - 1]) << 16;
                hash = Mix(hash ^ bytes);
            }
            return static_cast<size_t>(hash);
        }
        static uint64_t Load(const char* at, size_t count) noexcept {
            uint64_t word = 0;
            if (count == 8) {
                std::memcpy(&word, at, 8);
            } else {
                uint32_t half;
                std::memcpy(&half, at, 4);
                word = half;
            }
            return word;
        }
        static uint64_t Mix(uint64_t value) noexcept {
            value *= 0xBF58476D1CE4E5B9ull;
            return value ^ (value >> 31);
        }
    };
    // The children by their names spelt exactly as defined (up to a zero
    // byte): most names in a project are, and a byte-equal name is the one
    // child equal ignoring case; other spellings go to the ordered list.
    // Open addressing with linear probing, at most three quarters full, so
    // that a lookup is one hash and mostly one slot.
    struct ExactName {
        uint32_t hash = 0;                    // the low half of the key's hash
        uint32_t length = 0;                  // bytes of the key
        XiString name;                        // the key, as defined when added
        XiResBasePropertyImp* item = nullptr; // null for a free slot
    };
    // The children of a composite made for any number: the ordered index,
    // enough for thousands, and the table of exact names.
    struct ManyChildren {
        XiSkipList byName{16};              // counted XiResBasePropertyImp*, by name ignoring case
        std::vector<ExactName> byExactName; // empty, or a power of two of slots
        size_t exactNameCount = 0;
    };
    XiResBasePropertyImp* FindExact(const char* text, size_t length) const noexcept;
    void SetExact(const XiString& name, XiResBasePropertyImp* item);
    void EraseExact(const XiString& name);
    // Adds a child in name order; a child of an equal name (ignoring case)
    // is replaced in its place and returned, still counted; else null.
    XiResBasePropertyImp* PutChild(XiResBasePropertyImp* item);
    // Calls visit with each own child in name order until it answers true;
    // answers whether it did.
    template <class Visit> bool VisitChildren(Visit visit) const;

    // One of the two holds the children: many_ for a composite made for any
    // number, few_ (many_ null) for one made for a few.
    std::unique_ptr<ManyChildren> many_ = std::make_unique<ManyChildren>();
    std::vector<XiResBasePropertyImp*> few_; // counted, by name ignoring case
};

// A keyword-valued definition: the set of keywords a node's value may name,
// ordered by name (ignoring case); the first keyword added is the default.
// Pooled (50 per chunk).
class XiResKeywordPropertyImp : public XiResBasePropertyImp {
    XI_TYPE_KIND(XiResKeywordPropertyImp, XiResBasePropertyImp)
    XI_POOLED(XiResKeywordPropertyImp, 50)

public:
    XiResKeywordPropertyImp(int32_t nameStringId, XiResKeywordId id)
        : XiResBasePropertyImp(nameStringId, id) {}
    XiResKeywordPropertyImp(const XiString& name, XiResKeywordId id) : XiResBasePropertyImp(name, id) {}
    // Copies the base fields of any definition; no keywords.
    explicit XiResKeywordPropertyImp(const XiResBasePropertyImp& from) : XiResBasePropertyImp(from) {}
    XiResKeywordPropertyImp(const XiResKeywordPropertyImp& other)
        : XiResKeywordPropertyImp(static_cast<const XiResBasePropertyImp&>(other)) {}
    ~XiResKeywordPropertyImp() override;

    XiResPropertyKind GetKind() const override { return kXiKindKeyword; }
    void GetKeywordName(XiString& out, XiResKeywordId id) const override;
    XiResKeywordId GetKeywordId(const XiString& name) const override;
    void GetKeywordNames(XiStringArray& out) const override;
    XiResKeywordId GetDefaultKeywordId() const override;
    bool AddKeyword(const XiResKeyword& keyword) override;
    void FindKeyword(XiResKeyword& out, const XiString& name) const override;
    // Takes keyword entries (7); other ids go to the base.
    bool ReadDefinition(XiResourceImp& reader, const XiResProperty& schemaRoot) override;

private:
    mutable XiSkipList keywords_{16}; // counted XiResKeywordImp*, by name ignoring case
    XiResKeyword defaultKeyword_;     // the first keyword added
};

// Builds one property definition from the reader's current property (a
// definition node): a plain definition, or a composite or keyword-valued one
// when its properties call for it. Unknown properties are reported.
void ReadPropertyDefinition(XiResProperty& out, XiResourceImp& reader, const XiResProperty& schemaRoot);

// Reports (101) that the includer's include of the named composite was
// refused because it would lead back to the includer.
void ReportIncludeCycle(const XiError& errors, const XiString& includer, const XiString& included);
