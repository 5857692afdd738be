// The reader's whole result for three inputs, compared with dumps stored
// under tests/data/reader_golden: a generated project, the same project with
// CR LF line ends, and a file of edge cases and errors. Every node is dumped
// (child order, order, source position, file and line, offset, source text,
// value or expression) and every message in the order reported, so a change
// of the reader that alters any observable result fails here.
//
// QN_UPDATE_GOLDEN=1 rewrites the stored dumps from the present reader.
#include "script_test_util.h"

#include "fast_path_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/defs/resource_reader.h"
#include "core/defs/source_offset.h"
#include "core/defs/stream.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

#ifndef QN_TEST_DATA_DIR
#error "QN_TEST_DATA_DIR must name tests/data"
#endif

namespace {

using script_test::ScriptTest;
using script_test::Tree;

XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind, bool repeatable = false) {
    auto p = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    p->SetRepeatable(repeatable);
    return XiResProperty(p);
}

// Project { Name Window { Title Width Height Ratio Visible Expr Kind Ident Data Flag
//                         Form { Name Caption Left Top Visible Value } }
//           Actions { Statement } }
XiResProperty MakeSchema() {
    auto form = XiMake<XiResCompositePropertyImp>(XiString("Form"), 110);
    form->SetRepeatable(true);
    form->AddProperty(Simple("Name", 111, kXiKindName), 0);
    form->AddProperty(Simple("Caption", 112, kXiKindString), 0);
    form->AddProperty(Simple("Left", 113, kXiKindInteger), 0);
    form->AddProperty(Simple("Top", 114, kXiKindLong), 0);
    form->AddProperty(Simple("Visible", 115, kXiKindBoolean), 0);
    form->AddProperty(Simple("Value", 116, kXiKindExpression), 0);
    auto window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
    window->SetRepeatable(true);
    window->AddProperty(Simple("Title", 101, kXiKindString, true), 0);
    window->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
    window->AddProperty(Simple("Height", 103, kXiKindLong), 0);
    window->AddProperty(Simple("Ratio", 104, kXiKindDouble), 0);
    window->AddProperty(Simple("Visible", 105, kXiKindBoolean), 0);
    window->AddProperty(Simple("Expr", 106, kXiKindExpression, true), 0);
    auto kind = XiMake<XiResKeywordPropertyImp>(XiString("Kind"), 107);
    kind->AddKeyword(XiMake<XiResKeywordImp>(XiString("Big"), 1));
    kind->AddKeyword(XiMake<XiResKeywordImp>(XiString("Small"), 2));
    window->AddProperty(XiResProperty(kind), 0);
    window->AddProperty(Simple("Ident", 108, kXiKindName), 0);
    window->AddProperty(Simple("Data", 109, kXiKindBinary), 0);
    window->AddProperty(Simple("Flag", 117, kXiKindNone), 0);
    window->AddProperty(XiResProperty(form), 0);
    auto actions = XiMake<XiResCompositePropertyImp>(XiString("Actions"), 1043);
    actions->SetRepeatable(true);
    actions->AddProperty(Simple("Statement", 1045, kXiKindExpression, true), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Project"), -1);
    root->AddProperty(Simple("Name", 200, kXiKindInteger), 0);
    root->AddProperty(XiResProperty(window), 0);
    root->AddProperty(XiResProperty(actions), 0);
    return XiResProperty(root);
}

// A project of the benchmark's shape (windows with forms and fields, actions
// with call statements), with properties in varying source order so that
// ordered insertion matters, and a few of every value kind.
std::string GeneratedProject() {
    std::ostringstream out;
    out << "// Generated project\n#define BASE 100\n#define WIDE(x) ((x) * 2 + BASE)\n";
    for (int w = 0; w < 24; ++w) {
        out << "Window {\n";
        if (w % 3 == 0)
            out << "  Height(" << w % 300 << " + 40) Kind(" << (w % 2 ? "big" : "Small") << ")\n";
        out << "  Title(\"Window " << w << "\")\n  Width(WIDE(" << w % 97 << "))\n";
        for (int i = 0; i < 4 + w % 5; ++i) {
            out << "  Form {\n";
            if (i % 2)
                out << "    Value(Customer.Balance * " << i + 1 << ".5 + (Order.Total - Discount) / 3 > Limit"
                    << " && !Closed)\n";
            out << "    Name(Field" << i << "_" << w << ")\n    Caption(\"Field " << i << " of window " << w
                << "\")\n    Left(" << i << " * 8) Top(" << 40000 + i * 20 << ")\n    Visible("
                << (i % 3 ? "TRUE" : "FALSE") << ")\n";
            if (i % 2 == 0)
                out << "    Value(Price * Quantity - Rebate * 0.05)\n";
            out << "  }\n";
        }
        if (w % 3 != 0)
            out << "  Height(" << w % 300 << " + 40) Ratio(" << w << ".25) Ident(id" << w << ")\n";
        out << "}\nActions {\n  Assign{ Target(Total" << w << ") Value(Price * Quantity - Rebate * 0.05) }\n"
            << "  Message{ Text(\"Saved \" + Name) Level(2) }\n  Statement(x" << w << " = " << w << ")\n}\n";
    }
    return out.str();
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// One node a line, indented by depth: name and id, order, position, file
// and line, offset, source text, then the value or the expression.
class Dumper {
public:
    explicit Dumper(std::string dir) : dir_(std::move(dir)) {}

    void Node(XiResNodeImp& node, int depth) {
        out_ << std::string(depth * 2, ' ') << node.GetProperty()->GetName().c_str()
             << " id=" << node.GetKeywordId() << " order=" << node.GetOrder() << " pos=" << node.GetPosition()
             << " next=" << node.GetNextPosition();
        Reference(node);
        if (!node.GetOffset().IsEmpty())
            out_ << " offset=" << Offset(*node.GetOffset());
        if (node.HasSourceText())
            out_ << " src=[" << node.GetRawSourceText().c_str() << "]";
        Content(node);
        out_ << "\n";
        for (int32_t i = 0; i < node.GetChildCount(); ++i)
            Node(*node.ChildAt(i), depth + 1);
    }
    void Message(const std::string& text) { out_ << "! " << Relative(text) << "\n"; }
    std::string Text() const { return out_.str(); }

private:
    void Reference(XiResNodeImp& node) {
        XiResErrorReference& ref = node.SourceReferenceField();
        if (ref.IsEmpty())
            return;
        if (!ref->IsKindOf(XiResFileReferenceImp::StaticTypeId())) {
            out_ << " ref=plain";
            return;
        }
        auto* file = static_cast<XiResFileReferenceImp*>(ref.Get());
        out_ << " at=" << Relative(file->GetFileName().c_str()) << ":" << file->GetLine();
    }
    static std::string Offset(XiResOffsetImp& offset) {
        if (!offset.IsKindOf(XiResOffsetTextImp::StaticTypeId()))
            return "other";
        return std::to_string(static_cast<XiResOffsetTextImp&>(offset).GetFilePosition());
    }
    void Content(XiResNodeImp& node) {
        if (node.GetKind() == kXiKindExpression) {
            out_ << " expr=" << Tree(node.GetExpression());
            return;
        }
        const XiValue& value = node.GetValue();
        if (value.IsEmpty())
            return;
        XiString text;
        node.GetValueText(text);
        out_ << " type=" << value->GetTypeCode() << (value->IsNull() ? " null" : "") << " value=["
             << text.c_str() << "]";
    }
    // Paths with the data folder replaced, so dumps do not depend on the checkout.
    std::string Relative(std::string text) const {
        for (size_t at; (at = text.find(dir_)) != std::string::npos;)
            text.replace(at, dir_.size(), "<dir>");
        return text;
    }

    std::string dir_;
    std::ostringstream out_;
};

class ReaderGoldenTest : public ScriptTest {
protected:
    // The dump of every node and message of reading the file.
    template <class Stream = XiResFileStreamImp>
    std::string DumpOf(const std::string& dir, const std::string& name) {
        errors->Clear();
        std::string path = dir + "/" + name;
        auto stream =
            XiMake<Stream>(XiString(path.c_str()), XiString(), XiError(errors), XiHandleBase(), XiString());
        auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), XiError(errors), 1);
        XiResourceImp reader(XiResStream(parser), MakeSchema(), XiMake<XiResScopeImp>(), XiError(errors),
                             nullptr, 0, 1, 1);
        Dumper dumper(dir);
        dumper.Node(*reader.GetRoot(), 0);
        for (const script_test::Reported& r : Errors())
            dumper.Message(std::to_string(r.code) + " " + r.text);
        return dumper.Text();
    }
    // The stored dump, or with QN_UPDATE_GOLDEN set the dump stored anew.
    static std::string Stored(const std::string& name, const std::string& dump) {
        std::string path = std::string(QN_TEST_DATA_DIR) + "/reader_golden/" + name;
        if (std::getenv("QN_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << dump;
            return dump;
        }
        return Load(name);
    }
    static std::string Load(const std::string& name) {
        std::ifstream in(std::string(QN_TEST_DATA_DIR) + "/reader_golden/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Compares line by line so that a failure names the first line that differs.
    static void ExpectSame(const std::string& expected, const std::string& actual) {
        std::istringstream a(expected), b(actual);
        std::string la, lb;
        for (int line = 1;; ++line) {
            bool moreA = static_cast<bool>(std::getline(a, la));
            bool moreB = static_cast<bool>(std::getline(b, lb));
            if (!moreA && !moreB)
                return;
            ASSERT_EQ(la, lb) << "first difference in line " << line;
        }
    }

    static std::string WithoutOffsets(std::string text) {
        for (size_t at; (at = text.find(" offset=")) != std::string::npos;)
            text.erase(at, text.find(' ', at + 1) - at);
        return text;
    }
    std::string TempDir() {
        char name[] = "/tmp/qn_golden_XXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        return dir_;
    }
    void TearDown() override {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
        ScriptTest::TearDown();
    }

    std::string dir_;
};

TEST_F(ReaderGoldenTest, GeneratedProjectReadsAsStored) {
    std::string dir = TempDir();
    Write(dir + "/generated.qnp", GeneratedProject());
    std::string dump = DumpOf(dir, "generated.qnp");
    ExpectSame(Stored("generated.dump", dump), dump);
}

// Windows line ends read as newlines: the same nodes, lines and source
// texts as the LF form; only the offsets (file positions) differ.
TEST_F(ReaderGoldenTest, CrLfProjectReadsAsStored) {
    std::string dir = TempDir();
    Write(dir + "/generated.qnp", WithCrLf(GeneratedProject()));
    std::string dump = DumpOf(dir, "generated.qnp");
    ExpectSame(Stored("generated_crlf.dump", dump), dump);
    ExpectSame(WithoutOffsets(Load("generated.dump")), WithoutOffsets(dump));
}

// The source text of a value is kept from the file's buffer where the value
// lies in it whole; values that a comment, a joined line, a line end, a
// replacement or the buffer's end break up, and values refused, must give
// what reading every character the general way gives.
TEST_F(ReaderGoldenTest, ValuesBrokenUpReadAsTheGeneralPathReadsThem) {
    using fast_path::AtBufferEnd;
    const std::string values =
        "Window { Width(1 + 2 * 3) Title(\"a b\" ) Expr(Price * 2 - Rebate) Height( 7 ) }\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"whole values", values},
        {"comments in values", "Window { Width(1 /* one */ + 2) Expr(a // rest\n * b) Height(3/*x*/) }\n"},
        {"joined lines in values", "Window { Width(1 +\\\n 2) Expr(ab\\\ncd + e) }\n"},
        {"line ends in values", "Window { Width(1 +\n 2) Expr(a\r\n * b\r\n) Title(\"x\"\n) }\n"},
        {"slash in a value", "Window { Width(8 / 2) Expr(a/b) }\n"},
        {"replacements in values",
         "#define TWO 2\n#define W(x) ((x) * TWO)\nWindow { Width(W(3) + TWO) Expr(TWO) }\n"},
        {"directive in a value", "Window { Width(1 +\n#define Q 4\nQ) }\n"},
        {"refused values", "Window { Width(\"text\") Kind(Huge) Height(a + 1) Title(\"ok\") }\n"},
        {"value cut by the end", "Window { Height(4 + 5) Width(1 + 2"},
        {"number value across the buffer end", AtBufferEnd(values, 20)},
        {"string value across the buffer end", AtBufferEnd(values, 35)},
        {"expression across the buffer end", AtBufferEnd(values, 55)},
        {"blanks across the buffer end", AtBufferEnd(values, 74)},
        {"comment across the buffer end", AtBufferEnd("Window { Width(1 /* c */ + 2) }\n", 20)},
    };
    const std::string dir = TempDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir + "/values.qnp", c.text);
        const std::string fast = DumpOf(dir, "values.qnp");
        EXPECT_EQ(fast, DumpOf<fast_path::WindowlessFileStream>(dir, "values.qnp"));
        EXPECT_NE(fast.find("src=["), std::string::npos);
    }
}

TEST_F(ReaderGoldenTest, EdgeCasesReadAsStored) {
    std::string dir = std::string(QN_TEST_DATA_DIR) + "/reader_golden";
    std::string dump = DumpOf(dir, "edge_cases.qnp");
    ExpectSame(Stored("edge_cases.dump", dump), dump);
}

} // namespace
