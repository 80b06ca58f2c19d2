// Shows what the platform layer does in a real terminal: draws boxes and
// coloured text in the 80 x 50 mode, then reads keys and appends each code
// read, one per line, to the file named on the command line.
//   p  shows a picture in the 320 x 200 mode (t returns to text)
//   r  runs "sh -c <second argument>" as a child and waits for it
//   a  aborts (a fatal error);  x  ends normally, as the editor does
// With --stream instead it asks a question on standard output before taking
// the display, then takes back its line as the batch mode does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/frontend.h"
#include "platform/console/keyboard.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"
#include "platform/dos/dos.h"
#include "platform/frontends/terminal.h"

namespace {

void DrawFrame(int left, int top, int right, int bottom, const uint8_t (&chars)[6], uint8_t attr) {
    for (int col = left + 1; col < right; ++col) {
        TextPutCell(col, top, chars[4], attr);
        TextPutCell(col, bottom, chars[4], attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
        TextPutCell(left, row, chars[5], attr);
        TextPutCell(right, row, chars[5], attr);
    }
    TextPutCell(left, top, chars[0], attr);
    TextPutCell(right, top, chars[1], attr);
    TextPutCell(left, bottom, chars[2], attr);
    TextPutCell(right, bottom, chars[3], attr);
}

void DrawTextScreen() {
    VideoSetMode(VideoText50);
    ConSetCursor(ConCursorHidden);
    for (int row = 1; row <= TextRows(); ++row) {
        for (int col = 1; col <= TextCols; ++col) {
            TextPutCell(col, row, 0xB0, 0x71);
        }
    }
    DrawFrame(3, 3, 40, 10, {201, 187, 200, 188, 205, 186}, 0x1F);
    DrawFrame(42, 3, 77, 10, {218, 191, 192, 217, 196, 179}, 0x2F);
    ConSetAttr(0x1F);
    ConGotoXY(5, 5);
    ConPutText("white on blue");
    ConSetAttr(0x1D);
    ConGotoXY(5, 6);
    ConPutText("light magenta on blue");
    ConSetAttr(0x4F);
    ConGotoXY(44, 5);
    ConPutText("white on red");
    ConSetAttr(0x1C);
    ConGotoXY(44, 6);
    ConPutText("light red on blue");
    TextPutCell(80, 50, 'Z', 0x3F);
    ConSetAttr(0x1F);
    ConGotoXY(1, 1);
    ConPutText("probe ready");
}

void DrawPicture() {
    VideoSetMode(VideoGraphics);
    std::vector<uint8_t> palette(VideoPaletteBytes, 0);
    palette[3] = 63; // colour 1: red
    palette[7] = 63; // colour 2: green
    VideoLoadPalette(palette);
    for (int y = 0; y < VideoHeight; ++y) {
        for (int x = 0; x < VideoWidth; ++x) {
            VideoFrameBuffer()[static_cast<size_t>(y * VideoWidth + x)] = x < 160 ? 1 : 2;
        }
    }
}

int AskOnStandardOutput() {
    ConPrint("Saving patch file:  %s\n\t", "probe.qvr");
    const int col = ConWhereX();
    const int row = ConWhereY();
    ConPutText("File exists!  Overwrite?  ");
    const int answer = KeyRead();
    ConGotoXY(col, row);
    ConClearEol();
    ConPrint("%s\n", answer == 'y' ? "Overwritten." : "Write canceled.");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    PlatformSelectFrontEnd(&TerminalFrontEnd());
    if (argc >= 2 && std::string(argv[1]) == "--stream") {
        return AskOnStandardOutput();
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: platform_probe <key log> [child command]\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        return 2;
    }
    DrawTextScreen();
    int last = -1;
    for (;;) {
        const int code = KeyRead();
        std::fprintf(log, "%d\n", code);
        std::fflush(log);
        ConSetAttr(0x1F);
        ConGotoXY(1, 2);
        ConPrintf("last code %3d", code);
        const bool command = last != 0; // a scan code is never a command
        last = code;
        if (!command) {
            continue;
        }
        if (code == 'p') {
            DrawPicture();
        } else if (code == 't') {
            DrawTextScreen();
        } else if (code == 'r' && argc > 2) {
            DosSpawn("/bin/sh", {"sh", "-c", argv[2]});
            DrawTextScreen();
        } else if (code == 'a') {
            std::abort();
        } else if (code == 'x') {
            VideoSetMode(VideoText25);
            ConGotoXY(1, 1);
            ConPutText("Exiting...");
            ConGotoXY(1, 2);
            ConPutText("Bye!");
            return 0;
        }
    }
}
