/*
 * Tests entry identification, entry descriptions, selection masks and the directory listing. The
 * `Identification` fixture writes small WADs built in memory to a temporary directory, opens them
 * for reading and identifies them either as a patch WAD or as the main WAD. It then checks the
 * kind given to each directory position. `DescribeEntry` and `KindSelected` are checked as plain
 * functions. `Listing` extends the fixture with a small main WAD and runs `ListWadDirectory` in a
 * child process, because its fatal errors end the process. Run state is reset before and after
 * each fixture test, so verbosity or other settings cannot leak between tests.
 */
#include "base/memory.h"
#include "base/messages.h"
#include "ident/describe.h"
#include "ident/identify.h"
#include "ident/listing.h"
#include "pnames/patch_names.h"
#include "shell/shell.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"
#include "wad/wad_file.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Builds the exact text `FatalError` writes to standard error, which is a blank line and then the
// message between `***` marks, for comparing with a child's captured stderr.
std::string Framed(const std::string& text) {
    return "\nError: *** " + text + " ***\n";
}

class Identification : public ::testing::Test {
  protected:
    // Verbosity 0 keeps progress messages out of the identification tests; `Listing` tests that
    // need them raise it inside the child.
    void SetUp() override {
        ResetRun();
        SetVerbosity(0);
    }
    void TearDown() override { ResetRun(); }

    // The kind of every entry, by directory position.
    std::vector<EntryKind> Kinds(const TestWad& wad, bool patchWad,
                                 const Bytes& mainPnames = PnamesData({})) {
        // The counter gives each call its own file (id0.wad, id1.wad, …), so one test can identify
        // several WADs without overwriting the one it just read.
        const std::string path =
            dir.Write("id" + std::to_string(count++) + ".wad", BuildWadBytes(wad));
        WadFile file;
        // Identification must get a WAD opened for reading; `NeedsAWadOpenForReadingOnly` shows
        // that a WAD opened for modifying ends the run as a bug.
        WadOpenRead(file, path.c_str());
        // The main PNAMES lump is passed as a pointer and a 32-bit length; the default argument is
        // a PNAMES built from an empty name list.
        const EntryKinds kinds = patchWad
                                     ? IdentifyPwad(file, mainPnames.data(),
                                                    static_cast<std::int32_t>(mainPnames.size()))
                                     : IdentifyIwad(file, mainPnames.data(),
                                                    static_cast<std::int32_t>(mainPnames.size()));
        // Copies the kinds into a vector before the WAD is closed, one per directory entry, so
        // index i is the kind of entry i.
        std::vector<EntryKind> result(kinds.data.get(), kinds.data.get() + file.entryCount);
        WadClose(file);
        return result;
    }
    TempDir dir;
    int count = 0;
};

// Inside SS_START/SS_END, pictures become sprites whatever their name, even PLAYPAL. The 8-byte
// TINY stays unidentified. The first entry is not checked, and AFTER, past the end marker, is only
// a lump.
TEST_F(Identification, SpritesBetweenMarkersWhateverTheirName) {
    TestWad wad;
    wad.entries = {
        Filled("JUNK", 20),     Marker("SS_START"), WithData("TROOA1", PictureData(4, 4)),
        Filled("PLAYPAL", 768), Filled("TINY", 8),  Marker("SS_END"),
        Filled("AFTER", 20)};
    const std::vector<EntryKind> kinds = Kinds(wad, true);
    EXPECT_EQ(kinds[1], KindMarker);
    EXPECT_EQ(kinds[2], KindSprite);
    EXPECT_EQ(kinds[3], KindSprite);
    EXPECT_EQ(kinds[4], KindUnidentified);
    EXPECT_EQ(kinds[5], KindMarker);
    EXPECT_EQ(kinds[6], KindLump);
}

TEST_F(Identification, SpritesWithoutStartMarkerAreTheRunBeforeTheEnd) {
    TestWad wad;
    wad.entries = {WithData("FIRST", PictureData(2, 2)), Filled("NOTPIC", 40),
                   WithData("POSSA1", PictureData(3, 3)), WithData("POSSB1", PictureData(3, 3)),
                   Marker("S_END")};
    // Without a start marker, a patch WAD takes as sprites only the unbroken run of pictures just
    // before S_END: NOTPIC breaks the run, so FIRST stays a plain graphic.
    const std::vector<EntryKind> pwad = Kinds(wad, true);
    EXPECT_EQ(pwad,
              (std::vector<EntryKind>{KindGraphic, KindLump, KindSprite, KindSprite, KindMarker}));
    // The main WAD trusts names: the run goes on down to entry 1, never entry 0.
    const std::vector<EntryKind> iwad = Kinds(wad, false);
    EXPECT_EQ(iwad, (std::vector<EntryKind>{KindGraphic, KindSprite, KindSprite, KindSprite,
                                            KindMarker}));
}

