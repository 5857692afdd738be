// The window's sections: named, numbered groups of controls, of which the
// window shows one per number.

#include "core/defs/resource_reader.h"
#include "runtime/windows/interface.h"

namespace {

XiCvSectionMaker sectionMaker = nullptr;

} // namespace

XiCvSectionMaker SetSectionMaker(XiCvSectionMaker maker) {
    const XiCvSectionMaker before = sectionMaker;
    sectionMaker = maker;
    return before;
}

XiCvSectionMaker GetSectionMaker() {
    return sectionMaker;
}

void XiCvInterfaceImp::CreateSection(XiHandle<XiCvSectionBase>& out, XiResourceImp& reader) {
    out.Reset();
    XiCvSectionMaker maker = GetSectionMaker();
    if (!maker)
        return;
    XiHandle<XiCvSectionBase> section(maker(reader, *this));
    if (section.IsEmpty())
        return;
    // The first section of a number is shown; later ones wait their turn.
    for (int32_t i = 0; i < sections_.GetCount(); ++i)
        if (SectionAt(i)->GetSectionNumber() == section->GetSectionNumber()) {
            section->SetShown(false);
            break;
        }
    AddSection(section);
    out = section;
}

void XiCvInterfaceImp::AddSection(const XiHandle<XiCvSectionBase>& section) {
    if (section.IsEmpty())
        return;
    // A section is no control of its own: the interface's late-child
    // refresh is not for it.
    XiInterfaceImp::AddChild(section);
    sections_.Append(section);
}

void XiCvInterfaceImp::FindSection(XiHandle<XiCvSectionBase>& out, const XiString& name) const {
    for (int32_t i = 0; i < sections_.GetCount(); ++i)
        if (SectionAt(i)->GetSectionName().CompareString(name, true) == 0) {
            out = XiHandle<XiCvSectionBase>(SectionAt(i));
            return;
        }
    out.Reset();
}

bool XiCvInterfaceImp::ShowSection(const XiString& name) {
    XiHandle<XiCvSectionBase> shown;
    FindSection(shown, name);
    if (shown.IsEmpty())
        return false;
    XiHandle<XiControlImp> keep(this);
    const int32_t number = shown->GetSectionNumber();
    // Sections are told apart as objects: ids may not be given yet.
    const auto isAlternative = [&](const XiCvSectionBase* section) {
        return section != shown.Get() && section->GetSectionNumber() == number;
    };
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet()) {
        for (int32_t i = 0; i < sections_.GetCount(); ++i) {
            const XiCvSectionBase* section = SectionAt(i);
            if (isAlternative(section) && section->HasDescendant(focus)) {
                // The focus must not stay in a control that is about to hide.
                if (!MoveFocus(0))
                    return false;
                break;
            }
        }
    }
    for (int32_t i = 0; i < sections_.GetCount(); ++i) {
        XiHandle<XiCvSectionBase> section(SectionAt(i));
        if (isAlternative(section.Get()))
            section->SetShown(false);
    }
    shown->SetShown(true);
    return true;
}
