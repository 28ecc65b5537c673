// The fuzz driver: every export family, called with nodes and arguments the
// input chooses. Nothing here judges a status; the sanitizers and the
// fuzzer's timeout judge that each call came back without touching memory
// it does not own.
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "store/damage.h"

namespace {

// ---- In-memory streams ----

// Streams open at once, by handle: a save inside a drive never nests more
// than one stream, a restore of its output a second.
constexpr int32_t kMaxOpenStreams = 4;
MemStream *openStreams[kMaxOpenStreams];

// A free handle for stream, or -1 when all are taken.
int32_t stream_handle(MemStream *stream) {
  for (int32_t h = 0; h < kMaxOpenStreams; ++h) {
    if (!openStreams[h]) {
      openStreams[h] = stream;
      return h;
    }
  }
  return -1;
}

MemStream *stream_of(int32_t handle) {
  return handle >= 0 && handle < kMaxOpenStreams ? openStreams[handle] : nullptr;
}

int32_t ZOTREE_CALL mem_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  auto *stream = static_cast<MemStream *>(const_cast<void *>(name));
  if (!stream) return -1;
  stream->bytes.clear();
  stream->readPos = 0;
  return stream_handle(stream);
}

int32_t ZOTREE_CALL mem_remove(const void *name, uint32_t) {
  auto *stream = static_cast<MemStream *>(const_cast<void *>(name));
  if (stream) stream->bytes.clear();
  return 0;
}

int32_t ZOTREE_CALL mem_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  auto *stream = static_cast<MemStream *>(const_cast<void *>(name));
  if (!stream) return -1;
  stream->readPos = 0;
  return stream_handle(stream);
}

int32_t ZOTREE_CALL mem_close(int32_t handle) {
  if (!stream_of(handle)) return -1;
  openStreams[handle] = nullptr;
  return 0;
}

int32_t ZOTREE_CALL mem_write(int32_t handle, const void *bytes, uint32_t length) {
  MemStream *stream = stream_of(handle);
  if (!stream || stream->bytes.size() + length > stream->limit) return -1;
  const auto *p = static_cast<const uint8_t *>(bytes);
  stream->bytes.insert(stream->bytes.end(), p, p + length);
  return 0;
}

int32_t ZOTREE_CALL mem_read(int32_t handle, void *bytes, uint32_t length) {
  MemStream *stream = stream_of(handle);
  if (!stream) return -1;
  size_t left = stream->bytes.size() - stream->readPos;
  size_t n = std::min<size_t>(left, length);
  if (n != 0) std::memcpy(bytes, stream->bytes.data() + stream->readPos, n);
  stream->readPos += n;
  return int32_t(n);
}

void ZOTREE_CALL mem_extra() {}

const ZoTreeStreamOps kMemOps = {3,         mem_create, mem_remove, mem_open,
                                 mem_close, mem_write,  mem_read,   mem_extra};

// ---- Choosing arguments ----

// The most nodes remembered for picking.
constexpr size_t kMaxKnownNodes = 256;

struct Drive {
  ZoTree *tree;
  ByteReader *in;
  std::vector<uint32_t> *nodes;
  DriveOptions options;
  uint32_t cur;          // the last node a call gave
  ZoTreeView view;       // rebuilt by the input from time to time
  uint8_t viewFlags[64]; // the view's per-node bytes
  uint8_t hookAction;    // what the notifications do (see hook)
  int hookDepth;         // notifications in progress
  int deepAdds;          // adds below deep references still allowed
  int hookAdds;          // adds from notifications still allowed
};

// A notification that adds a node is called once per node freed: on a
// branch of 65,535 children that is 65,535 adds into one long list, each
// moving its tail. Quadratic by the client's choice, so capped per input.
constexpr int kHookAddsPerInput = 8;

// Adding below a reference of level L makes L - 1 intermediate branches,
// each put walking every ancestor at every level: some 12 ms at level 255
// (far more instrumented). That is the price of deep trees, not a fault, so
// an input gets only a few such adds and the fuzzer stays quick.
constexpr int kDeepAddsPerInput = 2;
constexpr uint8_t kDeepLevel = 16;

// True when an add after reference may go ahead.
bool add_allowed(Drive *d, uint32_t reference) {
  uint8_t level = 0;
  if (ZoTreeGetLevel(d->tree, reference, &level) != 0 || level <= kDeepLevel) return true;
  if (d->deepAdds == 0) return false;
  --d->deepAdds;
  return true;
}

void remember(Drive *d, uint32_t node) {
  if (node == 0) return;
  d->cur = node;
  if (d->nodes->size() < kMaxKnownNodes) d->nodes->push_back(node);
}

