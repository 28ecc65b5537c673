// What the tool asks of the library (library.h): trees built from outlines,
// restored streams, status texts.
#include "library.h"

#include "wvtreen_deep.h"

namespace wvtree {

std::string status_text(int32_t status) {
  char text[128] = {0};
  uint32_t id = status < 0 ? uint32_t(0) - uint32_t(status) : uint32_t(status);
  wvtreenLoadString(id, text, sizeof text);
  std::string out = text[0] ? text : "Unknown status.";
  return out + " (" + std::to_string(status) + ")";
}

namespace {

// Places each item after the one before it in pre-order. A strict outline
// asks for no intermediate branch, so every insert lands its own node.
int32_t insert_items(ZoTree *tree, const Outline &outline, Titles &titles) {
  uint32_t position = 1;
  for (const OutlineItem &item : outline.items) {
    uint32_t node = 0;
    int32_t status = ZoDeepNodeNew(tree, item_level(outline, item), &node);
    if (status != 0) return status;
    status = ZoTreeInsert(tree, &position, node);
    if (status != 0) return status;
    if (position != node) return ZOTREE_E_INTERNAL;
    titles.emplace_back(node, item.title);
  }
  return 0;
}

int32_t save_root(ZoTree *tree, std::vector<uint8_t> &stream) {
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  int32_t status = ZoTreeSaveBranch(tree, 1, 0, &buffer, ZoDeepStreamOps());
  if (status == 0) stream.assign(buffer.bytes, buffer.bytes + buffer.size);
  ZoDeepBufferFree(&buffer);
  return status;
}

} // namespace

int32_t build_stream(const Outline &outline, std::vector<uint8_t> &stream, Titles &titles) {
  TreeHolder holder;
  int32_t status = ZoDeepTreeNew(&holder.tree, uint32_t(outline.maxDepth + 1));
  if (status != 0) return status;
  titles.clear();
  titles.emplace_back(1, outline.rootTitle);
  status = insert_items(holder.tree, outline, titles);
  if (status != 0) return status;
  return save_root(holder.tree, stream);
}

int32_t restore_tree(std::span<const uint8_t> bytes, ZoTree **out) {
  *out = nullptr;
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  if (copy.size() >= 4) copy[0] = copy[1] = copy[2] = copy[3] = 0;
  ZoTree *tree = nullptr;
  int32_t status = ZoTreeNew(&tree);
  if (status != 0) return status;
  status = ZoDeepRestoreBytes(tree, copy.data(), uint32_t(copy.size()));
  if (status != 0) {
    ZoTreeDone(tree);
    return status;
  }
  *out = tree;
  return 0;
}

} // namespace wvtree
