#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/scope.h"
#include "core/defs/source_offset.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "script/reader/expr_builder.h"
#include "script/reader/symbol_table.h"
#include "script/reader/token.h"

// A window on a character source's own buffer from which ReadChar takes
// ordinary bytes directly, without the virtual ReadRawChar: the bytes in
// [next, fastLimit). Line ends, carriage returns, '/' and the backslash still
// go through ReadRawChar. A source that counts lines closes the window
// (fastLimit at or below next) while a newline is the last byte read.
//
// Bytes before next, back to begin, are the source's last bytes in order:
// UngetChar gives an ordinary byte back by stepping next back over it, so
// that it is read again through the window.
struct XiResRawWindow {
    const char* next = nullptr;      // the next byte of the source
    const char* fastLimit = nullptr; // ReadChar may take bytes directly up to here
    const char* begin = nullptr;     // the first byte that next may step back to
};

// The bytes that ReadChar never takes through the window.
struct XiResSlowRawBytes {
    bool slow[256];
    constexpr XiResSlowRawBytes() : slow() { slow['\n'] = slow['\r'] = slow['/'] = slow['\\'] = true; }
};
inline constexpr XiResSlowRawBytes kXiSlowRawBytes{};

// The reader of script source text, and the abstract base of every such
// reader: files, texts in memory, the include scanner and the editor's parse
// buffer. A derived class supplies the character source (ReadRawChar, the
// include operations and source positions); everything above it is here:
// characters with a two-character push-back, comment removal and line
// joining (ReadChar); tokens (the tokenizer); #define, conditional groups and
// #include (the preprocessor); properties into definition nodes (the
// resource parser); and expressions (the expression builder).
//
// Every message goes to the error receiver through the reference of the
// current position (GetReference), after its text is looked up by id. The
// reader reports, returns a default and goes on, so one pass reports every
// error. A stream is read once from start to end by one thread; the owner
// pointer is not counted and must outlive the stream.
class XiResCharStreamImp : public XiImp {
    XI_TYPE_KIND(XiResCharStreamImp, XiImp)

public:
    // Composites and call statements nest at most this deep (the readers
    // recurse over the nesting); deeper text is refused with a report.
    static constexpr int32_t kMaxNesting = 400;
    // Operator nodes one expression may hold, calls within it included: a
    // bound on the depth of the tree, over which its users recurse.
    static constexpr int32_t kMaxExpressionOperators = 20000;
    // Tokens that the symbols of one name read from the text may expand to.
    static constexpr int32_t kMaxExpansionTokens = 100000;

    // The owner is the object the stream reads for (the project of a project
    // file); it may be empty. The stream makes its own symbol table.
    XiResCharStreamImp(const XiError& errors, const XiHandleBase& owner);
    ~XiResCharStreamImp() override;

    XiResCharStreamImp(const XiResCharStreamImp&) = delete;
    XiResCharStreamImp& operator=(const XiResCharStreamImp&) = delete;

    // ---- The character source (derived classes) ----
    virtual bool IsOpen() = 0;
    // The name of the file being read; empty here.
    virtual void GetFileName(XiString& out);
    // The next byte of the source (0 to 255), -1 at the end.
    virtual int32_t ReadRawChar() = 0;
    // ReadToken without stopping at line ends.
    virtual bool NextToken();
    // Gives the current token back; it is the next one read.
    virtual void PushBackToken();
    // Continues in the named file until it ends; false when it cannot.
    virtual bool OpenInclude(const XiString& fileName) = 0;
    // Back to the includer at the end of an included file; true when it did.
    virtual bool CloseInclude() = 0;
    // The reference that decorates messages at the current position; a
    // plain reference here.
    virtual void GetReference(XiResErrorReference& out);
    // A position from which a node can be read again; empty here.
    virtual void GetOffset(XiResOffset& out);
    // Continues at an offset of GetOffset; false here.
    virtual bool SeekToOffset(const XiResOffset& offset);