// A node: mostly one already met, sometimes a small index (0 included),
// rarely any index at all.
uint32_t pick_node(Drive *d) {
  uint8_t b = d->in->u8();
  if (b < 160 && !d->nodes->empty()) return (*d->nodes)[b % d->nodes->size()];
  if (b < 200) return d->cur;
  if (b < 250) return b % 24;
  return d->in->u32();
}

// A top node: the root mostly, else any node.
uint32_t pick_top(Drive *d) { return (d->in->u8() & 3) != 0 ? 1 : pick_node(d); }

// A count or position: small mostly, sometimes anything.
uint32_t pick_number(Drive *d) {
  uint8_t b = d->in->u8();
  if (b < 200) return b % 16;
  if (b < 240) return d->in->u16();
  return d->in->u32();
}

void rebuild_view(Drive *d) {
  uint8_t shown = d->in->u8();
  for (int l = 0; l < 8; ++l) d->view.levelShown[l] = uint8_t((shown >> l) & 1);
  uint8_t fill = d->in->u8();
  for (size_t i = 0; i < sizeof d->viewFlags; ++i) d->viewFlags[i] = uint8_t((fill >> (i % 8)) & 1);
  d->view.nodeFlags = (fill & 0x80) ? nullptr : d->viewFlags;
  d->view.nodeFlagCount = d->in->u8() % (sizeof d->viewFlags + 1);
  d->view.pagesPerRow = uint16_t(d->in->u8() % 5); // 0 is refused by the exports
}

// ---- Notifications ----

// What a notification does, chosen by the input: answer 0, refuse, answer
// a positive value, or call back into the tree (a count, a new node, an
// edit). Calls made from a notification send none of their own.
int32_t hook(Drive *d, uint32_t index) {
  if (d->hookDepth != 0) return 0;
  ++d->hookDepth;
  int32_t answer = 0;
  uint32_t out = 0;
  switch (d->hookAction % 6) {
  case 1:
    answer = -1;
    break;
  case 2:
    answer = 1;
    break;
  case 3:
    ZoTreeNodeCount(d->tree, index, -1, &out);
    break;
  case 4:
    ZoTreeNodeNew(d->tree, 0, &out);
    break;
  case 5:
    if (d->hookAdds == 0 || !add_allowed(d, d->cur)) break;
    --d->hookAdds;
    if (ZoTreeNodeNew(d->tree, 0, &out) == 0) ZoTreeNodeAdd(d->tree, d->cur, out, nullptr);
    break;
  default:
    break;
  }
  --d->hookDepth;
  return answer;
}

int32_t ZOTREE_CALL on_high_water(ZoTree *, uintptr_t data, uint32_t) {
  return hook(reinterpret_cast<Drive *>(data), 0);
}
int32_t ZOTREE_CALL on_created(ZoTree *, uintptr_t data, uint32_t index, uint32_t) {
  return hook(reinterpret_cast<Drive *>(data), index);
}
int32_t ZOTREE_CALL on_freed(ZoTree *, uintptr_t data, uint32_t index) {
  return hook(reinterpret_cast<Drive *>(data), index);
}

// Installs or removes the notifications; the input picks which.
void set_hooks(Drive *d, uint8_t which) {
  ZoTreeSet(d->tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(d));
  ZoTreeSet(d->tree, ZOTREE_ATTR_HIGH_WATER_PROC_EX,
            (which & 1) ? reinterpret_cast<uintptr_t>(&on_high_water) : 0);
  ZoTreeSet(d->tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX,
            (which & 2) ? reinterpret_cast<uintptr_t>(&on_created) : 0);
  ZoTreeSet(d->tree, ZOTREE_ATTR_NODE_FREED_PROC_EX,
            (which & 4) ? reinterpret_cast<uintptr_t>(&on_freed) : 0);
  d->hookAction = uint8_t(which >> 3);
}

// ---- Calls ----

using ExStep = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t *);
using ViewStep = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, const ZoTreeView *, uint32_t, uint32_t *);

const ExStep kSteps[] = {ZoTreeParentEx,   ZoTreeNextEx,     ZoTreePrevEx,    ZoTreeNextPeerEx,
                         ZoTreePrevPeerEx, ZoTreeNextPageEx, ZoTreePrevPageEx};
const ViewStep kViewSteps[] = {ZoTreeNextVisiblePeerEx, ZoTreePrevVisiblePeerEx, ZoTreeNextRowEx,
                               ZoTreePrevRowEx,         ZoTreeNextColEx,         ZoTreePrevColEx};
const char *const kTemplates[] = {"COUNTS",      "@n #N", "@0 @1 @2", "#01#12#23", "@21 @32 @10",
                                  "TreeVersion", "@9@99", "x@",       "@3",        "#"};

void step_once(Drive *d) {
  ExStep step = kSteps[d->in->u8() % (sizeof kSteps / sizeof kSteps[0])];
  uint32_t top = pick_top(d);
  uint32_t out = 0;
  step(d->tree, top, pick_node(d), &out);
  remember(d, out);
}

