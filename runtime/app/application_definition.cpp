/*
 * Applies an application definition, read property by property, to the running program.
 * ReadApplicationProperty looks the keyword id up in the preference table first and then offers it
 * to a chain of group readers, where the first to answer true has claimed it. The values end up in
 * the XI preferences, the definition record, the root context, the XI options or one settings
 * object shared by the whole process. Since most values are simply overwritten, a property read
 * later replaces what an earlier one stored.
 */
#include <strings.h>

#include "core/date_time.h"
#include "core/defs/resource_reader.h"
#include "db/fileeng/validation.h"
#include "runtime/app/application.h"
#include "runtime/app/application_settings.h"
#include "script/model/action_group.h"
#include "script/model/script_definitions.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/image.h"
#include "xin/system_services.h"

namespace {

constexpr int32_t kXiKwApplication = 3594;
constexpr int32_t kXiKwFunction = 1042;

// The XI preference each property sets: integer, long and boolean values
// alike become the preference's number.
struct PreferenceRow {
    int32_t keyword;
    int32_t preference;
};
// Each row pairs a keyword id with a preference number. The table is searched before the group
// readers are asked, so an id listed here never reaches their switches.
constexpr PreferenceRow kPreferences[] = {
    {3223, 0},  {3237, 4},  {3252, 6},  {3253, 7},  {3254, 8},  {3476, 11}, {3666, 13}, {3667, 14},
    {3232, 15}, {3235, 17}, {3236, 18}, {3246, 19}, {3247, 20}, {3248, 21}, {3239, 25}, {3240, 26},
    {3241, 27}, {3238, 35}, {3226, 36}, {3227, 37}, {3242, 38}, {3243, 39}, {3249, 40}, {3250, 41},
    {3251, 42}, {3255, 43}, {3707, 45}, {3228, 46}, {3229, 47}, {3230, 48}, {3231, 49}, {3245, 50},
    {3244, 51}, {3447, 54}, {3882, 56}, {3883, 57},
};
// Which of these take a boolean, which a long; the others an integer.
constexpr int32_t kBooleanPreferences[] = {3237, 3252, 3476, 3238, 3251, 3447, 3882, 3883};
// An id belongs in at most one of the two lists, because the boolean list is asked first and would
// win.
constexpr int32_t kLongPreferences[] = {3239, 3240, 3241, 3707};

template <size_t N> bool Among(const int32_t (&list)[N], int32_t id) {
    for (int32_t entry : list)
        if (entry == id)
            return true;
    return false;
}

// Reads the rest of the current composite without taking anything, so that
// its children are not read as properties of the definition.
void PassOverComposite(XiResourceImp& reader) {
    // This counts on Next stepping into a composite it has just delivered and answering false at
    // that composite's end, so that each call uses up exactly one level of nesting.
    while (reader.Next())
        if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite)
            PassOverComposite(reader);
}

// "system" (any letter case) stands for the user's format, which this
// platform does not keep: the text itself is used then.
void SetFormat(const XiString& text, void (*set)(const char*)) {
    set(text.c_str());
}

} // namespace

XiCvApplicationSettings& GetApplicationSettings() {
    // Built on the first call and shared from then on. Nothing here resets it, so a second
    // definition read in the same process starts from the values the first one left.
    static XiCvApplicationSettings settings;
    return settings;
}

void XiCvApplication::LoadApplicationResource(XiResource& out) {
    // Emptied first, so that without a main project the caller gets an empty handle and not its
    // former content.
    out.Reset();
    if (projects_.mainProject_.IsSet())
        projects_.mainProject_->GetResource(out, XiString("Application"), kXiKwApplication,
                                            XiString("Application"), 0);
}

// The answer tells whether the item was a function, not whether reading it worked: the result of
// ReadScriptDefinition is dropped. An item with another keyword is left unread for the caller to
// offer elsewhere.
bool XiCvApplication::ReadFunctionDefinition(XiResourceImp& reader) {
    if (reader.GetKeywordId() != kXiKwFunction)
        return false;
    (void)ReadScriptDefinition(reader, XiResVariableContext(rootContext_));
    return true;
}

