/*
 * Tests saving and loading patches against the global game tables. Each test picks a game version,
 * fills the tables with a seeded byte pattern, then writes a patch or builds a patch image by hand
 * in a temporary patch directory. It then checks byte offsets, outcome kinds and messages, and
 * whether the tables took the patch or stayed exactly as they were. The fixture resets the run
 * around every test, points the patch directory at a fresh temporary directory, and installs a
 * hook that records notices. Helpers build format-4 images (text header, release byte at 28,
 * format byte at 29) and old-format images (byte 0 is 12, byte 1 is the format).
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "patch/patch_file.h"
#include "settings/editor_settings.h"
#include "startup/run_editor.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/le_bytes.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"
#include "test_files.h"

namespace {

// Notices passed to RecordNotice, kept so tests can count and read them; SetUp clears it, and the
// release test also clears it for each case.
std::vector<std::string> notices;

// Installed through SetPatchNoticeFunction; a notice whose kind is not Ok fails the running test,
// and every message is stored either way.
void RecordNotice(const Outcome& notice) {
    EXPECT_EQ(notice.kind, OutcomeKind::Ok);
    notices.push_back(notice.message);
}

// Fills every table with bytes that differ by table, position and `seed`.
void FillTables(int seed) {
    GameTables& tables = Tables();
    int table = 0;
    // The table index counts in the order listed, so with seed 1 byte 2 of sounds (table 1) is 2*7
    // + 31 + 1 = 46; larger values wrap when cast to a byte.
    for (auto* bytes : {&tables.things, &tables.sounds, &tables.frames, &tables.sprites,
                        &tables.maxAmmo, &tables.ammoPerItem, &tables.weapons, &tables.text}) {
        for (std::size_t i = 0; i < bytes->size(); ++i) {
            (*bytes)[i] =
                static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(table * 31 + seed));
        }
        ++table;
    }
}

// Compares all eight tables, which lets the refusal tests prove a rejected patch wrote nothing at
// all.
bool SameTables(const GameTables& a, const GameTables& b) {
    return a.things == b.things && a.sounds == b.sounds && a.frames == b.frames &&
           a.sprites == b.sprites && a.maxAmmo == b.maxAmmo && a.ammoPerItem == b.ammoPerItem &&
           a.weapons == b.weapons && a.text == b.text;
}

// Serialises one table as the current profile lays out its section, so comparisons follow that
// profile's layout and size rather than the whole vector.
std::vector<std::uint8_t> SectionImage(TableId id) {
    const TableSection section = SectionOf(Tables(), CurrentProfile(), id);
    std::vector<std::uint8_t> image(SectionBytes(section));
    SectionToBytes(section, image);
    return image;
}

// A format-4 patch image of profile 1's size: header, release, format, then
// the tables as a byte pattern.
std::vector<std::uint8_t> Format4(int release, int format, const char* version = "2.0",
                                  std::size_t size = 66874) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A pattern unlike FillTables' output, so any section taken from the image visibly changes
        // the tables.
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    // With "2.0" the header is 28 characters, so the release byte lands just after it at 28.
    const std::string header = std::string("Patch File for Quandrel v") + version;
    std::copy(header.begin(), header.end(), bytes.begin());
    // Grows the vector to at least 30 bytes so indexes 28 and 29 can be written, then shrinks it
    // back; with size 29 the format byte is cut off, giving the "header without format byte" case.
    bytes.resize(std::max<std::size_t>(size, 30));
    bytes[28] = static_cast<std::uint8_t>(release);
    bytes[29] = static_cast<std::uint8_t>(format);
    bytes.resize(size);
    return bytes;
}

// Zero-filled so that every copied table entry is 0 unless a test writes it; the default 23626
// bytes equals the profile-0 save size checked in the round-trip test.
std::vector<std::uint8_t> OldFormat(int format, std::size_t size = 23626) {
    std::vector<std::uint8_t> bytes(size, 0);
    bytes[0] = 12;
    bytes[1] = static_cast<std::uint8_t>(format);
    return bytes;
}

// Sets the profile from the version's table entry before the version code; the release-12 test
// sets only the profile to show what a mismatch does.
void UseVersion(int versionCode) {
    SetCurrentProfileIndex(GameVersions[static_cast<std::size_t>(versionCode)].profileIndex);
    SetCurrentVersionCode(versionCode);
}

class PatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // ResetRun must succeed before patchdir is set, so the temporary directory is the one in
        // force for the test.
        ASSERT_TRUE(ResetRun());
        Settings().patchdir = dir.Path().string();
        notices.clear();
        SetPatchNoticeFunction(RecordNotice);
    }
    // Resetting again keeps a test's version, settings and notice hook from reaching the next
    // test.
    void TearDown() override { ASSERT_TRUE(ResetRun()); }

    // Saved and loaded messages name this joined path, so expected messages are built with it.
    std::string Full(const std::string& name) const { return dir / name; }

    TempDir dir;
};

} // namespace

TEST_F(PatchTest, Profile1PatchLayout) {
    UseVersion(1);
    FillTables(1);
    // Overwrite::Ask is enough here because p.qvr does not exist yet.
    const Outcome saved = SavePatch("p.qvr", Overwrite::Ask);
    ASSERT_EQ(saved.kind, OutcomeKind::Ok);
    EXPECT_EQ(saved.message, "Patch file " + Full("p.qvr") + " written.");
    const std::vector<std::uint8_t> bytes = ReadFileBytes(Full("p.qvr"));
    ASSERT_EQ(bytes.size(), 66874u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 28), "Patch File for Quandrel v2.0");
    EXPECT_EQ(bytes[28], 16);
    EXPECT_EQ(bytes[29], 4);
    const GameTables& t = Tables();
    // A 30-byte header, then 92-byte thing records: record 136's field at 88 sits at 30 + 92*136 +
    // 88, and 137 records end at 12634, where maxAmmo begins.
    EXPECT_EQ(ReadLe32(bytes, 30 + 92 * 136 + 88), ThingValue(t, 136, ThingField::respawnFrame));
    EXPECT_EQ(ReadLe32(bytes, 12634), MaxAmmo(t, 0));
    // Four 4-byte maxAmmo entries span 12634 to 12650, and ammoPerItem covers another 16 bytes up
    // to 12666.
    EXPECT_EQ(ReadLe32(bytes, 12650), AmmoPerItem(t, 0));
    EXPECT_EQ(ReadLe32(bytes, 12666), WeaponValue(t, 0, 0));
    // Weapons fill 12882 - 12666 = 216 bytes, nine 24-byte records; frames then run to 39930, 966
    // records of 28 bytes.
    EXPECT_EQ(ReadLe32(bytes, 12882), FrameValue(t, 0, 0));
    EXPECT_EQ(ReadLe32(bytes, 39930), SoundValue(t, 0, 0));
    EXPECT_EQ(ReadLe32(bytes, 43782), SpritePointer(t, 0));
    // Sprites fill 43782 to 44334 (138 pointers); the text block takes the last 22540 bytes, so
    // the file's last byte is text[22539].
    EXPECT_EQ(bytes[44334], t.text[0]);
    EXPECT_EQ(bytes.back(), t.text[22539]);
}

TEST_F(PatchTest, SaveThenLoadRestoresTheTablesInEveryRelease) {
    for (int versionCode = 0; versionCode < GameVersionCount; ++versionCode) {
        SCOPED_TRACE("version " + std::to_string(versionCode));
        // Profiles are reset for each version so state changed by an earlier pass cannot shape
        // this save.
        ResetVersionProfiles();
        UseVersion(versionCode);
        FillTables(versionCode);
        const std::string name = "round" + std::to_string(versionCode) + ".qvr";
        const Outcome written = SavePatch(name, Overwrite::Ask);
        ASSERT_EQ(written.kind, OutcomeKind::Ok) << written.message;
        // Indexed by version code; version 0 writes the old 23626-byte layout, and version 2
        // writes 80 bytes fewer than versions 1 and 3.
        const std::size_t expectedSize[] = {23626, 66874, 66794, 66874};
        EXPECT_EQ(ReadFileBytes(Full("round" + std::to_string(versionCode) + ".qvr")).size(),
                  expectedSize[versionCode]);
        const bool full = versionCode != 0;
        std::vector<std::vector<std::uint8_t>> saved;
        // Images are saved in this order, so indexes 5, 6 and 7 below are sounds, sprites and
        // text.
        for (TableId id :
             {TableId::Things, TableId::MaxAmmo, TableId::AmmoPerItem, TableId::Weapons,
              TableId::Frames, TableId::Sounds, TableId::Sprites, TableId::Text}) {
            saved.push_back(SectionImage(id));
        }
        // A different seed before loading makes a load that restored nothing fail the comparisons.
        FillTables(100 + versionCode);
        // Taken after the refill: a profile-0 load must leave the sounds as refilled, not as
        // saved.
        const std::vector<std::uint8_t> unsavedSounds = SectionImage(TableId::Sounds);
        const Outcome loaded = LoadPatch(name, PatchCaller::Editor);
        ASSERT_EQ(loaded.kind, OutcomeKind::Ok) << loaded.message;
        EXPECT_EQ(loaded.message,
                  "Patch file " + Full("round" + std::to_string(versionCode) + ".qvr") + " read.");
        int index = 0;
        for (TableId id : {TableId::Things, TableId::MaxAmmo, TableId::AmmoPerItem,
                           TableId::Weapons, TableId::Frames}) {
            EXPECT_EQ(SectionImage(id), saved[static_cast<std::size_t>(index++)]);
        }
        if (full) {
            EXPECT_EQ(SectionImage(TableId::Sounds), saved[5]);
            EXPECT_EQ(SectionImage(TableId::Sprites), saved[6]);
            EXPECT_EQ(SectionImage(TableId::Text), saved[7]);
        } else {
            EXPECT_EQ(SectionImage(TableId::Sounds), unsavedSounds) << "profile 0 has no sounds";
        }
        EXPECT_TRUE(notices.empty());
    }
}

TEST_F(PatchTest, RefusedPatchesLeaveEveryTableUnchanged) {
    struct Case {
        const char* what;
        int versionCode;
        // Missing file, so the loop removes the file and writes nothing.
        std::function<std::vector<std::uint8_t>()> bytes; // empty function: no file at all
        std::string message;                              // "@" stands for the full name
    };
    const std::string damaged = "Patch file @ is damaged or incomplete!";
    const std::vector<Case> cases = {
        {"missing file", 1, nullptr, "File @ does not exist!"},
        {"empty file", 1, [] { return std::vector<std::uint8_t>{}; }, damaged},
        {"other first byte", 1, [] { return std::vector<std::uint8_t>(100, 'X'); },
         "This is not a Quandrel patch file!"},
        {"wrong signature", 1,
         [] {
             // Byte 5 lies inside the text header, so the signature no longer matches.
             auto b = Format4(16, 4);
             b[5] = 'x';
             return b;
         },
         "This is not a Quandrel patch file!"},
        {"signature cut short", 1,
         [] {
             // Three bytes that begin the signature count as a wrong file, not as a damaged one.
             return std::vector<std::uint8_t>{'P', 'a', 't'};
         },
         "This is not a Quandrel patch file!"},
        {"header without format byte", 1, [] { return Format4(16, 4, "2.0", 29); }, damaged},
        {"version 2.2", 1, [] { return Format4(16, 4, "2.2"); },
         "This patch file requires a newer release of Quandrel!"},
        {"version 1.9", 1, [] { return Format4(16, 4, "1.9"); },
         "This patch file has an incorrect version number!"},
        {"beta format", 1, [] { return Format4(16, 3); },
         "Doom 1.6 beta patches are no longer valid.  Sorry!"},
        {"newer format", 1, [] { return Format4(16, 5); },
         "This patch file requires a newer Quandrel release."},
        {"old format byte", 1, [] { return Format4(16, 2); }, "Bad patch version number!!"},
        {"release 12 in format 4", 1, [] { return Format4(12, 4); },
         "Bad Doom release number found!"},
        {"Doom II patch in profile 0", 0, [] { return Format4(20, 4); },
         "Doom ][, Hell On Earth, is required for this patch!"},
        {"Doom 1.666 patch in profile 0", 0, [] { return Format4(16, 4); },
         "Doom 1.666 is required for this patch!"},
        {"Doom II 1.7 patch in profile 0", 0, [] { return Format4(17, 4); },
         "Doom ][ v1.7 is required for this patch!"},
        {"short format 4", 1, [] { return Format4(16, 4, "2.0", 66873); }, damaged},
        {"other release short of its shared tables", 2, [] { return Format4(16, 4, "2.0", 39929); },
         damaged},
        {"unknown old format", 0, [] { return OldFormat(3); }, "Unknown patch file format!"},
        {"old patch without format byte", 0, [] { return std::vector<std::uint8_t>{12}; }, damaged},
        {"short format 2", 0, [] { return OldFormat(2, 23625); }, damaged},
        {"short format 1", 0, [] { return OldFormat(1, 9289); }, damaged},
        {"short format 2 to convert", 1, [] { return OldFormat(2, 23625); }, damaged},
    };
    // Each case starts from the same filled tables, so the table comparison catches any partial
    // write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetVersionProfiles();
        UseVersion(c.versionCode);
        FillTables(3);
        const GameTables before = Tables();
        const std::string file = Full("bad.qvr");
        // Removing first lets "missing file" see no file and keeps each case from reading the
        // previous one's bytes.
        std::filesystem::remove(file);
        if (c.bytes) {
            WriteFileBytes(file, c.bytes());
        }
        const Outcome loaded = LoadPatch("bad.qvr", PatchCaller::Editor);
        EXPECT_EQ(loaded.kind, OutcomeKind::Failed);
        std::string expected = c.message;
        // Only the first '@' is replaced, and it becomes the full path, matching how the load
        // reports the file.
        if (const auto at = expected.find('@'); at != std::string::npos) {
            expected.replace(at, 1, file);
        }
        EXPECT_EQ(loaded.message, expected);
        EXPECT_TRUE(SameTables(Tables(), before));
        EXPECT_TRUE(notices.empty());
    }
}

// Each row gives the patch's release and header version, the current version and caller, whether
// exactly one notice is expected, and whether text and sprites are replaced. Things and frames are
// taken from the image in every row. Profiles are not reset between rows.
TEST_F(PatchTest, PatchesOfOtherReleasesLoadTheirCompatibleSections) {
    struct Case {
        int release;
        int versionCode;
        PatchCaller caller;
        const char* version;
        bool notice;
        bool releaseSections;
    };
    const Case cases[] = {
        {16, 2, PatchCaller::Editor, "2.0", true, false},
        {17, 1, PatchCaller::Batch, "2.0", false, false},
        {17, 1, PatchCaller::Editor, "2.0", true, false},
        {20, 2, PatchCaller::Editor, "2.1", false, true},
        {16, 1, PatchCaller::Batch, "2.1", false, true},
        {20, 3, PatchCaller::Batch, "2.0", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("release " + std::to_string(c.release) + " into version " +
                     std::to_string(c.versionCode));
        notices.clear();
        UseVersion(c.versionCode);
        FillTables(9);
        const std::vector<std::uint8_t> text = SectionImage(TableId::Text);
        const std::vector<std::uint8_t> sprites = SectionImage(TableId::Sprites);
        // A format-4 image of profile 1's size, so the row's release and version string are all
        // that vary.
        const std::vector<std::uint8_t> image = Format4(c.release, 4, c.version);
        WriteFileBytes(Full("other.qvr"), image);
        const Outcome loaded = LoadPatch("other.qvr", c.caller);
        ASSERT_EQ(loaded.kind, OutcomeKind::Ok) << loaded.message;
        EXPECT_EQ(notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(notices[0], "Patch made with different exe. Loading compatible sections.");
        }
        // Offset 30 is the first thing record and 12882 the first frame, per the profile-1 layout.
        EXPECT_EQ(ReadLe32(image, 30), ThingValue(Tables(), 0, 0));
        EXPECT_EQ(ReadLe32(image, 12882), FrameValue(Tables(), 0, 0));
        // FillTables(9) and Format4 produce different bytes, so an unequal section means the load
        // replaced it.
        EXPECT_EQ(SectionImage(TableId::Text) != text, c.releaseSections);
        EXPECT_EQ(SectionImage(TableId::Sprites) != sprites, c.releaseSections);
    }
}

TEST_F(PatchTest, OldPatchIsConvertedIntoTheNewerLayout) {
    std::vector<std::uint8_t> image = OldFormat(2);
    // Old records are 88 bytes after a 2-byte head, so a field's offset is 2 + record*88 +
    // field*4.
    const auto thing = [&](int record, int field, std::int32_t value) {
        WriteLe32(image, static_cast<std::size_t>(2 + record * 88 + field * 4), value);
    };
    thing(1, ThingField::idNumber, 3001);
    thing(1, ThingField::normalFrame, 32);    // -> 49
    thing(1, ThingField::deathFrame, 511);    // -> 949
    thing(1, ThingField::alertSound, 4);      // -> 8
    thing(1, ThingField::actionSound, 62);    // -> 86
    thing(1, ThingField::deathSound, 999);    // not in the table -> 0
    thing(1, ThingField::explodingFrame, -1); // not in the table -> 0
    thing(1, ThingField::hitPoints, 60);
    // Old things end at 9064 (103 records); maxAmmo is 16 bytes, ammoPerItem[3] sits 12 bytes past
    // its start, and weapons start at 9096.
    WriteLe32(image, 2 + 9064, 200);                  // maxAmmo[0]
    WriteLe32(image, 2 + 9064 + 16 + 12, 7);          // ammoPerItem[3]
    WriteLe32(image, 2 + 9096 + 24 + 4, 90);          // weapon 1 bobbing1Frame -> 522
    // Eight 24-byte old weapons fill 9096 to 9288, which is why the ninth weapon keeps its value
    // below.
    WriteLe32(image, 2 + 9096 + 24 * 7 + 0, 2);       // weapon 7 ammoType, kept
    // Old frames are 28-byte records from 9288; 512 of them end the 23626-byte file.
    WriteLe32(image, 2 + 9288 + 32 * 28 + 0, 19);     // frame 32 sprite -> 41
    WriteLe32(image, 2 + 9288 + 32 * 28 + 4, 0x8003); // sub-number, kept
    WriteLe32(image, 2 + 9288 + 32 * 28 + 16, 33);    // next frame -> 50
    WriteLe32(image, 2 + 9288 + 511 * 28 + 0, 105);   // sprite not in the table -> 0
    WriteFileBytes(Full("old.qvr"), image);

    UseVersion(1);
    FillTables(5);
    const GameTables before = Tables();
    // Set after copying `before`: old 88-byte records lack the field at byte 88 of the 92-byte new
    // ones, so the load must keep 77.
    SetThingValue(Tables(), 11, ThingField::respawnFrame, 77);
    const Outcome loaded = LoadPatch("old.qvr", PatchCaller::Editor);
    ASSERT_EQ(loaded.kind, OutcomeKind::Ok);
    EXPECT_EQ(loaded.message, "Patch successfully converted from QVR 1.3 format.");
    const GameTables& t = Tables();
    // Old record 1 lands in slot 11 of profile 1.
    EXPECT_EQ(ThingValue(t, 11, ThingField::idNumber), 3001);
    EXPECT_EQ(ThingValue(t, 11, ThingField::normalFrame), 49);
    EXPECT_EQ(ThingValue(t, 11, ThingField::deathFrame), 949);
    EXPECT_EQ(ThingValue(t, 11, ThingField::alertSound), 8);
    EXPECT_EQ(ThingValue(t, 11, ThingField::actionSound), 86);
    EXPECT_EQ(ThingValue(t, 11, ThingField::deathSound), 0);
    EXPECT_EQ(ThingValue(t, 11, ThingField::explodingFrame), 0);
    EXPECT_EQ(ThingValue(t, 11, ThingField::hitPoints), 60);
    EXPECT_EQ(ThingValue(t, 11, ThingField::respawnFrame), 77);
    // Slots no profile-0 record maps to, the clipboard included, keep their values.
    for (int unmapped : {3, 127, 136, 137}) {
        EXPECT_EQ(ThingValue(t, unmapped, 0), ThingValue(before, unmapped, 0)) << unmapped;
    }
    EXPECT_EQ(MaxAmmo(t, 0), 200);
    EXPECT_EQ(AmmoPerItem(t, 3), 7);
    EXPECT_EQ(WeaponValue(t, 1, WeaponField::bobbing1Frame), 522);
    EXPECT_EQ(WeaponValue(t, 7, WeaponField::ammoType), 2);
    EXPECT_EQ(WeaponValue(t, 8, 0), WeaponValue(before, 8, 0)) << "the ninth weapon";
    // Frame 32 moved to 49 with the thing's normalFrame, and its sprite and next frame were mapped
    // too.
    EXPECT_EQ(FrameValue(t, 49, FrameField::spriteNumber), 41);
    EXPECT_EQ(FrameValue(t, 49, FrameField::spriteSubNumber), 0x8003);
    EXPECT_EQ(FrameValue(t, 49, FrameField::nextFrame), 50);
    // Old frame 511 became 949; its sprite 105 has no mapping, so 0 is stored.
    EXPECT_EQ(FrameValue(t, 949, FrameField::spriteNumber), 0);
    EXPECT_EQ(FrameValue(t, 40, 0), FrameValue(before, 40, 0)) << "a frame nothing maps to";
    // Old patches carry no text, so the 22540-byte profile-1 text section keeps its filled bytes.
    EXPECT_EQ(SectionImage(TableId::Text),
              std::vector<std::uint8_t>(before.text.begin(), before.text.begin() + 22540));
}

TEST_F(PatchTest, Format1InProfile0LeavesTheFrames) {
    UseVersion(0);
    FillTables(2);
    const GameTables before = Tables();
    // A format-1 image of 9290 bytes is 2 + 9288: things, ammo and weapons, but no frames.
    std::vector<std::uint8_t> image = OldFormat(1, 9290);
    WriteLe32(image, 2, 42);
    WriteFileBytes(Full("f1.qvr"), image);
    ASSERT_EQ(LoadPatch("f1.qvr", PatchCaller::Editor).kind, OutcomeKind::Ok);
    EXPECT_EQ(ThingValue(Tables(), 0, 0), 42);
    // Format-1 records lack respawnFrame as well, so it keeps its value.
    EXPECT_EQ(ThingValue(Tables(), 0, ThingField::respawnFrame),
              ThingValue(before, 0, ThingField::respawnFrame));
    EXPECT_EQ(Tables().frames, before.frames);
}

TEST_F(PatchTest, SavingOverAnExistingFileNeedsTheOverwriteFlag) {
    UseVersion(2);
    WriteFileBytes(Full("old.qvr"), {1, 2, 3});
    // With Ask, an existing name gives FileExists and an empty message, and the file stays
    // untouched.
    const Outcome asked = SavePatch("old.qvr", Overwrite::Ask);
    EXPECT_EQ(asked.kind, OutcomeKind::FileExists);
    EXPECT_EQ(asked.message, "");
    EXPECT_EQ(ReadFileBytes(Full("old.qvr")).size(), 3u);
    EXPECT_EQ(SavePatch("old.qvr", Overwrite::Yes).kind, OutcomeKind::Ok);
    // Version 2 writes 66794 bytes, as in the round-trip sizes.
    EXPECT_EQ(ReadFileBytes(Full("old.qvr")).size(), 66794u);
}

TEST_F(PatchTest, SaveFailuresAreReported) {
    UseVersion(1);
    Settings().patchdir = dir / "missing";
    Outcome saved = SavePatch("p.qvr", Overwrite::Ask);
    EXPECT_EQ(saved.kind, OutcomeKind::Failed);
    EXPECT_EQ(saved.message, "Patch directory " + (dir / "missing") + " not found!");

    // A name too long for the file system is a directory not found, not an exception.
    Settings().patchdir = dir / std::string(5000, 'd');
    saved = SavePatch("p.qvr", Overwrite::Ask);
    EXPECT_EQ(saved.kind, OutcomeKind::Failed);
    EXPECT_EQ(saved.message, "Patch directory " + Settings().patchdir + " not found!");

    // /proc exists, so this is a write failure; the message ends with the system's reason.
    Settings().patchdir = "/proc";
    saved = SavePatch("p.qvr", Overwrite::Ask);
    EXPECT_EQ(saved.kind, OutcomeKind::Failed);
    EXPECT_TRUE(saved.message.starts_with("Cannot write patch file /proc/p.qvr: "))
        << saved.message;

    // A target that cannot be replaced keeps what it held.
    Settings().patchdir = dir.Path().string();
    // taken.qvr is a directory that is not empty; both overwrite modes must refuse it.
    std::filesystem::create_directories(dir.Path() / "taken.qvr" / "inside");
    for (Overwrite overwrite : {Overwrite::Ask, Overwrite::Yes}) {
        saved = SavePatch("taken", overwrite); // ".qvr" added
        EXPECT_EQ(saved.kind, OutcomeKind::Failed);
        EXPECT_EQ(saved.message,
                  "Cannot replace patch file " + Full("taken.qvr") + ": it is a directory!");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "taken.qvr" / "inside"));
    // Only taken.qvr remains, so a failed replace must delete any file it began writing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no new file left behind";
}

TEST_F(PatchTest, SavingAsksWheneverTheNameExistsEvenUnreadable) {
    UseVersion(1);
    // A link to nothing and a file nobody may read cannot be opened, yet they exist.
    std::filesystem::create_symlink(dir / "nowhere.qvr", dir / "dangling.qvr");
    WriteFileBytes(Full("locked.qvr"), {1, 2, 3});
    // Write-only permission makes the file unreadable while it still exists.
    std::filesystem::permissions(Full("locked.qvr"), std::filesystem::perms::owner_write);
    for (const char* file : {"dangling.qvr", "locked.qvr"}) {
        SCOPED_TRACE(file);
        const Outcome saved = SavePatch(file, Overwrite::Ask);
        EXPECT_EQ(saved.kind, OutcomeKind::FileExists);
        EXPECT_EQ(saved.message, "");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.qvr"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.qvr"));
    // Read permission is restored so the test can confirm the bytes were not replaced.
    std::filesystem::permissions(Full("locked.qvr"), std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadFileBytes(Full("locked.qvr")).size(), 3u);
}

TEST_F(PatchTest, ReadOnlyPatchIsNeverReplaced) {
    UseVersion(1);
    WriteFileBytes(Full("kept.qvr"), {1, 2, 3});
    // No write bit, so even Overwrite::Yes must leave the file and its mode unchanged.
    std::filesystem::permissions(Full("kept.qvr"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read);
    for (Overwrite overwrite : {Overwrite::Ask, Overwrite::Yes}) {
        const Outcome saved = SavePatch("kept.qvr", overwrite);
        EXPECT_EQ(saved.kind, OutcomeKind::Failed);
        EXPECT_EQ(saved.message,
                  "Cannot replace patch file " + Full("kept.qvr") + ": it is read-only!");
    }
    EXPECT_EQ(ReadFileBytes(Full("kept.qvr")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::filesystem::status(Full("kept.qvr")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
}

TEST_F(PatchTest, ReplacedPatchKeepsItsPermissionBitsAndLinks) {
    namespace fs = std::filesystem;
    UseVersion(1);
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    WriteFileBytes(Full("mine.qvr"), {1});
    fs::permissions(Full("mine.qvr"), mode);
    fs::create_directories(dir.Path() / "store");
    WriteFileBytes(dir / "store/real.qvr", {2});
    // Saving through the link must write the target and leave the link a link.
    fs::create_symlink(dir / "store/real.qvr", dir / "link.qvr");
    // A name as long as the file system allows is saved all the same.
    const std::string longest = std::string(251, 'p') + ".qvr";
    for (const std::string& file : {std::string("mine.qvr"), std::string("link.qvr"), longest}) {
        const Outcome saved = SavePatch(file, Overwrite::Yes);
        EXPECT_EQ(saved.kind, OutcomeKind::Ok) << saved.message;
        EXPECT_EQ(ReadFileBytes(Full(file)).size(), 66874u) << file;
    }
    EXPECT_EQ(fs::status(Full("mine.qvr")).permissions(), mode);
    EXPECT_TRUE(fs::is_symlink(dir / "link.qvr"));
    EXPECT_EQ(ReadFileBytes(dir / "store/real.qvr").size(), 66874u);
}

TEST_F(PatchTest, SaveFindsThePatchDirectoryWhateverItsCase) {
    UseVersion(1);
    std::filesystem::create_directories(dir.Path() / "patches");
    // Only "patches" exists on disk; the save must find it under "Patches".
    Settings().patchdir = dir / "Patches";
    const Outcome saved = SavePatch("p.qvr", Overwrite::Ask);
    ASSERT_EQ(saved.kind, OutcomeKind::Ok) << saved.message;
    EXPECT_EQ(ReadFileBytes(dir / "patches/p.qvr").size(), 66874u);
    const Outcome loaded = LoadPatch("p.qvr", PatchCaller::Editor);
    EXPECT_EQ(loaded.kind, OutcomeKind::Ok) << loaded.message;
}

TEST_F(PatchTest, EmptyPatchDirectoryIsTheCurrentDirectory) {
    UseVersion(1);
    Settings().patchdir.clear();
    const auto previous = std::filesystem::current_path();
    // An empty patchdir resolves against the working directory, which the test points at the
    // temporary directory.
    std::filesystem::current_path(dir.Path());
    const Outcome saved = SavePatch("here.qvr", Overwrite::Ask);
    EXPECT_EQ(saved.kind, OutcomeKind::Ok);
    EXPECT_EQ(saved.message, "Patch file here.qvr written.");
    // Restored before the check so a failure leaves later tests in the original directory.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "here.qvr"));
}

TEST_F(PatchTest, UnrecognisedExecutableSavesRelease12ThatItCannotLoad) {
    // Profile 1's layout with version code 0 saves release byte 12, which any load rejects, as the
    // refusal cases show.
    SetCurrentProfileIndex(1); // versionCode stays 0
    ASSERT_EQ(SavePatch("odd.qvr", Overwrite::Ask).kind, OutcomeKind::Ok);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(Full("odd.qvr"));
    EXPECT_EQ(bytes[28], 12);
    EXPECT_EQ(bytes[29], 4);
    const Outcome loaded = LoadPatch("odd.qvr", PatchCaller::Editor);
    EXPECT_EQ(loaded.kind, OutcomeKind::Failed);
    EXPECT_EQ(loaded.message, "Bad Doom release number found!");
}

TEST_F(PatchTest, PatchNamesAreFoundWhateverTheirCase) {
    UseVersion(1);
    ASSERT_EQ(SavePatch("MIXED.QVR", Overwrite::Ask).kind, OutcomeKind::Ok);
    // Saved as MIXED.QVR and loaded as mixed.qvr, so name lookup must ignore case.
    const Outcome loaded = LoadPatch("mixed.qvr", PatchCaller::Editor);
    EXPECT_EQ(loaded.kind, OutcomeKind::Ok) << loaded.message;
}

TEST(PatchFullName, PlainNamesLieInPatchdirPathsAreTheirOwn) {
    // A plain TEST without the fixture, so settings are reset here and again at the end.
    ResetSettings();
    Settings().patchdir = "patches";
    struct Case {
        const char* typed;
        const char* file;
    };
    const Case cases[] = {
        {"edited", "patches/edited.qvr"}, // the extension added
        {"edited.qvr", "patches/edited.qvr"},
        {"old.bak", "patches/old.bak"}, // an extension of its own kept
        {"sub/x", "sub/x.qvr"},         // from the current directory
        {"./x.qvr", "./x.qvr"},
        {"../p/x", "../p/x.qvr"},
        {"/tmp/a.qvr", "/tmp/a.qvr"}, // absolute
        {"dir.v1/x", "dir.v1/x.qvr"}, // a dot in a folder is no extension
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatchFullName(c.typed), c.file) << c.typed;
        // The name counts as a path exactly when its full name does not begin with "patches/":
        // "sub/x" is one, "edited" is not.
        EXPECT_EQ(PatchNameIsPath(c.typed), std::string(c.file).rfind("patches/", 0) != 0)
            << c.typed;
    }
    ResetSettings();
}