// FF_START and FF_END bound the flats, and inner markers such as F1_START stay markers. The 4160-
// and 4096-byte entries are flats, the 4097-byte one is a lump, and F_SKY1 is a flat even after
// FF_END.
TEST_F(Identification, FlatsByMarkersAndSize) {
    TestWad wad;
    wad.entries = {Marker("FF_START"),    Filled("FLOOR1", 4160), Filled("ODD", 4097),
                   Marker("F1_START"),    Filled("FLOOR2", 4096), Marker("FF_END"),
                   Filled("F_SKY1", 4096)};
    const std::vector<EntryKind> kinds = Kinds(wad, true);
    EXPECT_EQ(kinds, (std::vector<EntryKind>{KindMarker, KindFlat, KindLump, KindMarker, KindFlat,
                                             KindMarker, KindFlat}));
    // With only F_END, the test expects A (4096 bytes) and C (4160 bytes) to be flats and B (100
    // bytes) to be a lump. SKIPPED and DEMO1 stay lumps despite being 4096 bytes.
    TestWad noStart;
    noStart.entries = {Filled("SKIPPED", 4096), Filled("DEMO1", 4096), Filled("A", 4096),
                       Filled("B", 100),        Filled("C", 4160),     Marker("F_END")};
    EXPECT_EQ(Kinds(noStart, true), (std::vector<EntryKind>{KindLump, KindLump, KindFlat, KindLump,
                                                            KindFlat, KindMarker}));
}

// Kind codes for levels: 0x0111 is DOOM/HT level 1.1, so the episode and the map sit in the two
// low hex digits. For DOOM2 the low byte is the map number, as 0x0263 is map 99.
TEST_F(Identification, LevelsOwnAtMostTwelveLumps) {
    const char* lumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
                           "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
    TestWad wad;
    wad.entries.push_back(Marker("E1M1"));
    for (const char* lump : lumps) {
        wad.entries.push_back(Filled(lump, 4));
    }
    wad.entries.push_back(Filled("THINGS", 4));
    for (const char* name :
         {"E5M1", "E1M10", "MAP00", "THINGS", "MAP01X", "e4m9", "COLORMAP", "NODES"}) {
        wad.entries.push_back(Filled(name, 4));
    }
    const std::vector<EntryKind> kinds = Kinds(wad, false);
    // E1M1 and its twelve lumps, entries 0 to 12, all share the level's kind; the second THINGS at
    // entry 13 is the thirteenth lump and is left unidentified.
    for (int i = 0; i <= 12; ++i) {
        EXPECT_EQ(kinds[i], 0x0111) << i;
    }
    // An entry already known by its name (COLORMAP) does not end the level.
    const std::vector<EntryKind> rest(kinds.begin() + 13, kinds.end());
    // E5M1 and E1M10 are not taken as levels. MAP00 and MAP01X are, and so is the lower-case e4m9.
    // The THINGS after MAP00 joins it, and NODES after COLORMAP still joins e4m9.
    EXPECT_EQ(rest, (std::vector<EntryKind>{KindUnidentified, KindUnidentified, KindUnidentified,
                                            0x0200, 0x0200, 0x0201, 0x0149, KindLump, 0x0149}));
}

// With a TEXTMAP level, MAP07 gives kind 0x0207 to every entry through ENDMAP inclusive, however
// many there are. The THINGS after ENDMAP is left unidentified.
TEST_F(Identification, ALevelInTheTextFormatOwnsEverythingUpToEndmap) {
    TestWad wad;
    wad.entries = {Marker("MAP07"),       Filled("TEXTMAP", 40), Filled("ZNODES", 40),
                   Filled("DIALOGUE", 4), Filled("SCRIPTS", 4),  Marker("ENDMAP"),
                   Filled("THINGS", 4)};
    const std::vector<EntryKind> kinds = Kinds(wad, true);
    EXPECT_EQ(kinds, (std::vector<EntryKind>{0x0207, 0x0207, 0x0207, 0x0207, 0x0207, 0x0207,
                                             KindUnidentified}));
}

