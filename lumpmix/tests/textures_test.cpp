/*
 * Tests the PNAMES index and the texture-table merger through their C-style calls. Each test feeds
 * raw lump bytes from the WAD builder to the loaders, writes the merged result into a fresh PWAD
 * and decodes it byte by byte. The MergeTables fixture resets run state around every test, and
 * Written captures one written entry. Fatal input and broken calling order are checked in a child
 * process through RunInChild, which compares the exit code and the exact standard-error text. The
 * texture tests follow the order the code requires: load PNAMES, init textures, then parse, select
 * and write.
 */
#include "base/messages.h"
#include "merge/textures.h"
#include "pnames/patch_names.h"
#include "shell/shell.h"
#include "testing/temp_dir.h"
#include "tests/run_program.h"
#include "tests/wad_builder.h"
#include "wad/wad_file.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Builds the exact stderr text expected for a fatal error, leading and trailing newline included,
// so any extra output makes the comparison fail.
std::string Framed(const std::string& text) {
    return "\nError: *** " + text + " ***\n";
}
// Builds the expected stderr for a calling-order failure: the tag in the framed line, followed by
// the request to report it.
std::string Bug(const std::string& tag) {
    return "\nBug: *** " + tag + " ***\nPlease report that bug.\n";
}

class MergeTables : public ::testing::Test {
  protected:
    void SetUp() override {
        // ResetRun runs in both SetUp and TearDown so an index or texture list loaded by one test
        // cannot leak into the next.
        ResetRun();
        SetVerbosity(0);
    }
    void TearDown() override { ResetRun(); }
    void Load(const Bytes& pnames) {
        PnamesLoad(pnames.data(), static_cast<std::int32_t>(pnames.size()));
    }
    void Parse(const Bytes& textures, const Bytes& pnames = {}) {
        // An empty pnames buffer is passed as a null pointer, so a parse without its own PNAMES
        // uses the loaded index numbers as they stand.
        TexturesParse(textures.data(), static_cast<std::int32_t>(textures.size()),
                      pnames.empty() ? nullptr : pnames.data(),
                      static_cast<std::int32_t>(pnames.size()));
    }
    // Runs `write` on a new WAD and returns the bytes it wrote after the
    // 32-byte header, checking the size it reported.
    Bytes Written(const std::function<std::int32_t(WadFile&)>& write) {
        // The process id plus a running counter gives each written file its own name, even when a
        // child process writes into the same directory.
        const std::string path =
            (dir.Path() / ("out" + std::to_string(getpid()) + "-" + std::to_string(outputs++)))
                .string();
        WadFile out;
        WadCreate(out, path.c_str(), WadKindPwad);
        const std::int32_t size = write(out);
        WadClose(out);
        // The file is read only after WadClose, so whatever the close writes is already in place.
        const Bytes bytes = ReadFileBytes(path);
        // Everything after byte 32 is taken as the entry, so the size check below holds only when
        // nothing follows the entry's data in the file.
        const Bytes entry(bytes.begin() + 32, bytes.end());
        EXPECT_EQ(static_cast<std::size_t>(size), entry.size());
        return entry;
    }
    std::string Name(const Bytes& bytes, std::size_t offset) {
        std::string name(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                         bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 8);
        // Names are 8 NUL-padded bytes, so cutting at the first NUL gives the stored name. A full
        // 8-character name has no NUL, find returns npos, and substr keeps all 8 bytes.
        return name.substr(0, name.find('\0'));
    }
    TempDir dir;
    int outputs = 0;
};

// Makes stem0 through stem(count-1); for example, Numbered("P", 3) gives P0, P1 and P2.
std::vector<std::string> Numbered(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(stem + std::to_string(i));
    }
    return names;
}

TEST_F(MergeTables, SmallOrEmptyPnamesGiveAnEmptyUsableIndex) {
    // The inputs are no bytes, a 4-byte buffer holding count 5 with no names after it, and a valid
    // lump with count 0; each must load as an empty index.
    for (const Bytes& data : {Bytes{}, Bytes{5, 0, 0, 0}, PnamesData({})}) {
        Load(data);
        EXPECT_EQ(PnamesCount(), 0);
        EXPECT_EQ(PnamesFind("WALL00_1"), -1);
        // The index is freed after each round so the next Load starts from nothing.
        PnamesFree();
    }
}

