// The previews as the editor starts them: a frame's picture stepped through
// its chain with Space, and sounds played from the sound screen.

#include "editor_fixture.h"
#include "sound_machine.h"
#include "test_files.h"
#include "wad_builder.h"

#include "editor/editor_loop.h"
#include "platform/console/console.h"
#include "platform/console/frontend.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "platform/pc/audio_out.h"
#include "platform/pc/sb_card.h"
#include "preview/picture_preview.h"
#include "preview/sound_play.h"
#include "preview/wad_lookup.h"
#include "screen/editor_state.h"
#include "screen/item_names.h"
#include "settings/editor_settings.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// A lump of Freedoom's WAD, to be put into the test's WAD under another name.
std::vector<uint8_t> FreedoomLump(const char* name) {
    std::FILE* wad = std::fopen(FreedoomWad().c_str(), "rb");
    WadEntry entry;
    std::vector<uint8_t> bytes;
    if (wad != nullptr && LookupLump(name, wad, entry)) {
        bytes = *ReadLumpBytes(wad, entry);
    }
    if (wad != nullptr) {
        std::fclose(wad);
    }
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// A one-column-per-colour picture with its origin at the lump's top left.
std::vector<uint8_t> Bars(const std::vector<uint8_t>& colours) {
    std::vector<uint8_t> lump;
    PutLe16(lump, static_cast<int>(colours.size()));
    PutLe16(lump, 1);
    PutLe16(lump, 0);
    PutLe16(lump, 0);
    for (size_t c = 0; c < colours.size(); ++c) {
        PutLe32(lump, static_cast<int64_t>(8 + 4 * colours.size() + 6 * c));
    }
    for (const uint8_t colour : colours) {
        lump.insert(lump.end(), {0, 1, 0, colour, 0, 0xFF}); // one post, then the terminator
    }
    return lump;
}

// What the graphics screen showed each time the preview waited for a key.
std::vector<std::vector<uint8_t>> picturesAtKeys;
FrontEnd pictureFrontEnd;
bool (*plainReadKey)(bool, PcKey*) = nullptr;

bool ReadKeyKeepingPictures(bool wait, PcKey* key) {
    if (wait && VideoMode() == VideoGraphics) {
        const std::span<uint8_t> screen = VideoFrameBuffer();
        picturesAtKeys.emplace_back(screen.begin(), screen.end());
    }
    return plainReadKey(wait, key);
}

// The picture lumps of the fixture's frames 1..3 ("S001B", "S002C", "S003D");
// frame 4's "S004A" is missing.
const std::vector<uint8_t> PictureA = Bars({1});
const std::vector<uint8_t> PictureB = Bars({2, 3});

class FramePreview : public testing::Test {
  protected:
    void Start(std::string_view keys, bool withPalette = true) {
        StartEditorFixture(2, keys);
        picturesAtKeys.clear();
        pictureFrontEnd = PlatformFrontEnd();
        plainReadKey = pictureFrontEnd.readKey;
        pictureFrontEnd.readKey = &ReadKeyKeepingPictures;
        PlatformSelectFrontEnd(&pictureFrontEnd);
        std::vector<WadLump> lumps = {{"S001B1", PictureA},
                                      {"S001B2", PictureB}, // a later rotation: not shown
                                      {"S002C2C8", PictureB},
                                      {"S003D1", FreedoomLump("TROOA1")}};
        if (withPalette) {
            lumps.insert(lumps.begin(), {"PLAYPAL", FreedoomLump("PLAYPAL")});
        }
        WriteFileBytes(scratch / "doom2.wad", BuildWad(lumps));
        Settings().doomwad = scratch / "doom2.wad";
    }
    void TearDown() override { HeadlessStart(""); }

    // The pixel (x, y) of picture k seen.
    static uint8_t Pixel(size_t k, int x, int y) {
        EXPECT_LT(k, picturesAtKeys.size());
        return k < picturesAtKeys.size() ? picturesAtKeys[k][static_cast<size_t>(y * 320 + x)] : 0;
    }
    static bool IsA(size_t k) { return Pixel(k, 160, 100) == 1 && Pixel(k, 161, 100) == 0; }
    static bool IsB(size_t k) { return Pixel(k, 160, 100) == 2 && Pixel(k, 161, 100) == 3; }

    TempDir scratch;
};

TEST_F(FramePreview, SpaceStepsThroughTheChainUntilAPictureIsMissing) {
    Start("{Space}{Space}{Space}");
    EXPECT_EQ(ShowFramePicture(1), 0);
    ASSERT_EQ(picturesAtKeys.size(), 3u);
    EXPECT_TRUE(IsA(0));
    EXPECT_TRUE(IsB(1));
    // Frame 3: Freedoom's imp, in Freedoom's palette, where its offsets put it.
    const std::vector<uint8_t> playpal = FreedoomLump("PLAYPAL");
    const std::vector<uint8_t> imp = FreedoomLump("TROOA1");
    std::vector<uint8_t> sixBit(playpal.begin(), playpal.begin() + 768);
    for (uint8_t& v : sixBit) {
        v = static_cast<uint8_t>(v / 4);
    }
    const std::span<const uint8_t> palette = VideoPalette();
    EXPECT_TRUE(std::equal(sixBit.begin(), sixBit.end(), palette.begin()));
    const int width = imp[0] | imp[1] << 8;
    const int height = imp[2] | imp[3] << 8;
    const int x0 = 160 - static_cast<int16_t>(imp[4] | imp[5] << 8);
    const int y0 = 100 - static_cast<int16_t>(imp[6] | imp[7] << 8) / 2;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (Pixel(2, x, y) != 0) {
                const bool in = x >= x0 && x < x0 + width && y >= y0 && y < y0 + height;
                (in ? inside : outside)++;
            }
        }
    }
    EXPECT_GT(inside, width * height / 3);
    EXPECT_EQ(outside, 0);
    // Back in the editor's text mode, cursor hidden.
    EXPECT_EQ(VideoMode(), VideoText50);
    EXPECT_EQ(ConCursorShape(), ConCursorHidden);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