// In a patch WAD the bytes decide: D_RUNNIN holding a picture is a graphic, and MUS_X holding
// filler is a lump. In the main WAD the D_ and MUS_ names are enough to make all three music,
// while DPPISTOL with PC-sound bytes stays unidentified. DSPISTOL, NOISE and the 8-byte DSTINY
// come out the same in both WADs.
TEST_F(Identification, DataDecidesInPatchWadsOnly) {
    Bytes notMusic = PictureData(4, 4);
    Bytes pcSound = {0, 0, 3, 0, 1, 2, 3};
    Bytes wave = {3, 0, 0x11, 0x2B, 0, 0, 0, 0, 9, 9};
    TestWad wad;
    wad.entries = {WithData("D_E1M1", MusicData()),
                   WithData("D_RUNNIN", notMusic),
                   WithData("MUS_X", Filled("", 40).data),
                   WithData("DPPISTOL", pcSound),
                   Filled("DSPISTOL", 9),
                   WithData("NOISE", wave),
                   Filled("DSTINY", 8)};
    EXPECT_EQ(Kinds(wad, true),
              (std::vector<EntryKind>{KindMusic, KindGraphic, KindLump, KindSoundPc, KindSoundWave,
                                      KindSoundWave, KindUnidentified}));
    EXPECT_EQ(Kinds(wad, false),
              (std::vector<EntryKind>{KindMusic, KindMusic, KindMusic, KindUnidentified,
                                      KindSoundWave, KindSoundWave, KindUnidentified}));
}

// TEXTURE1, TEXTURE2 and PNAMES are known by name. The 9-byte RAWPATCH between the patch markers
// is a wall patch. WALL1, listed in the main PNAMES, is only a graphic here.
TEST_F(Identification, WallPatchesByMarkersOrByTheirPnamesName) {
    TestWad wad;
    wad.entries = {Filled("TEXTURE1", 40), Filled("TEXTURE2", 40),
                   Filled("PNAMES", 4),    Marker("PP_START"),
                   Filled("RAWPATCH", 9),  Marker("P1_START"),
                   Marker("P_END"),        WithData("WALL1", PictureData(8, 8)),
                   Filled("WALL2", 40)};
    const std::vector<EntryKind> kinds = Kinds(wad, true, PnamesData({"WALL1", "WALL2"}));
    // The PWAD's own (empty) PNAMES is used, so WALL1 is no wall patch.
    EXPECT_EQ(kinds,
              (std::vector<EntryKind>{KindTexture1, KindTexture2, KindPatchNames, KindMarker,
                                      KindPatch, KindMarker, KindMarker, KindGraphic, KindLump}));
    // Without its own PNAMES, the patch WAD is checked against the main one. The names match
    // without regard to case (wall1 makes WALL1 a patch). WALL2 is named there but is not a
    // picture, so it stays a lump.
    TestWad without;
    without.entries = {WithData("WALL1", PictureData(8, 8)), Filled("WALL2", 40),
                       WithData("OTHER", PictureData(8, 8))};
    EXPECT_EQ(Kinds(without, true, PnamesData({"wall1", "WALL2"})),
              (std::vector<EntryKind>{KindPatch, KindLump, KindGraphic}));
    EXPECT_EQ(PnamesCount(), 0); // the index is freed again
}

// TITLEPIC, STBAR and WIMAP0 are graphics by name even at 9 bytes, but FONTA_S is not. By shape, a
// 320×200 picture with offsets -4000 and 4000 passes. It fails with width 321, with a fourth
// argument of 4001, or with the 32-bit value at byte 8 set to 1000. An 8-byte entry stays
// unidentified.
TEST_F(Identification, GraphicsByNameOrByShape) {
    Bytes badColumn = PictureData(4, 4);
    PutInt32(badColumn, 8, 1000);
    Bytes tooWide = PictureData(4, 4);
    PutInt16(tooWide, 0, 321);
    Bytes farOffset = PictureData(4, 4, 0, 4001);
    TestWad wad;
    wad.entries = {Filled("TITLEPIC", 9),
                   Filled("FONTA_S", 9),
                   Filled("STBAR", 9),
                   Filled("WIMAP0", 9),
                   WithData("PIC", PictureData(320, 200, -4000, 4000)),
                   WithData("BADCOL", badColumn),
                   WithData("BROAD", tooWide),
                   WithData("FAR", farOffset),
                   Filled("SHORT", 8)};
    EXPECT_EQ(Kinds(wad, true),
              (std::vector<EntryKind>{KindGraphic, KindLump, KindGraphic, KindGraphic, KindGraphic,
                                      KindLump, KindLump, KindLump, KindUnidentified}));
}

