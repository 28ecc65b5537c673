/*
 * make_seeds.c: writes the seed corpora of the fuzz targets, their streams
 * laid out by wvtreen_stream.h. The fuzz build compiles it (target
 * make_seeds); by hand, from the top of the repository:
 *
 *   cc -std=c11 -Wall -Wextra -Iinclude fuzz/make_seeds.c -o build/make_seeds && build/make_seeds fuzz/corpus
 *
 * restore/NAME: a byte n, a branch stream, then n*8 bytes that choose the
 * calls (input layout in restore_fuzz.cpp): sound trees and the damaged
 * shapes the library must survive. edit/NAME: bytes that shape a tree and
 * choose the edits (edit_fuzz.cpp). Seeds the fuzzers found are committed
 * beside these and are not made here.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "wvtreen_stream.h"

/* One seed's bytes; the largest, level_255, takes about 3 KB. */
typedef struct Seed {
  uint8_t bytes[8192];
  size_t size;
} Seed;

static int overflowed;

/* n more bytes at the end of seed, zeroed; the seed's start when full. */
static uint8_t *grow(Seed *seed, size_t n) {
  if (n > sizeof seed->bytes - seed->size) {
    overflowed = 1;
    return seed->bytes;
  }
  uint8_t *at = seed->bytes + seed->size;
  memset(at, 0, n);
  seed->size += n;
  return at;
}

static void append(Seed *seed, const uint8_t *bytes, size_t n) { memcpy(grow(seed, n), bytes, n); }

/* A page record; flags 0. */
static void page(Seed *seed, uint32_t index, uint32_t parent, uint32_t slot) {
  uint8_t *r = grow(seed, ZOTREE_STREAM_PAGE_SIZE);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_PARENT, parent);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_INDEX, index);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_PAGE_SLOT_HINT, slot);
}

/* A list of node indices or counters and its length, for branch(). */
#define LIST(...)                                                                                            \
  (const uint32_t[]){__VA_ARGS__}, (uint32_t)(sizeof((const uint32_t[]){__VA_ARGS__}) / sizeof(uint32_t))
#define NONE 0, 0

/* A branch record of level with children, flags 0. Level group l holds
 * leadIn 0, levelCount counts[l] and validUpTo marks[l], each 0 past the
 * end of its list. The record's offset in the seed. */
static size_t branch(Seed *seed, uint32_t index, uint32_t parent, uint8_t level, uint32_t slot,
                     const uint32_t *children, uint32_t childCount, const uint32_t *counts,
                     uint32_t countsGiven, const uint32_t *marks, uint32_t marksGiven) {
  size_t offset = seed->size;
  uint8_t *r = grow(seed, ZOTREE_STREAM_BRANCH_SIZE(level, childCount));
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_PARENT, parent);
  r[ZOTREE_STREAM_OFFSET_LEVEL] = level;
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_INDEX, index);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_CHILD_COUNT, childCount);
  for (uint32_t l = 0; l < level; ++l) {
    uint8_t *group = r + ZOTREE_STREAM_OFFSET_GROUP(l);
    zotree_stream_put_u32(group + ZOTREE_STREAM_GROUP_LEVEL_COUNT, l < countsGiven ? counts[l] : 0);
    zotree_stream_put_u32(group + ZOTREE_STREAM_GROUP_VALID_UP_TO, l < marksGiven ? marks[l] : 0);
  }
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_BRANCH_SLOT_HINT(level), slot);
  for (uint32_t k = 0; k < childCount; ++k)
    zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_CHILDREN(level) + ZOTREE_STREAM_CHILD_ENTRY_SIZE * k,
                          children[k]);
  return offset;
}

static void end_mark(Seed *seed) {
  zotree_stream_put_u32(grow(seed, ZOTREE_STREAM_END_MARK_SIZE), ZOTREE_STREAM_END_MARK);
}

/* ---- The restore seeds' streams ---- */

/* Root 1 (level 2) holding 2 and 5 (level 1); 2 holds pages 3 and 4, 5
 * holds page 6. No end mark. */
static void sound_two_levels(Seed *s) {
  branch(s, 1, 0, 2, 0, LIST(2, 5), LIST(3, 2), NONE);
  branch(s, 2, 1, 1, 0, LIST(3, 4), LIST(2), NONE);
  page(s, 3, 2, 0);
  page(s, 4, 2, 1);
  branch(s, 5, 1, 1, 1, LIST(6), LIST(1), NONE);
  page(s, 6, 5, 0);
}

static void end_mark_only(Seed *s) { end_mark(s); }

static void one_page(Seed *s) {
  page(s, 2, 0, 0);
  end_mark(s);
}

static void root_two_pages(Seed *s) {
  branch(s, 1, 0, 1, 0, LIST(2, 3), LIST(2), NONE);
  page(s, 2, 1, 0);
  page(s, 3, 1, 1);
  end_mark(s);
}

static void two_levels(Seed *s) {
  sound_two_levels(s);
  end_mark(s);
}

static void self_child(Seed *s) {
  branch(s, 1, 0, 1, 0, LIST(1), LIST(1), NONE);
  end_mark(s);
}

static void child_twice(Seed *s) {
  branch(s, 1, 0, 1, 0, LIST(2, 2), LIST(2), NONE);
  page(s, 2, 1, 0);
  end_mark(s);
}

