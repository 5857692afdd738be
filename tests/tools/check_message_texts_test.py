#!/usr/bin/python3
"""Runs tools/check_message_texts.py on small source trees and checks which
ids it finds reported without a text."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools",
                       "check_message_texts.py")

# A reader whose Report hands its id on to the lookup, as the script reader's
# does, and a module reporter that hands its id on to that Report.
READER_H = """
#pragma once
template <class... A> void LookupString(XiString& out, XiStringId id, const A&... args);
class Reader {
public:
    template <class... A> void Report(int32_t code, XiStringId id, const A&... args) {
        XiString text;
        LookupString(text, id, args...);
        ReportText(code, text);
    }
};
"""

TABLE = """
constexpr XiMessageDefault kDefaults[] = {
%s
};
"""


def run(files, table_rows=()):
    """Writes the tree, runs the checker on it; returns its exit code and the
    ids it names as missing."""
    with tempfile.TemporaryDirectory() as root:
        tree = dict(files)
        tree["core/message_ids.cpp"] = TABLE % "\n".join("    {%s, \"text\"}," % row for row in table_rows)
        tree.setdefault("script/reader.h", READER_H)
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, {int(i) for i in re.findall(r"^  (\d+):", done.stdout, re.M)}


class CheckerFollowsReporters(unittest.TestCase):
    def test_ids_reported_through_reporters(self):
        cases = [
            ("bare number to the reader's Report", "void A::F() { Report(kXiErrContent, 613); }", {613}),
            ("number through a module's own reporter",
             "void ReportAt(Reader& r, int32_t id, const XiString& at) { r.Report(kXiErrContent, id, at); }\n"
             "void A::G() { ReportAt(reader, 760, \"x, y\"); }", {760}),
            ("named id without Msg in its name", "constexpr int kNoWindowName = 3105;\n"
             "void A::F() { Report(kXiErrContent, kNoWindowName); }", {3105}),
            ("either branch of a choice", "void A::F() { LookupString(out, on ? 530 : 531); }", {530, 531}),
            ("an error code is no id", "void A::F() { Report(kXiErrContent, 0); }", set()),
            # A file's own function of the same name is what its calls reach.
            ("local function hides the reader's", "bool Report(const char* m, int64_t block) { return false; }\n"
             "void F() { Report(\"odd\", 7); }", set()),
        ]
        for name, source, expected in cases:
            with self.subTest(name):
                code, missing = run({"script/a.cpp": source})
                self.assertEqual(missing, expected)
                self.assertEqual(code, 1 if expected else 0)

    def test_tabled_and_pending_ids_pass(self):
        source = {"script/a.cpp": "void A::F() { Report(kXiErrContent, 613); Report(kXiErrContent, 614); }",
                  "tools/message_texts_pending.txt": "614  # waits\n"}
        self.assertEqual(run(source, ["613"]), (0, set()))
        self.assertEqual(run(source), (1, {613}))


if __name__ == "__main__":
    unittest.main()
