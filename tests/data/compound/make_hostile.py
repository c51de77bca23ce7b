#!/usr/bin/python3
"""Writes the crafted compound files of hostile.txt: one valid base file and
mutations of it that break one rule of the format each. Run from anywhere;
the files land beside this script in hostile/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "hostile")
END, FREE, FATSECT, DIFSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF
SS = 512


def pattern(n, seed):
    return bytes((i * 7 + seed * 13 + (i >> 8)) & 0xFF for i in range(n))


BIG = pattern(5000, 1)     # regular sectors 6..15
SMALL = pattern(100, 2)    # mini sectors 0..1
INNER = pattern(40, 3)     # mini sector 2


class File:
    """The base layout, every field open to change before build()."""

    def __init__(self):
        self.header = dict(major=3, shift=9, mini_shift=6, num_dir=0, num_fat=1, first_dir=1, cutoff=4096,
                           first_minifat=3, num_minifat=1, first_difat=END, num_difat=0, byte_order=0xFFFE)
        self.difat = [0]
        self.fat = [FREE] * 128
        self.fat[0] = FATSECT
        self.fat[1] = 2
        self.fat[2] = END         # directory: sectors 1, 2
        self.fat[3] = END         # mini FAT
        self.fat[4] = 5
        self.fat[5] = END         # mini stream
        for s in range(6, 15):
            self.fat[s] = s + 1
        self.fat[15] = END        # BIG
        self.minifat = [FREE] * 128
        self.minifat[0] = 1
        self.minifat[1] = END
        self.minifat[2] = END
        # name, type, color (1 black), left, right, child, start, size
        self.entries = [
            ["Root Entry", 5, 1, NOSTREAM, NOSTREAM, 2, 4, 1024],
            ["big", 2, 1, NOSTREAM, NOSTREAM, NOSTREAM, 6, len(BIG)],
            ["dir", 1, 1, 1, 3, 4, 0, 0],
            ["small", 2, 1, NOSTREAM, NOSTREAM, NOSTREAM, 0, len(SMALL)],
            ["inner", 2, 1, NOSTREAM, NOSTREAM, NOSTREAM, 2, len(INNER)],
        ]
        self.name_bytes = {}
        self.sectors = 16
        self.truncate = None
        self.extra = {}

    def build(self):
        h = self.header
        head = bytearray(SS)
        head[0:8] = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
        struct.pack_into("<HHHHH", head, 0x18, 0x3E, h["major"], h["byte_order"], h["shift"], h["mini_shift"])
        struct.pack_into("<IIIIIIIIII", head, 0x28, h["num_dir"], h["num_fat"], h["first_dir"], 0, h["cutoff"],
                         h["first_minifat"], h["num_minifat"], h["first_difat"], h["num_difat"], 0)
        difat = (self.difat + [FREE] * 109)[:109]
        struct.pack_into("<109I", head, 0x4C, *difat)
        body = bytearray(SS * self.sectors)

        def put(sector, data):
            body[sector * SS:sector * SS + len(data)] = data

        put(0, struct.pack("<128I", *self.fat))
        dirbytes = bytearray()
        for i, (name, kind, color, left, right, child, start, size) in enumerate(self.entries):
            e = bytearray(128)
            raw = name.encode("utf-16-le")
            e[0:len(raw)] = raw
            struct.pack_into("<HBBIII", e, 64, self.name_bytes.get(i, len(raw) + 2), kind, color, left, right, child)
            struct.pack_into("<IQ", e, 116, start, size)
            dirbytes += e
        while len(dirbytes) < 2 * SS:
            e = bytearray(128)
            struct.pack_into("<III", e, 68, NOSTREAM, NOSTREAM, NOSTREAM)
            dirbytes += e
        put(1, dirbytes[:SS])
        put(2, dirbytes[SS:2 * SS])
        put(3, struct.pack("<128I", *self.minifat))
        mini = bytearray(1024)
        mini[0:len(SMALL)] = SMALL
        mini[128:128 + len(INNER)] = INNER
        put(4, mini)
        put(6, BIG)
        for sector, data in self.extra.items():
            put(sector, data)
        data = bytes(head) + bytes(body)
        return data[:self.truncate] if self.truncate is not None else data


def case(name, expect, change):
    f = File()
    change(f)
    with open(os.path.join(OUT, name + ".cfb"), "wb") as out:
        out.write(f.build())
    return "%s %s\n" % (name, expect)


def setter(**fields):
    def change(f):
        for key, value in fields.items():
            f.header[key] = value
    return change


def entry(index, slot, value):
    def change(f):
        f.entries[index][slot] = value
    return change


def both(*changes):
    def change(f):
        for c in changes:
            c(f)
    return change


def fat(sector, value):
    def change(f):
        f.fat[sector] = value
    return change


def main():
    os.makedirs(OUT, exist_ok=True)
    lines = ["# name expectation (ok: opens and every stream reads back exactly; fail: an STG_E_* status)\n"]
    add = lines.append
    add(case("valid", "ok", lambda f: None))
    add(case("fat-past-end-endofchain", "ok", fat(100, END)))  # an entry past the end of the file
    add(case("difat-ended-with-freesect", "ok", setter(num_difat=0, first_difat=FREE)))
    add(case("truncated-header", "fail", lambda f: setattr(f, "truncate", 300)))
    add(case("truncated-half", "fail", lambda f: setattr(f, "truncate", SS * 11)))
    add(case("truncated-mid-sector", "fail", lambda f: setattr(f, "truncate", SS * 16 + 200)))
    add(case("fat-self-loop", "fail", fat(6, 6)))
    add(case("fat-cycle", "fail", fat(15, 10)))
    add(case("fat-into-free", "fail", fat(10, FREE)))
    add(case("minifat-self-loop", "fail", lambda f: f.minifat.__setitem__(0, 0)))
    add(case("minifat-cycle", "fail", lambda f: f.minifat.__setitem__(1, 0)))
    add(case("dir-chain-cycle", "fail", fat(2, 1)))
    add(case("dir-chain-self-loop", "fail", fat(1, 1)))
    add(case("minifat-chain-cycle", "fail", fat(3, 3)))
    add(case("ministream-chain-cycle", "fail", fat(5, 4)))

    def difat_cycle(f):
        f.header.update(num_fat=200, num_difat=2, first_difat=16)
        f.difat = [0] * 109
        f.sectors = 17
        f.extra[16] = struct.pack("<128I", *([0] * 127 + [16]))
    add(case("difat-self-loop", "fail", difat_cycle))

    def difat_out(f):
        f.header.update(num_fat=120, num_difat=1, first_difat=5000)
    add(case("difat-out-of-range", "fail", difat_out))
    add(case("start-out-of-range", "fail", entry(1, 6, 0x7FFFFFF0)))
    add(case("start-past-end-of-file", "fail", entry(1, 6, 100)))
    add(case("fat-points-past-end", "fail", fat(9, 120)))
    add(case("mini-start-out-of-range", "fail", entry(3, 6, 100)))
    add(case("root-as-child", "fail", entry(2, 5, 0)))
    add(case("storage-own-child", "fail", entry(2, 5, 2)))
    add(case("sibling-self", "fail", entry(1, 3, 1)))
    add(case("sibling-cycle", "fail", both(entry(3, 3, 2))))
    add(case("child-link-out-of-range", "fail", entry(2, 4, 1000)))
    add(case("shared-sectors", "fail", both(entry(4, 6, 0), entry(4, 7, 100))))
    add(case("shared-regular-sectors", "fail", lambda f: f.entries.append(["big2", 2, 1, NOSTREAM, NOSTREAM, NOSTREAM, 6, 5000]) or f.entries[3].__setitem__(4, 5)))
    add(case("size-beyond-file", "fail", entry(1, 7, 100000)))
    add(case("size-near-2gb-v3", "fail", entry(1, 7, 0x7FFFFFF0)))
    add(case("size-near-2gb-mini-chain", "fail", entry(3, 7, 0x7FFFFFF0)))
    add(case("fat-count-huge", "fail", setter(num_fat=0x10000000)))
    add(case("fat-count-beyond-file", "fail", setter(num_fat=50)))
    add(case("minifat-count-huge", "fail", setter(num_minifat=0x40000000)))
    add(case("difat-count-huge", "fail", setter(num_difat=0x40000000)))
    add(case("cutoff-2048", "fail", setter(cutoff=2048)))
    add(case("cutoff-0", "fail", setter(cutoff=0)))
    add(case("name-length-200", "fail", lambda f: f.name_bytes.__setitem__(1, 200)))
    add(case("name-length-odd", "fail", lambda f: f.name_bytes.__setitem__(1, 7)))
    add(case("sector-shift-30", "fail", setter(shift=30)))
    add(case("sector-shift-0", "fail", setter(shift=0)))
    add(case("sector-shift-12-in-v3", "fail", setter(shift=12)))
    add(case("mini-shift-12", "fail", setter(mini_shift=12)))
    add(case("major-version-5", "fail", setter(major=5)))
    add(case("byte-order-swapped", "fail", setter(byte_order=0xFEFF)))
    add(case("entry-type-7", "fail", entry(3, 1, 7)))
    add(case("root-not-root", "fail", entry(0, 1, 1)))
    add(case("mini-stream-short", "fail", entry(0, 7, 5000)))
    add(case("first-dir-free", "fail", setter(first_dir=FREE)))
    with open(os.path.join(HERE, "hostile.txt"), "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