TEST_F(FramePreview, LoopingChainsGoOnAndOtherKeysAreIgnored) {
    Start("{Up}x{Space}{Space}{Space}{Esc}");
    SetFrameValue(Tables(), 2, FrameField::nextFrame, 1);
    EXPECT_EQ(ShowFramePicture(1), 0);
    ASSERT_EQ(picturesAtKeys.size(), 6u);
    EXPECT_TRUE(IsA(0) && IsA(1) && IsA(2)) << "an arrow key and a letter change nothing";
    EXPECT_TRUE(IsB(3));
    EXPECT_TRUE(IsA(4));
    EXPECT_TRUE(IsB(5));
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

TEST_F(FramePreview, NextFrameZeroEndsThePreview) {
    Start("{Space}");
    SetFrameValue(Tables(), 1, FrameField::nextFrame, 0);
    EXPECT_EQ(ShowFramePicture(1), 0);
    EXPECT_EQ(picturesAtKeys.size(), 1u);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

TEST_F(FramePreview, RefusalsShowTheirMessageAndLeaveTheTextScreen) {
    struct Case {
        int frame;
        const char* wad; // nullptr: the test's WAD
        bool withPalette;
        const char* message;
    };
    const Case cases[] = {
        {99999, nullptr, true, "Not a valid frame number!"},
        {-1, nullptr, true, "Not a valid frame number!"},
        {1, "missing.wad", true, "missing.wad: No such file or directory!"},
        {1, "", true, "No Doom wad file was found!"}, // none at start-up
        {1, nullptr, false, "Could not find the default palette!"},
        {4, nullptr, true, "Could not find frame in the DOOM.WAD file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Start("x", c.withPalette);
        if (c.wad != nullptr) {
            Settings().doomwad = *c.wad != '\0' ? scratch / c.wad : "";
        }
        VideoSetMode(VideoText50);
        EXPECT_EQ(ShowFramePicture(c.frame), -1);
        EXPECT_TRUE(picturesAtKeys.empty());
        ASSERT_EQ(ScreensAtKeys().size(), 1u);
        EXPECT_TRUE(ScreensAtKeys()[0].Contains(c.message));
        EXPECT_EQ(VideoMode(), VideoText50);
    }
}

TEST_F(FramePreview, AnEmptySpriteNameFindsNoPicture) {
    Start("x");
    // Frame 1's sprite named by the block's last byte, a zero: its letter
    // alone would match any lump that begins with it.
    GameTables& tables = Tables();
    const int end = CurrentProfile().textSize - 1;
    tables.text[static_cast<size_t>(end)] = 0;
    SetSpritePointer(tables, FrameValue(tables, 1, FrameField::spriteNumber),
                     TextOffsetToPointer(end));
    ASSERT_EQ(FrameName(1), "B");
    WriteFileBytes(scratch / "doom2.wad",
                   BuildWad({{"PLAYPAL", FreedoomLump("PLAYPAL")}, {"BAR1A0", PictureA}}));
    VideoSetMode(VideoText50);
    EXPECT_EQ(ShowFramePicture(1), -1);
    EXPECT_TRUE(picturesAtKeys.empty());
    ASSERT_EQ(ScreensAtKeys().size(), 1u);
    EXPECT_TRUE(ScreensAtKeys()[0].Contains("Could not find frame in the DOOM.WAD file!"));

    // Stepping into such a frame ends the preview.
    Start("{Space}");
    SetSpritePointer(Tables(), FrameValue(Tables(), 2, FrameField::spriteNumber),
                     TextOffsetToPointer(end));
    Tables().text[static_cast<size_t>(end)] = 0;
    WriteFileBytes(scratch / "doom2.wad", BuildWad({{"PLAYPAL", FreedoomLump("PLAYPAL")},
                                                    {"S001B1", PictureA},
                                                    {"CAR1A0", PictureB}}));
    SetFrameValue(Tables(), 1, FrameField::nextFrame, 2);
    EXPECT_EQ(ShowFramePicture(1), 0);
    EXPECT_EQ(picturesAtKeys.size(), 1u);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
}

TEST_F(FramePreview, FrameZeroDoesNothing) {
    Start("");
    VideoSetMode(VideoText50);
    EXPECT_EQ(ShowFramePicture(0), -1);
    EXPECT_TRUE(ScreensAtKeys().empty());
    EXPECT_EQ(VideoMode(), VideoText50);
}

// --- Sounds from the sound screen ---

// Keys typed while a sound plays stay unseen until a number of polls has
// gone by (a person pressing a key during the sound), or until it ends.
int pollsBeforeKeys = -1; // -1: only after the sound
FrontEnd soundFrontEnd;
bool (*soundPlainReadKey)(bool, PcKey*) = nullptr;

bool ReadKeyAfterAWhile(bool wait, PcKey* key) {
    if (!wait && SbCardGetStatus().playing) {
        if (pollsBeforeKeys < 0) {
            return false;
        }
        if (pollsBeforeKeys > 0) {
            --pollsBeforeKeys;
            return false;
        }
    }
    return soundPlainReadKey(wait, key);
}

class SoundFromEditor : public SoundMachine {
  protected:
    void Run(std::string_view keys, int polls,
             const std::vector<uint8_t>& sound = FreedoomLump("DSPISTOL")) {
        // F10 first: it closes the about box the editor may open with, or does nothing.
        StartEditorFixture(2, "{F10}" + std::string(keys));
        pollsBeforeKeys = polls;
        soundFrontEnd = PlatformFrontEnd();
        soundPlainReadKey = soundFrontEnd.readKey;
        soundFrontEnd.readKey = &ReadKeyAfterAWhile;
        PlatformSelectFrontEnd(&soundFrontEnd);
        // Sound 1 of the fixture is "snd1": Freedoom's pistol under that name.
        WriteFileBytes(scratch / "doom2.wad", BuildWad({{"DSSND1", sound}}));
        Settings().doomwad = scratch / "doom2.wad";
        EditorLoop();
        EXPECT_EQ(HeadlessKeysLeft(), 0u);
    }
    // Two sounds asked for without a card: the driver's message shows once.
    void ExpectTheCardAbsentOnce() {
        Run("{F5}{Space}{F10}{Space}{Esc}", -1);
        const std::vector<ScreenShot>& shots = ScreensAtKeys();
        ASSERT_EQ(shots.size(), 6u);
        const std::string message = "Sound Blaster Not found!  Driver not installed.";
        const int column = 40 - (static_cast<int>(message.size()) + 4) / 2 + 2;
        EXPECT_EQ(shots[3].Text(column, 25, static_cast<int>(message.size())), message);
        EXPECT_EQ(shots[3].Attr(column, 25), 0x4F);
        // Closed, it leaves the screen as it was; a second sound says nothing.
        EXPECT_EQ(shots[4].cells, shots[2].cells);
        EXPECT_EQ(shots[5].cells, shots[2].cells);
    }
    TempDir scratch;
};

std::vector<uint8_t> PistolSamples() {
    const std::vector<uint8_t> lump = FreedoomLump("DSPISTOL");
    const size_t count =
        lump[4] | lump[5] << 8 | lump[6] << 16 | static_cast<size_t>(lump[7]) << 24;
    return {lump.begin() + 8, lump.begin() + 8 + static_cast<long>(count)};
}

TEST_F(SoundFromEditor, SpacePlaysTheSoundSampleForSampleAtItsOwnRate) {
    UseDiskDelay(-1);
    Run("{F5}{Space}{Esc}", -1);
    EXPECT_EQ(AudioOutRate(), 21739);
    EXPECT_TRUE(ContainsRun(AudioFileBytes(), PistolSamples()));
}

TEST_F(SoundFromEditor, DriverMessagesShowInTheMessageBoxOnce) {
    UseAudioDriver("none"); // no card answers
    ExpectTheCardAbsentOnce();
}

TEST_F(SoundFromEditor, WithoutTheAudioLibraryTheCardIsAbsent) {
    UseAudioLibrary("libquandrel-no-such-audio.so.0");
    ExpectTheCardAbsentOnce();
}

TEST_F(SoundFromEditor, KeyDuringTheSoundStopsItAndActsInTheEditor) {
    // The pistol twenty times over: some 20 seconds, so that the key comes
    // long before the end however slowly a loaded machine runs the test.
    const std::vector<uint8_t> pistol = PistolSamples();
    std::vector<uint8_t> lump = FreedoomLump("DSPISTOL");
    lump.resize(8);
    for (int i = 0; i < 20; ++i) {
        lump.insert(lump.end(), pistol.begin(), pistol.end());
    }
    const size_t samples = lump.size() - 8;
    for (int i = 0; i < 4; ++i) {
        lump[4 + i] = static_cast<uint8_t>(samples >> (8 * i));
    }
    UseDiskDelay(-1);
    Run("{F5}{Space}{Down}{Esc}", 30, lump);
    EXPECT_FALSE(SbCardGetStatus().playing);
    EXPECT_EQ(EditorView(ScreenId::SoundEditor).itemIndex, 1) << "Down moved on";
    const std::vector<uint8_t> out = AudioFileBytes();
    const auto heard = std::count_if(out.begin(), out.end(), [](uint8_t b) { return b != 0x80; });
    EXPECT_LT(static_cast<size_t>(heard), samples / 2);
}

} // namespace
