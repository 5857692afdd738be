/*
 * Builds menus, menu items and toolbar buttons from a definition that a reader walks property by
 * property. Each reading constructor loops over its composite and hands each keyword to a
 * Read...Property method; a menu item inside another is read by the same constructor, so nesting
 * is plain recursion. Items and buttons fall back to one shared reader for the properties they
 * have in common. Toolbar options gather in the menu's fields until a toolbar name uses them up,
 * so the order in a group matters: options, then the name, then its buttons. One id list runs
 * through all the calls and supplies the missing command ids.
 */
#include "xi/classes/menu_defs.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/id_list.h"
#include "xin/toolbar.h"

namespace {

// An explicit command id replaces the one the object had in the id list; a
// duplicate stays on the object.
void TakeExplicitId(int32_t& current, int32_t id, XiIdListImp& ids) {
    // Only a positive id is taken out of the list: 0 (item) and -1 (button) mean that none was
    // given yet. An item that states 5 and then 7 removes 5 and ends with 7.
    if (current > 0)
        (void)ids.Remove(current);
    current = id;
    (void)ids.Add(id);
}

// The properties items and buttons share: the second text, the command id
// and the enabled and checked states. False for another keyword.
template <class Target>
bool ReadCommandProperty(Target& target, XiResourceImp& node, XiIdListImp& ids, int32_t& id) {
    // The id goes to the caller's variable, not to the target; the constructor stores it once all
    // properties are read.
    switch (node.GetKeywordId()) {
    case kXiKwItemHelp:
        target.SetHelp(node.GetString());
        return true;
    case kXiKwCommandId:
        TakeExplicitId(id, node.GetInteger(), ids);
        return true;
    case kXiKwItemDisabled:
        target.SetEnabled(!node.GetBoolean());
        return true;
    case kXiKwChecked:
        target.SetChecked(node.GetBoolean());
        return true;
    default:
        return false;
    }
}

// One bit for each side, to be OR-ed together: 1513 and 1516 give 1 | 8 = 9. An unknown keyword
// gives 0 and so adds nothing to the mask.
int32_t SideBit(int32_t keyword) {
    switch (keyword) {
    case 1513:
        return 1;
    case 1515:
        return 2;
    case 1514:
        return 4;
    case 1516:
        return 8;
    case kXiKwSideEvery:
        return 16;
    default:
        return 0;
    }
}

// A single side, not a mask, though the numbers match those of SideBit. Keyword 1513 has no case
// of its own: it gets 1 from the default, as does an unknown keyword.
int32_t InitialSideOf(int32_t keyword) {
    switch (keyword) {
    case 1515:
        return 2;
    case 1514:
        return 4;
    case 1516:
        return 8;
    case kXiKwSideNone:
        return 0;
    default:
        return 1;
    }
}

void ReadAccelerator(XiResourceImp& node, XiMenuItemImp& item) {
    if (!node.ExpectComposite())
        return;
    // The parts are gathered first because they may come in any order and AddAccelerator wants
    // them together.
    int32_t key = 0;
    bool control = false, alt = false, shift = false;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwAccelKey:
            key = node.GetInteger();
            break;
        case kXiKwAccelControl:
            control = node.GetBoolean();
            break;
        case kXiKwAccelAlt:
            alt = node.GetBoolean();
            break;
        case kXiKwAccelShift:
            shift = node.GetBoolean();
            break;
        default:
            node.ReportUnknownProperty();
            break;
        }
    }
    // Modifiers without a key add no accelerator.
    if (key != 0)
        item.AddAccelerator(key, control, alt, shift);
}

} // namespace

// XiResMenuImp ------------------------------------------------------------

XiResMenuImp::XiResMenuImp(const XiString& name) : XiMenuImp(name) {}

