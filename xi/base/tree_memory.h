#pragma once

#include <cstdint>

// Tree memory: every block the XI library allocates has a parent block, and
// freeing a block frees everything below it, so deleting an object with all
// its records is one free. Blocks allocated without a parent hang under one
// process-wide root. Callers see only the address behind a four-pointer
// header; every call that takes a block takes such an address.
//
// GUI thread only: the root and the failure handler are unguarded globals.

// Allocation-failure handler; the default reports XIN error 20201 with
// severity 1 (the process ends unless an installed error handler says go on).
using XiTreeFailHandler = void (*)();

// A new zero-filled block of `size` bytes, the last child of `parent` (null:
// the root). On failure the handler is called once and the result is null.
[[nodiscard]] void* xi_tree_alloc(uint32_t size, void* parent);
// Resizes the block, possibly moving it; every link to it follows the move.
// Bytes beyond the old size are not cleared. When the memory cannot be had,
// the handler is called, the result is null and the block stays as it was.
[[nodiscard]] void* xi_tree_resize(void* block, uint32_t size);
// Frees the block and all its descendants, each after its children. Null: nothing.
void xi_tree_free(void* block);
// Makes the block (with its subtree) the last child of `parent` (null: the root).
// REQUIRES: parent is neither the block nor one of its descendants.
void xi_tree_move(void* block, void* parent);
// The parent block, null when the parent is the root.
void* xi_tree_parent(void* block);
// Replaces the failure handler for all later failures; answers the handler set.
XiTreeFailHandler xi_tree_set_fail_handler(XiTreeFailHandler handler);
// Writes the whole tree to the debug log, then checks it (xi_tree_check).
void xi_tree_trace(const char* title);
// Checks every parent link; a bad one raises the fatal dialog naming the title.
void xi_tree_check(const char* title);

// The first child, the next sibling (null after the last) of a block; null
// `block` means the root. For callers that walk a block's children in the
// order they were allocated.
void* xi_tree_first_child(void* block);
void* xi_tree_next_sibling(void* block);

// The memory under the tree, replaceable so that a test can make allocation
// fail or resizing move. A null member restores that hook's default
// (XinMemoryAlloc with zero fill, XinMemoryRealloc, XinMemoryFree).
struct XiTreeMemoryHooks {
    void* (*alloc)(uint32_t size) = nullptr; // zero-filled, null on failure
    void* (*resize)(void* memory, uint32_t size) = nullptr;
    void (*free)(void* memory) = nullptr;
    void (*trace)(const char* title) = nullptr; // after the dump, before the check
};
// Installs the hooks; answers the ones before.
XiTreeMemoryHooks xi_tree_hooks_set(const XiTreeMemoryHooks& hooks);

// The names other parts of the library call.
[[nodiscard]] inline void* XiTreeAlloc(uint32_t size, void* parent) {
    return xi_tree_alloc(size, parent);
}
[[nodiscard]] inline void* XiTreeRealloc(void* block, uint32_t size) {
    return xi_tree_resize(block, size);
}
inline void XiTreeFree(void* block) {
    xi_tree_free(block);
}
[[nodiscard]] inline void* xi_tree_malloc(uint32_t size, void* parent) {
    return xi_tree_alloc(size, parent);
}
[[nodiscard]] inline void* xi_tree_realloc(void* block, uint32_t size) {
    return xi_tree_resize(block, size);
}
inline void xi_tree_reparent(void* block, void* parent) {
    xi_tree_move(block, parent);
}
// Resizes the block, or allocates a new one under `parent` when it is null.
[[nodiscard]] inline void* xi_tree_grow(void* block, uint32_t size, void* parent) {
    return block ? xi_tree_resize(block, size) : xi_tree_alloc(size, parent);
}