TEST_F(MergeTables, PnamesNamesAreNormalisedAndFoundInOrder) {
    Load(PnamesData({"wall00_1", "DOOR1", "door1"}));
    EXPECT_EQ(PnamesCount(), 3);
    // Names are upper-cased both on load and on lookup, and duplicates are kept. Find returns the
    // first match, so DOOR1 is at 1, not 2.
    EXPECT_EQ(PnamesFind("WALL00_1"), 0);
    EXPECT_EQ(PnamesFind("door1"), 1);
    // Lookup compares the whole name, so DOOR does not match DOOR1.
    EXPECT_EQ(PnamesFind("DOOR"), -1);
    // Add returns the index of a name already present instead of appending it again.
    EXPECT_EQ(PnamesAdd("Door1"), 1);
    EXPECT_EQ(PnamesAdd("new"), 3);
    char name[8];
    PnamesGet(name, 3);
    // Get fills all 8 bytes with NUL padding, so the comparison covers the padding too.
    EXPECT_EQ(std::string(name, 8), std::string("NEW\0\0\0\0\0", 8));
    const Bytes written = Written([](WadFile& out) { return PnamesWrite(out); });
    // The written lump keeps the duplicate and places the added name last, upper-cased.
    EXPECT_EQ(written, PnamesData({"WALL00_1", "DOOR1", "DOOR1", "NEW"}));
}

TEST_F(MergeTables, PnamesIndexGrowsPastItsFirstCapacity) {
    Load(PnamesData(Numbered("P", 10)));
    // 200 adds run far past the 10 loaded names, and each one must return the next index, 10 + i.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(PnamesAdd(("Q" + std::to_string(i)).c_str()), 10 + i);
    }
    EXPECT_EQ(PnamesFind("Q199"), 209);
}

TEST_F(MergeTables, BadPnamesDataIsFatal) {
    // tooMany claims 32768 names in an 8-byte buffer, pastEnd claims 3 names where 2 are present,
    // and negative claims -1. Each must end the process with its own message.
    Bytes tooMany = PnamesData({});
    PutInt32(tooMany, 0, 32768);
    tooMany.resize(8);
    Bytes pastEnd = PnamesData({"A", "B"});
    PutInt32(pastEnd, 0, 3);
    Bytes negative = PnamesData({"A"});
    PutInt32(negative, 0, -1);
    const std::pair<Bytes, std::string> cases[] = {{tooMany, "Too many patches"},
                                                   {pastEnd, "Wrong size of PNAMES entry"},
                                                   {negative, "Bad PNAMES entry"}};
    for (const auto& [data, message] : cases) {
        const ChildResult ended = RunInChild(
            [&data = data] { PnamesLoad(data.data(), static_cast<std::int32_t>(data.size())); });
        EXPECT_EQ(ended.exitCode, 251) << message;
        EXPECT_EQ(ended.err, Framed(message));
    }
}

TEST_F(MergeTables, BrokenCallingOrderIsABug) {
    char name[8];
    // Each case calls in an order the code rejects, and the child must exit with 246 and print
    // that case's tag.
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"PNMok", [] { PnamesFind("A"); }},
        {"PNMok", [] { PnamesAdd("A"); }},
        {"PNMok", [&] { PnamesGet(name, 0); }},
        {"PNMok", [] { PnamesFree(); }},
        {"PnmGP>",
         [&] {
             PnamesLoad(nullptr, 0);
             // The loaded index is empty, so index 0 lies outside it.
             PnamesGet(name, 0);
         }},
        {"TXUok", [] { TextureAdd("A", 1, 1); }},
        {"TXUok", [] { TexturesFree(); }},
        {"TXUTxC",
         [] {
             TexturesInit();
             // A patch is added right after init, before any texture exists to hold it.
             TexturePatchAdd(0, 0, 0);
         }},
        {"PnmGP>",
         [] {
             PnamesLoad(nullptr, 0);
             TexturesInit();
             TextureAdd("A", 1, 1);
             // Patch index 0 lies outside an empty PNAMES index, giving the same tag as the bad
             // Get above.
             TexturePatchAdd(0, 0, 0);
         }},
    };
    for (const auto& [tag, body] : cases) {
        const ChildResult ended = RunInChild(body);
        EXPECT_EQ(ended.exitCode, 246) << tag;
        EXPECT_EQ(ended.err, Bug(tag));
    }
    EXPECT_EQ(PnamesCount(), 0); // counting needs nothing loaded
}

