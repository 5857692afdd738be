/*
 * Fills a keyword either from a string id or from a definition node, where the reading constructor
 * steps through the properties and ReadProperty stores each one it knows.
 */
#include "core/defs/keyword.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"

XiResKeywordImp::XiResKeywordImp(int32_t nameStringId, XiResKeywordId id) : id_(id) {
    LookupString(name_, nameStringId);
}

XiResKeywordImp::XiResKeywordImp(XiResourceImp& reader) {
    // Handles made of this keyword while it reads must not destroy it.
    IncRef();
    // When no composite follows, the keyword keeps its defaults: empty name, id -1, not hidden.
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            // An unknown property does not end the loop; later ones are still read.
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResKeywordImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwName:
        name_ = reader.GetName();
        return true;
    case kXiKwId:
        id_ = reader.GetInteger();
        return true;
    case kXiKwDescription:
        description_ = reader.GetString();
        return true;
    case kXiKwHidden:
        hidden_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return false;
    }
}
