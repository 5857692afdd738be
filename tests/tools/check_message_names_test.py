#!/usr/bin/python3
"""Runs tools/check_message_names.py on small source trees: a second name of
an id, a name defined again in another file and a bare number given for a
named id fail; the pending list lets an id through only while it is still
faulty."""

import os
import unittest

import source_tree

CHECKER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools",
                       "check_message_names.py")

READER_H = """
#pragma once
template <class... A> void LookupString(XiString& out, XiStringId id, const A&... args);
inline constexpr XiStringId kXiMsgUnknownClass = 657;
"""


def run(files):
    tree = dict(files)
    tree.setdefault("core/message_ids.h", READER_H)
    tree.setdefault("core/message_ids.cpp", "")
    return source_tree.run_checker(CHECKER, tree)


class CheckerFindsSecondNamesAndBareNumbers(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("the one name used", "void F() { LookupString(out, kXiMsgUnknownClass, name); }", 0, None),
            ("a second name", "constexpr XiStringId kMsgNoSuchClass = 657;\n"
             "void F() { LookupString(out, kMsgNoSuchClass); }", 1, "657: named kMsgNoSuchClass"),
            ("the name defined again in a file of its own",
             "constexpr XiStringId kXiMsgUnknownClass = 657;", 1, "657: named kXiMsgUnknownClass in script/a.cpp"),
            ("a bare number for a named id", "void F() { LookupString(out, 657, name); }", 1,
             "657: reported as a bare number in script/a.cpp"),
            ("a bare number in either branch of a choice", "void F() { LookupString(out, on ? 600 : 657); }", 1,
             "657: reported as a bare number"),
            ("a bare number without a name anywhere", "void F() { LookupString(out, 613); }", 0, None),
            ("a number that is no id", "void F() { Resize(out, 657); }", 0, None),
        ]
        for name, source, code, shown in cases:
            with self.subTest(name):
                got, out = run({"script/a.cpp": source})
                self.assertEqual(got, code, out)
                if shown:
                    self.assertIn(shown, out)

    def test_pending_list_only_shrinks(self):
        faulty = {"script/a.cpp": "void F() { LookupString(out, 657); }"}
        self.assertEqual(run(dict(faulty, **{"tools/message_names_pending.txt": "657  # waits\n"}))[0], 0)
        code, out = run({"script/a.cpp": "void F() { LookupString(out, kXiMsgUnknownClass); }",
                         "tools/message_names_pending.txt": "657\n"})
        self.assertEqual(code, 1)
        self.assertIn("take them off", out)


if __name__ == "__main__":
    unittest.main()
