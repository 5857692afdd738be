#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"
#include "xi/classes/control.h"
#include "xi/classes/list_hook.h"

class XiBitmapImp;
class XiCellImp;
class XiListImp;
class XiWindowImp;

// XIN errors of the column's definition setters on a created list.
enum XiColumnError : int32_t {
    kXiErrColumn1619 = 18200,
    kXiErrColumn1620 = 18201,
    kXiErrColumnCellStyle = 18202,
    kXiErrColumnHeadingStyle = 18203,
    kXiErrColumnValues = 18204,
    kXiErrColumn1657 = 18208,
    kXiErrColumnPlacement = 18209,
    kXiErrColumnMultiLine = 18222,
    kXiErrColumnButton = 18223,
    kXiErrColumn1741 = 18224,
    kXiErrColumnAlignment = 18225,
    kXiErrColumnFlagF = 18226,
    kXiErrColumnMinWidth = 18243,
    kXiErrColumnMaxWidth = 18244,
    kXiErrColumnMaxCharacters = 18245,
};

// One column of a list: it owns its column definition until the list is
// created, then stands for the list manager's column. It measures its cells
// and heading for the list's layout and keeps the width a user gave it by
// resizing. GUI thread only.
class XiColumnImp : public XiColumnBaseImp {
    XI_TYPE_KIND(XiColumnImp, XiColumnBaseImp)

public:
    // A visible, enabled column widthChars characters wide whose cells hold
    // textSize - 1 characters, under the heading.
    XiColumnImp(int32_t id, int32_t widthChars, int32_t textSize, const char* heading);
    // A copy of the other column (before creation with every part of its
    // definition).
    explicit XiColumnImp(const XiColumnImp& other);
    ~XiColumnImp() override = default;

    virtual void SetBitmapId(int32_t id);
    virtual void SetIcon(const XiHandle<XiBitmapImp>& bitmap);
    void SetFont(const XiFontHandle& font) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    // Sets the pixel width from the arranged width (or the user's).
    void ApplyStoredRect() override;
    // Whether the user may resize the column to size (its second word the
    // new width); the list decides.
    virtual bool AcceptResize(const int32_t* size);
    // Characters, bounded by the minimum and maximum where set.
    virtual void SetWidth(int32_t characters);
    // Out := a new cell wrapper over a copy of the cell record.
    virtual void MakeCell(XiHandle<XiCellImp>& out, const XiObj& cellRecord);
    // The interface's dispatcher asks for cell wrappers through the base.
    void MakeCell(XiHandle<XiControlImp>& out, XiObj* cell) override;
    virtual void SetAttribute256(bool on) { SetAttributeBits(256, on); }

    bool GetFlag1657();
    void SetFlag1657(bool on);
    bool IsMultiLine();
    void SetMultiLine(bool on);
    void SetFlag1619(bool on);
    void SetFlag1620(bool on);
    // 0 plain, 1 the first look, any other the second.
    void SetCellStyle(int32_t kind);
    void SetHeadingStyle(int32_t kind);
    void SetValue1538(int32_t value);
    void SetValue1539(int32_t value);
    // 0 bitmap only, 1 and 2 beside the text, 3 above or below it.
    void SetHeadingBitmapPlacement(int32_t kind);
    void SetKind1852(int32_t kind);
    void SetButtonFlag(bool on);
    void SetFlag1741(bool on);
    // 0 top, 1 bottom, 2 centred; other kinds change nothing.
    void SetValueAlignment(int32_t kind);
    void SetFlagF(bool on);
    void SetMinWidth(int32_t width);
    void SetMaxWidth(int32_t width);
    // Cells of n characters: outside 1 to 32766 reported and bounded.
    void SetMaxCharacters(int32_t n);
    void SetColour1653(XiColor colour);
    void SetColour1654(XiColor colour);
    void SetPixelWidth(int32_t pixels);
    void SetCharacterWidths(int32_t n);
    int32_t GetWidth();
    int32_t GetPosition();
    void SetPosition(int32_t position, bool flag);
    void GetColumnRect(XiRect& out);
    void GetCell(XiHandle<XiCellImp>& out, int32_t row);
    // The list holding the column; null when it is not in one.
    XiListImp* GetList() const;
    // The column's place among the list's columns; -1 before creation.
    int32_t GetColumnIndex() const;

    int32_t GetCellAllowance() const noexcept { return cellAllowance_; }
    int32_t GetUserWidth() const noexcept { return userWidth_; }
    int32_t GetMinWidth() const noexcept { return minWidth_; }
    int32_t GetMaxWidth() const noexcept { return maxWidth_; }
    bool GetMirrorFlagF() const noexcept { return mirrorFlagF_; }
    void SetExtraKind(int32_t kind) noexcept { extraKind_ = kind; }
    // The column definition before creation; null once created.
    XiColumnDef* Def() const;

private:
    XiColumnDef* DefFor(int32_t code) const;
    // The heading's width and height in the font, with its bitmap and look.
    void MeasureHeading(const XiColumnDef& def, const XiFontHandle& font, int32_t& width, int32_t& height);

    bool mirrorFlagF_ = false;
    int32_t extraKind_ = 0; // 1, 2, 3 widen the cell by 17, 18, 2 pixels
    int32_t preferredChars_ = -1;
    int32_t minChars_ = -1;
    int32_t maxChars_ = -1;
    int32_t pixelWidth_ = 0; // the definition's, copied by measuring
    int32_t minWidth_ = -1;  // -1: none
    int32_t maxWidth_ = -1;
    int32_t cellAllowance_ = 0; // set by measuring
    int32_t userWidth_ = 0;     // from a resize by the user; 0 none
};

// A row of a created list for the length of one call or event: a copy of
// its row record, never the list manager's row itself.
class XiRowImp : public XiControlImp {
    XI_TYPE_KIND(XiRowImp, XiControlImp)

public:
    explicit XiRowImp(const XiObj& record);
    // Lets go of the record first, so that nothing of the list is deleted.
    ~XiRowImp() override;
    const XiObj& GetRecord() const noexcept { return record_; }
    int32_t GetRow() const noexcept { return static_cast<int32_t>(record_.extra); }

private:
    XiObj record_;
};

// A cell of a created list for the length of one call or event.
class XiCellImp : public XiControlImp {
    XI_TYPE_KIND(XiCellImp, XiControlImp)

public:
    explicit XiCellImp(const XiObj& record);
    ~XiCellImp() override;
    // The cell's bitmap and icon go through the list manager, which keeps
    // none yet: nothing changes.
    virtual void SetBitmapId(int32_t id) { (void)id; }
    virtual void SetIcon(const XiHandle<XiBitmapImp>& bitmap) { (void)bitmap; }
    const XiObj& GetRecord() const noexcept { return record_; }
    int32_t GetRow() const noexcept { return static_cast<int32_t>(record_.extra); }
    int32_t GetColumn() const noexcept { return record_.column; }
    // The list object the cell belongs to.
    const XiObj* GetListObject() const noexcept { return record_.parent; }

private:
    XiObj record_;
};
