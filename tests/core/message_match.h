#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/message_ids.h"

// Whether a shown message holds the default text of the message id, each
// conversion of the text ("%s", "%ld") standing for any run of characters:
// tests name the message they expect by its id, not by its wording.
inline bool HoldsMessage(const std::string& said, int32_t id) {
    const char* text = XiMessageDefaultText(id);
    if (!text)
        return said.find("String #" + std::to_string(id)) != std::string::npos;
    std::vector<std::string> pieces(1);
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            pieces.back() += *p;
            continue;
        }
        if (p[1] == '%') {
            pieces.back() += '%';
            ++p;
            continue;
        }
        // Flags, width, precision and length, then the conversion letter.
        while (p[1] && std::string("-+ #0123456789.*hlLqjzt").find(p[1]) != std::string::npos)
            ++p;
        if (p[1])
            ++p;
        pieces.emplace_back();
    }
    size_t at = said.find(pieces[0]);
    if (at == std::string::npos)
        return false;
    at += pieces[0].size();
    for (size_t i = 1; i < pieces.size(); ++i) {
        at = said.find(pieces[i], at);
        if (at == std::string::npos)
            return false;
        at += pieces[i].size();
    }
    return true;
}

// Whether a shown message holds the text as it stands, or, for a text of
// digits (a message id, which a project's own string table may show as
// itself), the id's default text as HoldsMessage finds it.
inline bool MentionsMessage(const std::string& said, const std::string& idOrText) {
    if (said.find(idOrText) != std::string::npos)
        return true;
    const bool digits = !idOrText.empty() && idOrText.size() < 10 &&
                        idOrText.find_first_not_of("0123456789") == std::string::npos;
    return digits && HoldsMessage(said, std::stoi(idOrText));
}
