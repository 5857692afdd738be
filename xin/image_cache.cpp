/*
 * Turns image names into loaded bitmaps and icons and shares a loaded object among the callers
 * that ask for it. A load first looks for a matching entry, then asks the resolver for bytes, and
 * last searches the disk. The directories, the entries and the state of a search-path walk live in
 * one cache object, so XinImageCacheInit comes before loads; the resolver is kept apart from it.
 * The block functions at the end use none of this state: they convert bitmap data between stored
 * forms and take over the block they are given.
 */
#include "xin/image_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/os/file_share.h"
#include "platform/gdi/image.h"
#include "xin/app.h"
#include "xin/dib.h"

using namespace plat;

namespace {

XinImageCache* g_cache = nullptr;
XinImageResolver g_resolver = nullptr;

constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kLightGrey = 0xC0C0C0;

const char* const kBuiltInBitmaps[] = {"COMBO.BMP", "GRAYING_BMP", "TREEUP.BMP", "TREEDOWN.BMP",
                                       "GRAYING2_BMP"};

// Text of 259 characters still fits. On refusal out keeps its old text, so a directory setter
// given a bad value changes nothing.
bool CopyPath(char (&out)[kXinPathMax], const char* text) {
    if (!text || std::strlen(text) >= kXinPathMax)
        return false;
    std::strcpy(out, text);
    return true;
}

char* PathBlock(const std::string& path) {
    if (path.size() >= kXinPathMax)
        return nullptr;
    auto* block = static_cast<char*>(XinMemoryAllocZero(kXinPathMax));
    if (block)
        std::memcpy(block, path.c_str(), path.size() + 1);
    return block;
}

bool IsAbsolute(const std::string& element) {
    return (element.size() > 1 && element[1] == ':') || element[0] == '/' || element[0] == '\\';
}

// A candidate that fits the path buffers and exists.
bool Found(const std::string& candidate) {
    return candidate.size() < kXinPathMax && XinFileExists(candidate.c_str());
}

// Tries the elements from the last to the first and stops at the first hit. With base "/a",
// element "img" and name "x.bmp" the candidate is "/a/img/x.bmp"; an absolute element drops the
// base. The position is kept in the cache, so two walks must not overlap.
char* SearchPathWalk(const std::string& base, const char* name) {
    std::string element;
    for (bool first = true; XinSearchPathNext(first, &element); first = false) {
        const std::string candidate =
            IsAbsolute(element) ? element + "/" + name : base + "/" + element + "/" + name;
        if (Found(candidate))
            return PathBlock(candidate);
    }
    return nullptr;
}

void TrimTrailing(std::string* text, const char* set) {
    while (!text->empty() && std::strchr(set, text->back()))
        text->pop_back();
}

struct ResolverData {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

ResolverData Resolve(const char* name) {
    ResolverData data;
    if (g_resolver && name)
        data.bytes.reset(g_resolver(name, &data.size));
    if (!data.bytes)
        data.size = 0;
    return data;
}

// Expands pairs into out; false when a pair or a literal stretch runs past
// the input. Output stops at out_size; what is not produced stays zero.
bool RleExpand(const uint8_t* in, uint32_t in_size, uint8_t* out, uint32_t out_size) {
    // A non-zero first byte repeats the second that many times; a zero first byte makes the second
    // the length of a literal stretch. 03 41 00 02 42 43 gives 41 41 41 42 43. Input that ends
    // early on a pair boundary still counts as success, so callers hand in zeroed output.
    uint32_t i = 0, o = 0;
    while (i < in_size && o < out_size) {
        if (in_size - i < 2)
            return false;
        const uint8_t c = in[i], v = in[i + 1];
        i += 2;
        if (c != 0) {
            const uint32_t n = c < out_size - o ? c : out_size - o;
            std::memset(out + o, v, n);
            o += n;
            continue;
        }
        if (in_size - i < v)
            return false;
        const uint32_t n = v < out_size - o ? v : out_size - o;
        std::memcpy(out + o, in + i, n);
        o += n;
        i += v;
    }
    return true;
}

// The most bytes that packed bytes of pairs expand to: 255 for every pair.
uint64_t RleMaxExpansion(uint32_t packed) {
    // A literal stretch costs more bytes than it yields, so runs set the limit: 5 packed bytes
    // hold two pairs, at most 510 bytes. The 64-bit product cannot overflow.
    return uint64_t{packed} / 2 * 255;
}

// Runs of two or more become count and value, cut at 255: a run of 300 gives 255 and 45. Other
// bytes go out as literal stretches with a two-byte head, so a lone byte costs three and the
// result can be longer than the input.
std::vector<uint8_t> RleEncode(const uint8_t* p, uint32_t n) {
    std::vector<uint8_t> out;
    uint32_t i = 0;
    while (i < n) {
        uint32_t run = 1;
        while (i + run < n && p[i + run] == p[i])
            ++run;
        if (run >= 2) {
            for (uint32_t left = run; left > 0;) {
                const uint32_t piece = left < 255 ? left : 255;
                out.push_back(static_cast<uint8_t>(piece));
                out.push_back(p[i]);
                left -= piece;
            }
            i += run;
            continue;
        }
        uint32_t j = i;
        while (j < n && j - i < 255 && !(j + 1 < n && p[j] == p[j + 1]))
            ++j;
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(j - i));
        out.insert(out.end(), p + i, p + j);
        i = j;
    }
    return out;
}

// Table entries are stored blue, green, red, while a COLORREF has red in its low byte, hence the
// order of the shifts: face 0xC8D0D4 is written as C8 D0 D4.
void Map3dColors(uint8_t* table, uint32_t colors) {
    const DWORD face = GetSysColor(COLOR_3DFACE) & 0xFFFFFF;
    if (face == kLightGrey)
        return;
    for (uint32_t k = 0; k < colors; ++k) {
        uint8_t* q = table + 4 * k;
        if (q[0] == 0xC0 && q[1] == 0xC0 && q[2] == 0xC0) {
            q[0] = static_cast<uint8_t>(face >> 16), q[1] = static_cast<uint8_t>(face >> 8);
            q[2] = static_cast<uint8_t>(face);
        }
    }
}

// Takes over the handle: it belongs to the new object, or is deleted when Attach refuses it. Null
// passes through, so callers can wrap a failed load.
CBitmap* BitmapWrap(HBITMAP bitmap) {
    if (!bitmap)
        return nullptr;
    auto* object = new CBitmap;
    if (!object->Attach(bitmap)) {
        DeleteObject(bitmap);
        delete object;
        return nullptr;
    }
    return object;
}

// A DIB section from a stored bitmap file of compression 0 or 100; null for
// anything that does not fit its block.
CBitmap* BitmapFromStoredDib(const uint8_t* data, uint32_t size, uint32_t flags) {
    if (size < kFileHeader + kInfoHeader || DibRead32(data + kFileHeader) < kInfoHeader)
        return nullptr;
    std::vector<uint8_t> header(data + kFileHeader, data + kFileHeader + kInfoHeader);
    // A longer header is cut to 40 bytes, since the colour table is appended right behind the
    // copy; table_at still uses the stored length.
    DibWrite32(header.data(), kInfoHeader);
    const uint16_t bits = DibRead16(&header[14]);
    const uint32_t colors = DibStoredColorCount(DibRead32(&header[32]), bits);
    const uint32_t table_at = kFileHeader + DibRead32(data + kFileHeader);
    if (colors > 256 || table_at > size || size - table_at < 4 * colors)
        return nullptr;
    DibWrite32(&header[32], colors);
    const int32_t width = static_cast<int32_t>(DibRead32(&header[4]));
    const int32_t height = static_cast<int32_t>(DibRead32(&header[8]));
    if (DibRead32(&header[20]) == 0)
        DibWrite32(&header[20], DibImageSize(bits, width, height));
    const uint32_t image = DibRead32(&header[20]);
    header.insert(header.end(), data + table_at, data + table_at + 4 * colors);
    if (flags == LR_LOADMAP3DCOLORS)
        Map3dColors(&header[kInfoHeader], colors);
    // A zero offset means the pixels follow the colour table: with a 40-byte header and 256
    // colours, 14 + 40 + 1024 = 1078.
    const uint32_t offset = DibRead32(data + 10);
    const uint32_t pixels_at = offset ? offset : table_at + 4 * colors;
    const int64_t room = DibPixelBytes(width, height, bits);
    if (pixels_at > size || room < 0)
        return nullptr;
    // The rows the bitmap claims must come from the bytes the file holds
    // (after expansion for a compressed one) before anything is made.
    const bool compressed = DibRead32(&header[16]) == kXinRleCompression;
    const uint32_t packed = compressed ? DibRead32(&header[36]) : image;
    const uint64_t held = compressed ? RleMaxExpansion(packed) : packed;
    // A compressed image must be larger than its packed bytes, because XinBmpCompress keeps the
    // plain form otherwise.
    if (image == 0 || size - pixels_at < packed || image > held || static_cast<uint64_t>(room) > held ||
        (compressed && image <= packed))
        return nullptr;
    std::vector<uint8_t> pixels(image, 0);
    if (compressed) {
        if (!RleExpand(data + pixels_at, packed, pixels.data(), image))
            return nullptr;
        // CreateDIBSection does not know compression 100; with both fields cleared the header
        // describes plain pixels.
        DibWrite32(&header[36], 0);
        DibWrite32(&header[16], 0);
    } else {
        std::memcpy(pixels.data(), data + pixels_at, image);
    }
    void* section_bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(header.data()),
                                       DIB_RGB_COLORS, &section_bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!section || !section_bits)
        return section ? (DeleteObject(section), nullptr) : nullptr;
    std::memcpy(section_bits, pixels.data(), std::min<size_t>(image, static_cast<size_t>(room)));
    return BitmapWrap(section);
}

