/*
 * Implements Win32-style global memory on heap blocks, and a clipboard that mirrors its contents
 * to the desktop through QClipboard. A handle is the address of a Block and counts as valid while
 * that address is in the Blocks() set. Writes go from the format map through Publish() into a
 * fresh QMimeData; reads ask Ours() first and either hand out a stored block or convert another
 * program's data with Import(). The state is process-wide and has no locking, and QClipboard
 * belongs to the GUI thread, so calls are made from there.
 */
#include "platform/gdi/clipboard.h"

#include "platform/window/drag_drop.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "platform/gdi/gdi_private.h"
#include "platform/os/text_1252.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

struct Block {
    std::vector<uint8_t> data;
    // Nesting depth of GlobalLock. While it is above zero GlobalReAlloc refuses, because a resize
    // could move the bytes under a pointer already handed out.
    int locks = 0;
    // Set while the clipboard owns the block. GlobalFree refuses such a block, so the clipboard's
    // own code clears the flag before freeing.
    bool on_clipboard = false;
};

std::unordered_set<const void*>& Blocks() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* blocks = new std::unordered_set<const void*>;
    return *blocks;
}

// Looks the handle up before using it as a pointer: null or an address not in the set gives null
// without being read.
Block* ToBlock(HGLOBAL h) {
    return h && Blocks().count(h) ? reinterpret_cast<Block*>(h) : nullptr;
}

HGLOBAL NewBlock(const void* data, size_t size) {
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (h && size) {
        std::memcpy(ToBlock(h)->data.data(), data, size);
    }
    return h;
}

// The clipboard: who holds it open, and the blocks it owns by format.
struct Clipboard {
    // Kept apart from opener, because OpenClipboard(nullptr) is a valid open that leaves opener
    // null.
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> blocks;
    // Only compared, never dereferenced: Qt owns the object after setMimeData and deletes it when
    // the data is replaced.
    const QMimeData* published = nullptr; // the data this process put on the desktop's clipboard
    std::map<std::string, UINT> names;    // registered formats by lower-case name
    std::map<UINT, std::string> ids;
    UINT next_id = 0xC000;
};

Clipboard& Board() {
    static auto* c = new Clipboard; // never destroyed: its blocks live to the end
    return *c;
}

void FreeBlocks() {
    for (auto& [format, h] : Board().blocks) {
        if (Block* b = ToBlock(h)) {
            b->on_clipboard = false;
            GlobalFree(h);
        }
    }
    Board().blocks.clear();
}

// Empty for a format that was never registered; callers take that as "cannot travel as private
// data".
QString MimeOf(UINT format) {
    auto it = Board().ids.find(format);
    return it == Board().ids.end()
               ? QString()
               : QStringLiteral("application/x-qncorvel-") + QString::fromStdString(it->second);
}

QClipboard* Desktop() {
    detail::EnsureApplication();
    return QGuiApplication::clipboard();
}

// Whether the desktop's clipboard still holds what this process put there.
bool Ours() {
    return Board().published != nullptr && Desktop()->mimeData() == Board().published;
}

// Puts the clipboard's blocks on the desktop's clipboard.
void Publish() {
    // A complete new object each time, since setMimeData replaces everything. It holds copies:
    // bytes written to a block later reach other programs only with the next Publish().
    auto* mime = new QMimeData;
    for (auto& [format, h] : Board().blocks) {
        Block* b = ToBlock(h);
        if (b == nullptr) {
            continue;
        }
        const char* bytes = reinterpret_cast<const char*>(b->data.data());
        if (format == CF_TEXT) {
            // Stops at the end of the block when the text has no terminator.
            size_t n = strnlen(bytes, b->data.size());
            mime->setText(QString::fromStdString(Utf8From1252(std::string_view(bytes, n))));
        } else if (format == CF_DIB) {
            QImage img = gdi::ImageFromPackedDib(b->data.data(), b->data.size());
            if (!img.isNull()) {
                mime->setImageData(img);
            }
        } else if (QString type = MimeOf(format); !type.isEmpty()) {
            mime->setData(type, QByteArray(bytes, static_cast<qsizetype>(b->data.size())));
        }
    }
    Board().published = mime;
    Desktop()->setMimeData(mime);
}

