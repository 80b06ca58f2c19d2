// Makes a demo game directory for trying quandrel without the commercial
// game: Freedoom's IWAD as "doom2.wad", a "quandrel.ini", and a stand-in
// executable of the Doom II 1.666 size whose tables are built from the WAD's
// real contents (sprite names and their frames, sound names) so that every
// screen, the picture preview and the sound preview have something real to
// show. The stand-in is a small DOS program (demo_dos_program.asm) that, run
// in a DOS emulator, prints a few values of its own tables and writes them to
// DEMO.TXT beside itself, so that what the editor wrote can be seen in "DOS".
//
// Usage: make_demo_game [directory [iwad]]   (defaults: "demo" and Freedoom's
// freedoom2.wad)
//
// It never replaces a file it did not make: a directory that holds any of the
// files it would write is refused, unless a mark of its own (".quandrel-demo")
// shows that it made the directory; then only its own files are made again.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "patch/patch_file.h"
#include "platform/console/frontend.h"
#include "platform/dos/dos.h"
#include "platform/frontends/terminal.h"
#include "program_version.h"
#include "settings/editor_settings.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/version_profile.h"
#include "tools/demo_dos_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* DefaultIwad = "/usr/share/games/doom/freedoom2.wad";
constexpr int DemoVersion = 2; // Doom II 1.666
constexpr const char* DemoExe = "doom2.exe";
constexpr const char* DemoWad = "doom2.wad";
constexpr const char* DemoPatchDir = "patches";
constexpr const char* DemoIni = "quandrel.ini";
// Written first into a directory the tool makes, so that it can be made again.
constexpr const char* DemoMark = ".quandrel-demo";
constexpr const char* DemoMarkText =
    "A quandrel demo game, made by make_demo_game. Running it again on this directory\n"
    "makes doom2.exe, doom2.wad, quandrel.ini and patches/normal20.qvr again.\n";
// Bytes outside the program and the tables: a fixed pattern that says what
// the file is.
constexpr std::string_view FillPattern = "Quandrel demo executable. ";
// The Imp's slot in Doom II's thing table.
constexpr int ImpSlot = 11;

struct WadNames {
    std::vector<std::string> sprites; // entry names between the sprite markers
    std::vector<std::string> sounds;  // entry names beginning with "DS"
};

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// Reads the WAD's directory (only the header and the directory are read);
// nullopt when the file is no WAD or its directory lies outside it.
std::optional<WadNames> ReadWadNames(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    std::vector<std::uint8_t> header(12);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(header.data()), 12) ||
        (header[0] != 'I' && header[0] != 'P') || header[1] != 'W' || header[2] != 'A' ||
        header[3] != 'D') {
        return std::nullopt;
    }
    const std::uint64_t count = Le32(header, 4);
    const std::uint64_t directory = Le32(header, 8);
    if (directory + count * 16 > fileSize) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * 16));
    in.seekg(static_cast<std::streamoff>(directory));
    if (!in.read(reinterpret_cast<char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    WadNames names;
    bool inSprites = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * 16 + 8;
        std::string name;
        for (std::size_t k = 0; k < 8 && bytes[at + k] != 0; ++k) {
            name.push_back(static_cast<char>(bytes[at + k]));
        }
        if (name == "S_START" || name == "SS_START") {
            inSprites = true;
        } else if (name == "S_END" || name == "SS_END") {
            inSprites = false;
        } else if (inSprites && name.size() >= 6) {
            names.sprites.push_back(name);
        } else if (name.size() > 2 && name.compare(0, 2, "DS") == 0) {
            names.sounds.push_back(name);
        }
    }
    return names;
}

// Lays strings into the text block the way the game does: each one in a slot
// of its length truncated to a multiple of 4, plus 4.
class TextLayout {
  public:
    explicit TextLayout(std::vector<std::uint8_t>& block) : text(block) {}

    // The new string's offset; nullopt when the block or its string count is full.
    std::optional<int> Add(const std::string& value) {
        const VersionProfile& profile = CurrentProfile();
        const int slot = TextSlotSize(value.size());
        if (used + slot > profile.textSize || strings == profile.textStringCount) {
            return std::nullopt;
        }
        std::copy(value.begin(), value.end(), text.begin() + used);
        const int offset = used;
        used += slot;
        ++strings;
        return offset;
    }