TEST_F(MergeTables, PwadPatchesAreRenumberedIntoTheMergedIndex) {
    // The main index is MAIN0 to MAIN124 with slot 120 renamed SHARED. The PWAD's local indices 3
    // (shared) and 4 (FRESH) must map to 120 and to a new 125.
    std::vector<std::string> main = Numbered("MAIN", 125);
    main[120] = "SHARED";
    Load(PnamesData(main));
    TexturesInit();
    // Parsed without its own PNAMES, BASE keeps its patch indices 5 and 120 as they are.
    Parse(TextureData({{"BASE", 64, 128, {{0, 0, 5}, {32, 0, 120}}}}));
    const Bytes pwadPnames = PnamesData({"X0", "X1", "X2", "shared", "FRESH"});
    // Only names NEWTEX references are merged; X0 to X2 are not added, so the index ends at 126
    // names.
    Parse(TextureData({{"NEWTEX", 128, 64, {{-8, 4, 3}, {16, -4, 4}}}}), pwadPnames);
    EXPECT_EQ(PnamesFind("FRESH"), 125);

    const Bytes textures = Written([](WadFile& out) { return TexturesWrite(out); });
    ASSERT_EQ(GetInt32(textures, 0), 2);
    const std::size_t second = static_cast<std::size_t>(GetInt32(textures, 8));
    // The 4-byte count plus two 4-byte table slots put BASE at 12. BASE takes a 22-byte record
    // head plus 10 bytes per patch, 20 for two, so NEWTEX starts at 12 + 22 + 20 = 54.
    EXPECT_EQ(GetInt32(textures, 4), 12);
    EXPECT_EQ(second, 12u + 22 + 20);
    EXPECT_EQ(Name(textures, second), "NEWTEX");
    // Record fields: width at +12, height at +14, patch count at +20, then the first patch's x, y
    // and index at +22, +24 and +26.
    EXPECT_EQ(GetInt16(textures, second + 12), 128);
    EXPECT_EQ(GetInt16(textures, second + 14), 64);
    EXPECT_EQ(GetInt16(textures, second + 20), 2);
    EXPECT_EQ(GetInt16(textures, second + 22), -8);
    EXPECT_EQ(GetInt16(textures, second + 24), 4);
    // Local index 3 (shared) is renumbered by name to 120.
    EXPECT_EQ(GetInt16(textures, second + 26), 120);
    // The second patch's index sits at +36 (22 + 10 + 4); local index 4 (FRESH) becomes the newly
    // appended 125.
    EXPECT_EQ(GetInt16(textures, second + 36), 125);
    EXPECT_EQ(textures.size(), second + 22 + 20);

    const Bytes pnames = Written([](WadFile& out) { return PnamesWrite(out); });
    EXPECT_EQ(GetInt32(pnames, 0), 126);
    // Name slot i sits at byte 4 + 8 * i, so FRESH at 125 is at byte 1004.
    EXPECT_EQ(Name(pnames, 4 + 8 * 125), "FRESH");
}

TEST_F(MergeTables, LaterDefinitionReplacesAndMovesToTheEnd) {
    Load(PnamesData(Numbered("P", 4)));
    TexturesInit();
    Parse(TextureData({{"ALPHA", 64, 64, {{0, 0, 0}}},
                       {"BRAVO", 64, 64, {{0, 0, 1}}},
                       {"CHARLIE", 64, 64, {{0, 0, 2}}}}));
    // The warning is captured in a child at verbosity 3, leaving the parent untouched, and the
    // same parse is then repeated in the parent.
    const ChildResult said = RunInChild([this] {
        SetVerbosity(3);
        // The lower-case name still matches BRAVO, so the redefinition is found
        // case-insensitively.
        Parse(TextureData({{"bravo", 32, 16, {{1, 2, 3}, {4, 5, 3}}}}));
    });
    EXPECT_EQ(said.out, "Warning: Texture BRAVO is redefined\n");
    Parse(TextureData({{"bravo", 32, 16, {{1, 2, 3}, {4, 5, 3}}}}));

    const Bytes textures = Written([](WadFile& out) { return TexturesWrite(out); });
    ASSERT_EQ(GetInt32(textures, 0), 3);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back(Name(textures, static_cast<std::size_t>(GetInt32(textures, 4 + 4 * i))));
    }
    // BRAVO leaves its old slot and moves to the end, after CHARLIE.
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "CHARLIE", "BRAVO"}));
    // Slot 2 of the offset table is at byte 4 + 4 * 2 = 12.
    const auto bravo = static_cast<std::size_t>(GetInt32(textures, 12));
    // The fields come from the new definition: width 32, two patches, first patch index 3.
    EXPECT_EQ(GetInt16(textures, bravo + 12), 32);
    EXPECT_EQ(GetInt16(textures, bravo + 20), 2);
    EXPECT_EQ(GetInt16(textures, bravo + 26), 3);
}