// The kind decides the cast, so it must be the one the entry was loaded with. An icon loaded from
// a file is not destroyed here.
void EntryFree(XinImageEntry* entry, int32_t kind) {
    if (kind == kXinImageBitmap) {
        auto* bitmap = static_cast<CBitmap*>(entry->handle);
        bitmap->DeleteObject();
        delete bitmap;
    } else if (kind == kXinImageIcon && entry->made_from_data) {
        DestroyIcon(static_cast<HICON>(entry->handle));
    }
    delete entry;
}

// Tries resolver bytes, then the built-in names, then the file search. A built-in name that fails
// to load gives null at once, without a look at the disk. A progress callback, when given, must
// agree before the file is opened; its refusal gives null and so no cache entry.
void* LoadBitmapKind(const char* name, uint32_t flags, int32_t use_search_path, XinImageProgress progress,
                     void* progress_arg, uint32_t* entry_flags) {
    if (CBitmap* bitmap = XinBitmapFromData(name, flags)) {
        *entry_flags = 0;
        return bitmap;
    }
    for (const char* built_in : kBuiltInBitmaps) {
        if (strcasecmp(name, built_in) != 0)
            continue;
        const UINT extra = std::strcmp(built_in, "COMBO.BMP") == 0 ? LR_CREATEDIBSECTION : 0;
        return BitmapWrap(
            static_cast<HBITMAP>(LoadImage(nullptr, built_in, IMAGE_BITMAP, 0, 0, flags | extra)));
    }
    char* path = XinFileFind(name, use_search_path);
    if (!path)
        return nullptr;
    struct stat st;
    const int32_t file_size =
        stat(ResolvePath(path).c_str(), &st) == 0 ? static_cast<int32_t>(st.st_size) : -1;
    CBitmap* result = nullptr;
    if (!progress || progress(progress_arg, file_size) != 0)
        result = BitmapWrap(LoadBitmapFromFile(path));
    XinMemoryFree(path);
    return result;
}

