#pragma once
// What a WAD entry holds: the high byte of an EntryKind is its class, the
// low byte a detail (level number, sound or texture list variant).

#include "base/memory.h"

#include <cstdint>

using EntryKind = std::uint16_t;
// One kind for each directory entry of a WAD.
using EntryKinds = MemBlock<EntryKind>;

inline constexpr EntryKind KindMarker = 0x0000;
// + episode * 16 + map: an ExMy level header and each of its lumps.
inline constexpr EntryKind KindLevelEpisode = 0x0100;
// + number: a MAPxx level header and each of its lumps.
inline constexpr EntryKind KindLevelMap = 0x0200;
inline constexpr EntryKind KindLump = 0x0300;
inline constexpr EntryKind KindTexture1 = 0x0401;
inline constexpr EntryKind KindTexture2 = 0x0402;
inline constexpr EntryKind KindPatchNames = 0x0500;
inline constexpr EntryKind KindSoundPc = 0x0601;
inline constexpr EntryKind KindSoundWave = 0x0602;
inline constexpr EntryKind KindGraphic = 0x0700;
inline constexpr EntryKind KindSprite = 0x0800;
inline constexpr EntryKind KindPatch = 0x0900;
inline constexpr EntryKind KindFlat = 0x0A00;
inline constexpr EntryKind KindMusic = 0x0B00;
inline constexpr EntryKind KindUnidentified = 0x7F00;

inline constexpr EntryKind KindClassMask = 0xFF00;

inline constexpr EntryKind KindClass(EntryKind kind) {
    return kind & KindClassMask;
}

// Entry classes a WAD command works on; the shell passes it to every command.
using SelectMask = std::uint16_t;

inline constexpr SelectMask SelectLevels = 0x0001;   // classes 0x01, 0x02
inline constexpr SelectMask SelectLumps = 0x0002;    // class 0x03
inline constexpr SelectMask SelectSounds = 0x0004;   // class 0x06
inline constexpr SelectMask SelectTextures = 0x0008; // classes 0x04, 0x05
inline constexpr SelectMask SelectGraphics = 0x0010; // class 0x07
inline constexpr SelectMask SelectSprites = 0x0020;  // class 0x08
inline constexpr SelectMask SelectPatches = 0x0040;  // class 0x09
inline constexpr SelectMask SelectFlats = 0x0080;    // class 0x0A
inline constexpr SelectMask SelectMusic = 0x0100;    // class 0x0B
inline constexpr SelectMask SelectAll = 0x01FF;

// The SelectMask bit of a kind's class; 0 for markers, unidentified entries
// and unknown classes.
inline constexpr SelectMask SelectBitOf(EntryKind kind) {
    constexpr SelectMask ByClass[] = {0,
                                      SelectLevels,
                                      SelectLevels,
                                      SelectLumps,
                                      SelectTextures,
                                      SelectTextures,
                                      SelectSounds,
                                      SelectGraphics,
                                      SelectSprites,
                                      SelectPatches,
                                      SelectFlats,
                                      SelectMusic};
    const unsigned kindClass = kind >> 8;
    return kindClass < sizeof ByClass / sizeof ByClass[0] ? ByClass[kindClass] : 0;
}