    // Fills the rest of the block with filler strings so that the string count
    // and the block size come out exactly as the release has them.
    void FillUp() {
        const VersionProfile& profile = CurrentProfile();
        for (int left = profile.textStringCount - strings; left > 0; --left) {
            const int bytes = profile.textSize - used;
            // An even share of what is left, in whole words; the last takes the rest.
            const int slot = left == 1 ? bytes : std::max(4, bytes / left / 4 * 4);
            std::string filler = "Demo text string " + std::to_string(strings) + ".";
            filler.resize(static_cast<std::size_t>(std::max(0, slot - 4)), '.');
            Add(filler);
        }
    }

    bool Full() const {
        return used == CurrentProfile().textSize && strings == CurrentProfile().textStringCount;
    }

  private:
    std::vector<std::uint8_t>& text;
    int used = 0;
    int strings = 0;
};

std::string Lower(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return value;
}

struct DemoSprite {
    std::string name;    // four characters
    std::string letters; // its frame letters, sorted
    int firstFrame = 0;  // frame number of its first letter
};

// One sprite per four-character prefix, in directory order, with the frame
// letters its entries name (the fifth character, and the seventh of a
// mirrored pair).
std::vector<DemoSprite> CollectSprites(const std::vector<std::string>& entries, int limit) {
    std::vector<DemoSprite> sprites;
    for (const std::string& entry : entries) {
        const std::string prefix = entry.substr(0, 4);
        auto found = std::find_if(sprites.begin(), sprites.end(),
                                  [&](const DemoSprite& s) { return s.name == prefix; });
        if (found == sprites.end()) {
            if (static_cast<int>(sprites.size()) == limit) {
                continue;
            }
            sprites.push_back(DemoSprite{prefix, "", 0});
            found = sprites.end() - 1;
        }
        for (std::size_t at : {std::size_t{4}, std::size_t{6}}) {
            const char letter = at < entry.size() ? entry[at] : 0;
            if (letter >= 'A' && letter <= ']' &&
                found->letters.find(letter) == std::string::npos) {
                found->letters.push_back(letter);
            }
        }
    }
    for (DemoSprite& sprite : sprites) {
        std::sort(sprite.letters.begin(), sprite.letters.end());
    }
    return sprites;
}

// Frame 0 is the game's "no frame"; each sprite's letters follow as a chain
// that loops back to the sprite's first frame.
void BuildFrames(std::vector<DemoSprite>& sprites) {
    const VersionProfile& profile = CurrentProfile();
    GameTables& tables = Tables();
    SetFrameValue(tables, 0, FrameField::duration, -1);
    int frame = 1;
    for (std::size_t s = 0; s < sprites.size(); ++s) {
        DemoSprite& sprite = sprites[s];
        sprite.firstFrame = frame;
        const int count = static_cast<int>(sprite.letters.size());
        for (int k = 0; k < count && frame < profile.frameCount; ++k, ++frame) {
            SetFrameValue(tables, frame, FrameField::spriteNumber, static_cast<std::int32_t>(s));
            SetFrameValue(tables, frame, FrameField::spriteSubNumber,
                          sprite.letters[static_cast<std::size_t>(k)] - 'A');
            SetFrameValue(tables, frame, FrameField::duration, 4 + k % 4);
            SetFrameValue(tables, frame, FrameField::nextFrame,
                          k + 1 < count ? frame + 1 : sprite.firstFrame);
        }
    }
    for (; frame < profile.frameCount; ++frame) {
        SetFrameValue(tables, frame, FrameField::duration, -1); // unused frames rest
    }
}

// The sprites of the best-known things, by thing slot, so that the demo's
// player and monsters look like themselves in the preview.
constexpr std::array<std::pair<int, const char*>, 21> KnownThingSprites = {{
    {0, "PLAY"},  {1, "POSS"},  {2, "SPOS"},  {3, "VILE"},  {5, "SKEL"},  {8, "FATT"},
    {10, "CPOS"}, {11, "TROO"}, {12, "SARG"}, {13, "SARG"}, {14, "HEAD"}, {15, "BOSS"},
    {17, "BOS2"}, {18, "SKUL"}, {19, "SPID"}, {20, "BSPI"}, {21, "CYBR"}, {22, "PAIN"},
    {23, "SSWV"}, {24, "KEEN"}, {30, "BAR1"},
}};

const DemoSprite& ThingSprite(const std::vector<DemoSprite>& sprites, int thing) {
    for (const auto& known : KnownThingSprites) {
        if (known.first != thing) {
            continue;
        }
        const auto found = std::find_if(sprites.begin(), sprites.end(), [&](const DemoSprite& s) {
            return s.name == known.second;
        });
        if (found != sprites.end()) {
            return *found;
        }
    }
    return sprites[static_cast<std::size_t>(thing) % sprites.size()];
}

