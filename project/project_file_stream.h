#pragma once

#include "core/error.h"
#include "core/string.h"
#include "script/reader/file_stream.h"

class XiResProjectImp;

// The character stream over a script project file: a file stream that adds
// every file the project includes to the project's source files, after the
// project file itself. It answers IsKindOf for its own type and for those of
// the character stream, not for the file stream's.
class XiResProjectFileStreamImp : public XiResFileStreamImp {
public:
    static XiTypeId StaticTypeId() noexcept {
        static const XiTypeId id = XiNextTypeId();
        return id;
    }
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }
    bool IsKindOf(XiTypeId type) const noexcept override {
        return type == StaticTypeId() || XiResCharStreamImp::IsKindOf(type);
    }

    // The project is held by handle for as long as the stream reads for it.
    XiResProjectFileStreamImp(const XiString& fileName, const XiString& includePath, const XiError& errors,
                              const XiHandle<XiResProjectImp>& project);
    ~XiResProjectFileStreamImp() override;

    // The file stream's include; an opened file joins the source files.
    bool OpenInclude(const XiString& fileName) override;

private:
    XiHandle<XiResProjectImp> project_; // the project read for
};