    // ---- Hooks for an editor; they do nothing here ----
    virtual void OnSyntaxError() {}
    virtual void OnDirective() {}
    virtual void OnRedefinition() {}
    virtual void OnComment() {}
    // The node may be replaced by one the hook reuses; the parser then fills that one.
    virtual void OnNodeStart(XiResNode& node) { (void)node; }
    virtual void OnCompositeEnd() {}
    virtual void OnNodeEnd() {}
    virtual void OnValueStart() {}
    virtual void OnValueEnd() {}
    virtual void OnMacroExpanded() {}
    virtual void OnTokenStart() {}

    // ---- The layers ----
    // The next token into the current token; false at the end of input, at
    // a newline when stopAtNewline is set, when the source is not open, and
    // after a lexical error.
    virtual bool ReadToken(bool stopAtNewline);
    // Handles a directive line whose "#" has been read.
    virtual void ParseDirective();
    // Reads the next property of the composite defined by def; true when a
    // node is complete (gotNode), a "}" closed a composite, or the input
    // ended outside any composite.
    virtual bool ParseProperty(const XiResProperty& def, const XiResScope& context, XiResNode& node,
                               bool& gotNode, bool recordReference);

    // ---- Characters ----
    // The next character after push-back, comment removal (a block comment
    // reads as a blank, a line comment as a newline) and line joining.
    int32_t ReadChar(bool raw) {
        if (NextIsWindowByte()) {
            const char* const at = window_->next++;
            if (recording_)
                RecordWindow(at, at + 1);
            return static_cast<uint8_t>(*at);
        }
        return ReadCharSlow(raw);
    }
    // Pushes a character back; two are kept. The end of input (-1) is not
    // a character and is not pushed. An ordinary byte that the window has
    // just delivered is given back by stepping the window back over it.
    void UngetChar(int32_t c) {
        if (pushedChar_ == -1 && c >= 0 && !kXiSlowRawBytes.slow[c] && window_ &&
            window_->next > window_->begin && window_->next <= window_->fastLimit &&
            static_cast<uint8_t>(window_->next[-1]) == c) {
            --window_->next;
            DropLastRecorded();
            return;
        }
        UngetCharSlow(c);
    }
    // The character that ReadChar would return next, left unread.
    int32_t PeekChar(bool raw) {
        if (pushedChar_ != -1)
            return pushedChar_;
        if (NextIsWindowByte())
            return static_cast<uint8_t>(*window_->next);
        return PeekCharSlow(raw);
    }
    // True in conditional states 4 to 8 (tokens are dropped).
    bool IsSkipping() const noexcept { return condState_ > 3; }
    // The next node of the text; empty at the end or once parsing stopped.
    XiResNode ReadNode(const XiResProperty& def, const XiResScope& context, bool recordReference);

    // ---- Tokenizer ----
    bool ReadWord(bool stopAtNewline, bool expand);
    bool ReadNumber();
    bool ReadString();
    uint8_t ReadEscapedChar();

    // ---- Preprocessor ----
    bool ReadDirectiveName();
    bool ParseDefine(bool& redefined);
    bool ParseIf();
    bool ParseElif();
    bool ParseInclude(bool& failed);
    void PushCondState();
    void PopCondState();
    int32_t TopCondState() const noexcept;
    // True when the name is a symbol and its replacement (maybe empty) has
    // been pushed back as tokens; a name is not replaced again while its
    // own replacement is being read.
    bool ExpandMacro(bool stopAtNewline, const XiString& name);

    // ---- Resource and property parser ----
    bool ParsePropertyValue(const XiResNode& node, const XiResScope& context,
                            const XiResErrorReference& reference);
    void ParseValueExpression(XiExpr& out, const XiResScope& context, const XiString& subject,
                              bool endAllowed);
    void SkipGroup();
    void SkipToClose(int32_t closeKind);

    // ---- Expression builder ----
    void BuildExpression(XiExpr& out, const XiResScope& context, bool inDirective, bool endAllowed,
                         const XiString& subject);
    bool ReduceOperators(int32_t& code, const XiString& subject);
    void MakeOperand(XiExpr& out);
    void BuildCall(XiExpr& out, const XiResScope& context, const XiString& name, int32_t openKind);
    void BuildAdHocCall(XiExpr& out, const XiResScope& context, const XiString& name);