void* LoadIconKind(const char* name, int32_t use_search_path, uint32_t* made_from_data) {
    if (HICON icon = XinIconFromData(name)) {
        *made_from_data = 1;
        return icon;
    }
    char* path = XinFileFind(name, use_search_path);
    if (!path)
        return nullptr;
    HANDLE icon = LoadImage(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    XinMemoryFree(path);
    return icon;
}

} // namespace

// Settings -------------------------------------------------------------------

void XinImageCacheInit() {
    XinImageCacheFree();
    g_cache = new XinImageCache{};
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string module = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    const size_t slash = module.find_last_of("/\\");
    module = slash == std::string::npos ? std::string() : module.substr(0, slash);
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = 0;
    // "/opt/app/prog" gives "/opt/app". The working directory stands in when the link cannot be
    // read, the directory is too long, or the program lies in the root directory, which leaves an
    // empty string.
    if (module.empty() || !CopyPath(g_cache->module_dir, module.c_str()))
        CopyPath(g_cache->module_dir, cwd);
    CopyPath(g_cache->image_dir, cwd);
}

void XinImageCacheFree() {
    if (!g_cache)
        return;
    XinImageCacheClear();
    delete g_cache;
    g_cache = nullptr;
}

XinImageCache* XinImageCacheGet() {
    return g_cache;
}

