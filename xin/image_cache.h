#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_gdi.h"

// The process-wide image cache: every bitmap and icon the native layer shows
// is loaded through it. It finds image files along a search path or takes
// their bytes from an installed resolver, keeps one loaded object per name
// (without regard to case), kind and load flags with a count of loads not yet
// released, and converts bitmap data held in memory (the program's own
// run-length form included) into device-independent bitmaps. The host makes
// it at start-up (XinImageCacheInit) and frees it at exit. GUI thread only.
//
// Paths are at most 259 characters: a name or path that does not fit the
// 260-byte buffers is not found. Found paths are XIN memory blocks.

constexpr int32_t kXinImageBitmap = 1;
constexpr int32_t kXinImageIcon = 3;
constexpr uint32_t kXinRleCompression = 100;
constexpr int kXinPathMax = 260;

// Returns a block made with new[] holding the image bytes of name and its
// size, or null when it has nothing for that name.
using XinImageResolver = uint8_t* (*)(const char* name, uint32_t* size);
// Called before a bitmap file is loaded with its size (-1: unknown); 0 cancels.
using XinImageProgress = int32_t (*)(void* argument, int32_t file_size);

struct XinImageEntry {
    int32_t kind;            // kXinImageBitmap or kXinImageIcon
    uint32_t flags;          // the load flags asked with (0 for a bitmap from resolver data)
    void* handle;            // CBitmap* (kind 1, owned) or HICON (kind 3)
    uint32_t made_from_data; // an icon made from resolver data (destroyed at release)
    uint32_t reserved;
    char name[kXinPathMax];
    int32_t refcount;
};

struct XinImageCache {
    std::vector<XinImageEntry*> entries; // load order
    char module_dir[kXinPathMax];
    char image_dir[kXinPathMax];
    char search_base[kXinPathMax];
    std::string search_path; // directories separated by ';'
    std::string search_rest; // what one search has not walked yet
};

void XinImageCacheInit();
void XinImageCacheFree();
XinImageCache* XinImageCacheGet();
void XinImageCacheDirectorySet(const char* dir);
void XinImageCacheSearchBaseSet(const char* dir);
void XinImageCacheSearchPathSet(const char* list);
void XinImageResolverSet(XinImageResolver resolver);
XinImageResolver XinImageResolverGet();

char* XinFileFind(const char* name, int32_t use_search_path);
char* XinFileFindEx(const char* name, int32_t use_search_path, int32_t allow_resolver);
bool XinFileExists(const char* path);
// The next search-path element (from the last to the first); false at the
// end or at an empty element.
bool XinSearchPathNext(bool first, std::string* element);

void* XinImageCacheLoad(const char* name, int32_t kind, uint32_t flags, int32_t use_search_path,
                        XinImageProgress progress, void* progress_arg);
bool XinImageCacheRelease(void* handle, int32_t kind);
void XinImageCacheClear();

plat::CBitmap* XinBitmapFromData(const char* name, uint32_t flags);
plat::HICON XinIconFromData(const char* name);

// Blocks below are XIN memory blocks with their size beside them. Compress
// and CoreToInfo take a bitmap file; Decompress a packed DIB. Each frees the
// input when it answers another block or null.
uint8_t* XinBmpCompress(uint8_t* block, uint32_t size, uint32_t* out_size);
uint8_t* XinBmpDecompress(uint8_t* block, uint32_t size, uint32_t* out_size);
uint8_t* XinBmpCoreToInfo(uint8_t* block, uint32_t* size);
