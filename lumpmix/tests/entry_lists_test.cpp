/*
 * Tests MergeEntryLists, which combines the directories of two WADs into one list of entries. Each
 * test writes two small WADs from KindEntry lists and builds a matching EntryKinds array from each
 * list. It then runs the merge in a child process that prints each merged entry through a describe
 * function; the parent reads the lines back together with the exit code and standard error. The
 * first WAD is passed with no mark and the second with ForeignMark, so Describe can tell each
 * entry's origin. The later tests build their expected lists with the Placed helpers, which model
 * the replace-in-place and move-to-the-end rules over thousands of entries.
 */
#include "base/memory.h"
#include "base/messages.h"
#include "ident/entry_lists.h"
#include "shell/shell.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"
#include "wad/wad_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One entry of a test WAD with the kind identification would give it.
struct KindEntry {
    std::string name;
    EntryKind kind;
    // These are the bytes of filler written for the entry: markers get 0, flats 4096, level
    // headers 1 and level lumps 8.
    std::int32_t size = 16;
};

KindEntry Mark(const std::string& name) {
    return {name, KindMarker, 0};
}
KindEntry Lump(const std::string& name) {
    return {name, KindLump};
}
KindEntry Sprite(const std::string& name) {
    return {name, KindSprite};
}
KindEntry Graphic(const std::string& name) {
    return {name, KindGraphic};
}
KindEntry Patch(const std::string& name) {
    return {name, KindPatch};
}
KindEntry Flat(const std::string& name) {
    // 4096 bytes is the size of a 64 by 64 flat.
    return {name, KindFlat, 4096};
}

// The block is the header followed by the first `lumps` names of the fixed list, so `lumps` must
// be at most 10.
std::vector<KindEntry> Level(const std::string& header, EntryKind kind, int lumps) {
    static const char* const lumpNames[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                            "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                            "REJECT", "BLOCKMAP"};
    // Headers hold no data in real WADs; one byte here tells them from the merge's markers.
    std::vector<KindEntry> block = {{header, kind, 1}};
    for (int i = 0; i < lumps; ++i) {
        block.push_back({lumpNames[i], kind, 8});
    }
    return block;
}

std::vector<KindEntry> Join(std::initializer_list<std::vector<KindEntry>> parts) {
    std::vector<KindEntry> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

using Names = std::vector<std::string>;

// The first two fields are plain ints so that cases can be written in braces; Merge casts them to
// FirstWad and FirstWadIs. The default {0, 1, SelectAll} is the setup the tests treat as merging
// over the main WAD, and IntoPwad differs from it only by the 0 in the second field.
struct MergeSetup {
    int firstSelectedOnly = 0;
    int firstIsIwad = 1;
    SelectMask mask = SelectAll;
};

// A merged entry as the tests compare it: name, and from which WAD it came
// ("1" or "2"; markers written by the merge, "-").
std::string Describe(const WadEntry& entry) {
    // strnlen is bounded at 8 because a name 8 characters long fills its field with no terminating
    // null.
    std::string name(entry.name, strnlen(entry.name, 8));
    // Entries whose start and size are both zero are shown by name alone; the expected lists show
    // the markers the merge writes this way.
    if (entry.start == 0 && entry.size == 0) {
        return name;
    }
    // Only the second WAD's entries carry ForeignMark in Merge, so "@2" means the entry came from
    // the second WAD.
    return name + (IsForeign(entry) ? "@2" : "@1");
}

class EntryListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRun();
        SetVerbosity(0);
    }
    void TearDown() override { ResetRun(); }

    // The file stores only names and filler bytes. The kinds travel separately through Kinds, so a
    // test can give any entry any kind, whatever its bytes are.
    std::string WriteWad(const std::string& file, const std::vector<KindEntry>& entries) {
        TestWad wad;
        for (const KindEntry& entry : entries) {
            wad.entries.push_back(Filled(entry.name, entry.size));
        }
        return dir.Write(file, BuildWadBytes(wad));
    }

    static EntryKinds Kinds(const std::vector<KindEntry>& entries) {
        // Slot i holds the kind of the i-th entry, in the same order as the WAD's directory.
        EntryKinds kinds = MemAllocBlock<EntryKind>(static_cast<std::int32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            kinds[i] = entries[i].kind;
        }
        return kinds;
    }

    // Runs the merge in a child process (warnings and internal bugs end up in
    // `err`); the merged directory, each entry described, in `names`.
    struct Outcome {
        int exitCode = -1;
        Names names;
        std::string err;
    };
    Outcome Merge(const std::vector<KindEntry>& first, const std::vector<KindEntry>& second,
                  const MergeSetup& setup = {},
                  std::string (*describe)(const WadEntry&) = Describe) {
        const std::string firstPath = WriteWad("first.wad", first);
        const std::string secondPath = WriteWad("second.wad", second);
        // Running the merge in a child lets a fatal error end only the child. The warnings and the
        // exit code, such as ExitFatal for an oversized directory, are then captured for the test
        // to check.
        const ChildResult ended = RunInChild([&] {
            WadFile a;
            WadFile b;
            WadOpenRead(a, firstPath.c_str());
            WadOpenRead(b, secondPath.c_str());
            const MemBlock<WadEntry> merged =
                MergeEntryLists(static_cast<FirstWad>(setup.firstSelectedOnly),
                                static_cast<FirstWadIs>(setup.firstIsIwad), setup.mask, a,
                                Kinds(first), 0, b, Kinds(second), ForeignMark);
            for (std::int32_t i = 0; i < merged.count; ++i) {
                // Each merged entry becomes one line on standard output, and the parent splits
                // ended.out on newlines to get the names back.
                std::printf("%s\n", describe(merged[i]).c_str());
            }
            WadClose(a);
            WadClose(b);
        });
        // Standard error is kept verbatim, so the tests compare warnings exactly.
        Outcome outcome{ended.exitCode, {}, ended.err};
        std::istringstream lines(ended.out);
        for (std::string line; std::getline(lines, line);) {
            outcome.names.push_back(line);
        }
        return outcome;
    }

    TempDir dir;
};