void XinImageCacheDirectorySet(const char* dir) {
    if (!g_cache || !CopyPath(g_cache->image_dir, dir))
        return;
    // Lookups put their own slash between directory and name, so one trailing slash is dropped.
    // "/" turns into an empty string that still leads to "/name".
    const size_t n = std::strlen(g_cache->image_dir);
    if (n > 0 && (g_cache->image_dir[n - 1] == '\\' || g_cache->image_dir[n - 1] == '/'))
        g_cache->image_dir[n - 1] = 0;
}

void XinImageCacheSearchBaseSet(const char* dir) {
    if (g_cache && dir)
        CopyPath(g_cache->search_base, dir);
}

void XinImageCacheSearchPathSet(const char* list) {
    if (g_cache && list)
        g_cache->search_path = list;
}

void XinImageResolverSet(XinImageResolver resolver) {
    g_resolver = resolver;
}

XinImageResolver XinImageResolverGet() {
    return g_resolver;
}

// Search ---------------------------------------------------------------------

bool XinFileExists(const char* path) {
    return path && *path && CanAccess(path, false);
}

// Cuts elements off the end of search_rest, which a call with first refills. "img;/data/pics/"
// gives "/data/pics", then "img", then false. Since an empty element also answers false, "a;;b"
// gives b and ends there, and a list that closes with ';' gives nothing.
bool XinSearchPathNext(bool first, std::string* element) {
    if (!g_cache)
        return false;
    if (first)
        g_cache->search_rest = g_cache->search_path;
    std::string& rest = g_cache->search_rest;
    for (size_t k = rest.size(); k > 0 && (rest[k - 1] == '\\' || rest[k - 1] == '/' || rest[k - 1] == ' ');
         --k)
        rest[k - 1] = ' ';
    TrimTrailing(&rest, " ");
    const size_t semicolon = rest.rfind(';');
    if (semicolon == std::string::npos) {
        *element = rest;
        rest.clear();
    } else {
        *element = rest.substr(semicolon + 1);
        rest.erase(semicolon);
        TrimTrailing(&rest, " ");
    }
    return !element->empty();
}

char* XinFileFind(const char* name, int32_t use_search_path) {
    return XinFileFindEx(name, use_search_path, 1);
}