bool XiCvApplication::ReadApplicationProperty(XiResourceImp& reader, XiInterfaceImp* task, XiString& title) {
    const int32_t id = reader.GetKeywordId();
    const XiResVariableContext root(rootContext_);
    for (const PreferenceRow& row : kPreferences) {
        if (row.keyword != id)
            continue;
        // The getter has to fit the type of the property. Id 3237 is in the boolean list, so true
        // sets preference 4 to 1; id 3239 is read as a long for preference 25; id 3223 is in
        // neither list and is read as an integer for preference 0.
        const int32_t value = Among(kBooleanPreferences, id) ? (reader.GetBoolean() ? 1 : 0)
                              : Among(kLongPreferences, id)  ? reader.GetLong()
                                                             : reader.GetInteger();
        xi_set_pref(row.preference, value);
        return true;
    }
    // The chain stops at the first reader that answers true, so a property is taken once. Script
    // definitions come last and see only ids that no switch claims; if they answer false too, the
    // caller learns that the property is unknown.
    return ReadWindowProperty(reader, id, task, title) || ReadTextProperty(reader, id, root) ||
           ReadRootContextProperty(reader, id) || ReadLayerDefault(reader, id) || ReadXiOption(reader, id) ||
           ReadScriptDefinition(reader, root);
}

// The window and its title.
bool XiCvApplication::ReadWindowProperty(XiResourceImp& reader, int32_t id, XiInterfaceImp* task,
                                         XiString& title) {
    XiCvApplicationSettings& settings = GetApplicationSettings();
    switch (id) {
    case 3061:
        // Without a task the property still counts as taken, but its value is not read.
        if (task)
            task->SetTitle(reader.GetString());
        return true;
    case 3062:
        title = reader.GetString();
        return true;
    case 3066: {
        // Read outside the test, because windowOptions_[5] needs the value even when there is no
        // task.
        const bool on = reader.GetBoolean();
        if (task)
            task->SetDefinitionFlag(on);
        definition_.windowOptions_[5] = on ? 1 : 0;
        return true;
    }
    case 3067:
    case 3068:
    case 3070:
    case 3071:
        // Ids 3067, 3068, 3070 and 3071 go to flags 0, 1, 3 and 4. Flag 2 belongs to 3069, which
        // has its own case because it sets a window option as well.
        settings.taskWindowFlags[id == 3067 ? 0 : id == 3068 ? 1 : id == 3070 ? 3 : 4] = reader.GetBoolean();
        return true;
    case 3069: {
        const bool on = reader.GetBoolean();
        settings.taskWindowFlags[2] = on;
        definition_.windowOptions_[4] = on ? 1 : 0;
        return true;
    }
    case 3728: {
        const int32_t keyword = reader.GetKeyword();
        // One keyword decides two flags: 3070 sets flag 3 and clears flag 4, 3071 does the reverse
        // and 3655 clears both. Any other keyword leaves them as they were. The properties 3070
        // and 3071 write the same flags, so the one read last counts.
        if (keyword == 3070 || keyword == 3071 || keyword == 3655) {
            settings.taskWindowFlags[3] = keyword == 3070;
            settings.taskWindowFlags[4] = keyword == 3071;
        }
        return true;
    }
    case 3076:
        definition_.windowOptions_[0] = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3077:
        definition_.windowOptions_[1] = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3420:
        definition_.windowOptions_[2] = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3488:
        definition_.startWindowName_ = reader.GetName();
        // Naming a start window also switches on the option that property 3420 sets. If a
        // definition has both, the later one decides: 3420 with false after this keeps the name
        // but turns the option off.
        definition_.windowOptions_[2] = 1;
        return true;
    case 3598:
        definition_.windowOptions_[3] = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3075:
        definition_.setupFlag_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3933:
        definition_.optionWord_ = reader.GetInteger();
        return true;
    case 3331:
        definition_.numbers_[0] = reader.GetInteger();
        return true;
    case 3938:
        definition_.numbers_[1] = reader.GetInteger();
        return true;
    case 3423:
        // The conversion keeps the bits of a negative number: -1 becomes 0xFFFFFFFF.
        definition_.backgroundColor_ = static_cast<uint32_t>(reader.GetLong());
        return true;
    case 1704:
    case 3501:
    case 3502:
    case 3503: {
        XiHandle<XiBitmapImp> bitmap;
        ReadBitmapDefinition(reader, GetName(0), bitmap, false);
        // Id 1704 has slot 0 and 3501 to 3503 have slots 1 to 3, for example 3502 - 3500 = 2. The
        // handle is stored untested, so a read that fills nothing leaves the slot empty.
        definition_.bitmaps_[id == 1704 ? 0 : id - 3500] = bitmap;
        return true;
    }
    case 3761: {
        const XiString file = reader.GetString();
        (void)XinAppIconSet(file.c_str());
        return true;
    }
    case 3676: {
        const XiString name = reader.GetString();
        const XiString folder = GetName(0);
        // The folder must be set before the lookup, which is given only the picture's name.
        XinImageDirectorySet(folder.c_str());
        char* found = XinImageGet(name.c_str(), 1);
        // Null means that no picture was found: this is reported and pictureFile keeps its former
        // value. A text that was found has to be released here with XinMemoryFree once it has been
        // taken over.
        if (!found)
            reader.ReportBadValue();
        else
            settings.pictureFile = XiString(found);
        XinMemoryFree(found);
        return true;
    }
    case 1557: {
        XiFontHandle font;
        // The default font changes only if the definition was read and gave a font; otherwise the
        // former default stays and the property still counts as taken.
        if (ReadFontDefinition(reader, font) && font.IsSet())
            SetDefaultFont(font);
        return true;
    }
    default:
        return false;
    }
}

