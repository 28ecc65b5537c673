// A Windows client of wvtreen.dll. It finds every export by name and by
// ordinal (and through the import library it links), drives a small tree
// through functions resolved by ordinal only, and reads the status texts
// from the string table. Prints each fault; exits non-zero if there was any.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "export_list.h"
#include "wvtreen.h"
#include "wvtreen_status.h"

namespace {
int failures = 0;

#define CHECK(cond, ...)                                                                                     \
  do {                                                                                                       \
    if (!(cond)) {                                                                                           \
      ++failures;                                                                                            \
      std::printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);                                            \
      std::printf(__VA_ARGS__);                                                                              \
      std::printf("\n");                                                                                     \
    }                                                                                                        \
  } while (0)

HMODULE dll = nullptr;

FARPROC by_ordinal(unsigned ordinal) { return GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)); }

// fn resolved through its ordinal, typed as the header declares it.
#define ORDINAL(fn, ordinal)                                                                                 \
  reinterpret_cast<decltype(&fn)>(reinterpret_cast<void (*)()>(by_ordinal(ordinal)))

// The addresses the import library gives, in the order of the list, read
// at run time from the import table (a static initialiser would take the
// address of the import thunk instead).
std::vector<uintptr_t> imported_addresses() {
  std::vector<uintptr_t> addresses;
#define X(name) addresses.push_back(reinterpret_cast<uintptr_t>(&name));
#include "export_imports.h"
#undef X
  return addresses;
}

void check_export_table() {
  static_assert(std::size(kListedExports) == 72, "the interface has 72 exports");
  const std::vector<uintptr_t> imported = imported_addresses();
  CHECK(imported.size() == std::size(kListedExports), "%u imports", unsigned(imported.size()));
  size_t i = 0;
  for (const ListedExport &e : kListedExports) {
    FARPROC named = GetProcAddress(dll, e.name);
    FARPROC numbered = by_ordinal(e.ordinal);
    CHECK(named != nullptr, "%s not found by name", e.name);
    CHECK(numbered != nullptr, "%s not found by ordinal %u", e.name, e.ordinal);
    CHECK(named == numbered, "%s: name and ordinal %u give different addresses", e.name, e.ordinal);
    CHECK(i < imported.size() && imported[i] == reinterpret_cast<uintptr_t>(named),
          "%s: the import library gives another address", e.name);
    ++i;
  }
  // A decorated name is no export of its own.
  CHECK(GetProcAddress(dll, "ZoTreeNew@4") == nullptr, "decorated name exported");
  CHECK(GetProcAddress(dll, "_ZoTreeNew@4") == nullptr, "decorated name exported");
}

// ---- Client callbacks, __stdcall like every callback of the library ----

struct Counters {
  int created;
  int done;
};

int32_t ZOTREE_CALL on_created(ZoTree *, uintptr_t data, uint32_t, uint32_t) {
  ++reinterpret_cast<Counters *>(data)->created;
  return 0;
}

int32_t ZOTREE_CALL on_done(ZoTree *, uintptr_t data) {
  ++reinterpret_cast<Counters *>(data)->done;
  return 0;
}

// An in-memory stream: the stream name is a pointer to one of these.
struct MemoryStream {
  std::vector<unsigned char> bytes;
  size_t readAt;
};

int32_t ZOTREE_CALL mem_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  auto *s = static_cast<MemoryStream *>(const_cast<void *>(name));
  s->bytes.clear();
  return 0;
}
int32_t ZOTREE_CALL mem_remove(const void *name, uint32_t) {
  static_cast<MemoryStream *>(const_cast<void *>(name))->bytes.clear();
  return 0;
}
MemoryStream *open_stream = nullptr;
int32_t ZOTREE_CALL mem_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  open_stream = static_cast<MemoryStream *>(const_cast<void *>(name));
  open_stream->readAt = 0;
  return 7;
}
int32_t ZOTREE_CALL mem_close(int32_t) { return 0; }
MemoryStream *write_stream = nullptr;
int32_t ZOTREE_CALL mem_write(int32_t, const void *bytes, uint32_t length) {
  const auto *b = static_cast<const unsigned char *>(bytes);
  write_stream->bytes.insert(write_stream->bytes.end(), b, b + length);
  return 0;
}
int32_t ZOTREE_CALL mem_read(int32_t handle, void *bytes, uint32_t length) {
  if (handle != 7 || !open_stream) return 0;
  size_t left = open_stream->bytes.size() - open_stream->readAt;
  size_t n = length < left ? length : left;
  std::memcpy(bytes, open_stream->bytes.data() + open_stream->readAt, n);
  open_stream->readAt += n;
  return int32_t(n);
}
void ZOTREE_CALL mem_extra() {}

