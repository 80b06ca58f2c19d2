/*
 * Turns an entry's kind into the text the directory listing shows, and decides whether a kind
 * passes a selection mask. Sprite descriptions are built from the entry's 8-byte name.
 */
#include "ident/describe.h"

#include <cstdio>
#include <cstring>

namespace {

// Indexed by a sprite name's rotation character "0" to "8"; five characters each.
constexpr const char* RotationWords[] = {"All  ", "Front", "FrRgt", "Right", "RrRgt",
                                         "Rear ", "RrLft", "Left ", "FrLft"};

// Any character outside '0' to '8' gives "?" rather than reading past the table.
const char* RotationWord(char rotation) {
    return (rotation >= '0' && rotation <= '8') ? RotationWords[rotation - '0'] : "?";
}

template <typename... Values>
std::string Format(const char* format, Values... values) {
    // Output longer than 95 characters is cut by snprintf, so a description never overflows the
    // buffer.
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Characters 4 and 5 are the first frame and rotation, and 6 and 7 the optional mirrored pair.
// %4.4s reads only four bytes, so the name need not be terminated.
std::string DescribeSprite(const char* c) {
    if (std::strncmp(c, "ARTI", 4) == 0) {
        return Format("Artifact\t%4.4s", c + 4);
    }
    if (c[6] != '\0') { // the frame is also used mirrored
        return Format("Sprite %4.4s\tph:%c %s\tph:%c %s inv.", c, c[4], RotationWord(c[5]), c[6],
                      RotationWord(c[7]));
    }
    return Format("Sprite %4.4s\tph:%c %s", c, c[4], RotationWord(c[5]));
}

} // namespace

std::string DescribeEntry(EntryKind kind, const char* name) {
    switch (KindClass(kind)) {
    case KindClass(KindMarker):
        return ".";
    case KindClass(KindLevelEpisode):
        // For kind 0x0113, the high nibble of the low byte gives 1 and the low nibble gives 3, so
        // this prints "DOOM/HT Level 1.3".
        return Format("DOOM/HT Level %c.%c", '0' + ((kind & 0xF0) / 16), '0' + (kind & 0x0F));
    case KindClass(KindLevelMap):
        return Format("DOOM2 Level %d", kind & 0xFF);
    case KindClass(KindLump):
        return "Lump of raw data";
    case KindClass(KindTexture1):
        return "List of textures";
    case KindClass(KindPatchNames):
        return "List of wall patches";
    case KindClass(KindSoundPc):
        return kind == KindSoundPc ? "PC sound" : "WAV sound";
    case KindClass(KindGraphic):
        return "Graphic";
    case KindClass(KindSprite):
        return DescribeSprite(name);
    case KindClass(KindPatch):
        return "Wall patch";
    case KindClass(KindFlat):
        return "Flat";
    case KindClass(KindMusic):
        return "Music";
    case KindClass(KindUnidentified):
        return "?";
    default:
        return "unknown";
    }
}

bool KindSelected(EntryKind kind, SelectMask mask) {
    if (KindClass(kind) == KindClass(KindMarker)) {
        return (mask & SelectAll) == SelectAll;
    }
    const SelectMask bit = SelectBitOf(kind);
    // Unidentified entries and unknown classes get bit 0, so they pass any mask.
    return bit == 0 || (mask & bit) != 0;
}