TEST_F(Identification, NeedsAWadOpenForReadingOnly) {
    TestWad wad;
    wad.entries = {Filled("A", 4)};
    const std::string path = dir.Write("m.wad", BuildWadBytes(wad));
    // Each identifier ends with its own bug tag, so both are run, each in its own child.
    for (const auto& [patchWad, tag] : {std::pair{false, "IdnOeI"}, {true, "IdnOeP"}}) {
        // `patchWad` is captured by copy through an init-capture because a structured binding
        // cannot be named in a lambda capture before C++20.
        const ChildResult ended = RunInChild([&, patchWad = patchWad] {
            WadFile file;
            WadOpenModify(file, path.c_str());
            patchWad ? IdentifyPwad(file, nullptr, 0) : IdentifyIwad(file, nullptr, 0);
        });
        EXPECT_EQ(ended.exitCode, 246);
        EXPECT_EQ(ended.err, std::string("\nBug: *** ") + tag + " ***\nPlease report that bug.\n");
    }
}

// The name is passed as eight bytes padded with NULs; for non-sprite kinds the text depends on the
// kind alone, and a kind outside the known range (0x0C00) reads "unknown".
TEST(DescribeEntry, EveryKindHasItsText) {
    const std::pair<EntryKind, std::string> cases[] = {
        {KindMarker, "."},
        {0x0111, "DOOM/HT Level 1.1"},
        {0x0149, "DOOM/HT Level 4.9"},
        {0x0200, "DOOM2 Level 0"},
        {0x0263, "DOOM2 Level 99"},
        {KindLump, "Lump of raw data"},
        {KindTexture1, "List of textures"},
        {KindTexture2, "List of textures"},
        {KindPatchNames, "List of wall patches"},
        {KindSoundPc, "PC sound"},
        {KindSoundWave, "WAV sound"},
        {KindGraphic, "Graphic"},
        {KindPatch, "Wall patch"},
        {KindFlat, "Flat"},
        {KindMusic, "Music"},
        {KindUnidentified, "?"},
        {0x0C00, "unknown"},
    };
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ(DescribeEntry(kind, "NAME\0\0\0\0"), text) << kind;
    }
    // Sprite names split into a four-letter prefix, then frame and rotation pairs. A second pair
    // is described as the mirrored view, and rotation 0 means all directions. Rotation 9 gives
    // "?", and ART names are described as artifacts with their remaining four characters
    // right-aligned.
    const std::pair<std::string, std::string> sprites[] = {
        {"TROOA2A8", "Sprite TROO\tph:A FrRgt\tph:A FrLft inv."},
        {std::string("TROOA1\0\0", 8), "Sprite TROO\tph:A Front"},
        {std::string("PLAYN0\0\0", 8), "Sprite PLAY\tph:N All  "},
        {std::string("PLAYN9\0\0", 8), "Sprite PLAY\tph:N ?"},
        {"ARTIPWBK", "Artifact\tPWBK"},
        {std::string("ARTIPW\0\0", 8), "Artifact\t  PW"},
    };
    for (const auto& [name, text] : sprites) {
        EXPECT_EQ(DescribeEntry(KindSprite, name.data()), text) << name;
    }
}

// Markers show only with the full mask, sprites need SelectSprites, and flats need SelectFlats.
// Levels, music and unidentified entries pass any mask, even 0.
TEST(KindSelected, MarkersOnlyWhenEverythingIsSelected) {
    const SelectMask spritesOnly = SelectAll & ~SelectFlats;
    const SelectMask neither = SelectAll & ~SelectFlats & ~SelectSprites;
    struct Case {
        EntryKind kind;
        bool all, sprites, none;
    };
    const Case cases[] = {
        {KindMarker, true, false, false},     {KindSprite, true, true, false},
        {KindFlat, true, false, false},       {0x0111, true, true, true},
        {KindUnidentified, true, true, true}, {KindMusic, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindSelected(c.kind, SelectAll), c.all) << c.kind;
        EXPECT_EQ(KindSelected(c.kind, spritesOnly), c.sprites) << c.kind;
        EXPECT_EQ(KindSelected(c.kind, neither), c.none) << c.kind;
    }
    EXPECT_TRUE(KindSelected(KindUnidentified, 0));
}

class Listing : public Identification {
  protected:
    // The main WAD has a PNAMES listing WALL1, one level, a sprite section and a flat section, and
    // a 3-byte entry. Listings and patch-WAD checks in the tests below rely on these entries.
    std::string MainWad() {
        TestWad main;
        main.identification = "IWAD";
        main.entries = {Filled("PLAYPAL", 768),   WithData("PNAMES", PnamesData({"WALL1"})),
                        Marker("E1M1"),           Filled("THINGS", 10),
                        Marker("S_START"),        WithData("TROOA2A8", PictureData(4, 4)),
                        Marker("S_END"),          Marker("F_START"),
                        Filled("FLOOR0_1", 4096), Marker("F_END"),
                        Filled("DPPISTOL", 20),   Filled("X", 3)};
        return dir.Write("DOOM.WAD", BuildWadBytes(main));
    }
    // Runs in a child because listing ends the process on a fatal error; the test reads the exit
    // code and both output streams.
    ChildResult List(const std::string& mainPath, const char* pwad, SelectMask mask) {
        return RunInChild([&] { ListWadDirectory(mainPath.c_str(), pwad, mask); });
    }
};