// Runs a merge of `first` and `second` and expects it to end normally without warnings.
#define EXPECT_MERGED(outcome, expected)                                                           \
    do {                                                                                           \
        const auto& merged_ = (outcome);                                                           \
        EXPECT_EQ(merged_.exitCode, 0) << merged_.err;                                             \
        EXPECT_EQ(merged_.err, "");                                                                \
        EXPECT_EQ(merged_.names, (expected));                                                      \
    } while (false)

const MergeSetup IntoPwad = {0, 0, SelectAll};

TEST_F(EntryListsTest, WritesListsInOrderWithSectionMarkers) {
    const std::vector<KindEntry> iwad = Join({
        {Lump("PLAYPAL")},
        Level("E1M1", KindLevelEpisode + 0x11, 2),
        {Mark("S_START"), Sprite("TROOA1"), Mark("S_END")},
        {Mark("P_START"), Mark("P1_START"), Patch("WALL1"), Mark("P1_END"), Mark("P_END")},
        {Mark("F_START"), Mark("F1_START"), Flat("FLOOR1"), Mark("F1_END"), Mark("F_END")},
    });
    const std::vector<KindEntry> pwad = {Lump("NEWLUMP"), Flat("FLOOR2"), Sprite("POSSA1")};
    // NEWLUMP lands after the level and before the sprite section, POSSA1 follows TROOA1 inside
    // S_START/S_END, and FLOOR2 follows FLOOR1 inside the F1 list.
    EXPECT_MERGED(Merge(iwad, pwad, IntoPwad),
                  (Names{"PLAYPAL@1", "E1M1@1",   "THINGS@1", "LINEDEFS@1", "NEWLUMP@2",
                         "S_START",   "TROOA1@1", "POSSA1@2", "S_END",      "P_START",
                         "P1_START",  "WALL1@1",  "P1_END",   "P_END",      "F_START",
                         "F1_START",  "FLOOR1@1", "FLOOR2@2", "F1_END",     "F_END"}));
}

