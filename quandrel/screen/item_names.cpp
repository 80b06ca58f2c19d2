/*
 * Turns record numbers from the game tables into display names. Frames, sounds and sprites resolve
 * to a text-block pointer, and NameAtPointer reads the string there. Each number is checked
 * against the current profile's counts before the tables are read, so a bad number gives NameError
 * rather than an out-of-range read. FrameName builds on SpriteName, and StringIndexAt walks the
 * text block string by string.
 */
#include "screen/item_names.h"

#include "tables/game_tables.h"
#include "tables/table_names.h"
#include "tables/version_profile.h"

namespace {

// The low 16 bits of a pointer's text offset, as the block is indexed.
int TextIndex(std::int32_t pointer) {
    return PointerToTextOffset(pointer) & 0xFFFF;
}

// The string a pointer addresses, or "ERROR" when it lies outside the block.
std::string NameAtPointer(std::int32_t pointer) {
    if (TextIndex(pointer) >= CurrentProfile().textSize) {
        return NameError;
    }
    return TextAt(Tables(), TextIndex(pointer));
}

bool SpriteInTable(std::int32_t sprite) {
    return sprite >= 0 && sprite < CurrentProfile().spriteCount;
}

} // namespace

std::string FrameName(std::int32_t frame) {
    if (frame == 0) {
        return NameNone;
    }
    if (frame < 0 || frame >= CurrentProfile().frameCount) {
        return NameError;
    }
    const std::int32_t sprite = FrameValue(Tables(), frame, FrameField::spriteNumber);
    if (!SpriteInTable(sprite)) {
        return NameError;
    }
    std::string name = SpriteName(sprite);
    if (name == NameError) {
        return name;
    }
    // Sub-number 0 appends 'A' and 3 appends 'D'. Only the masked bits count, and a value that
    // wraps 'A' + sub to zero in the low byte adds no letter.
    const int sub = FrameValue(Tables(), frame, FrameField::spriteSubNumber) & SpriteSubNumberMask;
    const auto letter = static_cast<char>(('A' + sub) & 0xFF);
    if (letter != '\0') {
        name += letter;
    }
    return name;
}

std::string SoundName(std::int32_t sound) {
    if (sound == 0) {
        return NameNone;
    }
    if (sound < 0 || sound > CurrentProfile().soundCount) {
        return NameError;
    }
    return NameAtPointer(SoundValue(Tables(), sound - 1, SoundField::namePointer));
}

std::string SpriteName(std::int32_t sprite) {
    if (!SpriteInTable(sprite)) {
        return NameError;
    }
    return NameAtPointer(SpritePointer(Tables(), sprite));
}

std::string ThingName(int thing) {
    const char* name = ThingSlotName(CurrentProfileIndex(), thing);
    return name != nullptr ? name : "";
}

int StringIndexAt(std::int32_t pointer) {
    const int target = TextIndex(pointer);
    const VersionProfile& profile = CurrentProfile();
    int offset = 0;
    // Each step moves offset past the current string's slot, as TextSlotSize sizes it. The first
    // string whose slot ends past target owns it, so an offset inside a slot maps to that string
    // too.
    for (int index = 0; index < profile.textStringCount && offset < profile.textSize; ++index) {
        const int next = offset + TextSlotSize(TextAt(Tables(), offset).size());
        if (target < next) {
            return index;
        }
        offset = next;
    }
    return -1;
}
