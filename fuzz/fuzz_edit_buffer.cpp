// The edit buffer against a plain string: every step of the input is
// applied to both and the texts must agree after each.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "fuzz/fuzz_entries.h"
#include "project/edit/edit_buffer.h"

namespace {

// The model: the text after each recorded step, and how many are applied.
struct Model {
    std::vector<std::string> states{std::string()};
    size_t at = 0;

    const std::string& Text() const { return states[at]; }
    void Record(std::string text) {
        states.resize(at + 1);
        states.push_back(std::move(text));
        ++at;
    }
};

// Reads the input byte by byte; 0 past its end.
class Reader : public FuzzBytes {
public:
    using FuzzBytes::FuzzBytes;
    // A position from 0 to length.
    int32_t Position(size_t length) {
        const uint32_t v = Byte() | (Byte() << 8);
        return static_cast<int32_t>(v % (length + 1));
    }
    // Up to 31 characters; no NUL, which the buffer's text reads end at.
    std::string Text() {
        const size_t n = Byte() % 32;
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = Byte();
            out.push_back(c == 0 ? '0' : static_cast<char>(c));
        }
        return out;
    }
};

std::string BufferText(XiEditBufferImp& buffer) {
    char* range = buffer.GetRange(0, buffer.GetLength());
    std::string text(range, static_cast<size_t>(buffer.GetLength()));
    delete[] range;
    return text;
}

void Check(XiEditBufferImp& buffer, const Model& model, size_t step) {
    const std::string text = BufferText(buffer);
    if (text == model.Text() && buffer.GetLength() == static_cast<int32_t>(text.size()))
        return;
    std::fprintf(stderr,
                 "edit buffer: step %zu: the buffer holds %zu characters \"%s\", the model %zu \"%s\"\n",
                 step, text.size(), text.c_str(), model.Text().size(), model.Text().c_str());
    std::abort();
}

} // namespace

int FuzzEditBuffer(const uint8_t* data, size_t size) {
    auto buffer = XiMake<XiEditBufferImp>();
    buffer->Reset();
    Model model;
    Reader in(data, size);
    for (size_t step = 0; !in.AtEnd() && step < 2000; ++step) {
        const uint8_t op = in.Byte() % 6;
        const std::string& now = model.Text();
        switch (op) {
        case 0: { // a text inserted as one piece
            const std::string text = in.Text();
            const int32_t at = in.Position(now.size());
            const bool piece = in.Byte() & 1;
            if (text.empty())
                break;
            buffer->BeginGroup();
            buffer->InsertText(XiString(text.c_str(), static_cast<int32_t>(text.size())), at, piece);
            buffer->EndGroup();
            model.Record(std::string(now).insert(static_cast<size_t>(at), text));
            break;
        }
        case 1: { // typing: character after character in one step
            const std::string text = in.Text();
            const int32_t at = in.Position(now.size());
            if (text.empty())
                break;
            buffer->BeginGroup();
            for (size_t i = 0; i < text.size(); ++i)
                buffer->InsertChar(text[i], at + static_cast<int32_t>(i));
            buffer->EndGroup();
            model.Record(std::string(now).insert(static_cast<size_t>(at), text));
            break;
        }
        case 2: { // a deletion of a stretch that lies inside the text
            const int32_t at = in.Position(now.size());
            const int32_t count = in.Position(now.size() - static_cast<size_t>(at));
            if (count == 0)
                break;
            buffer->BeginGroup();
            buffer->Delete(at, count, true);
            buffer->EndGroup();
            model.Record(std::string(now).erase(static_cast<size_t>(at), static_cast<size_t>(count)));
            break;
        }
        case 3: { // undo
            const bool undone = buffer->Undo();
            if (undone != (model.at > 0))
                std::abort();
            if (undone)
                --model.at;
            break;
        }
        case 4: { // redo
            const bool redone = buffer->Redo();
            if (redone != (model.at + 1 < model.states.size()))
                std::abort();
            if (redone)
                ++model.at;
            break;
        }
        default: { // text appended at the end
            const std::string text = in.Text();
            if (text.empty())
                break;
            buffer->BeginGroup();
            buffer->AppendText(XiString(text.c_str(), static_cast<int32_t>(text.size())));
            buffer->EndGroup();
            model.Record(now + text);
            break;
        }
        }
        Check(*buffer, model, step);
    }
    return 0;
}