// Things: one per sprite (the known ones their own), using its frames, with
// sounds spread over the table.
void BuildThings(const std::vector<DemoSprite>& sprites) {
    const VersionProfile& profile = CurrentProfile();
    for (int i = 0; i < profile.thingSlots - 1; ++i) {
        const DemoSprite& sprite = ThingSprite(sprites, i);
        const auto sound = [&](int k) { return 1 + (i * 5 + k) % profile.soundCount; };
        const int first = sprite.firstFrame;
        const int last = first + static_cast<int>(sprite.letters.size()) - 1;
        const bool attacks = i % 2 == 0;
        const std::array<std::pair<int, std::int32_t>, 21> fields = {{
            {ThingField::idNumber, 3000 + i},
            {ThingField::normalFrame, first},
            {ThingField::hitPoints, 20 + (i * 53) % 980},
            {ThingField::movingFrame, std::min(first + 1, last)},
            {ThingField::alertSound, sound(0)},
            {ThingField::reactionTime, 8},
            {ThingField::attackSound, sound(1)},
            {ThingField::injuryFrame, last},
            {ThingField::painChance, (i * 29) % 256},
            {ThingField::painSound, sound(2)},
            {ThingField::closeAttackFrame, attacks ? std::min(first + 2, last) : 0},
            {ThingField::farAttackFrame, attacks ? std::min(first + 3, last) : 0},
            {ThingField::deathFrame, last},
            {ThingField::deathSound, sound(3)},
            {ThingField::speed, 8 + i % 12},
            {ThingField::width, (16 + i % 32) << 16},
            {ThingField::height, (40 + i % 60) << 16},
            {ThingField::mass, 100 + (i * 11) % 900},
            {ThingField::missileDamage, i % 9},
            {ThingField::actionSound, sound(4)},
            {ThingField::bits, i % 3 == 0 ? 0x00400006 : 0x00000002},
        }};
        for (const auto& [field, value] : fields) {
            SetThingValue(Tables(), i, field, value);
        }
    }
}

// Weapons in the game's order, each with its ammunition and the frames of the
// weapon sprite when the WAD has one; the ammo arrays as the game has them.
void BuildWeapons(const std::vector<DemoSprite>& sprites) {
    const VersionProfile& profile = CurrentProfile();
    GameTables& tables = Tables();
    const std::array<std::pair<const char*, int>, 9> weapons = {{
        {"PUNG", 5},
        {"PISG", 0},
        {"SHTG", 1},
        {"CHGG", 0},
        {"MISG", 3},
        {"PLSG", 2},
        {"BFGG", 2},
        {"SAWG", 5},
        {"SHT2", 1},
    }};
    for (int w = 0; w < profile.weaponCount; ++w) {
        const auto& [spriteName, ammo] = weapons[static_cast<std::size_t>(w)];
        const std::string_view wanted = spriteName;
        const auto found = std::find_if(sprites.begin(), sprites.end(),
                                        [&](const DemoSprite& s) { return s.name == wanted; });
        const int first = found != sprites.end() ? found->firstFrame : 1;
        SetWeaponValue(tables, w, WeaponField::ammoType, ammo);
        for (int field = WeaponField::bobbing1Frame; field <= WeaponField::firingFrame; ++field) {
            SetWeaponValue(tables, w, field, first);
        }
    }
    const std::array<std::int32_t, 4> maxAmmo = {200, 50, 300, 50};
    const std::array<std::int32_t, 4> perItem = {10, 4, 20, 1};
    for (int a = 0; a < profile.ammoCount; ++a) {
        SetMaxAmmo(tables, a, maxAmmo[static_cast<std::size_t>(a)]);
        SetAmmoPerItem(tables, a, perItem[static_cast<std::size_t>(a)]);
    }
}