// Tries the resolver, the name as given, the module directory, the image directory, and the search
// path when asked for. A candidate too long for the buffers is passed over.
char* XinFileFindEx(const char* name, int32_t use_search_path, int32_t allow_resolver) {
    if (!name || std::strlen(name) >= kXinPathMax)
        return nullptr;
    // The answer is then the name itself, which need not exist on disk. Passing 0 for
    // allow_resolver limits the answer to files that exist.
    if (allow_resolver && Resolve(name).bytes)
        return PathBlock(name);
    if (!g_cache)
        return Found(name) ? PathBlock(name) : nullptr;
    for (const std::string& candidate : {std::string(name), std::string(g_cache->module_dir) + "/" + name,
                                         std::string(g_cache->image_dir) + "/" + name}) {
        if (Found(candidate))
            return PathBlock(candidate);
    }
    if (!use_search_path)
        return nullptr;
    const bool has_base = g_cache->search_base[0] != 0;
    if (char* found = SearchPathWalk(has_base ? g_cache->search_base : g_cache->image_dir, name))
        return found;
    return has_base ? SearchPathWalk(g_cache->image_dir, name) : nullptr;
}

// Loading --------------------------------------------------------------------

void* XinImageCacheLoad(const char* name, int32_t kind, uint32_t flags, int32_t use_search_path,
                        XinImageProgress progress, void* progress_arg) {
    if (!name || !g_cache || std::strlen(name) >= kXinPathMax)
        return nullptr;
    // Name, kind and flags make the key; the directory does not. After XinImageCacheDirectorySet a
    // matching entry still answers with the image loaded earlier.
    for (XinImageEntry* e : g_cache->entries) {
        if (e->kind == kind && e->flags == flags && strcasecmp(e->name, name) == 0) {
            ++e->refcount;
            return e->handle;
        }
    }
    uint32_t entry_flags = flags, made_from_data = 0;
    void* handle = nullptr;
    if (kind == kXinImageBitmap)
        handle = LoadBitmapKind(name, flags, use_search_path, progress, progress_arg, &entry_flags);
    else if (kind == kXinImageIcon)
        handle = LoadIconKind(name, use_search_path, &made_from_data);
    if (!handle)
        return nullptr;
    auto* entry = new XinImageEntry{kind, entry_flags, handle, made_from_data, 0, {}, 1};
    std::strcpy(entry->name, name);
    g_cache->entries.push_back(entry);
    return handle;
}

// Finds the entry by handle alone, but kind is passed on to EntryFree and must equal the kind used
// at load. False means the cache does not hold the handle.
bool XinImageCacheRelease(void* handle, int32_t kind) {
    if (!g_cache || !handle)
        return false;
    auto& entries = g_cache->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->handle != handle)
            continue;
        if (--(*it)->refcount <= 0) {
            XinImageEntry* entry = *it;
            entries.erase(it);
            EntryFree(entry, kind);
        }
        return true;
    }
    return false;
}

void XinImageCacheClear() {
    if (!g_cache)
        return;
    // Counts are ignored, so bitmaps that callers still hold become invalid. The swap empties the
    // cache's list before the first object is freed.
    std::vector<XinImageEntry*> entries;
    entries.swap(g_cache->entries);
    for (XinImageEntry* e : entries)
        EntryFree(e, e->kind);
}

CBitmap* XinBitmapFromData(const char* name, uint32_t flags) {
    ResolverData data = Resolve(name);
    if (!data.bytes)
        return nullptr;
    const uint8_t* p = data.bytes.get();
    // Data that does not begin with BM is left to the platform decoder, as are BM files with
    // another compression further down. The flags do not reach it, so no 3-D colour mapping
    // happens there.
    if (data.size < 2 || p[0] != 'B' || p[1] != 'M')
        return BitmapWrap(LoadBitmapFromMemory(p, data.size));
    if (data.size < kFileHeader + kInfoHeader)
        return nullptr;
    if (DibRead32(p + kFileHeader) == 12)
        return nullptr;
    const uint32_t compression = DibRead32(p + kFileHeader + 16);
    if (compression == 0 || compression == kXinRleCompression)
        return BitmapFromStoredDib(p, data.size, flags);
    return BitmapWrap(LoadBitmapFromMemory(p, data.size));
}