// Application texts, actions and lists.
bool XiCvApplication::ReadTextProperty(XiResourceImp& reader, int32_t id, const XiResVariableContext& root) {
    switch (id) {
    case 3011:
        // The name of the application's menu bar (as 3011 is for a window and
        // for the test suite); without it the start never makes one. The
        // project text it was kept as before is replaced at start anyway.
        definition_.menuBarName_ = reader.GetName();
        definition_.projectText_ = definition_.menuBarName_;
        return true;
    case 3073:
        definition_.furtherTexts_[0] = reader.GetString();
        return true;
    case 3775:
        definition_.furtherTexts_[1] = reader.GetString();
        return true;
    case 3074:
        MakeGroupAction(definition_.startAction_, reader, root);
        return true;
    case 3382:
        MakeGroupAction(definition_.closeAction_, reader, root);
        return true;
    case 3475:
        definition_.helpFile_.Read(reader);
        return true;
    case 3888:
        // Appended, not replaced: the property may occur several times, and the names keep the
        // order of the definition.
        definition_.startImportsExports_.Append(reader.GetName());
        return true;
    case 3977:
        // The menu groups themselves are the runtime menus'; the id is kept.
        AddMenuGroup(XiHandleBase(), reader.GetInteger());
        return true;
    case 3273:
    case 3274: {
        auto* record = new XiCvDatabaseAction;
        // The record is filled before it is added, and nothing here deletes it. Ids 3273 and 3274
        // differ only in the last argument, true for 3273.
        ReadDatabaseAction(*record, reader, rootContext_, id == 3273);
        AddDatabaseAction(record);
        return true;
    }
    case 3081:
        definition_.reportOption_ = 1; // whatever the value
        return true;
    case 3094:
        definition_.limitInputDefault_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3458:
        definition_.beepOnInvalidInput_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3885:
        definition_.optionFlag_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case 3972:
        watch_.SetWatchingFiles(false); // whatever the value
        return true;
    default:
        return false;
    }
}