    // ---- Messages ----
    // Looks the id up, decorates it with the current position and reports it.
    template <class... A> void Report(int32_t code, XiStringId id, const A&... args) {
        XiString text;
        LookupString(text, id, args...);
        ReportText(code, text);
    }
    // The same with the id's default text (core/message_ids.h) when the
    // project defines none.
    template <class... A> void ReportOr(int32_t code, XiStringId id, const A&... args) {
        XiString text;
        LookupMessage(text, id, args...);
        ReportText(code, text);
    }
    // Reports through the given reference instead of the current position.
    template <class... A>
    void ReportAt(const XiResErrorReference& reference, int32_t code, XiStringId id, const A&... args) {
        XiString text;
        LookupString(text, id, args...);
        ReportTextAt(reference, code, text);
    }
    void ReportText(int32_t code, const XiString& text);
    void ReportTextAt(const XiResErrorReference& reference, int32_t code, const XiString& text);

    // ---- State ----
    const XiResToken& GetToken() const noexcept { return token_; }
    void SetToken(const XiResToken& token) { token_ = token; }
    int32_t GetPushedTokenCount() const noexcept { return pushedTokens_.GetCount(); }
    const XiResSymbolTable& GetSymbols() const noexcept { return symbols_; }
    // Lets an editor keep one table across parses.
    void SetSymbols(const XiResSymbolTable& symbols) { symbols_ = symbols; }
    const XiError& GetErrors() const noexcept { return errors_; }
    XiImp* GetOwner() const noexcept { return owner_; }
    bool IsRecording() const noexcept { return recording_; }
    void SetRecording(bool flag) {
        if (!flag)
            FlushRecorded();
        recording_ = flag;
    }
    const XiString& GetRecordedText() {
        FlushRecorded();
        return recordedText_;
    }
    void ClearRecordedText() {
        recordedText_.Empty();
        recordFrom_ = recordEnd_ = nullptr;
    }
    int32_t GetCondState() const noexcept { return condState_; }
    int32_t GetCondDepth() const noexcept { return condStack_.GetCount(); }
    int32_t GetDepth() const noexcept { return depth_; }
    bool IsStopped() const noexcept { return stop_; }
    void SetStopped(bool flag) noexcept { stop_ = flag; }
    bool IsAtLineStart() const noexcept { return atLineStart_; }

protected:
    // Forgets pushed tokens and characters and the conditional state (after
    // a seek).
    void ResetPosition();
    // Window bytes are recorded as a span of the window's buffer while they
    // come one after the other, and copied into recordedText_ only when
    // something else is recorded or the buffer may change: most values are
    // one span, which is then never copied at all.
    void RecordWindow(const char* from, const char* to) {
        if (from != recordEnd_) {
            FlushRecorded();
            recordFrom_ = from;
        }
        recordEnd_ = to;
    }
    // Moves the pending span into recordedText_. Before every read that may
    // refill, move or free the window's buffer, and before recordedText_ is
    // read or added to otherwise.
    void FlushRecorded() {
        if (recordEnd_ != recordFrom_)
            recordedText_.AppendBytes(recordFrom_, static_cast<int32_t>(recordEnd_ - recordFrom_));
        recordFrom_ = recordEnd_ = nullptr;
    }

private:
    // ReadChar for pushed-back characters and through ReadRawChar.
    int32_t ReadCharSlow(bool raw);
    void UngetCharSlow(int32_t c);
    int32_t PeekCharSlow(bool raw);
    // Takes up to max bytes from the window while accept(byte) holds, as
    // ReadChar would deliver them (recorded when recording); the run ends
    // before the first byte refused, at the window's end or with a
    // character pushed back (then it is empty). Returns the run's start.
    template <class Accept> const char* TakeRun(int32_t max, int32_t& count, Accept accept) {
        count = 0;
        if (pushedChar_ != -1 || !window_)
            return nullptr;
        const char* start = window_->next;
        const std::ptrdiff_t available = window_->fastLimit - start;
        const int32_t limit = available < max ? static_cast<int32_t>(available) : max;
        int32_t n = 0;
        while (n < limit && accept(static_cast<uint8_t>(start[n])))
            ++n;
        window_->next = start + n;
        if (recording_ && n > 0)
            RecordWindow(start, start + n);
        count = n;
        return start;
    }
    // True when ReadChar would next take an ordinary byte from the window.
    bool NextIsWindowByte() const noexcept {
        return pushedChar_ == -1 && window_ && window_->next < window_->fastLimit &&
               !kXiSlowRawBytes.slow[static_cast<uint8_t>(*window_->next)];
    }
    void DropLastRecorded() {
        if (!recording_)
            return;
        if (recordEnd_ != recordFrom_)
            --recordEnd_;
        else if (recordedText_.GetLength() > 0)
            recordedText_.Truncate(recordedText_.GetLength() - 1);
    }
    // After a '/' read raw: a comment as its blank or newline, else the '/'
    // (the character after it pushed back).
    int32_t ReadAfterSlash();
    // A replacement being read: its symbol and the number of pushed tokens
    // below its first replacement token.
    struct Expansion {
        const XiResSymbolImp* symbol;
        int32_t base;
    };