// A walk: the same step taken again and again from one node.
void walk(Drive *d) {
  ExStep step = kSteps[1 + d->in->u8() % 6];
  uint32_t top = pick_top(d);
  uint32_t node = pick_node(d);
  uint32_t steps = 1 + d->in->u8() * 4u;
  for (uint32_t i = 0; i < steps; ++i) {
    uint32_t out = 0;
    if (step(d->tree, top, node, &out) != 0) break;
    node = out;
  }
  remember(d, node);
}

void view_walk(Drive *d) {
  ViewStep step = kViewSteps[d->in->u8() % (sizeof kViewSteps / sizeof kViewSteps[0])];
  uint32_t top = pick_top(d);
  uint32_t node = pick_node(d);
  uint32_t steps = 1 + d->in->u8() % 64;
  for (uint32_t i = 0; i < steps; ++i) {
    uint32_t out = 0;
    if (step(d->tree, top, &d->view, node, &out) != 0 || out == 0) break;
    node = out;
  }
  remember(d, node);
}

void level_step(Drive *d) {
  uint32_t out = 0;
  switch (d->in->u8() % 4) {
  case 0:
    ZoTreeNextInLevelEx(d->tree, pick_top(d), pick_node(d), d->in->u8() % 6, &out);
    break;
  case 1:
    ZoTreePrevInLevelEx(d->tree, pick_top(d), pick_node(d), d->in->u8() % 6, &out);
    break;
  case 2:
    ZoTreeNextInLevel(d->tree, pick_node(d), &out);
    break;
  default:
    ZoTreePrevInLevel(d->tree, pick_node(d), &out);
    break;
  }
  remember(d, out);
}

void find_and_count(Drive *d) {
  uint32_t node = pick_node(d);
  uint32_t out = 0;
  uint8_t b = d->in->u8();
  ZoTreeFindNode(d->tree, node, pick_number(d), b < 240 ? b % 6 : d->in->u32(), &out);
  remember(d, out);
  uint32_t count = 0;
  ZoTreeNodeCount(d->tree, pick_node(d), int8_t(d->in->u8()), &count);
  ZoTreeTotalCounts(d->tree, pick_node(d), int8_t(d->in->u8()), &count);
}

void ranges(Drive *d) {
  uint32_t low = pick_number(d);
  uint32_t high = d->in->u8() < 128 ? low + d->in->u16() : d->in->u32();
  uint32_t out = 0;
  ZoTreePosFromNodeEx(d->tree, pick_top(d), &d->view, pick_node(d), low, high, &out);
  ZoTreeNodeFromPosEx(d->tree, pick_top(d), &d->view, low, high, low + pick_number(d), &out);
  remember(d, out);
}

void flags_and_info(Drive *d) {
  uint32_t node = pick_node(d);
  uint32_t mask = d->in->u8();
  if (!d->options.recordFlags) mask &= 0x0F;
  switch (d->in->u8() % 6) {
  case 0:
    ZoTreeToggleFlag(d->tree, &d->view, node, mask);
    break;
  case 1:
    ZoTreeSetFlag(d->tree, &d->view, node, mask, d->in->u8() & 1);
    break;
  case 2:
    ZoTreeTestFlag(d->tree, &d->view, node, mask);
    break;
  case 3:
    ZoTreeFlagChildren(d->tree, &d->view, node, mask, d->in->u8() & 1, d->in->u8() % 6);
    break;
  case 4: {
    ZoTreeNodeInfo info{};
    ZoTreeGetInfo(d->tree, &d->view, node, &info, sizeof info);
    break;
  }
  default: {
    uint8_t level = 0;
    ZoTreeGetLevel(d->tree, node, &level);
    break;
  }
  }
}

void text(Drive *d) {
  const char *templ = kTemplates[d->in->u8() % (sizeof kTemplates / sizeof kTemplates[0])];
  // Size 0 promises room for the whole text: the counts of a level-255
  // branch take some 9 KB.
  char out[16384];
  int32_t size = int32_t(d->in->u8() % 40);
  uint32_t node = pick_node(d);
  if (d->in->u8() & 1) {
    ZoTreeStringEx(d->tree, node, out, size, templ, nullptr, nullptr);
  } else {
    int32_t consumed = 0;
    uint32_t byteLength = 0;
    ZoTreeStringToken(d->tree, node, out, size, templ, nullptr, nullptr, &consumed, &byteLength);
  }
}