static void cycle(Seed *s) {
  branch(s, 1, 0, 2, 0, LIST(2), LIST(1, 1), NONE);
  branch(s, 2, 1, 1, 0, LIST(1), LIST(1), NONE);
  end_mark(s);
}

static void parent_loop(Seed *s) {
  branch(s, 2, 3, 1, 0, LIST(4), LIST(1), NONE);
  branch(s, 3, 2, 2, 0, LIST(2), LIST(1, 1), NONE);
  page(s, 4, 2, 0);
  end_mark(s);
}

static void lying_counts(Seed *s) {
  branch(s, 1, 0, 1, 0, LIST(2), LIST(0xFFFFFFFF), LIST(7));
  page(s, 2, 1, 9);
  end_mark(s);
}

/* A level-1 branch that claims 65,535 children and holds none: the end
 * mark stands where its child list would begin. */
static void huge_count(Seed *s) {
  size_t root = branch(s, 1, 0, 1, 0, NONE, NONE, NONE);
  zotree_stream_put_u32(s->bytes + root + ZOTREE_STREAM_OFFSET_CHILD_COUNT, ZOTREE_STREAM_MAX_CHILDREN);
  end_mark(s);
}

static void level_255(Seed *s) {
  branch(s, 1, 0, 255, 0, LIST(2), NONE, NONE);
  page(s, 2, 1, 0);
  end_mark(s);
}

static void missing_child(Seed *s) {
  branch(s, 1, 0, 1, 0, LIST(2, 9), LIST(2), NONE);
  page(s, 2, 1, 0);
  end_mark(s);
}

/* The sound stream cut inside the root, before the levelCount of its
 * second level group. */
static void truncated(Seed *s) {
  size_t root = s->size;
  sound_two_levels(s);
  s->size = root + ZOTREE_STREAM_OFFSET_GROUP(1) + ZOTREE_STREAM_GROUP_LEVEL_COUNT;
}

static const struct {
  const char *name;
  void (*make)(Seed *);
} kStreams[] = {
    {"end_mark_only", end_mark_only},
    {"one_page", one_page},
    {"root_two_pages", root_two_pages},
    {"two_levels", two_levels},
    {"self_child", self_child},
    {"child_twice", child_twice},
    {"cycle", cycle},
    {"parent_loop", parent_loop},
    {"lying_counts", lying_counts},
    {"huge_count", huge_count},
    {"level_255", level_255},
    {"missing_child", missing_child},
    {"truncated", truncated},
};

/* Call groups of 8 bytes after every stream: a mix of walks, finds, rows,
 * ranges, text, saves and edits. */
#define CALL_GROUPS 9

/* ---- The edit seeds: leading bytes, then a run start, start+step, ...
 * below stop (above it for a negative step) ---- */

static const struct {
  const char *name;
  uint8_t lead[12];
  size_t leadSize;
  int start, stop, step;
} kEdits[] = {
    {"flat", {0, 4, 0, 0, 0, 0}, 6, 1, 200, 3},
    {"deep", {3, 2, 3, 2, 1, 4, 2, 3, 1, 2, 2}, 11, 5, 250, 5},
    {"wide", {1, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 10, 250, 0, -4},
};

/* Writes seed to dir/kind/name; 0, or 1 after a message. */
static int write_seed(const char *dir, const char *kind, const char *name, const Seed *seed) {
  char path[4096];
  if (overflowed) {
    fprintf(stderr, "make_seeds: %s/%s does not fit its buffer\n", kind, name);
    return 1;
  }
  if (snprintf(path, sizeof path, "%s/%s/%s", dir, kind, name) >= (int)sizeof path) {
    fprintf(stderr, "make_seeds: %s: path too long\n", dir);
    return 1;
  }
  FILE *file = fopen(path, "wb");
  if (!file) {
    perror(path);
    return 1;
  }
  int failed = fwrite(seed->bytes, 1, seed->size, file) != seed->size;
  failed |= fclose(file) != 0;
  if (failed) perror(path);
  return failed;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_seeds CORPUS_DIR (holding restore/ and edit/)\n");
    return 2;
  }
  int failed = 0;
  for (size_t i = 0; i < sizeof kStreams / sizeof kStreams[0]; ++i) {
    static Seed seed;
    seed.size = 0;
    uint8_t groups = CALL_GROUPS;
    append(&seed, &groups, 1);
    kStreams[i].make(&seed);
    /* 0, 7, 14, .. 252, then again from 0 */
    for (int c = 0; c < 8 * CALL_GROUPS; ++c) *grow(&seed, 1) = (uint8_t)(7 * (c % 37));
    failed |= write_seed(argv[1], "restore", kStreams[i].name, &seed);
  }
  for (size_t i = 0; i < sizeof kEdits / sizeof kEdits[0]; ++i) {
    static Seed seed;
    seed.size = 0;
    append(&seed, kEdits[i].lead, kEdits[i].leadSize);
    for (int v = kEdits[i].start; kEdits[i].step > 0 ? v < kEdits[i].stop : v > kEdits[i].stop;
         v += kEdits[i].step)
      *grow(&seed, 1) = (uint8_t)v;
    failed |= write_seed(argv[1], "edit", kEdits[i].name, &seed);
  }
  return failed;
}
