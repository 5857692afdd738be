// A path pattern split once for the walks of the path statements.
#include "runtime/trees/tree_v2_path_pattern.h"

#include <cassert>

XiCvTreePathPattern::XiCvTreePathPattern(const XiString& pattern, XiPathDepth reach)
    : length_(0), slashes_(0), reach_(reach) {
    const std::string text(pattern.c_str());
    length_ = text.size();
    assert(!text.empty() && text[0] == '/');
    for (size_t at = text.find('/'); at != std::string::npos;) {
        const size_t next = text.find('/', at + 1);
        const size_t end = next == std::string::npos ? text.size() : next;
        segments_.push_back(Segment{at, text.substr(at + 1, end - at - 1)});
        ++slashes_;
        at = next;
    }
}

bool XiCvTreePathPattern::Matches(const std::string& path) const {
    assert(!path.empty() && path[0] == '/');
    // The steps of PathMatches: while both texts left hold two characters
    // or more, their last segments are compared and cut off at the slash
    // before them. The path's last segment ends the string; the others are
    // copied to end a text of their own.
    size_t pl = path.size(), ql = length_;
    size_t segment = segments_.size();
    while (pl >= 2 && ql >= 2) {
        const size_t ps = path.rfind('/', pl - 1);
        const char* text = path.c_str() + ps + 1;
        if (pl != path.size()) {
            scratch_.assign(text, pl - ps - 1);
            text = scratch_.c_str();
        }
        --segment;
        if (!XiString::MatchWildcardText(text, segments_[segment].text.c_str(), 0))
            return false;
        pl = ps;
        ql = segments_[segment].slash;
    }
    if (ql == 0)
        return pl == 0 || reach_ == XiPathDepth::kAnyDepth;
    return false;
}
