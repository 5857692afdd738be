#!/usr/bin/python3
"""Runs tools/check_event_names.py on small source trees: a code named twice
in its event set, the set declared twice, a copy of a code outside the set
and a file's own list of type codes fail; one name used everywhere passes."""

import os
import unittest

import source_tree

CHECKER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools",
                       "check_event_names.py")

EVENTS_H = """
#pragma once
enum XiEventType : int32_t {
    kXiEventFieldKey = 0,
    kXiEventFieldActivate,
    kXiEventFieldChanged = 2,
    kXiEventMenuCommand = 17,
};
"""

OBJECTS_H = """
#pragma once
enum XiObjType : int32_t { XIT_FIELD = 3, XIT_LIST = 11 };
"""


def run(files):
    tree = {"xi/lib/xi_event.h": EVENTS_H, "xi/lib/xi_obj.h": OBJECTS_H}
    tree.update(files)
    return source_tree.run_checker(CHECKER, tree)


class CheckerFindsSecondNamesOfEventCodes(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("the set's names used everywhere",
             {"xi/classes/a.cpp": "void F(XiEvent& e) {\n switch (e.type) {\n case kXiEventFieldChanged:\n"
                                  "  break;\n }\n e.type = kXiEventFieldKey;\n if (o->type == XIT_LIST) G();\n}"},
             0, None),
            ("a file's own list of the codes it switches on",
             {"xi/classes/a.cpp": "namespace {\nenum : int32_t { kFieldChange = 2, kCommand = 17 };\n}\n"
                                  "void F(XiEvent& e) {\n switch (event.type) {\n case kFieldChange:\n"
                                  "  break;\n case kCommand:\n  break;\n }\n}"},
             1, "type code 17: named kCommand in xi/classes/a.cpp"),
            ("a local constant compared with a type",
             {"runtime/a.cpp": "void F(XiEvent& event) {\n constexpr int32_t kNative = 10;\n"
                               " if (event.type != kNative) return;\n}"},
             1, "type code 10: named kNative in runtime/a.cpp"),
            ("constants declared together, the later ones assigned",
             {"xi/a.cpp": "constexpr uint32_t kEventPaint = 5, kEventChar = 11;\n"
                          "void F(XinEvent& e) { e.type = kEventChar; }"},
             1, "type code 11: named kEventChar"),
            ("a local list of object types",
             {"xi/a.cpp": "constexpr int32_t kTypeList = 11;\nbool F(XiObj* o) { return o->type != kTypeList; }"},
             1, "type code 11: named kTypeList"),
            ("a case label of a nested switch on another value is no type",
             {"xi/a.cpp": "constexpr int32_t kLeft = 1;\nvoid F(XiEvent& e) {\n switch (e.type) {\n"
                          " case kXiEventFieldKey:\n  switch (align) {\n  case kLeft:\n   break;\n  }\n"
                          "  break;\n }\n}"},
             0, None),
            ("a local variable assigned to a type",
             {"db/a.cpp": "void F(Rec& r) { int16_t type = 0; r.type = type; r.kind = 0; }"}, 0, None),
            ("a code named twice in its set",
             {"xi/lib/xi_event.h": EVENTS_H.replace("kXiEventMenuCommand = 17,", "kXiEventMenuCommand = 17,\n"
                                                    "    kXiEventCommand = 17,")},
             1, "XiEventType 17: named kXiEventMenuCommand and kXiEventCommand"),
            ("an enumerator without a value follows the one before",
             {"xi/lib/xi_event.h": EVENTS_H.replace("kXiEventFieldActivate,", "kXiEventFieldActivate,\n"
                                                    "    kXiEventFieldChange = 1,")},
             1, "XiEventType 1: named kXiEventFieldActivate and kXiEventFieldChange"),
            ("the set declared again", {"xi/classes/events.h": EVENTS_H}, 1,
             "XiEventType declared in xi/classes/events.h, xi/lib/xi_event.h"),
            ("a copy of a code with the set's prefix",
             {"runtime/app.h": "constexpr int32_t kXiEventNative = 10;"}, 1,
             "XiEventType 10: named kXiEventNative in runtime/app.h, outside the set"),
        ]
        for name, files, code, shown in cases:
            with self.subTest(name):
                got, out = run(files)
                self.assertEqual(got, code, out)
                if shown:
                    self.assertIn(shown, out)


if __name__ == "__main__":
    unittest.main()