// Saves a branch; with edits, restores the result into a fresh tree and
// walks it, so what a damaged tree writes is read back too.
void save(Drive *d, bool edits) {
  MemStream stream;
  uint32_t node = pick_node(d);
  uint32_t depth = d->in->u8() % 5;
  if (ZoTreeSaveBranch(d->tree, node, depth, &stream, &kMemOps) != 0 || !edits) return;
  ZoTree *copy = nullptr;
  if (ZoTreeNew(&copy) != 0) return;
  // What the library has just written, however damaged the tree it came
  // from, it reads back.
  if (int32_t status = ZoTreeRestoreBranch(copy, &stream, &kMemOps); status != 0) {
    std::fprintf(stderr, "fuzz: restoring a saved branch gave %d\n", int(status));
    std::abort();
  }
  uint32_t cur = 1;
  for (int i = 0; i < 300 && ZoTreeNext(copy, cur, &cur) == 0;) ++i;
  ZoTreeDone(copy);
}

void edit(Drive *d) {
  uint32_t out = 0;
  switch (d->in->u8() % 10) {
  case 0: {
    uint8_t b = d->in->u8();
    if (ZoTreeNodeNew(d->tree, b < 128 ? 0 : b % 6, &out) == 0) remember(d, out);
    break;
  }
  case 1: {
    uint32_t reference = pick_node(d);
    uint32_t node = pick_node(d);
    if (add_allowed(d, reference)) ZoTreeNodeAdd(d->tree, reference, node, &out);
    remember(d, out);
    break;
  }
  case 2: {
    uint32_t position = pick_node(d);
    uint32_t node = pick_node(d);
    if (add_allowed(d, position)) ZoTreeInsert(d->tree, &position, node);
    remember(d, position);
    break;
  }
  case 3:
    ZoTreeNodeMoveEx(d->tree, pick_node(d), pick_node(d), pick_number(d));
    break;
  case 4:
    ZoTreeNodeMove(d->tree, pick_node(d), pick_node(d));
    break;
  case 5:
    ZoTreeNodeExtract(d->tree, pick_node(d));
    break;
  case 6:
    ZoTreeNodeDelete(d->tree, pick_node(d), pick_number(d));
    break;
  case 7:
    ZoTreeNodeDelIfBarren(d->tree, pick_node(d));
    break;
  case 8:
    ZoTreeNodeFree(d->tree, pick_node(d));
    break;
  default:
    save(d, true);
    break;
  }
}

// ---- Guards reached ----

// The damage guards that answered a call during this run, by file and
// line, with how many calls they answered. Printed at exit to standard
// output when WVTREEN_FUZZ_GUARDS is set (libFuzzer's -close_fd_mask=2
// silences standard error), so a replay of a corpus shows which guards its
// inputs reach and which none does.
// Never destroyed: it is read by the exit handler.
std::map<std::pair<std::string, int>, uint64_t> &guards_reached() {
  static auto *reached = new std::map<std::pair<std::string, int>, uint64_t>;
  return *reached;
}

void print_guards_reached() {
  for (const auto &[site, calls] : guards_reached())
    std::printf("guard %s:%d answered %llu calls\n", site.first.c_str(), site.second,
                static_cast<unsigned long long>(calls));
}

// Notes the guard that answered the last call, if one did.
void note_guard() {
  if (damage_count() == 0) return;
  DamageSite site = damage_last_site();
  std::string file = site.file;
  size_t at = file.rfind("tree/");
  ++guards_reached()[{at == std::string::npos ? file : file.substr(at + 5), site.line}];
  damage_reset();
}

bool guard_report_wanted() {
  static const bool wanted = [] {
    if (!std::getenv("WVTREEN_FUZZ_GUARDS")) return false;
    std::atexit(print_guards_reached);
    return true;
  }();
  return wanted;
}

} // namespace

const ZoTreeStreamOps *mem_stream_ops() { return &kMemOps; }

void drive(ZoTree *tree, ByteReader *in, std::vector<uint32_t> *nodes, const DriveOptions &options) {
  Drive d{tree, in, nodes, options, 1, {}, {}, 0, 0, kDeepAddsPerInput, kHookAddsPerInput};
  rebuild_view(&d);
  for (uint32_t op = 0; op < options.maxOps && !in->empty(); ++op) {
    switch (in->u8() % 12) {
    case 0:
      step_once(&d);
      break;
    case 1:
      walk(&d);
      break;
    case 2:
      view_walk(&d);
      break;
    case 3:
      level_step(&d);
      break;
    case 4:
      find_and_count(&d);
      break;
    case 5:
      ranges(&d);
      break;
    case 6:
      flags_and_info(&d);
      break;
    case 7:
      text(&d);
      break;
    case 8:
      save(&d, false);
      break;
    case 9:
      rebuild_view(&d);
      if (options.edits) set_hooks(&d, in->u8());
      break;
    default:
      if (options.edits) edit(&d);
      break;
    }
    if (guard_report_wanted()) note_guard();
  }
  // The notifications point at d, which ends here.
  if (options.edits) set_hooks(&d, 0);
}
