#!/usr/bin/python3
"""Checks a compound file against a folder tree with two independent
readers, olefile and gsf (libgsf): the same storages (folders) and streams
(files), every stream's bytes equal. Prints 'peers ok' and exits 0 when both
agree; names the first difference and exits 1 otherwise.

    peer_check.py FILE FOLDER [olefile|gsf|both]"""
import os
import re
import subprocess
import sys

import olefile


def mirror(folder):
    tree = {}
    for base, dirs, files in os.walk(folder):
        rel = os.path.relpath(base, folder)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        for d in dirs:
            tree[prefix + d + "/"] = None
        for f in files:
            with open(os.path.join(base, f), "rb") as data:
                tree[prefix + f] = data.read()
    return tree


def with_olefile(path):
    tree = {}
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    for parts in ole.listdir(streams=True, storages=True):
        name = "/".join(parts)
        if ole.get_type(name) == olefile.STGTY_STORAGE:
            tree[name + "/"] = None
        else:
            tree[name] = ole.openstream(name).read()
    ole.close()
    return tree


def with_gsf(path):
    tree = {}
    listing = subprocess.run(["gsf", "list", path], capture_output=True, check=True, timeout=600).stdout
    streams = []
    for line in listing.decode("utf-8").splitlines()[1:]:
        # "d <size> <name>" or "f [<date> <time>] <size> <name>"; names may hold blanks.
        match = re.match(r"^([df])\s+(?:\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\s+)?(\d+) (.*)$", line)
        kind, size, name = match.group(1), int(match.group(2)), match.group(3).strip()
        if name == "*root*":
            continue
        if kind == "d":
            tree[name + "/"] = None
        else:
            streams.append((name, size))
    # gsf cat writes the streams named one after the other: cut by size.
    for start in range(0, len(streams), 400):
        batch = streams[start:start + 400]
        data = subprocess.run(["gsf", "cat", path] + [n for n, _ in batch], capture_output=True, check=True,
                              timeout=600).stdout
        at = 0
        for name, size in batch:
            tree[name] = data[at:at + size]
            at += size
        if at != len(data):
            tree["<gsf cat length>"] = b""
    return tree


def compare(reader, got, expected):
    if got.keys() != expected.keys():
        missing = sorted(set(expected) - set(got))[:5]
        extra = sorted(set(got) - set(expected))[:5]
        print("%s: elements differ; missing %s, extra %s" % (reader, missing, extra))
        return False
    for name, data in expected.items():
        if got[name] != data:
            print("%s: bytes of %s differ (%d vs %d)" % (reader, name, len(got[name] or b""), len(data or b"")))
            return False
    return True


def main():
    path, folder = sys.argv[1], sys.argv[2]
    which = sys.argv[3] if len(sys.argv) > 3 else "both"
    expected = mirror(folder)
    ok = True
    if which in ("olefile", "both"):
        ok = compare("olefile", with_olefile(path), expected) and ok
    if which in ("gsf", "both"):
        got = with_gsf(path)
        # gsf lists a storage without children as an empty stream.
        for name in [n for n in got if got[n] == b"" and n + "/" in expected]:
            del got[name]
            got[name + "/"] = None
        ok = compare("gsf", got, expected) and ok
    print("peers ok" if ok else "peers differ")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
