#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "xi/classes/file_protocols.h"

// What the file statements need of the files behind location texts beyond
// the protocol's file objects (CreateFileFor).

// Seconds since 1 January 1970 of the file's last change: for disk files
// their modification time, for others what their protocol reports; -1 when
// it cannot be read or the protocol keeps none.
int32_t UtilModificationTime(XiFsFileImp& file);

// Makes the target a copy of the source (the target's CopyFrom), except
// that a disk file is never copied onto itself: the copy would empty it.
[[nodiscard]] bool UtilCopyFile(XiFsFileImp& target, XiFsFileImp& source, bool overwrite);