// A block for data another program put on the clipboard, kept by the
// clipboard until it is emptied.
HGLOBAL Import(UINT format) {
    const QMimeData* mime = Desktop()->mimeData();
    if (mime == nullptr) {
        return nullptr;
    }
    HGLOBAL h = nullptr;
    if (format == CF_TEXT && mime->hasText()) {
        std::string text = Cp1252FromUtf8(mime->text().toStdString());
        // One byte more than the text, so the terminating zero is in the block: "abc" makes 4
        // bytes.
        h = NewBlock(text.c_str(), text.size() + 1);
    } else if (format == CF_DIB && mime->hasImage()) {
        std::vector<uint8_t> dib = gdi::PackedDibFromImage(qvariant_cast<QImage>(mime->imageData()), 24);
        h = NewBlock(dib.data(), dib.size());
    } else if (QString type = MimeOf(format); !type.isEmpty() && mime->hasFormat(type)) {
        QByteArray bytes = mime->data(type);
        h = NewBlock(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    if (h) {
        ToBlock(h)->on_clipboard = true;
        Board().blocks[format] = h;
    }
    return h;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t size) {
    auto* b = new (std::nothrow) Block;
    if (b == nullptr) {
        return nullptr;
    }
    try {
        b->data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    (void)flags; // every block is zeroed and stays where it is
    Blocks().insert(b);
    return reinterpret_cast<HGLOBAL>(b);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t size, UINT) {
    Block* b = ToBlock(block);
    if (b == nullptr || b->locks > 0) {
        return nullptr;
    }
    try {
        b->data.resize(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The handle is the address of the Block, not of its bytes, so it stays the same even when the
    // resize moves the data.
    return block;
}

void* GlobalLock(HGLOBAL block) {
    Block* b = ToBlock(block);
    if (b == nullptr) {
        return nullptr;
    }
    b->locks++;
    return b->data.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
    Block* b = ToBlock(block);
    if (b == nullptr || b->locks == 0) {
        return FALSE;
    }
    // After two locks the first unlock answers TRUE and the second FALSE.
    return --b->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block) {
    Block* b = ToBlock(block);
    return b ? b->data.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    Block* b = ToBlock(block);
    if (b == nullptr || b->on_clipboard) {
        return block;
    }
    Blocks().erase(b);
    delete b;
    return nullptr;
}

// The open flag is local to this process; the desktop's clipboard is not held against other
// programs.
BOOL OpenClipboard(HWND owner) {
    Clipboard& c = Board();
    if (c.open) {
        return FALSE;
    }
    c.open = true;
    c.opener = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = Board();
    if (!c.open) {
        return FALSE;
    }
    c.open = false;
    c.opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = Board();
    if (!c.open) {
        return FALSE;
    }
    FreeBlocks();
    c.owner = c.opener;
    // Publishing the empty map clears what other programs see and makes Ours() true for the
    // SetClipboardData calls that follow.
    Publish();
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL block) {
    Clipboard& c = Board();
    Block* b = ToBlock(block);
    if (!c.open || b == nullptr || format == 0) {
        return nullptr;
    }
    if (!Ours()) {
        FreeBlocks(); // what others put there is gone once this process writes
    }
    auto it = c.blocks.find(format);
    // Setting the same block again under its format must not free it, so only a different
    // predecessor is released.
    if (it != c.blocks.end() && it->second != block) {
        if (Block* old = ToBlock(it->second)) {
            old->on_clipboard = false;
        }
        GlobalFree(it->second);
    }
    b->on_clipboard = true;
    c.blocks[format] = block;
    Publish();
    return block;
}

HGLOBAL GetClipboardData(UINT format) {
    Clipboard& c = Board();
    if (!c.open) {
        return nullptr;
    }
    if (!Ours()) {
        FreeBlocks();
        c.published = nullptr;
        return Import(format);
    }
    auto it = c.blocks.find(format);
    return it == c.blocks.end() ? nullptr : it->second;
}

// Needs no open clipboard and converts nothing, so it is cheaper than trying GetClipboardData.
BOOL IsClipboardFormatAvailable(UINT format) {
    if (Ours()) {
        return Board().blocks.count(format) ? TRUE : FALSE;
    }
    const QMimeData* mime = Desktop()->mimeData();
    if (mime == nullptr) {
        return FALSE;
    }
    if (format == CF_TEXT) {
        return mime->hasText() ? TRUE : FALSE;
    }
    if (format == CF_DIB) {
        return mime->hasImage() ? TRUE : FALSE;
    }
    QString type = MimeOf(format);
    return !type.isEmpty() && mime->hasFormat(type) ? TRUE : FALSE;
}

UINT RegisterClipboardFormat(const char* name) {
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    Clipboard& c = Board();
    auto it = c.names.find(key);
    if (it != c.names.end()) {
        return it->second;
    }
    UINT id = c.next_id++;
    c.names[key] = id;
    // Must be stored before MimeOf(id) below, which looks the name up here. The spelling of the
    // first registration is the one that ends up in the MIME type.
    c.ids[id] = name;
    DragFormatMimeSet(id, MimeOf(id).toStdString());
    return id;
}

HWND GetClipboardOwner() {
    return Ours() ? Board().owner : nullptr;
}

} // namespace plat
