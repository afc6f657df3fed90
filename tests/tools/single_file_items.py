#!/usr/bin/env python3
"""Reads a single-file setup as the format describes it, independently of the
C++ reader: the trailer at the content's end (before a signature's
certificate table and its zero padding), the directory of tagged records
before it, and the items.

  single_file_items.py list FILE          name offset length sha256, one item a line
  single_file_items.py layout FILE        program length, content end, directory length, file size
  single_file_items.py extract FILE NAME OUT
"""
import hashlib
import struct
import sys

MARKER = b"SingleFileSetup\x1a\r\n"


def content_end(data):
    pe, = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        return len(data)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    start, size = struct.unpack_from("<II", data, directories + 8 * 4)
    if start == 0 and size == 0:
        return len(data)
    assert start + size == len(data), "the certificate table does not end the file"
    end = start
    while not data[:end].endswith(MARKER):
        assert data[end - 1] == 0 and start - end < 8, "no trailer before the certificate table"
        end -= 1
    return end


def read(data):
    end = content_end(data)
    assert data[:end].endswith(MARKER), "no single-file trailer"
    directory_length, version = struct.unpack_from("<IH", data, end - 24)
    assert version == 1, version
    start = end - 24 - directory_length
    items, at, digested = [], start, False
    while at < end - 24:
        tag, size = struct.unpack_from("<HI", data, at)
        body = data[at + 6:at + 6 + size]
        assert not digested, "a record after the directory's digest"
        if tag == 2:
            # The directory's digest: the SHA-256 of every record before it.
            assert body == hashlib.sha256(data[start:at]).digest(), "the directory does not match its digest"
            digested = True
        else:
            assert tag == 1, tag
            offset, length = struct.unpack_from("<QQ", body)
            items.append((body[48:].decode("latin-1"), offset, length, body[16:48].hex()))
        at += 6 + size
    assert at == end - 24, "the records overrun the directory"
    assert digested, "the directory has no digest"
    return items, start, end


def main():
    command, path = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    items, directory, end = read(data)
    if command == "list":
        for name, offset, length, digest in items:
            assert hashlib.sha256(data[offset:offset + length]).hexdigest() == digest, name
            print(name, offset, length, digest)
    elif command == "layout":
        print(items[0][1], end, end - directory, len(data))
    elif command == "extract":
        name, out = sys.argv[3], sys.argv[4]
        (offset, length), = [(o, n) for item, o, n, _ in items if item == name]
        open(out, "wb").write(data[offset:offset + length])
    else:
        sys.exit("unknown command " + command)


main()
