#include "preview/picture_preview.h"

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dos/dos.h"
#include "preview/picture_draw.h"
#include "preview/wad_lookup.h"
#include "screen/item_names.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "settings/editor_settings.h"
#include "tables/game_tables.h"

#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int KeySpace = ' ';

// The refusals before the display is switched; empty when the preview can start.
std::string OpenPreview(const std::string& pictureName, FileHandle& wadFile, WadEntry& entry,
                        std::array<uint8_t, VideoPaletteBytes>& palette) {
    // A screen's worth of memory must be free for the preview to run.
    if (!std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[VideoWidth * VideoHeight])) {
        return "Out of memory!";
    }
    errno = 0;
    wadFile = DosOpen(Settings().doomwad, "rb");
    if (!wadFile) {
        return WadOpenFailure(Settings().doomwad);
    }
    std::FILE* wad = wadFile.get();
    WadEntry playpal;
    if (!LookupLump("PLAYPAL", wad, playpal)) {
        return "Could not find the default palette!";
    }
    const std::optional<std::vector<uint8_t>> colours =
        ReadLumpBytes(wad, playpal, VideoPaletteBytes);
    if (!colours) {
        return "Out of memory!";
    }
    palette.fill(0);
    for (size_t i = 0; i < colours->size(); ++i) {
        palette[i] = static_cast<uint8_t>((*colours)[i] / 4); // the DAC takes 6 bits
    }
    if (!LookupLump(pictureName, wad, entry)) {
        return "Could not find frame in the DOOM.WAD file!";
    }
    return {};
}

// The lump name of a frame's picture (a valid frame other than 0): empty when
// its sprite has no name, since the letter alone would match any lump that
// begins with it.
std::string PictureName(int frame) {
    const int32_t sprite = FrameValue(Tables(), frame, FrameField::spriteNumber);
    return SpriteName(sprite).empty() ? std::string() : FrameName(frame);
}

// Waits for Esc (false) or a Space that finds the next frame's picture (true).
bool NextFrame(int& frame, std::FILE* wad, WadEntry& entry) {
    for (;;) {
        const int key = KeyRead();
        if (key == 0) {
            KeyRead(); // an extended key: its scan code, ignored
        } else if (key == KeyEsc) {
            return false;
        } else if (key == KeySpace) {
            const int32_t next = FrameValue(Tables(), frame, FrameField::nextFrame);
            const std::string name = FrameName(next); // "none" for frame 0
            if (name == NameNone || name == NameError ||
                !LookupLump(PictureName(next), wad, entry)) {
                return false;
            }
            frame = next;
            return true;
        }
    }
}

} // namespace

int ShowFramePicture(int frameNumber) {
    const std::string name = FrameName(frameNumber);
    if (name == NameNone) {
        return -1;
    }
    if (name == NameError) {
        ShowMessage("Not a valid frame number!", StatusError);
        return -1;
    }
    FileHandle wad;
    WadEntry entry;
    std::array<uint8_t, VideoPaletteBytes> palette{};
    const std::string refusal = OpenPreview(PictureName(frameNumber), wad, entry, palette);
    if (!refusal.empty()) {
        ShowMessage(refusal, StatusError);
        return -1;
    }
    VideoSetMode(VideoGraphics);
    VideoLoadPalette(palette);
    int frame = frameNumber;
    do {
        ClearVga();
        if (DrawPicture(entry, wad.get()) != 0) {
            break;
        }
    } while (NextFrame(frame, wad.get(), entry));
    VideoSetMode(VideoText25);
    VideoSetMode(VideoText50);
    ConSetCursor(ConCursorHidden);
    return 0;
}