XiResMenuImp::XiResMenuImp(const XiString& name, XiResourceImp& node, XiIdListImp& ids) : XiMenuImp(name) {
    IncRef(); // handles made while reading must not end the menu
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            switch (node.GetKeywordId()) {
            case kXiKwMenuItem:
                (void)InsertItem(XiResMenuItemImp(node, ids), -1);
                break;
            case kXiKwToolBarGroup: {
                if (!node.ExpectComposite())
                    break;
                // Declared outside the loop because buttons refer back to the name read before
                // them, and the apply call after the loop needs the last one. It starts empty for
                // each group, while the options live in the menu's fields and outlast the group.
                XiString current;
                // The result is dropped because ReadToolBarProperty has already reported an
                // unknown property; reporting here too would double the message.
                while (node.NextInOrder())
                    (void)ReadToolBarProperty(node, ids, current);
                (void)XinToolbarApply(current.c_str());
                break;
            }
            default:
                node.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

// The toolbar options are listed by hand: a new option field must be added here, or a copied menu
// silently gets its default.
XiResMenuImp::XiResMenuImp(const XiResMenuImp& other)
    : XiMenuImp(other), sides_(other.sides_), initialSide_(other.initialSide_),
      placement1_(other.placement1_), placement2_(other.placement2_), hidden_(other.hidden_) {}

bool XiResMenuImp::ReadToolBarProperty(XiResourceImp& node, XiIdListImp& ids, XiString& currentName) {
    switch (node.GetKeywordId()) {
    case kXiKwDockSide: {
        const int32_t side = node.GetKeyword();
        // The -1 has all bits set, so it must become 0 before a side is OR-ed in, or the new bit
        // would be lost in it. Sides 1513 and 1514 then give 0 | 1 | 4 = 5.
        if (sides_ == -1)
            sides_ = 0;
        // "None" also drops the sides given before it; a side that follows starts again from 0.
        if (side == kXiKwSideNone)
            sides_ = 0;
        else
            sides_ |= SideBit(side);
        return true;
    }
    case kXiKwInitialSide:
        initialSide_ = InitialSideOf(node.GetKeyword());
        return true;
    case kXiKwPlacement1:
        placement1_ = node.GetInteger();
        return true;
    case kXiKwPlacement2:
        placement2_ = node.GetInteger();
        return true;
    case kXiKwToolBarHidden:
        hidden_ = node.GetBoolean();
        return true;
    case kXiKwToolBarName:
        currentName = node.GetString();
        // The toolbar is made with the options read so far, so an option after the name counts for
        // the next toolbar. On failure the name is cleared, so that what follows is not credited
        // to the toolbar that failed.
        if (!AddToolBar(currentName, sides_, initialSide_, placement1_, placement2_, hidden_)) {
            currentName = XiString();
            node.ReportInvalidValue();
        }
        // The placements carry over to the next toolbar; the rest does not.
        sides_ = -1;
        initialSide_ = 1;
        hidden_ = false;
        return true;
    case kXiKwButton4:
    case kXiKwButton5:
    case kXiKwButton6: {
        // The three button keywords take the same properties and differ only in the kind passed
        // on.
        const int32_t kind = node.GetKeywordId() == kXiKwButton4   ? XiToolBarButtonImp::kXiButtonPicture
                             : node.GetKeywordId() == kXiKwButton5 ? XiToolBarButtonImp::kXiButtonPicture5
                                                                   : XiToolBarButtonImp::kXiButtonPicture6;
        XiError reference;
        // Taken before the button's constructor moves the reader on through the definition.
        node.MakeErrorReference(reference);
        XiHandle<XiResToolBarButtonImp> button(new XiResToolBarButtonImp(node, kind, ids));
        // The constructor replaces only -1 by a free id, so an explicit 0 survives and ends here:
        // the button is reported and not added.
        if (button->GetId() != 0) {
            (void)AddToolBarButton(currentName, *button);
        } else {
            XiString message;
            LookupString(message, kXiMsgButtonWithoutId);
            (void)reference->Report(101, message);
        }
        return true;
    }
    case kXiKwSeparator:
        // A separator with no current toolbar is skipped without a report, and still counts as a
        // known property. It carries id 0, the very value that is refused for a picture button
        // above.
        if (!currentName.IsEmpty()) {
            XiResToolBarButtonImp separator;
            separator.SetId(0);
            separator.SetKind(XiToolBarButtonImp::kXiButtonSeparator);
            (void)AddToolBarButton(currentName, separator);
        }
        return true;
    default:
        node.ReportUnknownProperty();
        return false;
    }
}

// XiResMenuItemImp --------------------------------------------------------

XiResMenuItemImp::XiResMenuItemImp() : XiMenuItemImp(XiString(), XiString(), 0, true, false, false) {}

XiResMenuItemImp::XiResMenuItemImp(int32_t id) : XiResMenuItemImp() {
    SetId(id);
    SetSeparator(true);
}

XiResMenuItemImp::XiResMenuItemImp(XiResourceImp& node, XiIdListImp& ids) : XiResMenuItemImp() {
    // Held for the time of reading, as in the menu's constructor.
    IncRef();
    if (node.ExpectComposite()) {
        // Starts at 0, so the first explicit id has no earlier one to remove from the list.
        int32_t id = 0;
        while (node.NextInOrder()) {
            if (!ReadItemProperty(node, ids, id))
                node.ReportUnknownProperty();
        }
        SetId(id);
    }
    // Reached with 0 when the item gave no id, when it gave 0 explicitly, and when its definition
    // is not a composite. A button differs: it keeps an explicit 0.
    if (GetId() == 0)
        SetId(ids.TakeNext());
    DecRef();
}

bool XiResMenuItemImp::ReadItemProperty(XiResourceImp& node, XiIdListImp& ids, int32_t& id) {
    switch (node.GetKeywordId()) {
    case kXiKwItemText:
        SetText(node.GetString());
        return true;
    case kXiKwMenuItem:
        (void)InsertItem(XiResMenuItemImp(node, ids), -1);
        return true;
    case kXiKwCheckable:
        SetCheckable(node.GetBoolean());
        return true;
    // Separators take an id from the list as well, so each one uses up a number.
    case kXiKwSeparator:
        (void)InsertItem(XiResMenuItemImp(ids.TakeNext()), -1);
        return true;
    case kXiKwAccelerator:
        ReadAccelerator(node, *this);
        return true;
    default:
        return ReadCommandProperty(*this, node, ids, id);
    }
}

// XiResToolBarButtonImp ---------------------------------------------------

XiResToolBarButtonImp::XiResToolBarButtonImp(XiResourceImp& node, int32_t kind, XiIdListImp& ids) {
    IncRef();
    SetKind(kind);
    if (node.ExpectComposite()) {
        // Starts from the button's own id, -1 while it has none, and not from 0 as for an item;
        // this is what lets the check after the loop tell "not given" from "given as 0".
        int32_t id = GetId();
        while (node.NextInOrder()) {
            if (!ReadButtonProperty(node, ids, id))
                node.ReportUnknownProperty();
        }
        SetId(id);
    }
    if (GetId() == -1)
        SetId(ids.TakeNext());
    DecRef();
}

bool XiResToolBarButtonImp::ReadButtonProperty(XiResourceImp& node, XiIdListImp& ids, int32_t& id) {
    switch (node.GetKeywordId()) {
    case kXiKwButtonText:
        SetText(node.GetString());
        return true;
    case kXiKwButtonBitmap:
    case kXiKwButtonBitmap2: {
        const bool second = node.GetKeywordId() == kXiKwButtonBitmap2;
        XiString file = node.GetString();
        // The picture is looked for with the button's directory. When it is missing, the empty
        // name still goes to the setter below and so replaces a name that an earlier property had
        // set.
        if (!XiImageFileFound(file, GetDirectory())) {
            node.ReportInvalidValue();
            file = XiString();
        }
        if (second)
            SetSecondBitmap(file);
        else
            SetBitmap(file);
        return true;
    }
    default:
        return ReadCommandProperty(*this, node, ids, id);
    }
}