bool BuildTables(const WadNames& names) {
    const VersionProfile& profile = CurrentProfile();
    GameTables& tables = Tables();
    TextLayout text(tables.text);

    std::vector<DemoSprite> sprites = CollectSprites(names.sprites, profile.spriteCount);
    if (sprites.empty() || names.sounds.empty()) {
        return false;
    }
    // Sprite names first, so the first string of the block is the first sprite.
    for (int i = 0; i < profile.spriteCount; ++i) {
        // Sprite slots beyond the WAD's sprites repeat its first one.
        const std::optional<int> offset = i < static_cast<int>(sprites.size())
                                              ? text.Add(sprites[static_cast<std::size_t>(i)].name)
                                              : std::optional<int>(0);
        if (!offset) {
            return false;
        }
        SetSpritePointer(tables, i, TextOffsetToPointer(*offset));
    }
    // Sound names are the lumps' names without "DS", in lower case as the game
    // keeps them; slots beyond the WAD's sounds repeat earlier names.
    const int soundNames = std::min(profile.soundCount, static_cast<int>(names.sounds.size()));
    for (int i = 0; i < profile.soundCount; ++i) {
        std::int32_t pointer = SoundValue(tables, i % soundNames, SoundField::namePointer);
        if (i < soundNames) {
            const std::optional<int> offset =
                text.Add(Lower(names.sounds[static_cast<std::size_t>(i)].substr(2)));
            if (!offset) {
                return false;
            }
            pointer = TextOffsetToPointer(*offset);
        }
        SetSoundValue(tables, i, SoundField::namePointer, pointer);
        SetSoundValue(tables, i, SoundField::zeroOne, i % 7 == 0 ? 1 : 0);
        SetSoundValue(tables, i, SoundField::value, 32 + (i * 37) % 96);
    }
    BuildFrames(sprites);
    BuildThings(sprites);
    BuildWeapons(sprites);
    text.FillUp();
    return text.Full();
}

// A file of the demo's own, made anew (a link in its place is replaced, not
// written through).
bool WriteText(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::remove(path, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// A value the demo's DOS program prints: its label and where it lies in the file.
struct ShownValue {
    std::string_view label;
    std::int64_t offset;
};

std::array<ShownValue, 4> ShownValues(const VersionProfile& profile) {
    const auto thing = [&](int slot, int field) {
        return std::int64_t{profile.thingOffset} + std::int64_t{slot} * profile.thingSize +
               std::int64_t{field} * 4;
    };
    return {{
        {"Imp hit points", thing(ImpSlot, ThingField::hitPoints)},
        {"Imp speed", thing(ImpSlot, ThingField::speed)},
        {"Player hit points", thing(0, ThingField::hitPoints)},
        {"Most bullets", profile.ammoOffset},
    }};
}

std::int64_t LowestTableOffset(const VersionProfile& profile) {
    return std::min({profile.thingOffset, profile.soundOffset, profile.frameOffset,
                     profile.spriteOffset, profile.ammoOffset, profile.weaponOffset,
                     profile.textOffset});
}

// The DOS program's image with its value list filled for the current profile;
// empty when the image holds no list or the list has too few slots.
std::string ProgramImage() {
    std::string image(reinterpret_cast<const char*>(DemoDosProgram), DemoDosProgramSize);
    const std::string_view mark = DemoValueListMark;
    const std::size_t at = image.find(mark);
    const auto values = ShownValues(CurrentProfile());
    const std::size_t slotBytes = 4 + DemoValueLabelBytes;
    if (at == std::string::npos || values.size() > DemoValueSlots ||
        at + mark.size() + 1 + DemoValueSlots * slotBytes > image.size()) {
        return "";
    }
    std::size_t slot = at + mark.size();
    image[slot++] = static_cast<char>(values.size());
    for (const ShownValue& value : values) {
        for (int b = 0; b < 4; ++b) {
            image[slot + static_cast<std::size_t>(b)] =
                static_cast<char>((value.offset >> (8 * b)) & 0xFF);
        }
        std::copy(value.label.begin(), value.label.end(), image.begin() + slot + 4);
        slot += slotBytes;
    }
    return image;
}

// The stand-in: the DOS program, then the fill pattern up to the release's
// exact size, then the tables written into it at the release's offsets.
bool WriteStandIn(const fs::path& path) {
    const auto size = static_cast<std::size_t>(GameVersionByCode(DemoVersion).exeSize);
    const std::string image = ProgramImage();
    if (image.empty() ||
        static_cast<std::int64_t>(image.size()) > LowestTableOffset(CurrentProfile())) {
        return false;
    }
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = i < image.size() ? image[i] : FillPattern[i % FillPattern.size()];
    }
    return WriteText(path, bytes) && OpenExecutable(path.string()) && WriteTables();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "make_demo_game: %s\n", message.c_str());
    CloseExecutable();
    return 1;
}

// The first of the files the demo consists of that the directory holds
// already, found whatever its case as quandrel finds them; "" when none.
std::string ExistingDemoFile(const fs::path& directory, const std::string& patch) {
    const std::array<fs::path, 4> files = {DemoExe, DemoWad, DemoIni,
                                           fs::path(DemoPatchDir) / patch};
    for (const fs::path& file : files) {
        const std::string found = DosFindPath((directory / file).string());
        std::error_code error;
        if (fs::exists(fs::symlink_status(found, error))) {
            return found;
        }
    }
    return "";
}