TEST_F(EntryListsTest, EmptyListsWriteNoMarkersAndSecondSectionsFollowTheFirstWad) {
    struct Case {
        const char* what;
        std::vector<KindEntry> first;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"no patches, no flats", {Lump("A")}, {"A@1"}},
        {"P2 and F2 in the first WAD",
         {Mark("P_START"), Patch("W1"), Mark("P2_START"), Mark("P2_END"), Mark("P_END"),
          Mark("F_START"), Flat("FL"), Mark("F2_START"), Mark("F2_END"), Mark("F_END")},
         {"P_START", "P1_START", "W1@1", "P1_END", "P2_START", "P2_END", "P_END", "F_START",
          "F1_START", "FL@1", "F1_END", "F2_START", "F2_END", "F_END"}},
        {"F2 only",
         {Patch("W1"), Flat("FL"), Mark("F2_END")},
         {"P_START", "P1_START", "W1@1", "P1_END", "P_END", "F_START", "F1_START", "FL@1", "F1_END",
          "F2_START", "F2_END", "F_END"}},
        {"an unidentified P2_END counts too",
         {Patch("W1"), {"P2_END", KindUnidentified, 0}},
         {"P_START", "P1_START", "W1@1", "P1_END", "P2_START", "P2_END", "P_END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second WAD with nothing of a listed class changes no list.
        EXPECT_MERGED(Merge(c.first, {Mark("X_END")}, IntoPwad), c.expected);
    }
}

TEST_F(EntryListsTest, LevelsReplaceInPlaceBlockByBlockOrFollowTheOtherEntries) {
    const EntryKind e1m1 = KindLevelEpisode + 0x11;
    const std::vector<KindEntry> first = Join({Level("E1M1", e1m1, 10), {Lump("ENDOOM")}});
    auto described = [](const std::vector<KindEntry>& entries, const char* from) {
        Names names;
        for (const KindEntry& entry : entries) {
            names.push_back(entry.name + from);
        }
        return names;
    };
    // An 11-entry level replaces the whole listed block in place.
    Names whole = described(Level("E1M1", e1m1, 10), "@2");
    whole.push_back("ENDOOM@1");
    // The second WAD's 11 entries take the place of the first WAD's 11, and ENDOOM@1 stays after
    // them.
    EXPECT_MERGED(Merge(first, Level("E1M1", e1m1, 10)), whole);

    // A block of five replaces the first five listed entries of that level only.
    Names partial = described(first, "@1");
    // The header and four lumps come from the second WAD, so the first five descriptions change to
    // "@2"; the remaining six lumps and ENDOOM stay "@1".
    for (std::size_t i = 0; i < 5; ++i) {
        // Only the final '1' of "@1" is rewritten. This works because the replacing entries carry
        // the same names, in the same order, as the ones they replace.
        partial[i].back() = '2';
    }
    EXPECT_MERGED(Merge(first, Level("E1M1", e1m1, 4)), partial);

    // A longer block keeps the entries after the old level: its extra lumps go in between.
    const std::vector<KindEntry> shortLevel =
        Join({Level("E1M1", e1m1, 2), Level("E1M2", KindLevelEpisode + 0x12, 1)});
    Names longer = described(Level("E1M1", e1m1, 10), "@2");
    const Names following = {"E1M2@1", "THINGS@1"};
    longer.insert(longer.end(), following.begin(), following.end());
    // The old E1M1 has three entries and the new one eleven; all eleven go where the old three
    // stood, ahead of E1M2@1 and its THINGS@1.
    EXPECT_MERGED(Merge(shortLevel, Level("E1M1", e1m1, 10)), longer);
    // Also when the old level ends the list.
    EXPECT_MERGED(Merge(Level("E1M1", e1m1, 0), Level("E1M1", e1m1, 10)),
                  described(Level("E1M1", e1m1, 10), "@2"));

    // A new level is appended to the other entries as they stand at that moment.
    Names added = described(first, "@1");
    const Names tail = {"DEMO9@2", "E1M2@2", "THINGS@2", "LUMPX@2"};
    added.insert(added.end(), tail.begin(), tail.end());
    // Under IntoPwad, DEMO9, the new E1M2 block and LUMPX are appended in their own order after
    // all of the first WAD's entries.
    EXPECT_MERGED(
        Merge(first,
              Join({{Lump("DEMO9")}, Level("E1M2", KindLevelEpisode + 0x12, 1), {Lump("LUMPX")}}),
              IntoPwad),
        added);
}

TEST_F(EntryListsTest, NewSpriteFramesTakeOverTheSlotsTheyCover) {
    struct Case {
        Names listed;
        const char* added;
        Names expected;
    };
    // Traces: TROOA0 covers every rotation of frame A, so it removes TROOA1 and the A halves of
    // TROOA2A8 and TROOA3D7. TROOA3D7 survives as TROOD7@1, while POSSA1 stays and TROOA0@2 goes
    // last. Adding TROOA2 leaves TROOA2A8 as TROOA8. A rotated TROOA3 replaces a listed TROOA0
    // entirely. TROOA3 alongside TROOA1 and TROOA5 covers neither, so it is appended. TROOA7A3
    // covers both halves of TROOA3A7 and replaces it. A frame A covers nothing of frame B.
    const std::vector<Case> cases = {
        {{"TROOA1", "TROOB1"}, "TROOA1", {"TROOA1@2", "TROOB1@1"}},
        {{"TROOA1", "TROOA2A8", "TROOA3D7", "POSSA1"},
         "TROOA0",
         {"TROOD7@1", "POSSA1@1", "TROOA0@2"}},
        {{"TROOA2A8"}, "TROOA2", {"TROOA8@1", "TROOA2@2"}},
        {{"TROOA0"}, "TROOA3", {"TROOA3@2"}},
        {{"TROOA1", "TROOA5"}, "TROOA3", {"TROOA1@1", "TROOA5@1", "TROOA3@2"}},
        {{"TROOA3A7"}, "TROOA7A3", {"TROOA7A3@2"}},
        {{"TROOB0"}, "TROOA0", {"TROOB0@1", "TROOA0@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        std::vector<KindEntry> first = {Mark("S_START")};
        for (const std::string& name : c.listed) {
            first.push_back(Sprite(name));
        }
        first.push_back(Mark("S_END"));
        Names expected = {"S_START"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("S_END");
        EXPECT_MERGED(Merge(first, {Sprite(c.added)}, IntoPwad), expected);
    }
}

TEST_F(EntryListsTest, ASpriteThatTakesOverNothingIsWarnedAboutOnlyInTheMainWad) {
    const std::vector<KindEntry> first = {Sprite("TROOA1")};
    // This uses the default setup, which is the main WAD, where an added sprite frame covering no
    // listed frame is warned about.
    const Outcome iwad = Merge(first, {Sprite("TROOZ0")});
    EXPECT_EQ(iwad.exitCode, 0);
    EXPECT_EQ(iwad.err, "Warning: ** entry TROOZ0 might be ignored by DOOM. **\n");
    EXPECT_EQ(iwad.names, (Names{"S_START", "TROOA1@1", "TROOZ0@2", "S_END"}));
    EXPECT_MERGED(Merge(first, {Sprite("TROOZ0")}, IntoPwad),
                  (Names{"S_START", "TROOA1@1", "TROOZ0@2", "S_END"}));
    // A sprite with the same name as a listed one replaces it silently.
    EXPECT_MERGED(Merge(first, {Sprite("TROOA1")}), (Names{"S_START", "TROOA1@2", "S_END"}));
}

TEST_F(EntryListsTest, LumpsReplaceInTheMainWadAndMoveToTheEndElsewhere) {
    const std::vector<KindEntry> first = {Lump("A"), Lump("B"), Lump("C"), Lump("B")};
    const std::vector<KindEntry> second = {Lump("B"), Lump("D")};
    // Over the main WAD, B replaces only the first listed B in place, the later B@1 stays, and D
    // is appended with a warning.
    const Outcome iwad = Merge(first, second);
    EXPECT_EQ(iwad.err, "Warning: ** entry D might be ignored by DOOM. **\n");
    EXPECT_EQ(iwad.names, (Names{"A@1", "B@2", "C@1", "B@1", "D@2"}));
    // Into a PWAD, every B is removed, and B@2 and D@2 follow the remaining lumps.
    EXPECT_MERGED(Merge(first, second, IntoPwad), (Names{"A@1", "C@1", "B@2", "D@2"}));
    // Appending sprites and flats to a PWAD moves its lumps too.
    EXPECT_MERGED(Merge(first, second, {1, 1, SelectAll}), (Names{"B@2", "D@2"}));
}

TEST_F(EntryListsTest, AGraphicNamedLikeASpriteReplacesItWhenTheSecondWadHasNoSprites) {
    const std::vector<KindEntry> first = {Mark("S_START"), Sprite("TROOA1"), Sprite("TROOB1"),
                                          Mark("S_END")};
    // The second WAD has no sprites, so its TROOB1 graphic replaces the sprite of that name inside
    // the section, while TITLE2 stays a graphic ahead of S_START.
    EXPECT_MERGED(Merge(first, {Graphic("TROOB1"), Graphic("TITLE2")}),
                  (Names{"TITLE2@2", "S_START", "TROOA1@1", "TROOB1@2", "S_END"}));
    // With a sprite of its own, the second WAD's graphics stay graphics.
    EXPECT_MERGED(Merge(first, {Graphic("TROOB1"), Sprite("TROOA1")}, IntoPwad),
                  (Names{"TROOB1@2", "S_START", "TROOA1@2", "TROOB1@1", "S_END"}));
    // And so they do when sprites are not selected.
    EXPECT_MERGED(Merge(first, {Graphic("TROOB1")}, {0, 0, SelectAll & ~SelectSprites}),
                  (Names{"TROOB1@2", "S_START", "TROOA1@1", "TROOB1@1", "S_END"}));
}

TEST_F(EntryListsTest, AReplacedFlatKeepsItsPlaceSoThatItsAnimationStaysWhole) {
    const std::vector<KindEntry> first = {Flat("NUKAGE1"), Flat("NUKAGE2"), Flat("NUKAGE3"),
                                          Flat("FLOOR1")};
    // NUKAGE2@2 keeps NUKAGE2's slot between NUKAGE1 and NUKAGE3, and the new FLOOR9 is appended
    // at the end of the F1 list.
    EXPECT_MERGED(Merge(first, {Flat("NUKAGE2"), Flat("FLOOR9")}),
                  (Names{"F_START", "F1_START", "NUKAGE1@1", "NUKAGE2@2", "NUKAGE3@1", "FLOOR1@1",
                         "FLOOR9@2", "F1_END", "F_END"}));
    // Where the lists cannot keep an animation whole, the merge says which.
    struct Case {
        const char* what;
        std::vector<KindEntry> first;
        std::vector<KindEntry> second;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"first flat after the last",
         {Flat("NUKAGE3"), Flat("FLOOR1")},
         {Flat("NUKAGE1")},
         "Warning: ** Flat NUKAGE1 cuts the animation NUKAGE1 to NUKAGE3: the game will not "
         "start **\n"},
        {"last flat missing",
         {Flat("FLOOR1")},
         {Flat("LAVA1")},
         "Warning: ** Flat LAVA1 cuts the animation LAVA1 to LAVA4: the game will not start **\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The warning text is compared exactly, and the exit code stays 0, so a cut animation does
        // not stop the merge.
        const Outcome cut = Merge(c.first, c.second, IntoPwad);
        EXPECT_EQ(cut.exitCode, 0);
        EXPECT_EQ(cut.err, c.warning);
    }
}

TEST_F(EntryListsTest, EveryEntryIsKeptWithItsNeighbours) {
    static constexpr EntryKind map01 = KindLevelMap + 1;
    const auto level = [](std::initializer_list<const char*> lumps) {
        std::vector<KindEntry> block = {{"MAP01", map01, 1}};
        for (const char* lump : lumps) {
            block.push_back({lump, map01, 8});
        }
        return block;
    };
    const std::vector<KindEntry> binary = level({"THINGS", "LINEDEFS", "SIDEDEFS"});
    const std::vector<KindEntry> text = level({"TEXTMAP", "ZNODES", "DIALOGUE", "ENDMAP"});
    struct Case {
        const char* what;
        std::vector<KindEntry> first;
        std::vector<KindEntry> second;
        Names expected;
    };
    // In the unknown-namespace case, the second WAD's C_START to C_END contents merge into the
    // first WAD's section by name: WATERMAP is replaced there and FOGMAP joins it. B, its B_START
    // block and A keep their own order after the section.
    const std::vector<Case> cases = {
        {"entries too small to identify",
         {Lump("A"), {"DSPEDTH", KindUnidentified, 4}},
         {{"DPSAWIDL", KindUnidentified, 5}},
         {"A@1", "DSPEDTH@1", "DPSAWIDL@2"}},
        {"empty third sections",
         {Patch("W1"), Mark("P3_START"), Mark("P3_END"), Flat("FL"), Mark("F3_START"),
          Mark("F3_END")},
         {Mark("X_END")},
         {"P_START", "P1_START", "W1@1", "P1_END", "P3_START", "P3_END", "P_END", "F_START",
          "F1_START", "FL@1", "F1_END", "F3_START", "F3_END", "F_END"}},
        {"unknown namespaces, merged by name",
         {{"C_START", KindUnidentified, 0},
          Lump("WATERMAP"),
          {"C_END", KindUnidentified, 0},
          Lump("A")},
         {Lump("B"),
          {"C_START", KindUnidentified, 0},
          Lump("FOGMAP"),
          Lump("WATERMAP"),
          {"C_END", KindUnidentified, 0},
          {"B_START", KindUnidentified, 0},
          Graphic("M_AMMO"),
          {"B_END", KindUnidentified, 0}},
         {"C_START", "WATERMAP@2", "FOGMAP@2", "C_END", "A@1", "B@2", "B_START@2", "M_AMMO@2",
          "B_END@2"}},
        {"a level with scripts",
         binary,
         level({"THINGS", "LINEDEFS", "SIDEDEFS", "BEHAVIOR"}),
         {"MAP01@2", "THINGS@2", "LINEDEFS@2", "SIDEDEFS@2", "BEHAVIOR@2"}},
        {"a text level over a binary one",
         Join({binary, {Lump("A")}}),
         text,
         {"MAP01@2", "TEXTMAP@2", "ZNODES@2", "DIALOGUE@2", "ENDMAP@2", "A@1"}},
        {"a binary level over a text one",
         Join({text, {Lump("A")}}),
         binary,
         {"MAP01@2", "THINGS@2", "LINEDEFS@2", "SIDEDEFS@2", "A@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_MERGED(Merge(c.first, c.second, IntoPwad), c.expected);
    }
}

TEST_F(EntryListsTest, TheSelectionDecidesWhatEachWadBrings) {
    const std::vector<KindEntry> first = {Lump("PLAYPAL"), Sprite("TROOA1"), Flat("FLOOR1")};
    const std::vector<KindEntry> second = {Lump("NEWLUMP"), Sprite("TROOB1"), Flat("FLOOR2")};
    const SelectMask spritesOnly = SelectAll & ~SelectFlats;
    const SelectMask flatsOnly = SelectAll & ~SelectSprites;
    struct Case {
        const char* what;
        MergeSetup setup;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"append, sprites only",
         {1, 0, spritesOnly},
         {"NEWLUMP@2", "S_START", "TROOA1@1", "TROOB1@2", "S_END"}},
        {"append, flats only",
         {1, 0, flatsOnly},
         {"NEWLUMP@2", "F_START", "F1_START", "FLOOR1@1", "FLOOR2@2", "F1_END", "F_END"}},
        {"append, neither", {1, 0, SelectAll & ~SelectSprites & ~SelectFlats}, {"NEWLUMP@2"}},
        // A whole base WAD keeps the class that was not selected.
        {"merge, sprites only",
         {0, 0, spritesOnly},
         {"PLAYPAL@1", "NEWLUMP@2", "S_START", "TROOA1@1", "TROOB1@2", "S_END", "F_START",
          "F1_START", "FLOOR1@1", "F1_END", "F_END"}},
        {"merge, flats only",
         {0, 0, flatsOnly},
         {"PLAYPAL@1", "NEWLUMP@2", "S_START", "TROOA1@1", "S_END", "F_START", "F1_START",
          "FLOOR1@1", "FLOOR2@2", "F1_END", "F_END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_MERGED(Merge(first, second, c.setup), c.expected);
    }
}

TEST_F(EntryListsTest, MarksStayOnTheMarkedWadsDirectory) {
    WadFile a;
    WadFile b;
    WadOpenRead(a, WriteWad("a.wad", {Lump("A")}).c_str());
    WadOpenRead(b, WriteWad("b.wad", {Lump("B")}).c_str());
    // The starts are read before the merge because the merge writes the mark into the marked WAD's
    // own directory.
    const std::int32_t startA = a.dir[0].start;
    const std::int32_t startB = b.dir[0].start;
    const MemBlock<WadEntry> merged =
        MergeEntryLists(FirstWad::Whole, FirstWadIs::Pwad, SelectAll, a, Kinds({Lump("A")}),
                        ForeignMark, b, Kinds({Lump("B")}), 0);
    const std::int32_t count = merged.count;
    ASSERT_EQ(count, 2);
    // The mark is ORed into a's directory entry and copied into the merged entry, while b's start
    // is left untouched.
    EXPECT_EQ(static_cast<std::uint32_t>(a.dir[0].start),
              static_cast<std::uint32_t>(startA) | ForeignMark);
    EXPECT_EQ(merged[0].start, a.dir[0].start);
    EXPECT_EQ(b.dir[0].start, startB);
    EXPECT_EQ(merged[1].start, startB);
    WadClose(a);
    WadClose(b);
}

TEST_F(EntryListsTest, AMergedDirectoryOver8191EntriesIsBadInputNotABug) {
    auto lumps = [](int from, int n) {
        std::vector<KindEntry> entries;
        for (int i = from; i < from + n; ++i) {
            entries.push_back({"L" + std::to_string(i), KindLump, 1});
        }
        return entries;
    };
    // 8179 + 7 lumps and one flat with its four markers: 8191 entries, as many
    // as the reader takes.
    std::vector<KindEntry> first = lumps(0, 8179);
    first.push_back(Flat("FLOOR1"));
    const Outcome exact = Merge(first, lumps(8179, 7), IntoPwad);
    EXPECT_EQ(exact.exitCode, 0) << exact.err;
    EXPECT_EQ(exact.names.size(), 8191u);
    EXPECT_EQ(exact.names.back(), "F_END");
    const Outcome over = Merge(first, lumps(8179, 8), IntoPwad);
    // An oversized directory ends the child with ExitFatal and an error message, rather than as an
    // internal bug.
    EXPECT_EQ(over.exitCode, ExitFatal);
    EXPECT_EQ(over.err, "\nError: *** Merged directory too big (8192 entries, at most 8191) ***\n");
}

// A merged entry with its place in the WAD it came from, for WADs whose
// entries all hold 16 bytes: "L0007@1#19" is the 20th entry of the first WAD.
std::string DescribePlace(const WadEntry& entry) {
    if (entry.start == 0 && entry.size == 0) {
        return Describe(entry);
    }
    // The formula assumes data starts right after a 12-byte header and runs in directory order at
    // 16 bytes an entry, so entry i starts at 12 + 16 * i. A start of 316 shows as #19.
    // UnmarkedStart drops ForeignMark first.
    return Describe(entry) + "#" + std::to_string((UnmarkedStart(entry) - 12) / 16);
}

// The rules of the lists, one entry at a time, over what each WAD holds.
struct Placed {
    std::string name;  // in capitals, as a WAD's names are read
    std::string shown; // as DescribePlace shows it
};

// Names are uppercased to match how the merge compares them, and "#i" matches DescribePlace's
// place of entry i in its WAD.
std::vector<Placed> PlacedEntries(const std::vector<KindEntry>& entries, char wad) {
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string upper = entries[i].name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        placed.push_back({upper, upper + "@" + wad + "#" + std::to_string(i)});
    }
    return placed;
}

Names Shown(const std::vector<Placed>& list) {
    Names names;
    for (const Placed& entry : list) {
        names.push_back(entry.shown);
    }
    return names;
}

// Each new entry takes the place of the first of its namesakes, or goes at the end.
std::vector<Placed> ReplacedInPlace(std::vector<Placed> list, const std::vector<Placed>& added) {
    for (const Placed& entry : added) {
        // Only the first namesake is replaced; any later duplicates in the list stay where they
        // are.
        const auto same = std::find_if(list.begin(), list.end(), [&entry](const Placed& listed) {
            return listed.name == entry.name;
        });
        if (same != list.end()) {
            *same = entry;
        } else {
            list.push_back(entry);
        }
    }
    return list;
}

// Each new entry removes all its namesakes and goes at the end.
std::vector<Placed> MovedToTheEnd(std::vector<Placed> list, const std::vector<Placed>& added) {
    for (const Placed& entry : added) {
        // Every namesake is removed, including one added earlier from the same second WAD, so
        // among duplicates in the second WAD the last one is kept.
        std::erase_if(list, [&entry](const Placed& listed) { return listed.name == entry.name; });
        list.push_back(entry);
    }
    return list;
}

TEST_F(EntryListsTest, ThousandsOfEntriesKeepTheRulesOfTheirLists) {
    // Names drawn from a few hundred, many entries to a name, some spelt in
    // small letters (one name with its capitals); the places show which of
    // the namesakes was kept.
    const auto entries = [](EntryKind kind, int count, int seed, int names) {
        std::vector<KindEntry> made;
        for (int i = 0; i < count; ++i) {
            // n runs from 0 to names - 1, so 3000 entries over 400 names repeat each name several
            // times.
            const int n = (i * 7919 + seed) % names;
            char name[16];
            // Only the first letter varies in case, so "n0012" and "N0012" become namesakes once
            // they are uppercased.
            std::snprintf(name, sizeof name, "%c%04d", (i * 31 + seed) % 3 == 0 ? 'n' : 'N', n);
            made.push_back({name, kind, 16});
        }
        return made;
    };
    struct Case {
        const char* what;
        EntryKind kind;
        MergeSetup setup;
        // The rule is applied to the Placed lists of both WADs to give the expected order, and
        // written then adds whatever markers the class's list gets.
        std::vector<Placed> (*rule)(std::vector<Placed>, const std::vector<Placed>&);
        Names (*written)(const Names&);
    };
    const auto asIs = [](const Names& names) { return names; };
    const auto asFlats = [](const Names& names) {
        Names all = {"F_START", "F1_START"};
        all.insert(all.end(), names.begin(), names.end());
        all.insert(all.end(), {"F1_END", "F_END"});
        return all;
    };
    const std::vector<Case> cases = {
        {"lumps into a PWAD move to the end", KindLump, IntoPwad, MovedToTheEnd, asIs},
        {"flats keep their places", KindFlat, {}, ReplacedInPlace, asFlats},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second WAD brings names of its own as well.
        const std::vector<KindEntry> first = entries(c.kind, 3000, 1, 400);
        const std::vector<KindEntry> second = entries(c.kind, 2000, 2, 500);
        const Names expected =
            c.written(Shown(c.rule(PlacedEntries(first, '1'), PlacedEntries(second, '2'))));
        EXPECT_MERGED(Merge(first, second, c.setup, DescribePlace), expected);
    }
    // Over the main WAD lumps take their namesakes' places too (the new ones
    // are warned about).
    const std::vector<KindEntry> first = entries(KindLump, 3000, 1, 400);
    const std::vector<KindEntry> second = entries(KindLump, 2000, 5, 500);
    // The default setup merges over the main WAD; the warnings for new lumps are expected, so err
    // is not compared.
    const Outcome overMain = Merge(first, second, {}, DescribePlace);
    EXPECT_EQ(overMain.exitCode, 0) << overMain.err;
    EXPECT_EQ(overMain.names,
              Shown(ReplacedInPlace(PlacedEntries(first, '1'), PlacedEntries(second, '2'))));
}

TEST_F(EntryListsTest, ThousandsOfSpriteFramesTakeOverTheRotationsTheyCover) {
    // 100 sprites of four frames in eight rotations each; then frames drawn
    // once for all rotations, many of them twice.
    std::vector<KindEntry> first;
    // This gives 100 * 4 * 8 = 3200 rotated frames, and each name fills all eight characters.
    for (int sprite = 0; sprite < 100; ++sprite) {
        for (char frame = 'A'; frame <= 'D'; ++frame) {
            for (char rotation = '1'; rotation <= '8'; ++rotation) {
                char name[16];
                std::snprintf(name, sizeof name, "S%03d%c%c", sprite, frame, rotation);
                first.push_back({name, KindSprite, 16});
            }
        }
    }
    std::vector<KindEntry> second;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // Every name ends in rotation 0, so each one covers all eight rotations of one frame of
        // one sprite.
        std::snprintf(name, sizeof name, "S%03d%c0", i * 37 % 100, 'A' + i % 4);
        second.push_back({name, KindSprite, 16});
    }
    // A frame already listed under its own name takes its place; else it takes
    // the place of every rotation of that frame of its sprite, at the end.
    std::vector<Placed> list = PlacedEntries(first, '1');
    for (const Placed& frame : PlacedEntries(second, '2')) {
        const auto same = std::find_if(list.begin(), list.end(), [&frame](const Placed& listed) {
            return listed.name == frame.name;
        });
        if (same != list.end()) {
            *same = frame;
            continue;
        }
        std::erase_if(list, [&frame](const Placed& listed) {
            // The first five characters are the sprite's four and the frame letter, so this drops
            // every rotation of that frame. An exact repeat of an added frame was already caught
            // by the find above.
            return listed.name.compare(0, 5, frame.name, 0, 5) == 0;
        });
        list.push_back(frame);
    }
    Names expected = {"S_START"};
    const Names frames = Shown(list);
    expected.insert(expected.end(), frames.begin(), frames.end());
    expected.push_back("S_END");
    EXPECT_MERGED(Merge(first, second, IntoPwad, DescribePlace), expected);
}

} // namespace