// The game takes the first texture of a name from TEXTURE1 then TEXTURE2, so
// a definition in either table ends the earlier ones in both.
TEST_F(MergeTables, ALaterDefinitionReplacesTheEarlierInEitherTable) {
    Load(PnamesData(Numbered("P", 4)));
    TexturesInit();
    Parse(TextureData({{"ALPHA", 64, 64, {{0, 0, 0}}}, {"BRAVO", 64, 64, {{0, 0, 1}}}}));
    TexturesSelect(TextureList::Second);
    Parse(TextureData({{"CHARLIE", 64, 64, {{0, 0, 2}}}, {"DELTA", 64, 64, {{0, 0, 2}}}}));
    // ALPHA defined in the second table removes the one in the first.
    Parse(TextureData({{"ALPHA", 32, 32, {{0, 0, 3}}}}));
    TexturesSelect(TextureList::First);
    // DELTA defined in the first table removes the one in the second and lands at the end of the
    // first, after BRAVO.
    Parse(TextureData({{"DELTA", 16, 16, {{0, 0, 3}}}}));
    const auto names = [this](TextureList list) {
        // The selected table decides which list TexturesWrite emits.
        TexturesSelect(list);
        const Bytes textures = Written([](WadFile& out) { return TexturesWrite(out); });
        std::vector<std::string> written;
        for (int i = 0; i < GetInt32(textures, 0); ++i) {
            written.push_back(
                Name(textures, static_cast<std::size_t>(GetInt32(textures, 4 + 4 * i))));
        }
        return written;
    };
    EXPECT_EQ(names(TextureList::First), (std::vector<std::string>{"BRAVO", "DELTA"}));
    EXPECT_EQ(names(TextureList::Second), (std::vector<std::string>{"CHARLIE", "ALPHA"}));
}

TEST_F(MergeTables, WrittenRecordsCarryFixedFieldsAndDropEmptyTextures) {
    Load(PnamesData(Numbered("P", 2)));
    TexturesInit();
    // masked, column directory, step dir and colormap are set away from TextureData's defaults;
    // the written record must carry the defaults instead.
    TestTexture odd{"ODD", 16, 16, {{0, 0, 1}}, 0x12345678, 0x7654321, 9, 7};
    Parse(TextureData({odd, {"EMPTY", 8, 8, {}}}));
    // The record of ODD is written as a clean one would be; EMPTY is left out.
    const ChildResult ended = RunInChild([this] {
        const Bytes textures = Written([](WadFile& out) { return TexturesWrite(out); });
        Print("%s", textures == TextureData({{"ODD", 16, 16, {{0, 0, 1}}}}) ? "clean" : "odd");
    });
    EXPECT_EQ(ended.out, "clean");
    EXPECT_EQ(ended.err, "Warning: ** Ignored empty texture EMPTY **\n");
}

TEST_F(MergeTables, TextureListsWithoutTexturesAreWrittenAsAnEmptyListNotABug) {
    Load(PnamesData(Numbered("P", 1)));
    TexturesInit();
    Parse(TextureData({}));
    // Both parses add no textures, one without its own PNAMES and one with.
    Parse(TextureData({}), PnamesData({"Q"}));
    // The bound for an empty table is just the 4-byte count, and the write emits exactly a count
    // of zero.
    EXPECT_EQ(TexturesWriteBound(), 4);
    EXPECT_EQ(Written([](WadFile& out) { return TexturesWrite(out); }), TextureData({}));
}