const ZoTreeStreamOps kMemoryOps = {0,         mem_create, mem_remove, mem_open,
                                    mem_close, mem_write,  mem_read,   mem_extra};

// What the library last asked of MessageBoxA.
struct BoxCall {
  int calls;
  HWND owner;
  char text[64];
  char caption[64];
  UINT style;
} box;

int WINAPI record_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  ++box.calls;
  box.owner = owner;
  lstrcpynA(box.text, text ? text : "(null)", sizeof box.text);
  lstrcpynA(box.caption, caption ? caption : "(null)", sizeof box.caption);
  box.style = style;
  return IDOK;
}

// Points module's import of function (by name, from dll_name) at
// replacement; returns the address it held, or 0 when there is no such
// import.
uintptr_t patch_import(HMODULE module, const char *dll_name, const char *function, uintptr_t replacement) {
  auto *base = reinterpret_cast<BYTE *>(module);
  auto *nt =
      reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return 0;
  for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name; ++imp) {
    if (lstrcmpiA(reinterpret_cast<const char *>(base + imp->Name), dll_name) != 0) continue;
    auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
    auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto *by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char *>(by_name->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      uintptr_t previous = slots->u1.Function;
      slots->u1.Function = replacement;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return previous;
    }
  }
  return 0;
}

std::vector<unsigned char> read_file(const char *path) {
  std::vector<unsigned char> bytes;
  if (FILE *f = std::fopen(path, "rb")) {
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// The ordinals here are the interface's, written out rather than taken from
// the list, so that the list is checked too.
void check_calls_by_ordinal() {
  auto New = ORDINAL(ZoTreeNew, 80);
  auto Done = ORDINAL(ZoTreeDone, 81);
  auto Set = ORDINAL(ZoTreeSet, 113);
  auto NodeNew = ORDINAL(ZoTreeNodeNew, 83);
  auto Insert = ORDINAL(ZoTreeInsert, 82);
  auto Next = ORDINAL(ZoTreeNext, 92);
  auto Parent = ORDINAL(ZoTreeParent, 91);
  auto PrevPeer = ORDINAL(ZoTreePrevPeer, 95);
  auto TotalCounts = ORDINAL(ZoTreeTotalCounts, 90);
  auto NodeCount = ORDINAL(ZoTreeNodeCount, 88);
  auto GetLevel = ORDINAL(ZoTreeGetLevel, 122);
  auto NodeFree = ORDINAL(ZoTreeNodeFree, 84);
  auto Save = ORDINAL(ZoTreeSaveBranch, 111);
  auto Restore = ORDINAL(ZoTreeRestoreBranch, 112);
  auto PDCLockParents = ORDINAL(ZoTreePDCLockParents, 171);
  auto LockWaitWait = ORDINAL(ZoTreeLockWaitWait, 178);
  if (!New || !Done || !Set || !NodeNew || !Insert || !Next || !Parent || !PrevPeer || !TotalCounts ||
      !NodeCount || !GetLevel || !NodeFree || !Save || !Restore || !PDCLockParents || !LockWaitWait) {
    CHECK(false, "an export is missing by ordinal");
    return;
  }

  // The callee pops its arguments: a wrong count would wreck this frame.
  for (uintptr_t i = 0; i < 1000; ++i) {
    CHECK(PDCLockParents(i, 2, 3, 4, 5) == 0, "do-nothing export");
    CHECK(LockWaitWait(i, 2) == 0, "do-nothing export");
  }

  Counters counters = {0, 0};
  ZoTree *tree = nullptr;
  CHECK(New(&tree) == 0 && tree, "ZoTreeNew");
  if (!tree) return;
  CHECK(Set(tree, ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(&counters)) == 0, "set");
  CHECK(Set(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, reinterpret_cast<uintptr_t>(&on_created)) == 0, "set");
  CHECK(Set(tree, ZOTREE_ATTR_TREE_DONE_PROC_EX, reinterpret_cast<uintptr_t>(&on_done)) == 0, "set");

  // Six pages under the root, each after the one before.
  const uint32_t kPages = 6;
  std::vector<uint32_t> pages;
  uint32_t position = 1;
  for (uint32_t i = 0; i < kPages; ++i) {
    uint32_t page = 0;
    int32_t status = NodeNew(tree, 0, &page);
    CHECK(status == 0, "ZoTreeNodeNew gave %ld", long(status));
    status = Insert(tree, &position, page);
    CHECK(status == 0 && position == page, "ZoTreeInsert gave %ld", long(status));
    pages.push_back(page);
  }
  CHECK(counters.created == int(kPages) + 1, "%d nodes created", counters.created);

  // Walked in pre-order, the pages come in the order they were inserted.
  auto walk = [&](ZoTree *t) {
    std::vector<uint32_t> seen;
    uint32_t node = 1, next = 0;
    int32_t status;
    while ((status = Next(t, node, &next)) == 0 && seen.size() <= kPages) {
      seen.push_back(next);
      node = next;
    }
    CHECK(status == ZOTREE_E_PATH && next == 0, "walk ended with %ld", long(status));
    return seen;
  };
  CHECK(walk(tree) == pages, "pre-order walk");
  uint32_t parent = 0, peer = 0, count = 0;
  uint8_t level = 9;
  CHECK(Parent(tree, pages[3], &parent) == 0 && parent == 1, "parent %lu", (unsigned long)parent);
  CHECK(PrevPeer(tree, pages[3], &peer) == 0 && peer == pages[2], "peer %lu", (unsigned long)peer);
  CHECK(NodeCount(tree, pages[3], -1, &count) == 0 && count == 3, "slot %lu", (unsigned long)count);
  CHECK(TotalCounts(tree, 1, 0, &count) == 0 && count == kPages, "count %lu", (unsigned long)count);
  CHECK(GetLevel(tree, 1, &level) == 0 && level == 1, "root level %u", unsigned(level));
  // An index the tree does not hold: the message box, then the refusal. The
  // DLL's own import of MessageBoxA is redirected to record the call.
  uintptr_t real_box =
      patch_import(dll, "user32.dll", "MessageBoxA", reinterpret_cast<uintptr_t>(&record_message_box));
  CHECK(real_box != 0, "the DLL imports no USER32 MessageBoxA by name");
  CHECK(NodeFree(tree, 999) == ZOTREE_E_PARAM, "bad node accepted");
  if (real_box) patch_import(dll, "user32.dll", "MessageBoxA", real_box);
  CHECK(box.calls == 1 && box.owner == nullptr && box.style == MB_TASKMODAL &&
            std::strcmp(box.caption, "ZoTreeNodeLock") == 0 &&
            std::strcmp(box.text, "Bad node! (index 999).") == 0,
        "%d boxes, owner %p, style %#x, caption \"%s\", text \"%s\"", box.calls,
        static_cast<void *>(box.owner), box.style, box.caption, box.text);

  // Saved through the client's stream table and through the built-in file
  // streams: the same bytes, ending with the end mark.
  MemoryStream memory = {{}, 0};
  write_stream = &memory;
  const char kFile[] = "dll_client_tree.bin";
  CHECK(Save(tree, 1, 0, &memory, &kMemoryOps) == 0, "save to memory");
  CHECK(Save(tree, 1, 0, kFile, nullptr) == 0, "save to a file");
  std::vector<unsigned char> file = read_file(kFile);
  CHECK(!memory.bytes.empty() && file == memory.bytes, "file %u bytes, memory %u bytes",
        unsigned(file.size()), unsigned(memory.bytes.size()));
  static const unsigned char kEndMark[] = {0x34, 0x12, 0x00, 0x00};
  CHECK(memory.bytes.size() >= 4 &&
            std::memcmp(memory.bytes.data() + memory.bytes.size() - 4, kEndMark, 4) == 0,
        "no end mark");
  CHECK(Done(tree) == 0, "ZoTreeDone");
  CHECK(counters.done == 1, "tree-done sent %d times", counters.done);

  // Restored into fresh trees, from either stream, the walk is the same.
  for (int from_file = 0; from_file < 2; ++from_file) {
    ZoTree *copy = nullptr;
    CHECK(New(&copy) == 0 && copy, "ZoTreeNew");
    if (!copy) return;
    int32_t status = from_file ? Restore(copy, kFile, nullptr) : Restore(copy, &memory, &kMemoryOps);
    CHECK(status == 0, "restore (%s) gave %ld", from_file ? "file" : "memory", long(status));
    CHECK(walk(copy) == pages, "walk after restore (%s)", from_file ? "file" : "memory");
    CHECK(TotalCounts(copy, 1, 0, &count) == 0 && count == kPages, "count after restore");
    CHECK(Done(copy) == 0, "ZoTreeDone");
  }
  DeleteFileA(kFile);
}

void check_string_table() {
  struct Text {
    unsigned id;
    const char *text;
  };
  const Text texts[] = {
      {4458, "Got to end of file before done."},
      {4500, "Not enough memory."},
      {4501, "Bad parameter."},
      {4502, "Tag not found."},
      {4506, "Path is bad."},
      {4514, "File not found."},
      {4524, "Can't delete file."},
      {6071, "Operation failed.  Update local tree cache and try again."},
      {6999, "Internal Zorvane Error."},
  };
  for (const Text &t : texts) {
    char buf[128] = "";
    int n = LoadStringA(dll, t.id, buf, sizeof buf);
    CHECK(n == int(std::strlen(t.text)) && std::strcmp(buf, t.text) == 0, "string %u: \"%s\"", t.id, buf);
  }
  char buf[16] = "";
  CHECK(LoadStringA(dll, 4503, buf, sizeof buf) == 0, "string 4503 exists");

  // wvtreen_status_text finds the same table through the module of
  // ZoTreeNew (the import library's, so wvtreen.dll), for codes and ids.
  for (const Text &t : texts) {
    char text[128] = "x";
    int32_t n = wvtreen_status_text(-int32_t(t.id), text, int32_t(sizeof text));
    CHECK(n == int32_t(std::strlen(t.text)) && std::strcmp(text, t.text) == 0, "status -%u: \"%s\"", t.id,
          text);
    n = wvtreen_status_text(int32_t(t.id), text, int32_t(sizeof text));
    CHECK(std::strcmp(text, t.text) == 0, "status %u: \"%s\"", t.id, text);
  }
  char cut[5] = "xxxx";
  CHECK(wvtreen_status_text(ZOTREE_E_PARAM, cut, 5) == 4 && std::strcmp(cut, "Bad ") == 0, "cut: \"%s\"",
        cut);
  char none[8] = "x";
  CHECK(wvtreen_status_text(-4503, none, 8) == 0 && none[0] == '\0', "status -4503: \"%s\"", none);
  CHECK(wvtreen_status_text(0, none, 8) == 0 && none[0] == '\0', "status 0: \"%s\"", none);
  none[0] = 'x';
  CHECK(wvtreen_status_text(ZOTREE_E_PARAM, none, 0) == 0 && none[0] == 'x', "size 0 wrote");
  CHECK(wvtreen_status_text(ZOTREE_E_PARAM, nullptr, 8) == 0, "null text");
}
} // namespace

int main() {
  dll = LoadLibraryA("wvtreen.dll");
  if (!dll) {
    std::printf("FAIL: LoadLibraryA(\"wvtreen.dll\") failed, error %lu\n", GetLastError());
    return 1;
  }
  check_export_table();
  check_calls_by_ordinal();
  check_string_table();
  FreeLibrary(dll);
  if (failures) {
    std::printf("%d checks failed\n", failures);
    return 1;
  }
  std::printf("wvtreen.dll: exports, ordinal calls and string table correct\n");
  return 0;
}