// Reads an icon file: a 6-byte head, then 16 bytes of directory per image. One to six images are
// accepted; the first 16 by 16 one is preferred, else the first.
HICON XinIconFromData(const char* name) {
    ResolverData data = Resolve(name);
    const uint8_t* p = data.bytes.get();
    if (!p || data.size < 6)
        return nullptr;
    const uint32_t count = DibRead16(p + 4);
    if (count == 0 || count >= 7 || data.size < 6 + 16 * count)
        return nullptr;
    uint32_t pick = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (p[6 + 16 * k] == 16 && p[6 + 16 * k + 1] == 16) {
            pick = k;
            break;
        }
    }
    // The offset is the directory plus the sizes of the images before the pick, so images must lie
    // back to back in directory order. With two images, the first of 744 bytes, the second starts
    // at 6 + 32 + 744 = 782. The 64-bit sum cannot wrap.
    uint64_t offset = 6 + 16 * count;
    for (uint32_t k = 0; k < pick; ++k)
        offset += DibRead32(p + 6 + 16 * k + 8);
    const uint8_t* entry = p + 6 + 16 * pick;
    const uint32_t bytes = DibRead32(entry + 8);
    if (bytes < kInfoHeader || offset > data.size || data.size - offset < bytes)
        return nullptr;
    const uint8_t* image = p + offset;
    const int width = static_cast<int32_t>(DibRead32(image + 4));
    const int height = static_cast<int32_t>(DibRead32(image + 8));
    // The stored height covers the colour rows and the mask rows together, so 32 means an icon 16
    // high.
    HICON icon = CreateIconFromResourceEx(image, bytes, TRUE, 0x30000, width, height / 2, 0);
    if (!icon && DibRead16(entry + 6) != 16)
        icon = CreateIconFromResource(image, bytes, TRUE, 0x30000);
    return icon;
}

// Bitmap data ----------------------------------------------------------------

uint8_t* XinBmpCompress(uint8_t* block, uint32_t size, uint32_t* out_size) {
    *out_size = 0;
    // Bad input is freed here too, so after the call the caller must drop its old pointer and go
    // on with the returned one.
    if (!block || size < kFileHeader + kInfoHeader || block[0] != 'B' || block[1] != 'M') {
        XinMemoryFree(block);
        return nullptr;
    }
    uint8_t* h = block + kFileHeader;
    if (DibRead32(h + 16) != 0) {
        *out_size = size;
        return block;
    }
    const uint32_t colors = DibStoredColorCount(DibRead32(h + 32), DibRead16(h + 14));
    // The pixels are taken to follow the colour table directly; the offset in the file header is
    // not read.
    const uint64_t pixels_at = kFileHeader + uint64_t{DibRead32(h)} + 4 * colors;
    if (DibRead32(h) == 12 || DibRead32(h) < kInfoHeader || pixels_at > size) {
        XinMemoryFree(block);
        return nullptr;
    }
    const auto at = static_cast<uint32_t>(pixels_at);
    const uint32_t pixels = size - at;
    std::vector<uint8_t> packed = RleEncode(block + at, pixels);
    // Equal size counts as no gain, because the readers refuse a packed form that is not smaller
    // than its image.
    if (packed.size() >= pixels) {
        *out_size = size;
        return block;
    }
    if (DibRead32(h + 20) == 0 || DibRead32(h + 20) > pixels)
        DibWrite32(h + 20, pixels); // the expansion restores exactly what was there
    // Both readers take the packed length from this field, and RleExpand needs it to know where
    // the pairs end.
    DibWrite32(h + 36, static_cast<uint32_t>(packed.size()));
    DibWrite32(h + 16, kXinRleCompression);
    std::memcpy(block + at, packed.data(), packed.size());
    *out_size = at + static_cast<uint32_t>(packed.size());
    auto* shrunk = static_cast<uint8_t*>(XinMemoryRealloc(block, *out_size));
    return shrunk ? shrunk : block;
}