constexpr const char* HelpFormat =
    "Usage: make_demo_game [directory [iwad]]\n"
    "Makes a demo game for trying quandrel in directory (default demo) from the\n"
    "IWAD iwad (default %s):\n"
    "the WAD linked as doom2.wad, a quandrel.ini, a default patch in patches/, and\n"
    "doom2.exe, a stand-in that holds tables built from the WAD: a small DOS program\n"
    "that prints a few of its values and writes them to DEMO.TXT beside itself.\n"
    "A directory holding files that make_demo_game did not make is refused.\n"
    "See make_demo_game(1).\n";

// The exit code after the answer to --help or --version: 1 when standard
// output did not take it.
int AnswerExitCode() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::printf(HelpFormat, DefaultIwad);
        return AnswerExitCode();
    }
    if (first == "--version") {
        std::printf("make_demo_game %s\n", ProgramVersion);
        return AnswerExitCode();
    }
    PlatformSelectFrontEnd(&TerminalFrontEnd());
    if (argc > 3) {
        std::fprintf(stderr, "usage: make_demo_game [directory [iwad]]\n");
        return 2;
    }
    const fs::path directory = argc > 1 ? argv[1] : "demo";
    std::error_code error;
    // The WAD's own file: a link given as the IWAD (the demo's doom2.wad
    // itself, say) must not end as a link to itself.
    const fs::path iwad = fs::canonical(argc > 2 ? argv[2] : DefaultIwad, error);
    const std::optional<WadNames> names = ReadWadNames(iwad.string());
    if (error || !names) {
        return Fail("cannot read the WAD " + std::string(argc > 2 ? argv[2] : DefaultIwad));
    }
    const GameVersion& version = GameVersionByCode(DemoVersion);
    if (!fs::exists(directory / DemoMark, error)) {
        const std::string existing = ExistingDemoFile(directory, version.defaultPatch);
        if (!existing.empty()) {
            return Fail(existing + " exists: " + directory.string() +
                        " is not a demo made by make_demo_game, and nothing in it was "
                        "changed; name a new or empty directory");
        }
    }
    fs::create_directories(directory / DemoPatchDir, error);
    if (error || !WriteText(directory / DemoMark, DemoMarkText)) {
        return Fail("cannot create " + (directory / DemoPatchDir).string());
    }

    // The WAD is linked where possible (it is large and only read), else copied.
    const fs::path wad = directory / DemoWad;
    if (!fs::equivalent(iwad, wad, error)) {
        fs::remove(wad, error);
        fs::create_symlink(iwad, wad, error);
        if (error && !fs::copy_file(iwad, wad, fs::copy_options::overwrite_existing, error)) {
            return Fail("cannot link or copy " + iwad.string() + " to " + wad.string());
        }
    }

    SetCurrentProfileIndex(version.profileIndex);
    SetCurrentVersionCode(version.versionCode);
    if (!AllocateGameTables(Tables()) || !BuildTables(*names)) {
        return Fail("the WAD has too few sprites or sounds for the demo's tables");
    }
    if (!WriteStandIn(directory / DemoExe)) {
        return Fail("cannot write " + (directory / DemoExe).string());
    }
    CloseExecutable();

    const std::string ini = "# quandrel demo game: a stand-in Doom II 1.666 executable whose\n"
                            "# tables were built from Freedoom's IWAD. Run in DOS it prints a\n"
                            "# few of its values and writes them to DEMO.TXT.\n"
                            "doomexe = " +
                            std::string(DemoExe) + "\ndoomwad = " + std::string(DemoWad) +
                            "\npatchdir = " + std::string(DemoPatchDir) + "\n";
    if (!WriteText(directory / DemoIni, ini)) {
        return Fail("cannot write " + (directory / DemoIni).string());
    }

    // The demo's own default patch (its unedited tables), so merging works at once.
    Settings().patchdir = (directory / DemoPatchDir).string();
    if (const Outcome saved = SavePatch(version.defaultPatch, Overwrite::Yes); !saved) {
        return Fail(saved.message);
    }
    std::printf("Demo game made in %s: %s, %s (Freedoom), quandrel.ini, %s/%s.\n",
                directory.string().c_str(), DemoExe, DemoWad, DemoPatchDir, version.defaultPatch);
    return 0;
}
