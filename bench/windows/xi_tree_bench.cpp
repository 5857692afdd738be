// The XI object tree: creating and deleting one interface of 100,000 drawn
// objects (1,000 forms, each of 25 rectangles, 25 texts, 25 lines and 25
// buttons drawn by XI) against a QGraphicsScene of the same items, and
// 100,000 tree-memory blocks freed at once against malloc and free.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>

#include <cstdlib>
#include <vector>

#include "bench/bench_main_frame.h"
#include "platform/window/message_queue.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/base/tree_memory.h"
#include "xi/lib/xi_obj.h"

namespace {

// Times creation and deletion separately, each benchmark running its untimed half with the clock
// paused. The XI pair builds one definition tree on first use and makes a fresh interface from it
// in each iteration, whereas the scene pair builds its items anew with the same offsets. The
// tree-memory and calloc benchmarks then isolate allocation cost from object cost. Rates count the
// items named in the headline figure, so forms and roots are built but not counted.
constexpr int kForms = 1000;
constexpr int kPerKind = 25;
// 1,000 forms x 25 of a kind x 4 kinds = 100,000; the forms themselves and the interface are left
// out.
constexpr int kObjects = kForms * kPerKind * 4;
constexpr int kBlocks = 100000;

// Initialised at namespace scope, so the pinning happens before main starts the main frame.
const bool kEnvironment = bench::PinWindowEnvironment();

void Callback(XiObj*, XiEvent*) {}

// Allocates the definition under its parent and appends it to the parent's child array; a null
// parent makes a root. The caller keeps ownership of nothing separately, as the nodes hang on the
// tree.
XiObjDef* AddDef(XiObjDef* parent, int32_t type, int32_t cid, void* type_def) {
    auto* def = XiTreeNew<XiObjDef>(parent);
    def->type = type;
    def->cid = cid;
    def->parent = parent;
    def->type_def = type_def;
    if (parent) {
        // Rounds up to whole steps with room for one more: with a step of 8, 7 children give 8
        // slots and 8 give 16. The count therefore stays below the capacity before the append.
        const uint32_t capacity = (parent->nbr_children / kXiChildStep + 1) * kXiChildStep;
        void* grown = parent->children ? XiTreeRealloc(parent->children, capacity * sizeof(XiObjDef*))
                                       : XiTreeAlloc(capacity * sizeof(XiObjDef*), parent);
        // Stored back each time because a reallocation may move the array.
        parent->children = static_cast<XiObjDef**>(grown);
        parent->children[parent->nbr_children++] = def;
    }
    return def;
}

// Adds 25 sets of four overlapping items, each set 2 pixels below the last: with top 50 the sets
// start at 50, 52 and so on to 98.
void AddFormItems(XiObjDef* form, int32_t top) {
    // Static, since the definitions outlive this call and are used again by later benchmarks.
    static char label[] = "Label";
    for (int i = 0; i < kPerKind; ++i) {
        const int32_t v = top + i * 2;
        auto* rd = XiTreeNew<XiRectDef>(form);
        // Rectangles run top, left, bottom, right: this one is 40 wide and 10 high, matching the
        // scene's (0, v, 40, 10).
        rd->pixel_rect = {v, 0, v + 10, 40};
        rd->attrib = kXiAttrVisible;
        AddDef(form, XIT_RECT, 0, rd);
        auto* td = XiTreeNew<XiTextDef>(form);
        td->pixel_rect = {v, 50, v + 10, 120};
        td->text = label;
        td->attrib = kXiAttrVisible;
        AddDef(form, XIT_TEXT, 0, td);
        auto* ld = XiTreeNew<XiLineDef>(form);
        // Points are vertical first, so both ends share v and the line is horizontal.
        ld->pixel_point1 = {v, 130};
        ld->pixel_point2 = {v, 200};
        ld->attrib = kXiAttrVisible;
        AddDef(form, XIT_LINE, 0, ld);
        auto* bd = XiTreeNew<XiBtnDef>(form);
        bd->pixel_rect = {v, 210, v + 12, 280};
        bd->text = label;
        bd->attrib = kXiAttrVisible | kXiAttrEnabled;
        bd->native_mode = 1;
        AddDef(form, XIT_BTN, 0, bd);
    }
}

XiObjDef* InterfaceDef() {
    // The root comes first with no type definition, because that block is allocated under the root
    // and can only be attached afterwards.
    XiObjDef* def = AddDef(nullptr, XIT_ITF, 1, nullptr);
    auto* id = XiTreeNew<XiItfDef>(def);
    id->callback = Callback;
    id->type_hint = 1;
    id->visible = 1;
    id->enabled = 1;
    // The definition keeps this address, so the rectangle must live as long as the shared tree.
    static XiRect rect{0, 0, 400, 600};
    id->rect = &rect;
    def->type_def = id;
    for (int f = 0; f < kForms; ++f)
        AddFormItems(AddDef(def, XIT_FORM, 0, XiTreeNew<XiFormDef>(def)), (f % 10) * 50);
    return def;
}

// Built on the first call, which both XI benchmarks make before their loops, so building
// definitions is never timed.
XiObjDef* SharedDef() {
    static XiObjDef* def = InterfaceDef();
    return def;
}

void BM_XiCreate(benchmark::State& state) {
    XiObjDef* def = SharedDef();
    for (auto _ : state) {
        XiObj* itf = xi_create(nullptr, def);
        benchmark::DoNotOptimize(itf);
        state.PauseTiming();
        // Events deferred by the creation are handled before the interface they may concern is
        // deleted, outside the timing.
        XiFlushDeferredEvents();
        xi_delete(itf);
        plat::PumpUntilIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_XiCreate)->Unit(benchmark::kMillisecond);

void BM_XiDelete(benchmark::State& state) {
    XiObjDef* def = SharedDef();
    for (auto _ : state) {
        state.PauseTiming();
        XiObj* itf = xi_create(nullptr, def);
        // Work left over from creation is drained while paused, so it isn't charged to the
        // deletion.
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        state.ResumeTiming();
        xi_delete(itf);
        // Timed on purpose: messages set off by the deletion count as part of its cost.
        plat::PumpUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_XiDelete)->Unit(benchmark::kMillisecond);

// The same 1,000 groups of rectangles, texts, lines and buttons (a
// rectangle with its text) as items of a scene, each group under one parent.
QGraphicsItem* SceneForm(QGraphicsScene& scene, int32_t top) {
    // The form stays at position (0, 0) with the offset in its rectangle, so its direct children
    // can use scene coordinates.
    auto* form = new QGraphicsRectItem(0, top, 300, 60);
    for (int i = 0; i < kPerKind; ++i) {
        const int32_t v = top + i * 2;
        new QGraphicsRectItem(0, v, 40, 10, form);
        auto* text = new QGraphicsSimpleTextItem("Label", form);
        text->setPos(50, v);
        new QGraphicsLineItem(130, v, 200, v, form);
        // A button takes two items here, so a group holds 25 x 5 + 1 = 126 items, though a button
        // still counts as one object in the rate.
        auto* button = new QGraphicsRectItem(210, v, 70, 12, form);
        new QGraphicsSimpleTextItem("Label", button);
    }
    // Adding the parent brings its children along, and the scene then owns the whole group.
    scene.addItem(form);
    return form;
}

// Argument 0: the scene's default spatial index; 1: no index (XI keeps none).
QGraphicsScene* NewScene(const benchmark::State& state) {
    auto* scene = new QGraphicsScene(0, 0, 600, 400);
    if (state.range(0) == 1)
        scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    return scene;
}

void BM_SceneCreate(benchmark::State& state) {
    for (auto _ : state) {
        auto* scene = NewScene(state);
        for (int f = 0; f < kForms; ++f)
            SceneForm(*scene, (f % 10) * 50);
        benchmark::DoNotOptimize(scene);
        state.PauseTiming();
        // Deleting the scene deletes the items it owns, so no group needs its own release.
        delete scene;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SceneCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SceneDelete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* scene = NewScene(state);
        for (int f = 0; f < kForms; ++f)
            SceneForm(*scene, (f % 10) * 50);
        state.ResumeTiming();
        delete scene;
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SceneDelete)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Hangs the blocks directly under one root, so the timed part is a single call that releases them
// together.
void BM_TreeFreeAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        void* root = xi_tree_alloc(16, nullptr);
        for (int i = 0; i < kBlocks; ++i)
            benchmark::DoNotOptimize(xi_tree_alloc(48, root));
        state.ResumeTiming();
        xi_tree_free(root);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_TreeFreeAtOnce)->Unit(benchmark::kMillisecond);

void BM_MallocFreeEach(benchmark::State& state) {
    // Sized once outside the loop, so the pointer table's own allocation is not measured.
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        state.PauseTiming();
        for (void*& b : blocks)
            b = std::calloc(1, 48);
        state.ResumeTiming();
        for (void* b : blocks)
            std::free(b);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_MallocFreeEach)->Unit(benchmark::kMillisecond);

// The root's allocation falls inside the timing too, one extra against 100,000 blocks.
void BM_TreeAlloc(benchmark::State& state) {
    for (auto _ : state) {
        void* root = xi_tree_alloc(16, nullptr);
        for (int i = 0; i < kBlocks; ++i)
            benchmark::DoNotOptimize(xi_tree_alloc(48, root));
        state.PauseTiming();
        xi_tree_free(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_TreeAlloc)->Unit(benchmark::kMillisecond);

void BM_MallocEach(benchmark::State& state) {
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        // The timed loop includes clearing each 48-byte block and storing its pointer, which the
        // untimed release needs.
        for (void*& b : blocks)
            b = std::calloc(1, 48);
        benchmark::DoNotOptimize(blocks.data());
        state.PauseTiming();
        for (void* b : blocks)
            std::free(b);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_MallocEach)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    (void)kEnvironment;
    // The frame must be up before the benchmarks run, as they create interfaces and pump messages;
    // hence a main of its own.
    bench::StartMainFrame("xi-tree-bench", plat::RECT{0, 0, 800, 600});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