// PNAMES lists as 12 bytes: a 4-byte count plus one 8-byte name. DPPISTOL in the main WAD is raw
// data, since only its bytes would make it a PC sound. X, at 3 bytes, shows as "?".
TEST_F(Listing, ListsEveryEntryWithSizeAndDescription) {
    const std::string main = MainWad();
    const ChildResult ended = List(main, nullptr, SelectAll);
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.out, "\nListing of WAD directory for " + main +
                             "\n\n"
                             "Entry\t      Size\tType\n\n"
                             "PLAYPAL        768\tLump of raw data\n"
                             "PNAMES          12\tList of wall patches\n"
                             "E1M1             0\tDOOM/HT Level 1.1\n"
                             "THINGS          10\tDOOM/HT Level 1.1\n"
                             "S_START          0\t.\n"
                             "TROOA2A8        28\tSprite TROO\tph:A FrRgt\tph:A FrLft inv.\n"
                             "S_END            0\t.\n"
                             "F_START          0\t.\n"
                             "FLOOR0_1      4096\tFlat\n"
                             "F_END            0\t.\n"
                             "DPPISTOL        20\tLump of raw data\n"
                             "X                3\t?\n");
}

// Clearing SelectFlats hides the flat and every marker line ("\t." lines). Clearing both sprite
// and flat bits also hides the sprite, while level lumps and unidentified entries remain.
TEST_F(Listing, SelectionHidesClassesAndMarkers) {
    const std::string main = MainWad();
    const std::string sprites = List(main, nullptr, SelectAll & ~SelectFlats).out;
    EXPECT_EQ(sprites.find("FLOOR0_1"), std::string::npos);
    EXPECT_EQ(sprites.find("\t.\n"), std::string::npos);
    EXPECT_NE(sprites.find("TROOA2A8"), std::string::npos);
    const std::string neither = List(main, nullptr, SelectAll & ~SelectFlats & ~SelectSprites).out;
    EXPECT_EQ(neither.find("TROOA2A8"), std::string::npos);
    EXPECT_NE(neither.find("THINGS"), std::string::npos);
    EXPECT_NE(neither.find("X                3\t?\n"), std::string::npos);
}

// Verbosity 2 adds one reading line per WAD and the identification progress. Only the patch WAD is
// listed. Its zero-filled DPPISTOL counts as a PC sound, and its WALL1 is a wall patch through the
// main WAD's PNAMES.
TEST_F(Listing, PatchWadIsListedWithItsOwnChecks) {
    const std::string main = MainWad();
    TestWad pwad;
    pwad.entries = {Filled("DPPISTOL", 20, 0), WithData("WALL1", PictureData(8, 8))};
    const std::string path = dir.Write("mine.wad", BuildWadBytes(pwad));
    const Bytes before = ReadFileBytes(path);
    const ChildResult ended = RunInChild([&] {
        SetVerbosity(2);
        ListWadDirectory(main.c_str(), path.c_str(), SelectAll);
    });
    EXPECT_EQ(ended.out, "Reading WAD " + main + ":\t(12 entries)\n" + "Reading WAD " + path +
                             ":\t(2 entries)\nPWAD entry identification...done\n"
                             "\nListing of WAD directory for " +
                             path +
                             "\n\nEntry\t      Size\tType\n\n"
                             "DPPISTOL        20\tPC sound\n"
                             "WALL1           48\tWall patch\n");
    // Listing must leave the patch WAD's bytes untouched.
    EXPECT_EQ(ReadFileBytes(path), before);
}

// The main WAD has no PNAMES, and that ends the run with exit code 251 before anything is listed.
TEST_F(Listing, MainWadWithoutPnamesIsFatal) {
    TestWad main;
    main.entries = {Filled("PLAYPAL", 768)};
    const std::string path = dir.Write("DOOM.WAD", BuildWadBytes(main));
    const ChildResult ended = List(path, nullptr, SelectAll);
    EXPECT_EQ(ended.exitCode, 251);
    EXPECT_EQ(ended.err, Framed("Can't find PNAMES in main WAD"));
}

} // namespace
