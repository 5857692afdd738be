#pragma once

class XiCvListImp;
class XiResNodeBuilder;

// The test snapshot of a data-bound list (hook event 17), so that two runs
// of a recorded test can be compared:
//
//   3121 { 1050 id, 2145 { 3052 { 3434 { 1004 name, 3037 row, 3172 column,
//   2031 descending } } when the view sorts, 3142 the filter's text when it
//   has one, 3842 { 3037 number from 1, 3638 when selected, 1028 each value
//   of the first access row } per record in view order } when there is a
//   view, 3123 { a child's snapshot } per child with a hook, 3840 { 3148
//   row indexes when whole rows are selected, else 3841 { 3579 number from
//   1, 3123 column, 3148 row } per cell; 3123 column indexes for a column
//   selection } when the XI list has a selection }
//
// A member of its list; it keeps no state. GUI thread only.
class XiCvListSnapshot {
public:
    explicit XiCvListSnapshot(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListSnapshot(const XiCvListSnapshot&) = delete;
    XiCvListSnapshot& operator=(const XiCvListSnapshot&) = delete;

    void Write(XiResNodeBuilder& builder);

private:
    // REQUIRES: the list has a view.
    void WriteView(XiResNodeBuilder& builder);
    void WriteSelection(XiResNodeBuilder& builder);

    XiCvListImp& list_;
};
