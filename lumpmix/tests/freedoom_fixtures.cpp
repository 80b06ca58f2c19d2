/*
 * Builds small test WADs from the Freedoom IWADs. LumpSource opens a WAD with messages silenced
 * and keeps its lump names and start offsets, so the builders can copy lumps by name or by index
 * into TestWad entry lists, which callers turn into bytes with BuildWadBytes. MonsterPwad and
 * TexturePwad bring their own PNAMES and TEXTURE1, so that merges and joins have texture sets to
 * combine. SmallGameFiles bundles three of these images as files with mode 0644.
 */
#include "tests/freedoom_fixtures.h"

#include "base/memory.h"
#include "base/messages.h"
#include "wad/wad_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// These are the ten lumps, in the order MonsterPwad expects, that follow the donor level's marker.
const char* const LevelLumps[] = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                  "SSECTORS", "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};

// A TEXTURE1 entry with one more texture made of one patch.
Bytes AddTexture(const Bytes& texture1, const std::string& name, std::int16_t patch) {
    // TEXTURE1 is a count, then one 32-bit offset per texture, then the texture bodies. One more
    // offset slot moves every body 4 bytes on. For count 2 and size 100: oldTable is 12, each old
    // offset grows by 4, and the new offset is 16 + 100 - 12 = 104, just past the copied bodies.
    const std::int32_t count = GetInt32(texture1, 0);
    const std::size_t oldTable = 4 + 4 * static_cast<std::size_t>(count);
    Bytes result;
    AppendInt32(result, count + 1);
    for (std::int32_t i = 0; i < count; ++i) {
        AppendInt32(result, GetInt32(texture1, 4 + 4 * static_cast<std::size_t>(i)) + 4);
    }
    const std::size_t bodyStart = oldTable + 4;
    AppendInt32(result, static_cast<std::int32_t>(bodyStart + texture1.size() - oldTable));
    result.insert(result.end(), texture1.begin() + static_cast<std::ptrdiff_t>(oldTable),
                  texture1.end());
    const Bytes record = TextureData({TestTexture{name, 64, 128, {{0, 0, patch}}}});
    // TextureData for one texture starts with its count and one offset, 8 bytes in all, so the
    // bytes after them are the bare texture record.
    result.insert(result.end(), record.begin() + 8, record.end());
    return result;
}

Bytes AddPatchName(const Bytes& pnames, const std::string& name) {
    Bytes result = pnames;
    // Bumping the count and appending the name gives the new patch the index equal to the old
    // count.
    PutInt32(result, 0, GetInt32(pnames, 0) + 1);
    AppendName(result, name);
    return result;
}

} // namespace

const FreedoomIwad& Freedoom1Iwad() {
    // This is a function-local static, built on the first call and shared afterwards.
    static const FreedoomIwad iwad{
        std::string(FREEDOOM_DIR) + "/freedoom1.wad", "DOOM.WAD", "E1M1", "E1M2", 1, 1};
    return iwad;
}

const FreedoomIwad& Freedoom2Iwad() {
    static const FreedoomIwad iwad{
        std::string(FREEDOOM_DIR) + "/freedoom2.wad", "DOOM2.WAD", "MAP01", "MAP02", 1, 1};
    return iwad;
}

LumpSource::LumpSource(const std::string& path) : wad(new WadFile) {
    // The verbosity is saved and restored around the open, so opening the WAD prints nothing.
    const std::int16_t verbosity = GetVerbosity();
    SetVerbosity(0);
    WadOpenRead(*wad, path.c_str());
    SetVerbosity(verbosity);
    for (std::int32_t i = 0; i < wad->entryCount; ++i) {
        // Directory names fill 8 bytes without a terminator when full, so strnlen caps them at 8.
        names.emplace_back(wad->dir[i].name, strnlen(wad->dir[i].name, 8));
        starts.push_back(wad->dir[i].start);
    }
}

LumpSource::~LumpSource() {
    WadClose(*wad);
    delete wad;
}

