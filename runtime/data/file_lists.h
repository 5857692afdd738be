#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/table.h"
#include "runtime/lists/list.h"
#include "script/model/action_expression.h"
#include "xin/services/change_notification.h"

class XiCvContextImp;
class XiCvInterfaceImp;
class XiResourceImp;

// Type codes of the file-system lists.
constexpr XiResKeywordId kXiTypeDirectoryList = 3217;
constexpr XiResKeywordId kXiTypeDriveList = 3218;
constexpr XiResKeywordId kXiTypeFileList = 3467;

// Properties of the file-system lists besides the runtime list's.
enum XiCvFileSystemListKeyword : int32_t {
    kXiKwListSelectAction = 3211,  // the actions run when a row is chosen
    kXiKwListAcceptAction = 3295,  // the actions run when the choice is accepted
    kXiKwListTableName = 3340,     // the table's name, only as the first property
    kXiKwFileListExtension = 3468, // expression: the extension filter
    kXiKwFileListPattern = 3469,   // expression: the file name with wildcards
    kXiKwFileListWithDate = 3471,  // boolean: fill date_time
    kXiKwListValueTargets = 3499,  // a composite of value targets
    kXiKwListValueTarget = 3495,   // one value target
};

// The field name of the directory and drive lists' tables.
constexpr XiStringId kXiMsgFileSystemListField = 501;

// Change kinds the lists watch: the directory list names and last writes of
// files and folders, the file list names and last writes of files.
constexpr uint32_t kXiDirectoryListWatchKinds = 19;
constexpr uint32_t kXiFileListWatchKinds = 17;

// What the three lists share: reading their definition (a first property
// 3340 names the table, then the table and view are built, then every
// property is read), the context of their window, the folder watch and the
// changed flag the watch sets. The lists read and change the process's
// current directory; everything runs on the GUI thread.
//
// Every list alive takes part in the application's change pass: a list
// whose watch fired, or that watches a directory that is no longer the
// current one, hears OnDataChanged there.
class XiCvFileSystemListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvFileSystemListImp, XiCvListImp)

public:
    ~XiCvFileSystemListImp() override;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    const XiString& GetTableName() const noexcept { return tableName_; }
    const XiHandle<XiDbTableImp>& GetTable() const noexcept { return table_; }
    const XiString& GetRememberedDirectory() const noexcept { return remembered_; }
    bool IsChanged() const noexcept { return changed_ != 0; }
    bool IsWatching() const noexcept { return watch_.IsSet(); }
    // The change kinds of the watch; 0 without one.
    uint32_t GetWatchKinds() const { return watch_.IsSet() ? watch_->GetFilter() : 0; }
    // The context the list works in: its window's, else the application's.
    XiCvContextImp* GetContext() const;

    // The watch's callback (data: the list).
    static void OnFolderChanged(XinChangeNotificationImp* notification, void* data);
    // The change pass's step for every list alive.
    static void PassChanges();

protected:
    XiCvFileSystemListImp(XiCvInterfaceImp* interface, const char* defaultTableName);
    // The construction steps after the members: table name, table and
    // view, every property, the finishing steps.
    void ReadDefinition(XiResourceImp& node);
    virtual void BuildTable() = 0;
    // A property of the list's own; false hands it to the runtime list.
    virtual bool ReadOwnProperty(XiResourceImp& node) {
        (void)node;
        return false;
    }
    // A memory table without database of one field (its name the text of
    // message 501) of the domain "Name", key "Primary" on it, and the view
    // over it.
    void BuildNameTable(int32_t typeCode, int32_t length);
    // Replaces the watch by one on the remembered directory.
    void Watch(uint32_t kinds);
    // Inserts one row per name into the table: the name into the column.
    void InsertNames(const std::vector<XiString>& names, int32_t column);
    bool DirectoryMoved() const;

    XiString remembered_;          // the current directory when the list last read it
    XiString tableName_;           // 3340, else the class's default
    XiHandle<XiDbTableImp> table_; // the table of the list's view
    XiHandle<XinChangeNotificationImp> watch_;
    uint8_t changed_ = 0;         // a change was noticed, or the list moved the directory itself
    uint8_t busy_ = 0;            // a reload is under way
    XiCvInterfaceImp* interface_; // the window's interface; not counted (it holds the list)

private:
    bool ReadProperty(XiResourceImp& node);
    void ReadActionProperty(XiResourceImp& node, bool select);
    void ReadValueTargets(XiResourceImp& node);
};

// The sub-folders of the current directory, "." and ".." among them.
// Choosing a row makes that folder current.
class XiCvDirListImp : public XiCvFileSystemListImp {
    XI_TYPE_KIND(XiCvDirListImp, XiCvFileSystemListImp)

public:
    XiCvDirListImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    void BroadcastFileSystemChange() override { Reload(); }
    void Refresh() override;
    void AcceptSelection() override;
    void Reload() override;
    void OnDataChanged(const XiExprContext& item, const XiExprContext& context) override;
    // Runs the select action, then makes the row's folder current; false.
    bool SelectRow(const XiDbRowGroup& row) override;
    bool IsRowMarked(int32_t index) const override {
        (void)index;
        return false;
    }
    // Lists the folders again unless the directory is the one read last and
    // no change was noticed.
    void Refill();

protected:
    void BuildTable() override { BuildNameTable(kXiTypeVarString, 0); }

private:
    uint8_t filling_ = 0; // set while a refill lists and inserts
};

// The drives of the machine, filled once; here the one root "/". Choosing
// a row makes it current.
class XiCvDriveListImp : public XiCvFileSystemListImp {
    XI_TYPE_KIND(XiCvDriveListImp, XiCvFileSystemListImp)

public:
    XiCvDriveListImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    bool SelectRow(const XiDbRowGroup& row) override;

protected:
    void BuildTable() override { BuildNameTable(kXiTypeString, 5); }
};

// The files of the current directory that match a pattern and an extension
// filter, as rows of the table "file_list" (key_field, file_name, date_time,
// selected) that actions can walk.
class XiCvFileListImp : public XiCvFileSystemListImp {
    XI_TYPE_KIND(XiCvFileListImp, XiCvFileSystemListImp)

public:
    XiCvFileListImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    void BroadcastFileSystemChange() override { Reload(); }
    void Refresh() override;
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Reload() override;
    void OnDataChanged(const XiExprContext& item, const XiExprContext& context) override;
    // Fills the table from the current directory.
    void Refill();

    // Whether the name passes the filter and the pattern's two parts.
    static bool MatchFileName(const XiString& name, const XiString& extension, const XiString& namePart,
                              const XiString& extensionPart);
    // Walks text and pattern together: '*' accepts the rest, '?' any one
    // character, others equal ignoring case; when either runs out both must
    // have the same length.
    static bool MatchPattern(const XiString& text, const XiString& pattern);

protected:
    void BuildTable() override;
    bool ReadOwnProperty(XiResourceImp& node) override;

private:
    // The two expressions' texts in the context; an expression not set
    // keeps the stored text.
    void EvaluateTexts(XiString& extension, XiString& pattern);

    XiString extensionText_;     // last value of the extension expression
    XiString patternText_;       // last value of the pattern expression
    ActionExpression extension_; // 3468
    ActionExpression pattern_;   // 3469
    uint8_t withDate_ = 0;       // 3471
};

// Registers the three lists' creators and their step in the change pass.
void RegisterFileSystemLists();
