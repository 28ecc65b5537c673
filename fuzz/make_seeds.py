#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (run from any directory).

restore/: a byte n, a branch stream, then n*8 bytes that choose the calls
(input layout in restore_fuzz.cpp). edit/: bytes that shape a tree and
choose the edits (edit_fuzz.cpp)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
END = struct.pack('<I', 0x1234)


def page(index, parent, slot=0, flags=0):
    return struct.pack('<IBBII', parent, 0, flags, index, slot)


def branch(index, parent, level, children, counts=None, slot=0, flags=0, marks=None):
    counts = counts or [0] * level
    marks = marks or [0] * level
    rec = struct.pack('<IBBII', parent, level, flags, index, len(children))
    for l in range(level):
        rec += struct.pack('<III', 0, counts[l], marks[l])
    rec += struct.pack('<I', slot)
    for c in children:
        rec += struct.pack('<I', c)
    return rec


def sound_two_levels():
    # root 1 (level 2) -> 2, 5 (level 1); 2 -> 3, 4; 5 -> 6
    return (branch(1, 0, 2, [2, 5], counts=[3, 2]) +
            branch(2, 1, 1, [3, 4], counts=[2]) + page(3, 2) + page(4, 2, 1) +
            branch(5, 1, 1, [6], counts=[1], slot=1) + page(6, 5))


STREAMS = {
    'end_mark_only': END,
    'one_page': page(2, 0) + END,
    'root_two_pages': branch(1, 0, 1, [2, 3], counts=[2]) + page(2, 1) + page(3, 1, 1) + END,
    'two_levels': sound_two_levels() + END,
    'self_child': branch(1, 0, 1, [1], counts=[1]) + END,
    'child_twice': branch(1, 0, 1, [2, 2], counts=[2]) + page(2, 1) + END,
    'cycle': branch(1, 0, 2, [2], counts=[1, 1]) + branch(2, 1, 1, [1], counts=[1]) + END,
    'parent_loop': branch(2, 3, 1, [4], counts=[1]) + branch(3, 2, 2, [2], counts=[1, 1]) + page(4, 2) + END,
    'lying_counts': branch(1, 0, 1, [2], counts=[0xFFFFFFFF], marks=[7]) + page(2, 1, 9) + END,
    'huge_count': struct.pack('<IBBII', 0, 1, 0, 1, 0xFFFF) + b'\0' * 16 + END,
    'level_255': branch(1, 0, 255, [2]) + page(2, 1) + END,
    'missing_child': branch(1, 0, 1, [2, 9], counts=[2]) + page(2, 1) + END,
    'truncated': sound_two_levels()[:30],
}

# Call bytes: a mix of walks, finds, rows, ranges, text, saves and edits.
CALLS = bytes(range(0, 256, 7)) * 2


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


def main():
    for name, stream in STREAMS.items():
        groups = len(CALLS) // 8
        write(os.path.join(HERE, 'corpus', 'restore', name), bytes([groups]) + stream + CALLS[:groups * 8])
    edits = {
        'flat': bytes([0, 4, 0, 0, 0, 0]) + bytes(range(1, 200, 3)),
        'deep': bytes([3, 2, 3, 2, 1, 4, 2, 3, 1, 2, 2]) + bytes(range(5, 250, 5)),
        'wide': bytes([1, 4, 4, 4, 4, 4, 4, 4, 4, 4]) + bytes(range(250, 0, -4)),
    }
    for name, data in edits.items():
        write(os.path.join(HERE, 'corpus', 'edit', name), data)


if __name__ == '__main__':
    main()
