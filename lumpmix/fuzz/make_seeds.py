#!/usr/bin/env python3
"""Writes the seed inputs of lumpmix's fuzz targets: small WADs cut from
Freedoom's lumps (a handful of entries each, long lumps shortened), wrapped in
the input layout of each target.

Usage: make_seeds.py <seeds folder> [Freedoom folder]
"""
import os
import struct
import sys


def read_wad(path):
    data = open(path, "rb").read()
    count, offset = struct.unpack_from("<ii", data, 4)
    lumps = {}
    order = []
    for i in range(count):
        start, size, raw = struct.unpack_from("<ii8s", data, offset + 16 * i)
        name = raw.rstrip(b"\0").decode("latin-1")
        order.append(name)
        lumps.setdefault(name, data[start:start + size])
    return lumps, order


def build_wad(lumps, identification=b"PWAD"):
    body = b""
    directory = b""
    for name, data in lumps:
        start = 12 + len(body) if data else 0
        directory += struct.pack("<ii8s", start, len(data), name.encode("latin-1"))
        body += data
    return identification + struct.pack("<ii", len(lumps), 12 + len(body)) + body + directory


def pnames(names):
    return struct.pack("<i", len(names)) + b"".join(n.encode().ljust(8, b"\0") for n in names)


def textures_of(texture1, count, patch_count):
    """The first `count` textures of a TEXTURE1 lump, each with at most two
    patches, renumbered into a PNAMES of `patch_count` names."""
    total = struct.unpack_from("<i", texture1, 0)[0]
    records = []
    for i in range(min(count, total)):
        at = struct.unpack_from("<i", texture1, 4 + 4 * i)[0]
        name, masked, width, height, columns, patches = struct.unpack_from("<8siHHiH", texture1, at)
        refs = []
        for j in range(min(patches, 2)):
            x, y, patch, step, colormap = struct.unpack_from("<hhhhh", texture1, at + 22 + 10 * j)
            refs.append(struct.pack("<hhhhh", x, y, patch % patch_count, step, colormap))
        records.append(struct.pack("<8siHHiH", name, masked, width, height, columns, len(refs))
                       + b"".join(refs))
    table = 4 + 4 * len(records)
    offsets = b""
    body = b""
    for record in records:
        offsets += struct.pack("<i", table + len(body))
        body += record
    return struct.pack("<i", len(records)) + offsets + body


def patch_names(pnames_lump, count, skip=0):
    return [pnames_lump[4 + 8 * i:12 + 8 * i].rstrip(b"\0").decode("latin-1")
            for i in range(skip, skip + count)]


def between(order, lumps, start, end, limit, most):
    """Up to `most` lumps of at most `limit` bytes between two markers."""
    inside = order[order.index(start) + 1:order.index(end)]
    return [(n, lumps[n]) for n in inside if 8 < len(lumps[n]) <= limit][:most]


def section(order, start, end, most):
    """A marked section cut down to its first `most` entries."""
    inside = order[order.index(start) + 1:order.index(end)]
    return [start] + inside[:most] + [end]


# Where the entry list target keeps data that identification looks for.
SHARED = {"picture": (0, 64), "music": (64, 32), "sound": (128, 64), "flat": (0, 4096),
          "lump": (300, 100), "marker": (0, 0)}


def directory(names):
    """Directory entries for the entry list target, each pointing at the
    shared data that fits its name."""
    entries = b""
    in_flats = False
    for name in names:
        if name in ("F_START", "FF_START", "F_END", "FF_END"):
            in_flats = name.endswith("START")
        if name.endswith(("_START", "_END")) or name.startswith(("E1M", "MAP")) and len(name) <= 5:
            what = "marker"
        elif in_flats:
            what = "flat"
        elif name.startswith("D_"):
            what = "music"
        elif name.startswith("DS"):
            what = "sound"
        elif len(name) >= 6 and name[4].isalpha() and name[5].isdigit():
            what = "picture"
        else:
            what = "lump"
        start, size = SHARED[what]
        entries += struct.pack("<ii8s", start, size, name.encode("latin-1"))
    return entries


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def split(*parts):
    """The input layout of fuzz::Split: a 16-bit length before all parts but the last."""
    return b"".join(struct.pack("<H", len(p)) + p for p in parts[:-1]) + parts[-1]


