#include "xi/base/tree_memory.h"

#include <cassert>
#include <cstring>

#include "core/xin_services.h"
#include "xin/app.h"
#include "xin/dialogs.h"

namespace {

// The header in front of every block. The children of one block form a
// circular doubly linked ring through next and prev (an only child points at
// itself both ways); child is the oldest living child, and new children go
// in before it, at the end of the ring, so a walk from child along next
// visits them in allocation order.
struct TreeHeader {
    TreeHeader* parent; // the root's header for top-level blocks
    TreeHeader* next;
    TreeHeader* child; // null without children
    TreeHeader* prev;
};

constexpr int32_t kXinErrorOutOfMemory = 20201;

TreeHeader g_root{nullptr, &g_root, nullptr, &g_root};

void ReportOutOfMemory() {
    XinError(kXinErrorOutOfMemory, 1, 0);
}
XiTreeFailHandler g_fail_handler = ReportOutOfMemory;

void* DefaultAlloc(uint32_t size) {
    return XinMemoryAllocZero(size);
}
void NoTrace(const char*) {}
XiTreeMemoryHooks DefaultHooks() {
    return {DefaultAlloc, XinMemoryRealloc, XinMemoryFree, NoTrace};
}
XiTreeMemoryHooks g_hooks = DefaultHooks();

TreeHeader* HeaderOf(void* block) {
    return static_cast<TreeHeader*>(block) - 1;
}
void* BlockOf(TreeHeader* header) {
    return header + 1;
}
TreeHeader* HeaderOrRoot(void* block) {
    return block ? HeaderOf(block) : &g_root;
}

void LinkLast(TreeHeader* node, TreeHeader* parent) {
    node->parent = parent;
    TreeHeader* first = parent->child;
    if (!first) {
        parent->child = node;
        node->next = node->prev = node;
        return;
    }
    TreeHeader* last = first->prev;
    node->prev = last;
    node->next = first;
    last->next = node;
    first->prev = node;
}

void Unlink(TreeHeader* node) {
    TreeHeader* parent = node->parent;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    if (parent->child == node)
        parent->child = node->next == node ? nullptr : node->next;
    node->next = node->prev = nullptr;
}

// The node's subtree goes depth first, each block after its children; the
// rings die with their parent, so children are not unlinked one by one.
void FreeSubtree(TreeHeader* node) {
    if (TreeHeader* first = node->child) {
        TreeHeader* child = first;
        do {
            TreeHeader* next = child->next;
            FreeSubtree(child);
            child = next;
        } while (child != first);
    }
    g_hooks.free(node);
}

[[maybe_unused]] bool InSubtree(const TreeHeader* node, const TreeHeader* top) {
    for (; node; node = node->parent)
        if (node == top)
            return true;
    return false;
}

unsigned long Address(const TreeHeader* header) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(header));
}

void TraceChildren(const TreeHeader* node, int level);

// Parents before children, children in ring order, three spaces a level.
void TraceNode(const TreeHeader* node, int level) {
    XinDebugLog("%*snode %08lx: par=%08lx, sib=%08lx, psib=%08lx, ch=%08lx", level * 3, "", Address(node),
                Address(node->parent), Address(node->next), Address(node->prev), Address(node->child));
    TraceChildren(node, level + 1);
}

void TraceChildren(const TreeHeader* node, int level) {
    const TreeHeader* first = node->child;
    if (!first)
        return;
    const TreeHeader* child = first;
    do {
        TraceNode(child, level);
        child = child->next;
    } while (child != first);
}

void CheckChildren(const TreeHeader* node, const char* title, int32_t& count) {
    const TreeHeader* first = node->child;
    if (!first)
        return;
    const TreeHeader* child = first;
    do {
        ++count;
        if (child->parent != node)
            XinDialogFatal("memory check %s: tree node %08lx has bad parent", title, Address(child));
        CheckChildren(child, title, count);
        child = child->next;
    } while (child != first);
}

} // namespace

void* xi_tree_alloc(uint32_t size, void* parent) {
    void* memory = g_hooks.alloc(static_cast<uint32_t>(sizeof(TreeHeader)) + size);
    if (!memory) {
        g_fail_handler();
        return nullptr;
    }
    auto* node = static_cast<TreeHeader*>(memory);
    LinkLast(node, HeaderOrRoot(parent));
    return BlockOf(node);
}

void* xi_tree_resize(void* block, uint32_t size) {
    assert(block);
    TreeHeader* old_node = HeaderOf(block);
    const auto old_address = reinterpret_cast<uintptr_t>(old_node);
    void* memory = g_hooks.resize(old_node, static_cast<uint32_t>(sizeof(TreeHeader)) + size);
    if (!memory) {
        g_fail_handler();
        return nullptr;
    }
    auto* node = static_cast<TreeHeader*>(memory);
    if (reinterpret_cast<uintptr_t>(node) == old_address)
        return block;
    if (reinterpret_cast<uintptr_t>(node->parent->child) == old_address)
        node->parent->child = node;
    if (reinterpret_cast<uintptr_t>(node->next) != old_address) {
        node->prev->next = node;
        node->next->prev = node;
    } else {
        node->next = node->prev = node;
    }
    if (TreeHeader* first = node->child) {
        TreeHeader* child = first;
        do {
            child->parent = node;
            child = child->next;
        } while (child != first);
    }
    return BlockOf(node);
}

void xi_tree_free(void* block) {
    if (!block)
        return;
    TreeHeader* node = HeaderOf(block);
    Unlink(node);
    FreeSubtree(node);
}

void xi_tree_move(void* block, void* parent) {
    assert(block);
    TreeHeader* node = HeaderOf(block);
    TreeHeader* new_parent = HeaderOrRoot(parent);
    assert(!InSubtree(new_parent, node));
    Unlink(node);
    LinkLast(node, new_parent);
}

void* xi_tree_parent(void* block) {
    assert(block);
    TreeHeader* parent = HeaderOf(block)->parent;
    return parent == &g_root ? nullptr : BlockOf(parent);
}

void* xi_tree_first_child(void* block) {
    TreeHeader* first = HeaderOrRoot(block)->child;
    return first ? BlockOf(first) : nullptr;
}

void* xi_tree_next_sibling(void* block) {
    assert(block);
    TreeHeader* node = HeaderOf(block);
    return node->next == node->parent->child ? nullptr : BlockOf(node->next);
}

XiTreeFailHandler xi_tree_set_fail_handler(XiTreeFailHandler handler) {
    g_fail_handler = handler ? handler : ReportOutOfMemory;
    return g_fail_handler;
}

void xi_tree_trace(const char* title) {
    XinDebugLog("TREE MEMORY DEBUG TRACE (%s)", title);
    XinDebugLog("=======================");
    TraceNode(&g_root, 0);
    g_hooks.trace(title);
    xi_tree_check(title);
}

void xi_tree_check(const char* title) {
    int32_t count = 0;
    CheckChildren(&g_root, title, count);
}

XiTreeMemoryHooks xi_tree_hooks_set(const XiTreeMemoryHooks& hooks) {
    const XiTreeMemoryHooks before = g_hooks;
    const XiTreeMemoryHooks defaults = DefaultHooks();
    g_hooks.alloc = hooks.alloc ? hooks.alloc : defaults.alloc;
    g_hooks.resize = hooks.resize ? hooks.resize : defaults.resize;
    g_hooks.free = hooks.free ? hooks.free : defaults.free;
    g_hooks.trace = hooks.trace ? hooks.trace : defaults.trace;
    return before;
}
