#pragma once

// The visible-change note: while changes are recorded, a control that
// changed what it shows marks it here; otherwise a mark does nothing.
// Owned by the application, reached through
// XiCvApplication::VisibleChanges(). GUI thread only.
class XiCvVisibleChangeNote {
public:
    void Note() noexcept {
        if (recording_)
            changed_ = true;
    }
    // Starting to record forgets an earlier mark.
    void SetRecording(bool on) noexcept {
        recording_ = on;
        if (on)
            changed_ = false;
    }
    bool IsRecording() const noexcept { return recording_; }
    bool HasChange() const noexcept { return changed_; }

private:
    bool recording_ = false; // see SetRecording
    bool changed_ = false;   // a visible change was noted while recording
};