    bool IsBeingExpanded(const XiResSymbolImp* symbol) const noexcept;
    void DropFinishedExpansions(int32_t pushedCount) noexcept;
    bool ReadOperator(int32_t c, bool stopAtNewline);
    // The operator code of a token whose first byte c the window's table
    // marks as an operator's, the bytes after c that make a longer one read.
    int32_t ReadOperatorCode(int32_t c);
    // Reads the next character when it is the wanted one.
    bool TakeCharIf(int32_t wanted);
    // After a '/': a comment token, "/=" or "/".
    void ReadSlashToken();
    // The next token's leading blanks and, when its first byte is in the
    // window and plainly starts a word, number, string, one-byte token or
    // an operator that the next byte shows to be of one byte, the token
    // itself (ok as ReadOperator would give it): as the general path reads
    // them. False when the general path must read on; the blanks
    // in the window are taken either way.
    bool ReadWindowToken(bool stopAtNewline, bool& ok);
    // A decimal integer of up to kMaxWindowDigits digits or a number with a
    // fraction and no exponent, when the window holds it and the byte after
    // it: read as ReadNumber's general path reads it. False, with nothing
    // read, otherwise.
    bool ReadWindowNumber();
    static constexpr std::ptrdiff_t kMaxWindowDigits = 9;
    // A word of ASCII word bytes that the window holds with the byte after
    // it, taken as ReadWord's general path takes it (the word where it
    // stands). False, with nothing read, otherwise.
    bool TakeWindowWord(const char*& word, int32_t& length);
    // ReadWord's body, inlined where the window path reads a word.
    bool ReadWordHere(bool stopAtNewline, bool expand);
    // A string whose text and closing quote the window holds, without
    // escapes or line ends, read as ReadString reads it after its opening
    // quote. False, with nothing read, otherwise.
    bool ReadWindowString();
    // Takes the window's next byte as ReadChar would. REQUIRES: NextIsWindowByte().
    void TakeWindowByte() {
        assert(NextIsWindowByte());
        const char* const at = window_->next++;
        if (recording_)
            RecordWindow(at, at + 1);
    }
    // A literal token that a ")" directly follows is the value by itself:
    // its value into out, the ")" read. False, with nothing read, otherwise.
    bool ReadLoneLiteral(XiValue& out);
    // The text of a word read: once the text has had some words, one body
    // is shared by the recent words of the same spelling. The reference is
    // good until the next word is read.
    const XiString& WordText(const char* word, int32_t length);
    // A property value's source text: once the text has had some values,
    // one body is shared by the recent values written the same way (most
    // flags, numbers and expressions of a project repeat). The reference
    // is good until the next source text is asked for.
    const XiString& SharedSourceText(const char* text, int32_t length);
    // False when ExpandMacro surely gives false for the name: most names
    // are no symbol, and this answers them without a call.
    bool MayExpand(const XiString& name) const noexcept {
        return !IsSkipping() && symbols_->MayHold(name.c_str());
    }
    bool ReadCharConstant();
    // After a '@': "@" and the digits of a keyword id as one name, the form
    // in which the writer names a property whose definition has no name.
    // Without a digit after it the '@' is an illegal character.
    void ReadKeywordIdName();
    void ReadCommentToken(int32_t second);
    void MakeToken(int32_t kind, int32_t code = 0);
    void DropRestOfLine();
    bool TestCondition(const XiExpr& condition, bool& truth);
    bool ReadMacroArguments(bool stopAtNewline, const XiResSymbolImp& symbol, XiResSymbolTable& arguments);
    void StopParsing(XiStringId id);
    // ---- Steps of ParseProperty and ParsePropertyValue ----
    // Reports that the text ends inside a property (101, 611) and stops.
    void StopIncomplete();
    // A "}" read: the innermost composite ends; refused (622) outside any.
    bool CloseComposite(const XiResErrorReference& reference);
    // The property of def with the name (a name "@<id>" by its id), or the
    // hidden IncludeResource property that every composite takes; property
    // stays empty otherwise.
    void FindPropertyOrInclude(const XiResProperty& def, const XiString& name, XiResProperty& property,
                               int32_t& ordinal);
    // A definition of its own, without a name, for a property "@<id>" of a
    // composite whose definition names none: a composite when the current
    // token is "{", else an expression that may be empty.
    void SelfDescribedDefinition(XiResProperty& out, XiResKeywordId id) const;
    // True when a name that is no property of def may be a call statement.
    bool TakesStatements(const XiResProperty& def, const XiResScope& context) const;
    // Reports the name as no property of def (601), skips its group; false.
    bool RefuseUnknownProperty(const XiResProperty& def, const XiString& name);
    // A name that is no property of def: a call statement into node, where
    // def takes statements.
    bool ParseCallStatement(const XiResProperty& def, const XiResScope& context, const XiString& name,
                            const XiResErrorReference& reference, XiResNode& node, bool& gotNode);
    // The token after a composite property's name: its "{" opens it.
    bool OpenComposite(XiResNode& node, const XiString& name, const XiResErrorReference& reference,
                       bool& gotNode);
    // The token after a simple property's name: its "(" starts the value.
    bool ParseSimpleProperty(const XiResProperty& def, const XiResScope& context, XiResNode& node,
                             const XiString& name, const XiResErrorReference& reference, bool& gotNode);
    // The value after its "(", its source text recorded into the node.
    bool ParseRecordedValue(XiResNode& node, const XiResScope& context, const XiResErrorReference& reference,
                            bool& gotNode);
    // Reports the value as not of the property's kind (the id with the
    // property's name) and skips to its ")"; false.
    bool RefuseValue(const XiResNode& node, const XiResErrorReference& reference, XiStringId id);
    // The value of a name property, or of a keyword property.
    bool StoreNameValue(const XiResNode& node, const XiResErrorReference& reference);
    bool StoreKeywordValue(const XiResNode& node, const XiResErrorReference& reference);
    // Folds the value expression and stores its constant value (notConstant
    // when it has none, refused when the node does not take it); the
    // closing ")" is read.
    bool StoreConstantValue(const XiResNode& node, const XiResScope& context,
                            const XiResErrorReference& reference, XiStringId notConstant, XiStringId refused);
    // Reports (101) that the text nests beyond the limit.
    void ReportNestingTooDeep(int32_t limit);
    bool ReduceTop(int32_t top);
    void PushOperand(const XiExpr& operand);
    // ---- Steps of BuildExpression ----
    // The current token as an operand on the stack (728 when it makes none).
    void PushOperandToken();
    // The next token of the expression; the name after "defined" in a
    // directive is read unexpanded.
    bool ReadExpressionToken(bool inDirective);
    // Whether the symbol is defined, as a literal operand.
    void PushDefinedLiteral(const XiString& name);
    // A "(" after an operand: a call of it, or defined(name) in a directive.
    void ReadCallOpen(const XiResScope& context, bool inDirective);
    // A "{" in an expression: a call statement of the operand before it.
    void ReadCallBegin(const XiResScope& context, const XiString& subject);
    // The operand on top of the stack replaced by a call of it.
    void CallLastOperand(const XiResScope& context, int32_t openKind);
    // An operand token where an operator is expected: reported (631, 728),
    // except the name after "defined" in a directive and a name after a
    // word that ends with its dot.
    void ReadOperandAfterOperand(bool inDirective);
    // A name after an identifier that ends with a dot ("o. m", the blank
    // ending the first word) joins it; false when the two do not fit.
    bool JoinAfterDot();

protected:
    // The source's buffer for ReadChar's fast path; may be null. A source
    // sets it only while it is open: ReadToken then does not ask IsOpen.
    XiResRawWindow* window_ = nullptr;
    XiResToken token_;                  // the current token
    XiHandleArray pushedTokens_{10};    // given back; the last appended is read first
    int32_t pushedChar_ = '\n';         // next character of ReadChar; -1 for none
    int32_t pushedChar2_ = -1;          // the character behind it; -1 for none
    bool atLineStart_ = false;          // a newline was skipped since the token read began
    XiResSymbolTable symbols_;          // the #define symbols
    XiError errors_;                    // receives every message
    bool recording_ = false;            // characters read are appended to recordedText_
    XiString recordedText_;             // the source text of a property value, up to the pending span
    const char* recordFrom_ = nullptr;  // the pending span: window bytes recorded after recordedText_
    const char* recordEnd_ = nullptr;   // its end; equal to recordFrom_ when there is none
    XiImp* owner_;                      // the object read for; not counted
    int32_t condState_ = 0;             // conditional state 0 to 8
    XiIntStack condStack_{10};          // states of the enclosing groups
    bool noExpand_ = false;             // set while a #define line is read
    int32_t exprState_ = 2;             // what the expression builder expects next
    std::vector<XiExpr> operands_;      // operand stack of the expression builder
    XiIntStack operators_;              // operator stack (token operator codes)
    int32_t depth_ = 0;                 // composites opened and not closed
    int32_t callNesting_ = 0;           // call statements being read, one inside the other
    int32_t macroArgumentDepth_ = 0;    // macro arguments and look-aheads after a name, one inside the other
    int32_t expansionTokens_ = 0;       // tokens expanded since a name was read from the text
    bool expansionCapped_ = false;      // the expansion went beyond the bound; no more until then
    bool nestingReported_ = false;      // the macro-argument nesting bound has been reported
    int32_t exprOperators_ = 0;         // operator nodes of the expression being built
    bool stop_ = false;                 // the resource parser cannot continue
    std::vector<Expansion> expansions_; // replacements being read, innermost last
    XiResCallShapes callShapes_; // definitions of the call statements read, shared by those written alike
    static constexpr int32_t kWordsBeforeCache = 64;
    static constexpr int32_t kWordCacheSize = 256; // the slots of WordSlot
    int32_t wordsRead_ = 0;                        // words read without the cache, up to kWordsBeforeCache
    std::unique_ptr<XiString[]> wordCache_;        // kWordCacheSize recent word texts by hash; made on use
    XiString lastUncachedWord_;                    // the latest word text made outside the cache
    static constexpr int32_t kSourceTextsBeforeCache = 64;
    static constexpr int32_t kSourceTextCacheSize = 512;
    int32_t sourceTextsMade_ = 0;                 // source texts made without the cache, up to the bound
    std::unique_ptr<XiString[]> sourceTextCache_; // recent source texts by hash; made on use
    XiString lastSourceText_;                     // the latest source text made outside the cache
};

using XiResCharStream = XiHandle<XiResCharStreamImp>;