TEST_F(MergeTables, LimitsOfTheTextureFields) {
    Load(PnamesData(Numbered("P", 3)));
    TexturesInit();
    // A texture 4096 square with 256 patches at offsets 4096 and -4096 must be accepted, and ZERO
    // shows that width and height 0 pass too.
    std::vector<TestPatchRef> many(256, TestPatchRef{4096, -4096, 2});
    Parse(TextureData({{"BIG", 4096, 4096, many}, {"ZERO", 0, 0, {{0, 0, 0}}}}));
    const Bytes textures = Written([](WadFile& out) { return TexturesWrite(out); });
    EXPECT_EQ(GetInt32(textures, 0), 2);
    // 12 bytes for the count and two slots, 2 * 22 for the record heads, and 257 patch refs of 10
    // bytes each.
    EXPECT_EQ(textures.size(), 12u + 2 * 22 + 257 * 10);
}

TEST_F(MergeTables, BadTextureDataIsFatal) {
    const Bytes pnames = PnamesData(Numbered("P", 3));
    // Builds a one-texture lump from a valid default with one field changed.
    auto with = [](std::function<void(TestTexture&)> change) {
        TestTexture texture{"T", 64, 64, {{0, 0, 0}}};
        change(texture);
        return TextureData({texture});
    };
    Bytes negativeCount = TextureData({});
    PutInt32(negativeCount, 0, -1);
    Bytes tooMany = TextureData({});
    PutInt32(tooMany, 0, 8193);
    Bytes tableOutside = TextureData({});
    // Count 2 in a 4-byte lump puts the offset table outside the data.
    PutInt32(tableOutside, 0, 2);
    Bytes recordOutside = with([](TestTexture&) {});
    // The record offset lands 21 bytes before the end, less than a 22-byte record head.
    PutInt32(recordOutside, 4, static_cast<std::int32_t>(recordOutside.size()) - 21);
    Bytes negativeOffset = with([](TestTexture&) {});
    PutInt32(negativeOffset, 4, -8);
    Bytes refsOutside = with([](TestTexture&) {});
    // Dropping the last byte cuts the final patch ref short.
    refsOutside.pop_back();
    Bytes pnamesShort = PnamesData({"A", "B"});
    // Two names minus one byte no longer match the size the count implies.
    pnamesShort.pop_back();
    Bytes pnamesNegative = PnamesData({"A"});
    PutInt32(pnamesNegative, 0, -2);
    struct Case {
        Bytes textures;
        Bytes pnames;
        std::string message;
    };
    const Case cases[] = {
        {negativeCount, {}, "Bad TEXTURE entry"},
        {tooMany, {}, "Too many TEXTUREs"},
        {Bytes{1, 0}, {}, "TEXTURE entry too small"},
        {tableOutside, {}, "TEXTURE entry too small"},
        {recordOutside, {}, "TEXTURE entry too small"},
        {negativeOffset, {}, "Bad TEXTURE entry"},
        {refsOutside, {}, "TEXTURE entry too small"},
        {with([](TestTexture& t) { t.width = 4097; }), {}, "texture width out of bound"},
        {with([](TestTexture& t) { t.width = -1; }), {}, "texture width out of bound"},
        {with([](TestTexture& t) { t.height = 4097; }), {}, "texture height out of bound"},
        {with([](TestTexture& t) { t.patches.assign(257, {}); }),
         {},
         "Too many patches in texture"},
        {with([](TestTexture& t) { t.patches[0].x = 4097; }), {}, "Bad Patch X offset"},
        {with([](TestTexture& t) { t.patches[0].y = -4097; }), {}, "Bad Patch Y offset"},
        {with([](TestTexture& t) { t.patches[0].patch = 3; }), {}, "Bad Patch index"},
        {with([](TestTexture& t) { t.patches[0].patch = -1; }), {}, "Bad Patch index"},
        {with([](TestTexture& t) { t.patches[0].patch = 2; }), PnamesData({"A", "B"}),
         "Bad Patch index"},
        {with([](TestTexture&) {}), pnamesShort, "Bad PNAMES format"},
        {with([](TestTexture&) {}), Bytes{1, 0}, "Bad PNAMES format"},
        {with([](TestTexture&) {}), pnamesNegative, "Bad PNAMES entry"},
    };
    for (const Case& c : cases) {
        const ChildResult ended = RunInChild([&] {
            // Each case first loads a valid 3-name index, so only the parsed bytes can cause the
            // failure.
            Load(pnames);
            TexturesInit();
            Parse(c.textures, c.pnames);
        });
        EXPECT_EQ(ended.exitCode, 251) << c.message;
        EXPECT_EQ(ended.err, Framed(c.message));
    }
}

} // namespace
