#pragma once

#include <cstdint>

#include "core/defs/source_offset.h"
#include "core/message_text.h"
#include "core/skip_list.h"

class XiResourceImp;

// One string definition: the id and where its text property stands in the
// project source. The text is not kept; it is read again on every lookup.
struct XiStringEntry {
    int32_t id = -1;    // -1 until read
    XiResOffset source; // source position of the text property
};

// The string set of one string-definition node: its entries ordered by id.
// The message-text table owns the set; the entries' source positions keep
// the project source readable as long as the set lives. A set answers empty
// while it is loading or while one of its own lookups is under way, so a
// text whose reading needs another text of the same set does not recurse.
class XiStringDefinitionSet : public XiStringSet, private XiSkipList {
public:
    XiStringDefinitionSet();
    ~XiStringDefinitionSet() override;

    XiStringDefinitionSet(const XiStringDefinitionSet&) = delete;
    XiStringDefinitionSet& operator=(const XiStringDefinitionSet&) = delete;

    // The text defined for the id, read again from its source; empty when
    // there is none or it cannot be read.
    XiString Answer(XiStringId id) override;

    // Reads the string definitions (keyword 14) of the reader's node.
    void Load(XiResourceImp& reader);

private:
    void ReadDefinition(XiResourceImp& reader);

    uint8_t loading_ = 0;  // set while the set is being filled
    uint8_t inLookup_ = 0; // set while a lookup in this set is under way
};

// Builds a string set from the node that the reader stands on and appends it
// to the message-text table (where lookups see it, though not while it is
// still loading).
void LoadStringTable(XiResourceImp& reader);
