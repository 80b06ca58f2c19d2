// Real game data for the integration tests: the Freedoom IWADs and PWADs
// built from their lumps (a monster's sprites, flats, a level, a texture set,
// a graphic named like a sprite).
#pragma once

#include "testing/disk_faults.h"
#include "tests/wad_builder.h"
#include "wad/wad_file.h"

#include <string>
#include <vector>

struct FreedoomIwad {
    std::string path;     // the installed IWAD
    std::string mainName; // the name lumpmix looks for: DOOM.WAD or DOOM2.WAD
    std::string level;    // the first level, which the PWADs replace and the demo plays
    std::string donor;    // the level whose lumps the PWADs put in its place
    int episode;          // demo episode and map
    int map;
};

const FreedoomIwad& Freedoom1Iwad();
const FreedoomIwad& Freedoom2Iwad();

// The directory of a WAD, read once; lumps are read when asked for.
struct LumpSource {
    explicit LumpSource(const std::string& path);
    ~LumpSource();
    LumpSource(const LumpSource&) = delete;
    LumpSource& operator=(const LumpSource&) = delete;
    std::vector<std::string> names;
    std::vector<std::int32_t> starts;
    int Index(const std::string& name) const; // -1 when absent
    Bytes LumpAt(int index) const;
    Bytes Lump(const std::string& name) const;
    // The names strictly between two markers.
    std::vector<std::string> Between(const std::string& start, const std::string& end) const;

  private:
    WadFile* wad;
};

// Sprites of the imp between SS_START and SS_END, the whole NUKAGE animation
// and one new flat between FF_START and FF_END, the IWAD's first level built
// from its second, and a texture set: the IWAD's PNAMES and TEXTURE1 with one
// new patch and texture added, the new patch between P_START and P_END.
TestWad MonsterPwad(const LumpSource& iwad, const FreedoomIwad& game);

// A main WAD of a few dozen of the IWAD's entries, in its sections: the first
// level, PNAMES and TEXTURE1, the sprites of the imp and of one more monster,
// the first wall patches and the first flats with the NUKAGE animation. For
// tests that run a command many times.
TestWad SmallIwad(const LumpSource& iwad, const FreedoomIwad& game);

// No sprite entries at all: a picture named like the pistol's first sprite.
TestWad GraphicPwad(const LumpSource& iwad);

// A texture set of its own (PNAMES with two of the IWAD's patches and a new
// one, TEXTURE1 with two textures), for joining.
TestWad TexturePwad(const LumpSource& iwad, const std::string& textureName,
                    const std::string& patchName);

// A PWAD that replaces only the first flat of the NUKAGE animation.
TestWad PartialAnimationPwad(const LumpSource& iwad);

// `count` frames of new sprites between S_START and S_END, named from
// `letter` and a number (X000A0, X001A0, ...), each a copy of an imp frame.
TestWad SpritePackPwad(const LumpSource& iwad, char letter, int count);

// The game's first level in a format of today, built from its second level:
// the binary format with scripts (its lumps, then BEHAVIOR) or the text format
// (TEXTMAP, ZNODES, DIALOGUE, ENDMAP).
enum class LevelFormat { Scripted, Text };
TestWad LevelPwad(const LumpSource& iwad, const FreedoomIwad& game, LevelFormat format);

// The namespaces of dsda-doom's own WAD (colormaps between C_START and C_END,
// tables and pictures between B_START and B_END) with the entries before them.
inline constexpr const char* DsdaWadPath = "/usr/share/dsda-doom/dsda-doom.wad";
TestWad NamespacePwad();

// The files of a small game, for tests that run commands many times:
// DOOM.WAD (SmallIwad), MONSTER.WAD (MonsterPwad) and TEXTURES.WAD (a
// TexturePwad, so that -join merges textures), all of mode 0644.
Files SmallGameFiles();
