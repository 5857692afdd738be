#pragma once

// What the fast-path tests of the file stream share: the stream read the
// general way only, a transcript of a whole read, a fixture that reads a text
// from a scratch file, and texts that put a piece at the buffer's end.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "script/reader/file_stream.h"
#include "script_test_util.h"

namespace fast_path {

// The file stream with its buffer window shut: every character goes the
// general way (ReadRawChar, push-back), which the window's paths must match.
class WindowlessFileStream : public XiResFileStreamImp {
public:
    using XiResFileStreamImp::XiResFileStreamImp;
    bool ReadToken(bool stopAtNewline) override {
        window_ = nullptr;
        return XiResFileStreamImp::ReadToken(stopAtNewline);
    }
};

// What a reader gives for a whole text: each token with the line it ended
// on (numbers with their value's type code), then the text recorded while
// reading and the messages.
inline std::string Transcript(XiResFileStreamImp& stream, const XiHandle<XiErrorGroupImp>& errors) {
    std::string out;
    stream.SetRecording(true);
    while (stream.NextToken()) {
        const XiResTokenImp& token = *stream.GetToken();
        out += script_test::Describe(token) + "@" + std::to_string(stream.GetLine());
        if (token.GetKind() == kXiTokenInteger || token.GetKind() == kXiTokenFloat)
            out += "/" + std::to_string(token.GetValue()->GetTypeCode());
        out += " ";
    }
    out += "|" + std::string(stream.GetRecordedText().c_str()) + "|";
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        out += std::string(" !") + errors->GetErrorAt(i)->GetMessage().c_str();
    return out;
}

// Reads texts from a file in a scratch folder of its own.
class FastPathTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        char pattern[] = "/tmp/qn_fast_path_XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        ScriptTest::TearDown();
    }
    template <class Stream> std::string Read(const std::string& text) {
        const std::string path = dir + "/t.txt";
        std::ofstream(path, std::ios::binary) << text;
        errors->Clear();
        auto stream =
            XiMake<Stream>(XiString(path.c_str()), XiString(), XiError(errors), XiHandleBase(), XiString());
        return Transcript(*stream, errors);
    }

    std::string dir;
};

// Text that puts `piece` so that it starts `before` bytes ahead of the end
// of the file buffer's first fill.
inline std::string AtBufferEnd(const std::string& piece, size_t before,
                               const std::string& lead = "// lead\n") {
    const size_t fill = sizeof(XiResOpenFile::buffer);
    std::string text = lead;
    while (text.size() < fill - before - 1)
        text += text.size() % 40 == 39 ? '\n' : ' ';
    return text + " " + piece;
}

} // namespace fast_path
