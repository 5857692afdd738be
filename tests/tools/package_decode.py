#!/usr/bin/python3
"""Decodes a dragged-rows package from its byte layout alone and checks it.

Usage: package_decode.py <package_dump program>

The package: a little-endian 32-bit length, then a binary store: a header of
three words (magic 0xB1F1A55A, free-list head, root block), blocks as chains of
extents (next, size, used; used counts the 12-byte header), each block a run of
records: keyword id (4), kind (1), value by kind; id 0xFFFFFFFF (with kind 1)
ends a composite.
"""

import os
import struct
import subprocess
import sys
import tempfile

MAGIC = 0xB1F1A55A
NONE = 0xFFFFFFFF

# Record kinds and the size of their value (None: read by its own rule).
KIND_NONE, KIND_COMPOSITE, KIND_NAME, KIND_KEYWORD, KIND_STRING = 0, 1, 2, 3, 4
KIND_INTEGER, KIND_LONG, KIND_DOUBLE, KIND_BOOLEAN, KIND_EXPRESSION, KIND_BINARY = 5, 6, 7, 8, 9, 10

# Expression literal codes.
EXPR_STRING, EXPR_SHORT, EXPR_LONG, EXPR_FLOAT, EXPR_DOUBLE, EXPR_BOOLEAN = 1, 2, 3, 4, 5, 6
EXPR_NULL, EXPR_EMPTY = 12, 13

# The type keywords a field is announced with.
TYPE_KEYWORDS = {2009: "String", 2002: "Integer", 2004: "Number", 2008: "Boolean", 2005: "DateTime",
                 2218: "Binary"}


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, count):
        if self.at + count > len(self.data):
            raise ValueError("record runs past its block")
        chunk = self.data[self.at:self.at + count]
        self.at += count
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def s16(self):
        return struct.unpack("<h", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def text(self):
        length = self.s16()
        if length < 0:
            raise ValueError("negative text length")
        return self.take(length).decode("cp1252")

    def done(self):
        return self.at >= len(self.data)


def block_bytes(store, first):
    out, position, steps = b"", first, 0
    while position != NONE:
        steps += 1
        if steps > len(store) // 12 + 1 or position + 12 > len(store):
            raise ValueError("extent chain leaves the store")
        nxt, size, used = struct.unpack_from("<III", store, position)
        if used < 12 or position + used > len(store):
            raise ValueError("extent used count outside the store")
        out += store[position + 12:position + used]
        position = nxt
    return out


def expression(reader):
    code = reader.u8()
    if code == EXPR_STRING:
        return reader.text()
    if code == EXPR_SHORT:
        return reader.s16()
    if code == EXPR_LONG:
        return struct.unpack("<i", reader.take(4))[0]
    if code == EXPR_FLOAT:
        return struct.unpack("<f", reader.take(4))[0]
    if code == EXPR_DOUBLE:
        return struct.unpack("<d", reader.take(8))[0]
    if code == EXPR_BOOLEAN:
        return reader.u8() != 0
    if code == EXPR_NULL:
        reader.text()
        return None
    if code == EXPR_EMPTY:
        return ()
    raise ValueError("expression code %d is no literal" % code)


def records(reader):
    """The records up to the end of the composite (or the block) as (id, value) pairs."""
    out = []
    while not reader.done():
        keyword = reader.u32()
        if keyword == NONE:
            reader.u8()  # the end record carries the composite kind
            return out
        kind = reader.u8()
        if kind == KIND_COMPOSITE:
            value = records(reader)
        elif kind in (KIND_NAME, KIND_STRING, KIND_NONE):
            value = reader.text()
        elif kind in (KIND_KEYWORD, KIND_INTEGER):
            value = reader.s16()
        elif kind == KIND_LONG:
            value = struct.unpack("<i", reader.take(4))[0]
        elif kind == KIND_DOUBLE:
            value = struct.unpack("<d", reader.take(8))[0]
        elif kind == KIND_BOOLEAN:
            value = reader.u8() != 0
        elif kind == KIND_EXPRESSION:
            value = expression(reader)
        elif kind == KIND_BINARY:
            value = reader.take(reader.u32())
        else:
            raise ValueError("unknown record kind %d" % kind)
        out.append((keyword, value))
    return out


def decode(package):
    (length,) = struct.unpack_from("<I", package, 0)
    if length != len(package) - 4:
        raise ValueError("length word %d for %d bytes" % (length, len(package) - 4))
    store = package[4:]
    magic, _free, root = struct.unpack_from("<III", store, 0)
    if magic != MAGIC:
        raise ValueError("magic %#x" % magic)
    directory = records(Reader(block_bytes(store, root)))
    blocks = {}
    for keyword, entry in directory:
        assert keyword == 25, keyword
        fields = dict(entry)
        blocks[fields[2]] = records(Reader(block_bytes(store, fields[30])))
    return blocks


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "package.bin")
        subprocess.run([sys.argv[1], path], check=True)
        with open(path, "rb") as f:
            package = f.read()
        with open(path + ".txt", "rb") as f:
            text = f.read().decode("cp1252")
    blocks = decode(package)
    assert sorted(blocks) == ["Data", "Def"], sorted(blocks)
    definition = blocks["Def"]
    assert definition[0] == (2011, "Orders"), definition[0]
    fields = [(dict(v)[2011], TYPE_KEYWORDS[dict(v)[2012]]) for k, v in definition[1:] if k == 2026]
    assert fields == [("Id", "Integer"), ("Name", "String"), ("Paid", "Boolean"), ("Price", "Number")], fields
    rows = [[value for key, value in row if key == 3028] for key, row in blocks["Data"] if key == 3148]
    assert rows == [[1, "Ann", True, 2.5], [2, "Bob", False, 10.0]], rows
    lines = text.split("\n")
    assert len(lines) == 2 and all(len(line.split("\t")) == 4 for line in lines), repr(text)
    assert [line.split("\t")[:2] for line in lines] == [["1", "Ann"], ["2", "Bob"]], repr(text)
    print("package decoded:", fields, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