// The root context.
bool XiCvApplication::ReadRootContextProperty(XiResourceImp& reader, int32_t id) {
    XiCvApplicationSettings& settings = GetApplicationSettings();
    switch (id) {
    case 3494:
        rootContext_->SetDefaultDatabaseDefinition(reader);
        return true;
    case 3148:
        rootContext_->ReadRowScope(reader, XiDbClient());
        return true;
    case 3955:
        // The scope passed here is the process-wide one that ReleaseRuntimeGlobals drops at the
        // end of a run.
        rootContext_->AddViewDefinition(reader, GlobalLookupScopeRef().Get());
        return true;
    case 3278:
        rootContext_->SetResolveFlag(reader.GetBoolean());
        return true;
    case 3708:
        rootContext_->SetTrimTrailingBlanks(reader.GetBoolean());
        return true;
    case 2222:
        // Kept for the post-change processing of the data objects, which
        // read it once they exist.
        if (reader.ExpectComposite()) {
            // Kept while it is still the reader's current item. PassOverComposite moves the reader
            // on, so after it GetCurrent would no longer give this composite.
            settings.postChangeProcessing.Append(reader.GetCurrent());
            PassOverComposite(reader);
        }
        return true;
    case 3915:
        // False is stored as 2 and not as 0, so this property cannot be a row of kPreferences,
        // where a boolean becomes 1 or 0.
        xi_set_pref(58, reader.GetBoolean() ? 1 : 2);
        return true;
    default:
        return false;
    }
}

// Defaults of other layers.
bool XiCvApplication::ReadLayerDefault(XiResourceImp& reader, int32_t id) {
    XiCvApplicationSettings& settings = GetApplicationSettings();
    switch (id) {
    case 3259:
        // The format goes into static state of XiDateTimeImp and not into the settings;
        // ReleaseRuntimeGlobals clears it through ClearFormats.
        SetFormat(reader.GetString(), XiDateTimeImp::SetDateFormat);
        return true;
    case 3260:
        SetFormat(reader.GetString(), XiDateTimeImp::SetTimeFormat);
        return true;
    case 3082:
        settings.pdfPrinterName = reader.GetString();
        return true;
    case 3105:
        // Stored inverted: true in the definition makes conversionOption false.
        settings.conversionOption = !reader.GetBoolean();
        return true;
    case 3963:
        settings.showNullAsBlank = reader.GetBoolean();
        // The value is held by the settings and also given to the validation class, so code that
        // changes one later has to change the other.
        XiDbValidateDefImp::SetShowNullAsBlank(settings.showNullAsBlank);
        return true;
    case 2213: {
        const int32_t keyword = reader.GetKeyword();
        // Keyword 2147 gives mode 1, 2214 mode 2 and 2215 mode 3. Any other is reported as a bad
        // value and leaves the mode unchanged.
        if (keyword == 2147 || keyword == 2214 || keyword == 2215)
            settings.importMode = keyword == 2147 ? 1 : keyword == 2214 ? 2 : 3;
        else
            reader.ReportBadValue();
        return true;
    }
    case 3001:
        settings.radioButtonStyle = reader.GetKeyword();
        return true;
    case 3016:
        settings.secondControlStyle = reader.GetKeyword();
        return true;
    default:
        return false;
    }
}

// Options of the XI application.
bool XiCvApplication::ReadXiOption(XiResourceImp& reader, int32_t id) {
    switch (id) {
    case 3118:
        GetOptions().flag1 = reader.GetBoolean();
        return true;
    case 3922:
        GetOptions().flag2 = reader.GetBoolean();
        return true;
    case 3464:
        GetOptions().flag3 = reader.GetBoolean();
        return true;
    case 3701:
        GetOptions().number1 = reader.GetInteger();
        return true;
    case 3702:
        GetOptions().number2 = reader.GetInteger();
        return true;
    case 3710: {
        const int32_t keyword = reader.GetKeyword();
        // Keyword 1514 gives mode 0 and 1516 mode 1; with another the mode stays as it was.
        if (keyword == 1514 || keyword == 1516)
            GetOptions().mode = keyword == 1514 ? 0 : 1;
        return true;
    }
    default:
        return false;
    }
}
