// The text block walked and the names looked up over fuzzed tables. The first
// byte chooses the profile; the next bytes, up to the profile's block size,
// are the text block; the rest, as 32-bit values, are the sprite pointers,
// the sound records' name pointers, the frames' sprite and sub-numbers and
// the numbers looked up. Every name lies inside the block, and the string
// index of an offset is the string whose slot holds it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "screen/item_names.h"
#include "tables/game_tables.h"
#include "tables/le_bytes.h"
#include "tables/version_profile.h"

namespace {

// The string at a text offset as the block holds it, read independently of
// the code under test: the low 16 bits index the block, up to a zero or the
// block's end.
std::string StringAt(const GameTables& tables, std::int32_t offset) {
    const auto start = static_cast<std::size_t>(static_cast<std::uint32_t>(offset) & 0xFFFFu);
    const auto end = static_cast<std::size_t>(CurrentProfile().textSize);
    std::string text;
    for (std::size_t at = start; at < end && tables.text[at] != 0; ++at) {
        text.push_back(static_cast<char>(tables.text[at]));
    }
    return text;
}

void CheckPointerName(const std::string& name, std::int32_t pointer) {
    const std::int32_t offset = PointerToTextOffset(pointer) & 0xFFFF;
    if (offset >= CurrentProfile().textSize) {
        FUZZ_CHECK(name == NameError);
    } else {
        FUZZ_CHECK(name == StringAt(Tables(), offset));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    AllocateGameTables(Tables());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    SetCurrentProfileIndex(data[0] % VersionProfileCount);
    const VersionProfile& profile = CurrentProfile();
    GameTables& tables = Tables();
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::size_t textBytes = std::min(rest.size(), static_cast<std::size_t>(profile.textSize));
    std::fill(tables.text.begin(), tables.text.end(), 0);
    std::copy_n(rest.begin(), textBytes, tables.text.begin());
    rest = rest.subspan(textBytes);
    std::vector<std::int32_t> values;
    for (std::size_t at = 0; at + 4 <= rest.size(); at += 4) {
        values.push_back(ReadLe32(rest, at));
    }
    if (values.empty()) {
        values.push_back(0);
    }
    const auto value = [&](std::size_t i) { return values[i % values.size()]; };

    std::size_t next = 0;
    for (int s = 0; s < profile.spriteCount; ++s) {
        SetSpritePointer(tables, s, value(next++));
    }
    for (int s = 0; s < profile.soundCount; ++s) {
        SetSoundValue(tables, s, SoundField::namePointer, value(next++));
    }
    const int frames = std::min<int>(profile.frameCount, static_cast<int>(values.size()));
    for (int f = 0; f < frames; ++f) {
        SetFrameValue(tables, f, FrameField::spriteNumber, value(next++));
        SetFrameValue(tables, f, FrameField::spriteSubNumber, value(next++));
    }

    // A few look-ups of each kind: a name may be as long as the block, and a
    // walk may cross all of it.
    constexpr std::size_t LookUps = 4;
    for (std::size_t i = 0; i < std::min(values.size(), LookUps); ++i) {
        const std::int32_t number = values[i];
        const int sprite = static_cast<int>(static_cast<std::uint32_t>(number) % 160) - 10;
        const std::string spriteName = SpriteName(sprite);
        if (sprite < 0 || sprite >= profile.spriteCount) {
            FUZZ_CHECK(spriteName == NameError);
        } else {
            CheckPointerName(spriteName, SpritePointer(tables, sprite));
        }

        const int sound = static_cast<int>(static_cast<std::uint32_t>(number) % 120) - 5;
        const std::string soundName = SoundName(sound);
        if (sound == 0) {
            FUZZ_CHECK(soundName == NameNone);
        } else if (sound < 0 || sound > profile.soundCount) {
            FUZZ_CHECK(soundName == NameError);
        } else {
            CheckPointerName(soundName, SoundValue(tables, sound - 1, SoundField::namePointer));
        }

        const std::string frame = FrameName(number);
        if (number > 0 && number < profile.frameCount && frame != NameError) {
            const std::string name =
                SpriteName(FrameValue(tables, number, FrameField::spriteNumber));
            FUZZ_CHECK(frame.size() <= name.size() + 1 && frame.compare(0, name.size(), name) == 0);
        }
    }

    // The walk: string i starts where i steps of the slot rule lead, and the
    // string index of an offset is the string whose slot holds it.
    const std::int32_t pointer = values[0];
    const int index = StringIndexAt(pointer);
    FUZZ_CHECK(index >= -1 && index < profile.textStringCount);
    if (index >= 0) {
        const std::int32_t target = PointerToTextOffset(pointer) & 0xFFFF;
        const int start = TextStringOffset(tables, index);
        FUZZ_CHECK(start >= 0 && start <= target);
        FUZZ_CHECK(target < start + TextSlotSize(StringAt(tables, start).size()));
        FUZZ_CHECK(TextAt(tables, start) == StringAt(tables, start));
    }
    const int walked = TextStringOffset(tables, values.back() % (profile.textStringCount + 2));
    FUZZ_CHECK(walked >= -1 && walked < profile.textSize);
    return 0;
}