def main():
    seeds = sys.argv[1]
    freedoom = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/games/doom"
    phase1, order1 = read_wad(os.path.join(freedoom, "freedoom1.wad"))
    phase2, order2 = read_wad(os.path.join(freedoom, "freedoom2.wad"))

    names1 = patch_names(phase1["PNAMES"], 6)
    level = [("E1M1", b"")] + [(n, phase1[n][:32]) for n in order1[1:11]]
    map01 = [("MAP01", b"")] + [(n, phase2[n][:32]) for n in order2[order2.index("MAP01") + 1:
                                                                    order2.index("MAP01") + 11]]
    sprites = between(order1, phase1, "S_START", "S_END", 200, 4)
    patches = between(order1, phase1, "P_START", "P_END", 200, 2)
    flat = ("FLOOR0_1", phase1["FLOOR0_1"])
    pwads = {
        "sprites": [("S_START", b"")] + sprites + [("S_END", b"")],
        "sprite-run": [("DEMO1", phase1["DEMO1"][:16])] + sprites[:2] + [("S_END", b"")],
        "flats": [("FF_START", b""), flat, ("FF_END", b"")],
        "level": level,
        "map": map01,
        "textures": [("PNAMES", pnames(names1)),
                     ("TEXTURE1", textures_of(phase1["TEXTURE1"], 3, len(names1))),
                     ("P_START", b"")] + patches + [("P_END", b"")],
        "sounds": [("DSPISTOL", phase1["DSPISTOL"][:300]), ("DPPISTOL", phase1["DPPISTOL"]),
                   ("D_E1M1", phase1["D_E1M1"][:200])],
        "graphics": [("STTNUM0", phase1["STTNUM0"]), ("M_SKULL1", phase1["M_SKULL1"]),
                     ("ENDOOM", phase1["ENDOOM"][:64])],
    }
    main_like = build_wad([("PLAYPAL", phase1["PLAYPAL"][:48]), ("PNAMES", pnames(names1)),
                           ("TEXTURE1", textures_of(phase1["TEXTURE1"], 4, len(names1)))]
                          + level[:4] + [("S_START", b"")] + sprites + [("S_END", b""),
                                                                        ("P_START", b"")]
                          + patches + [("P_END", b""), ("F_START", b""), flat, ("F_END", b"")],
                          b"IWAD")

    for name, lumps in pwads.items():
        wad = build_wad(lumps)
        write(os.path.join(seeds, "listing"), name + ".wad", wad)
        write(os.path.join(seeds, "add"), name + ".wad", wad)
        for command in range(4):
            write(os.path.join(seeds, "merge"), "%s-%d" % (name, command), bytes([command]) + wad)
    write(os.path.join(seeds, "listing"), "main.wad", main_like)

    # Entry lists: the directories of a main WAD and of PWADs, merged in each
    # command's way.
    main_dir = directory(order1[:8] + order1[396:412] + section(order1, "S_START", "S_END", 12)
                         + section(order1, "P_START", "P_END", 6)
                         + section(order1, "F_START", "F_END", 8))
    pwad_dirs = {
        "sprites": directory(section(order1, "S_START", "S_END", 6)),
        "sprites-replacing": directory(["SS_START"] + order1[991:995] + ["SS_END"]),
        "flats": directory(["FF_START"] + order1[2842:2846] + ["FF_END"]),
        "levels": directory(order1[:11] + order2[order2.index("MAP01"):order2.index("MAP01") + 11]),
        "lumps": directory(order1[396:412] + ["TEXTURE1", "PNAMES", "DSPISTOL", "D_E1M1"]),
        "patches": directory(section(order1, "P_START", "P_END", 4)),
    }
    merges = {"merge": 2, "append": 1 | 2 | 16, "join": 0, "sprites": 1 | 2 | 16 | 4,
              "flats": 1 | 2 | 16 | 8}
    for name, pwad_dir in pwad_dirs.items():
        for how, options in merges.items():
            write(os.path.join(seeds, "entry_lists"), "%s-%s" % (name, how),
                  bytes([options]) + split(main_dir, pwad_dir))

    # Textures: the main WAD's set, then a PWAD's with and without its own PNAMES.
    main_names = patch_names(phase1["PNAMES"], 8)
    own_names = patch_names(phase2["PNAMES"], 3, 5)
    main_set = (pnames(main_names), textures_of(phase1["TEXTURE1"], 4, len(main_names)))
    write(os.path.join(seeds, "textures"), "own-pnames",
          split(*main_set, pnames(own_names), textures_of(phase2["TEXTURE1"], 3, len(own_names))))
    write(os.path.join(seeds, "textures"), "main-pnames",
          split(*main_set, b"", textures_of(phase1["TEXTURE1"][:], 2, len(main_names))))

    # Restore: the intact record, and each field of it changed a little.
    write(os.path.join(seeds, "restore"), "intact", b"\0")
    for field in range(0, 12 + 80 + 16, 4):
        flip = bytearray(1 + 12 + 80 + 16)
        flip[1 + field] = 0x01
        write(os.path.join(seeds, "restore"), "flip-%03d" % field, bytes(flip))


main()
