#pragma once

// Loading shared libraries that a project declares by name, and finding
// their exports. A declared name is handed to the dynamic loader unchanged
// (a name with '/' is a path, any other is searched by the loader's own
// rules); no file name is guessed from it. A name may be mapped to the path
// of a library file first, so that a project written for another platform
// can name its libraries as it always did. Loading never goes through a
// shell or any other command. Libraries stay loaded for the life of the
// process. GUI thread only.
namespace plat {

// The loaded library, or null when it cannot be loaded (the loader's reason
// is kept for LastLibraryError). REQUIRES: name is not null.
void* LoadLibraryA(const char* name);
// The address of the export of that name in the library, or null.
// REQUIRES: module and name are not null.
void* GetProcAddress(void* module, const char* name);
// The loader's text for the last failed LoadLibraryA or GetProcAddress;
// empty when none failed yet.
const char* LastLibraryError();

// Maps a declared library name (compared exactly) to the path of the file
// that LoadLibraryA loads for it; an empty or null path removes the mapping.
void SetLibraryPath(const char* name, const char* path);
// The mapped path of the name, or null when it has none.
const char* MappedLibraryPath(const char* name);

} // namespace plat