uint8_t* XinBmpDecompress(uint8_t* block, uint32_t size, uint32_t* out_size) {
    *out_size = 0;
    // Expects a packed DIB without a file header, so the info header starts at offset 0 and must
    // be exactly 40 bytes long.
    if (!block || size < kInfoHeader || DibRead32(block) != kInfoHeader) {
        XinMemoryFree(block);
        return nullptr;
    }
    const uint32_t colors = DibStoredColorCount(DibRead32(block + 32), DibRead16(block + 14));
    const uint64_t table_end = kInfoHeader + 4 * uint64_t{colors};
    const uint32_t image = DibRead32(block + 20);
    const uint32_t packed = DibRead32(block + 36);
    const int64_t room = DibPixelBytes(static_cast<int32_t>(DibRead32(block + 4)),
                                       static_cast<int32_t>(DibRead32(block + 8)), DibRead16(block + 14));
    const uint64_t held = RleMaxExpansion(packed);
    if (colors > 256 || table_end > size || size - table_end < packed || image <= packed || image > held ||
        room < 0 || static_cast<uint64_t>(room) > held || table_end + image > 0x7FFFFFFF) {
        XinMemoryFree(block);
        return nullptr;
    }
    const auto head = static_cast<uint32_t>(table_end);
    auto* out = static_cast<uint8_t*>(XinMemoryAllocZero(head + image));
    if (!out || !RleExpand(block + head, packed, out + head, image)) {
        XinMemoryFree(out);
        XinMemoryFree(block);
        return nullptr;
    }
    std::memcpy(out, block, head);
    XinMemoryFree(block);
    *out_size = head + image;
    return out;
}

uint8_t* XinBmpCoreToInfo(uint8_t* block, uint32_t* size) {
    if (!block || *size < kFileHeader + 12 || block[0] != 'B' || block[1] != 'M') {
        XinMemoryFree(block);
        return nullptr;
    }
    const uint8_t* core = block + kFileHeader;
    if (DibRead32(core) != 12)
        return block;
    const uint16_t width = DibRead16(core + 4), height = DibRead16(core + 6);
    const uint16_t planes = DibRead16(core + 8), bits = DibRead16(core + 10);
    // A core header has no colour count, so the table is full for its depth: 4 bits give 16
    // entries of 3 bytes. The pixels then move from 14 + 12 + 48 = 74 to 14 + 40 + 64 = 118.
    const uint32_t colors = bits <= 8 ? (1u << bits) : 0;
    const uint32_t old_at = kFileHeader + 12 + 3 * colors;
    if (old_at > *size) {
        XinMemoryFree(block);
        return nullptr;
    }
    const uint32_t pixels = *size - old_at;
    const uint32_t new_at = kFileHeader + kInfoHeader + 4 * colors;
    auto* out = static_cast<uint8_t*>(XinMemoryAllocZero(new_at + pixels));
    if (!out) {
        XinMemoryFree(block);
        return nullptr;
    }
    std::memcpy(out, block, kFileHeader);
    DibWrite32(out + 2, new_at + pixels);
    DibWrite32(out + 10, new_at);
    uint8_t* h = out + kFileHeader;
    DibWrite32(h, kInfoHeader);
    DibWrite32(h + 4, width);
    DibWrite32(h + 8, height);
    h[12] = static_cast<uint8_t>(planes), h[13] = static_cast<uint8_t>(planes >> 8);
    h[14] = static_cast<uint8_t>(bits), h[15] = static_cast<uint8_t>(bits >> 8);
    DibWrite32(h + 20, DibImageSize(bits, width, height));
    DibWrite32(h + 32, colors);
    DibWrite32(h + 36, colors);
    // Three-byte entries become four-byte ones; the fourth byte stays zero from the allocation.
    for (uint32_t k = 0; k < colors; ++k)
        std::memcpy(h + kInfoHeader + 4 * k, core + 12 + 3 * k, 3);
    std::memcpy(out + new_at, block + old_at, pixels);
    XinMemoryFree(block);
    *size = new_at + pixels;
    return out;
}