// Index returns the position of the first lump with that name, or -1 if there is none.
int LumpSource::Index(const std::string& name) const {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

Bytes LumpSource::LumpAt(int index) const {
    const MemBlock<std::uint8_t> data = WadReadEntry(*wad, index);
    return Bytes(data.data.get(), data.data.get() + data.count);
}

Bytes LumpSource::Lump(const std::string& name) const {
    const int index = Index(name);
    if (index < 0) {
        // An absent lump throws rather than yielding empty data.
        throw std::runtime_error("no lump " + name);
    }
    return LumpAt(index);
}

std::vector<std::string> LumpSource::Between(const std::string& start,
                                             const std::string& end) const {
    const int first = Index(start);
    const int last = Index(end);
    // Between returns the names strictly between the first start and the first end marker; both
    // must be present, with start before end.
    return std::vector<std::string>(names.begin() + first + 1, names.begin() + last);
}

TestWad MonsterPwad(const LumpSource& iwad, const FreedoomIwad& game) {
    TestWad wad;
    wad.entries.push_back(Marker("SS_START"));
    for (const std::string& name : iwad.Between("S_START", "S_END")) {
        // rfind at position 0 is a prefix test, so every TROO* sprite is kept.
        if (name.rfind("TROO", 0) == 0) {
            wad.entries.push_back(WithData(name, iwad.Lump(name)));
        }
    }
    wad.entries.push_back(Marker("SS_END"));

    wad.entries.push_back(Marker("FF_START"));
    for (const char* name : {"NUKAGE1", "NUKAGE2", "NUKAGE3"}) {
        wad.entries.push_back(WithData(name, iwad.Lump(name)));
    }
    // The flat FLOOR0_1 is copied under a new name, MIXFLAT.
    wad.entries.push_back(WithData("MIXFLAT", iwad.Lump("FLOOR0_1")));
    wad.entries.push_back(Marker("FF_END"));

    // The first level, built from the lumps of the second.
    wad.entries.push_back(Marker(game.level));
    const int donor = iwad.Index(game.donor);
    for (int i = 0; i < 10; ++i) {
        const auto index = static_cast<std::size_t>(donor + 1 + i);
        // The donor level's lumps are checked against LevelLumps one by one, so a different layout
        // throws instead of building a broken level.
        if (iwad.names[index] != LevelLumps[i]) {
            throw std::runtime_error("unexpected level layout");
        }
        wad.entries.push_back(WithData(LevelLumps[i], iwad.LumpAt(static_cast<int>(index))));
    }

    const Bytes pnames = iwad.Lump("PNAMES");
    // After AddPatchName, MIXPAT1 sits at index equal to the old count (350 names puts it at 350),
    // which the new texture references.
    const auto newPatch = static_cast<std::int16_t>(GetInt32(pnames, 0));
    wad.entries.push_back(WithData("PNAMES", AddPatchName(pnames, "MIXPAT1")));
    wad.entries.push_back(
        WithData("TEXTURE1", AddTexture(iwad.Lump("TEXTURE1"), "MIXTEX", newPatch)));
    // The first patch between the P1 markers supplies the image for MIXPAT1.
    const std::string somePatch = iwad.Between("P1_START", "P1_END").front();
    wad.entries.push_back(Marker("P_START"));
    wad.entries.push_back(WithData("MIXPAT1", iwad.Lump(somePatch)));
    wad.entries.push_back(Marker("P_END"));
    return wad;
}

TestWad SmallIwad(const LumpSource& iwad, const FreedoomIwad& game) {
    TestWad wad;
    wad.identification = "IWAD";
    const auto copy = [&](const std::string& name) {
        wad.entries.push_back(WithData(name, iwad.Lump(name)));
    };
    const auto copySome = [&](const std::vector<std::string>& names, std::size_t count) {
        for (std::size_t i = 0; i < names.size() && i < count; ++i) {
            copy(names[i]);
        }
    };
    const int level = iwad.Index(game.level);
    wad.entries.push_back(Marker(game.level));
    // The ten lumps after the level marker are copied under their own names, without the layout
    // check MonsterPwad makes.
    for (int i = 1; i <= 10; ++i) {
        wad.entries.push_back(
            WithData(iwad.names[static_cast<std::size_t>(level + i)], iwad.LumpAt(level + i)));
    }
    copy("PNAMES");
    copy("TEXTURE1");
    wad.entries.push_back(Marker("S_START"));
    for (const std::string& name : iwad.Between("S_START", "S_END")) {
        if (name.rfind("TROO", 0) == 0 || name.rfind("POSS", 0) == 0) {
            copy(name);
        }
    }
    wad.entries.push_back(Marker("S_END"));
    wad.entries.push_back(Marker("P_START"));
    wad.entries.push_back(Marker("P1_START"));
    // copySome stops at four names, or earlier if fewer exist.
    copySome(iwad.Between("P1_START", "P1_END"), 4);
    wad.entries.push_back(Marker("P1_END"));
    wad.entries.push_back(Marker("P_END"));
    wad.entries.push_back(Marker("F_START"));
    wad.entries.push_back(Marker("F1_START"));
    copySome(iwad.Between("F1_START", "F1_END"), 4);
    for (const char* name : {"NUKAGE1", "NUKAGE2", "NUKAGE3"}) {
        copy(name);
    }
    wad.entries.push_back(Marker("F1_END"));
    wad.entries.push_back(Marker("F_END"));
    return wad;
}

TestWad GraphicPwad(const LumpSource& iwad) {
    TestWad wad;
    // PISGB0's data is stored under the name PISGA0.
    wad.entries.push_back(WithData("PISGA0", iwad.Lump("PISGB0")));
    return wad;
}

TestWad TexturePwad(const LumpSource& iwad, const std::string& textureName,
                    const std::string& patchName) {
    const std::vector<std::string> patches = iwad.Between("P1_START", "P1_END");
    TestWad wad;
    // patchName is third in this PNAMES, at index 2, so the first texture uses it and then patch
    // 0, while the second uses patch 1.
    wad.entries.push_back(WithData("PNAMES", PnamesData({patches[0], patches[1], patchName})));
    wad.entries.push_back(WithData(
        "TEXTURE1", TextureData({TestTexture{textureName, 64, 128, {{0, 0, 2}, {32, 0, 0}}},
                                 TestTexture{textureName + "B", 64, 64, {{0, 0, 1}}}})));
    wad.entries.push_back(Marker("P_START"));
    wad.entries.push_back(WithData(patchName, iwad.Lump(patches[2])));
    wad.entries.push_back(Marker("P_END"));
    return wad;
}

TestWad PartialAnimationPwad(const LumpSource& iwad) {
    TestWad wad;
    // NUKAGE1 is given NUKAGE2's data.
    wad.entries = {Marker("FF_START"), WithData("NUKAGE1", iwad.Lump("NUKAGE2")), Marker("FF_END")};
    return wad;
}

TestWad SpritePackPwad(const LumpSource& iwad, char letter, int count) {
    TestWad wad;
    const Bytes frame = iwad.Lump("TROOA1");
    wad.entries.push_back(Marker("S_START"));
    for (int i = 0; i < count; ++i) {
        // Up to 1000 names of a frame each, then the next frames of the same names.
        const int number = i % 1000;
        const char digits[] = {static_cast<char>('0' + number / 100),
                               static_cast<char>('0' + number / 10 % 10),
                               static_cast<char>('0' + number % 10), '\0'};
        wad.entries.push_back(WithData(
            std::string(1, letter) + digits + static_cast<char>('A' + i / 1000) + "0", frame));
    }
    wad.entries.push_back(Marker("S_END"));
    return wad;
}

TestWad LevelPwad(const LumpSource& iwad, const FreedoomIwad& game, LevelFormat format) {
    TestWad wad;
    wad.entries.push_back(Marker(game.level));
    const int donor = iwad.Index(game.donor);
    if (format == LevelFormat::Text) {
        const std::string text = "namespace = \"doom\";\n";
        wad.entries.push_back(WithData("TEXTMAP", Bytes(text.begin(), text.end())));
        // donor + 7 is where NODES sits in the order LevelLumps gives.
        wad.entries.push_back(WithData("ZNODES", iwad.LumpAt(donor + 7)));
        wad.entries.push_back(Filled("DIALOGUE", 12));
        wad.entries.push_back(Marker("ENDMAP"));
        return wad;
    }
    for (int i = 1; i <= 10; ++i) {
        wad.entries.push_back(
            WithData(iwad.names[static_cast<std::size_t>(donor + i)], iwad.LumpAt(donor + i)));
    }
    wad.entries.push_back(Filled("BEHAVIOR", 16, 0));
    return wad;
}

TestWad NamespacePwad() {
    // Every lump from the start of the DSDA WAD up to and including B_END is copied under its own
    // name.
    const LumpSource dsda(DsdaWadPath);
    TestWad wad;
    const int end = dsda.Index("B_END");
    for (int i = 0; i <= end; ++i) {
        wad.entries.push_back(WithData(dsda.names[static_cast<std::size_t>(i)], dsda.LumpAt(i)));
    }
    return wad;
}

Files SmallGameFiles() {
    // This opens its own LumpSource rather than sharing one, and gives each image mode 0644.
    const LumpSource iwad(Freedoom1Iwad().path);
    const auto file = [](const TestWad& wad) {
        return FileState{BuildWadBytes(wad), std::filesystem::perms(0644)};
    };
    return Files{
        {"DOOM.WAD", file(SmallIwad(iwad, Freedoom1Iwad()))},
        {"MONSTER.WAD", file(MonsterPwad(iwad, Freedoom1Iwad()))},
        {"TEXTURES.WAD", file(TexturePwad(iwad, "JOINTEX", "JOINPAT"))},
    };
}
