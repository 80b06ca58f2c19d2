/*
 * Turns text a program wrote to a terminal back into pixels for tests and compares them with
 * emulated 320 by 200 frames. HalfBlockPixels replays colour and cursor sequences on a cell grid
 * and splits half-block characters into two pixels a cell; KittyImages and SixelImages pull images
 * out of their escape strings, and PlayGraphics lays sixels and kitty placements onto one canvas
 * at the cursor cell. FrameImage and FrameColourNumbers make a frame comparable, and
 * ShowsFrameExactly finds the whole-number scale and offset at which a picture matches a frame.
 * Colours are int32 values, 0xRRGGBB for RGB and -1 for unknown or undrawn, and each function
 * parses its output from the start with no state shared between calls.
 */
#include "picture_check.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <zlib.h>

namespace {

// One terminal cell as the replay sees it; -1 stands for a colour that is not a known 24-bit
// value.
struct Cell {
    char32_t ch = U' ';
    int32_t fg = -1;
    int32_t bg = -1;
};

// One UTF-8 character from text at pos; pos moves past it.
char32_t NextChar(std::string_view text, size_t& pos) {
    // The lead byte tells how many continuation bytes follow, and 0x3F >> more keeps its payload
    // bits: U+2580 is E2 96 80, so more is 2, E2 & 0x0F gives 2, and 0x96 and 0x80 then add six
    // bits each to reach 0x2580. A sequence cut short by the end of text returns the bits read so
    // far.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t ch = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0 && pos < text.size(); --more) {
        ch = (ch << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    return ch;
}

// Splits on ';' or ':' into numbers, reading an empty field as 0 and ignoring other bytes; the
// result always has at least one element, so callers may read p[0]: "" gives {0} and "5;;2" gives
// {5, 0, 2}.
std::vector<int> Parameters(std::string_view text) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';' || c == ':') {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    values.push_back(any ? value : 0);
    return values;
}

// Applies Select Graphic Rendition parameters to the colours; any colour but
// a 24-bit one counts as unknown.
void ApplySgr(const std::vector<int>& p, int32_t& fg, int32_t& bg, bool& reverse) {
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            fg = bg = -1;
            reverse = false;
        } else if (v == 7 || v == 27) {
            reverse = v == 7;
        } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            int32_t colour = -1;
            if (p[i + 1] == 2 && i + 4 < p.size()) {
                colour = (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
                i += 4;
            } else {
                i += 2;
            }
            (v == 38 ? fg : bg) = colour;
        } else if ((v >= 30 && v <= 39) || (v >= 90 && v <= 97)) {
            fg = -1;
        } else if ((v >= 40 && v <= 49) || (v >= 100 && v <= 107)) {
            bg = -1;
        }
    }
}

// A control sequence "ESC [ parameters final" that starts at `pos`: its
// parameters, its final byte (0 where the output ends first) and where the
// output goes on after it.
struct Csi {
    std::string_view params;
    char final = 0;
    size_t next = 0;
};
Csi ReadCsi(std::string_view output, size_t pos) {
    // Scans from after "ESC [" to the first byte in 0x40 to 0x7E, the final byte; when none is
    // found, next is one past the end, which ends the callers' loops.
    size_t end = pos + 2;
    while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7E)) {
        ++end;
    }
    return Csi{output.substr(pos + 2, end - pos - 2), end < output.size() ? output[end] : '\0',
               end + 1};
}

// Moves the cursor (from 0) where "ESC [ row ; col H" with these parameters puts it.
void CursorTo(std::string_view params, int& row, int& col) {
    // Parameters are 1-based with 0 or missing read as 1: "" puts the cursor at 0, 0 and "5;10"
    // puts it at row 4, column 9.
    const std::vector<int> p = Parameters(params);
    row = std::max(1, p[0]) - 1;
    col = std::max(1, p.size() > 1 ? p[1] : 1) - 1;
}

// Skips a string sequence (APC, DCS, OSC) to its string terminator or bell.
size_t SkipString(std::string_view text, size_t pos) {
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '\a') {
            return pos + 1;
        }
        if (text[pos] == '\x1b' && pos + 1 < text.size() && text[pos + 1] == '\\') {
            return pos + 2;
        }
    }
    return pos;
}

// Each base64 character adds six bits and a byte is emitted whenever eight are held, so four
// characters give three bytes; any other character, such as '=' or a line break, drops the
// leftover bits.
std::vector<uint8_t> Base64(std::string_view text) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else {
            count = 0; // padding ends a group
            continue;
        }
        // Only the low count bits are still needed, so bits shifted off the top of the 32-bit
        // value do no harm.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// The value of key in a kitty control string such as "a=T,f=32,s=10"; -1 when absent.
int KittyKey(std::string_view control, char key) {
    size_t pos = 0;
    while (pos < control.size()) {
        const size_t end = std::min(control.find(',', pos), control.size());
        // Only an item that begins with the key and '=' matches, and the first such item wins. A
        // value starting with a digit is returned as its number, any other as the code of its
        // first character, so "o=z" gives 'z' and "a=d" gives 'd'.
        if (end - pos >= 2 && control[pos] == key && control[pos + 1] == '=') {
            const std::string_view value = control.substr(pos + 2, end - pos - 2);
            return std::isdigit(static_cast<unsigned char>(value.empty() ? 'x' : value[0]))
                       ? std::stoi(std::string(value))
                       : value[0];
        }
        pos = end + 1;
    }
    return -1;
}

} // namespace

// Replays the output on a cols by rows grid of cells, then turns each cell into two vertically
// stacked pixels, giving a cols by 2*rows image.
RgbImage HalfBlockPixels(std::string_view output, int cols, int rows) {
    std::vector<Cell> cells(static_cast<size_t>(cols * rows));
    int row = 0;
    int col = 0;
    int32_t fg = -1;
    int32_t bg = -1;
    bool reverse = false;
    Cell last; // the last character written, for a repeat
    // Writes off the grid are dropped but still move the column, and nothing wraps at the right
    // edge, so characters past it are lost until a newline, carriage return or cursor move; last
    // starts as a blank with unknown colours.
    auto put = [&](const Cell& cell) {
        if (row >= 0 && row < rows && col >= 0 && col < cols) {
            cells[static_cast<size_t>(row * cols + col)] = cell;
        }
        ++col;
        last = cell;
    };
    size_t pos = 0;
    while (pos < output.size()) {
        const char c = output[pos];
        if (c == '\x1b' && pos + 1 < output.size()) {
            const char kind = output[pos + 1];
            if (kind == '[') {
                // Handled are colours, cursor position, cursor forward, repeat of the last
                // character (final 'b') and a full clear with the current background; any other
                // control sequence is read and ignored.
                const auto [params, final, next] = ReadCsi(output, pos);
                if (final == 'm') {
                    ApplySgr(Parameters(params), fg, bg, reverse);
                } else if (final == 'H') {
                    CursorTo(params, row, col);
                } else if (final == 'C') {
                    col += std::max(1, Parameters(params)[0]);
                } else if (final == 'b') {
                    for (int n = std::max(1, Parameters(params)[0]); n > 0; --n) {
                        put(last);
                    }
                } else if (final == 'J' && params == "2") {
                    // In reverse video the clear paints with the foreground, matching the swap put
                    // makes.
                    std::fill(cells.begin(), cells.end(), Cell{U' ', fg, reverse ? fg : bg});
                }
                pos = next;
            } else if (kind == '_' || kind == 'P' || kind == ']') {
                // APC, DCS and OSC strings, such as kitty images or sixels, leave no characters on
                // the grid.
                pos = SkipString(output, pos + 2);
            } else {
                // Any other escape is taken as two bytes long.
                pos += 2;
            }
            continue;
        }
        if (c == '\n') {
            ++row;
            col = 0;
            ++pos;
            continue;
        }
        if (c == '\r') {
            col = 0;
            ++pos;
            continue;
        }
        const char32_t ch = NextChar(output, pos);
        // Reverse video swaps the colours as the character is stored, so later colour changes
        // don't touch it.
        put(reverse ? Cell{ch, bg, fg} : Cell{ch, fg, bg});
    }
    RgbImage image{cols, rows * 2, std::vector<int32_t>(static_cast<size_t>(cols * rows * 2), -1)};
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const Cell& cell = cells[static_cast<size_t>(y * cols + x)];
            int32_t top = -1;
            int32_t bottom = -1;
            // Only four shapes have a known split: ▀ is foreground above background, ▄ the
            // reverse, a space all background and █ all foreground; any other character leaves
            // both pixels -1. Cell row y becomes pixel rows 2y and 2y+1.
            if (cell.ch == U'▀') {
                top = cell.fg;
                bottom = cell.bg;
            } else if (cell.ch == U'▄') {
                top = cell.bg;
                bottom = cell.fg;
            } else if (cell.ch == U' ') {
                top = bottom = cell.bg;
            } else if (cell.ch == U'█') {
                top = bottom = cell.fg;
            }
            image.pixels[static_cast<size_t>(2 * y * cols + x)] = top;
            image.pixels[static_cast<size_t>((2 * y + 1) * cols + x)] = bottom;
        }
    }
    return image;
}

// Crops to the smallest rectangle holding every pixel other than -1; with none, both sizes come
// out 0, the loops are skipped and the image is empty.
RgbImage KnownPart(const RgbImage& image) {
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) != -1) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    RgbImage part{std::max(0, right - left + 1), std::max(0, bottom - top + 1), {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            part.pixels.push_back(image.At(x, y));
        }
    }
    return part;
}

namespace {

// A kitty image from its keys and its base64 data: inflated where it was
// sent compressed (no pixels where that fails).
RgbImage KittyImage(std::string_view control, std::string_view payload) {
    // Width and height come from s and v; f=24 means three bytes a pixel, and anything else, a
    // missing f included, means four, the fourth being dropped.
    const int width = KittyKey(control, 's');
    const int height = KittyKey(control, 'v');
    const int format = KittyKey(control, 'f') > 0 ? KittyKey(control, 'f') : 32;
    std::vector<uint8_t> bytes = Base64(payload);
    const size_t step = format == 24 ? 3 : 4;
    // With o=z the payload is zlib data inflated into a buffer of exactly width*height*step bytes;
    // if that fails the bytes are emptied, so every pixel ends up -1.
    if (KittyKey(control, 'o') == 'z') {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * step);
        uLongf size = pixels.size();
        const int status = uncompress(pixels.data(), &size, bytes.data(), bytes.size());
        pixels.resize(status == Z_OK ? size : 0);
        bytes = pixels;
    }
    RgbImage image{width, height, {}};
    // Stops at width*height pixels even when more data is left, and the resize below pads a short
    // payload with -1.
    for (size_t i = 0; i + step <= bytes.size() && image.pixels.size() < size_t(width) * height;
         i += step) {
        image.pixels.push_back((bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2]);
    }
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
    return image;
}

// The pieces of kitty images: the keys of an image's first piece and the
// data gathered until its last.
struct KittyPieces {
    // The keys of the image being gathered, as sent on its piece that carried s.
    std::string control;
    // Base64 text of every piece so far, decoded only once the image is complete.
    std::string payload;
    // Takes one command's body; true when it ends an image.
    bool Take(std::string_view body) {
        // The keys end at the first ';', and the data, when there is a ';', follows it.
        const size_t semicolon = body.find(';');
        const std::string_view keys = body.substr(0, semicolon);
        // A piece with a positive s starts a new image and drops whatever was gathered before;
        // later pieces only add data.
        if (KittyKey(keys, 's') > 0) {
            control = keys;
            payload.clear();
        }
        if (semicolon != std::string_view::npos) {
            payload += body.substr(semicolon + 1);
        }
        // Only m=1 asks for more pieces, so a single command with no m key is a whole image.
        return KittyKey(keys, 'm') != 1;
    }
};

bool KittyDeletion(std::string_view body) {
    // a=d in the keys before the data marks a delete command.
    return KittyKey(body.substr(0, body.find(';')), 'a') == 'd';
}

} // namespace

std::vector<RgbImage> KittyImages(std::string_view output) {
    std::vector<RgbImage> images;
    KittyPieces pieces;
    size_t pos = 0;
    // Each "ESC _ G" command runs to the next ESC \, and one without it ends the search; the three
    // bytes of "ESC _ G" are left out of the body. Deletions are skipped, so every completed image
    // is returned.
    while ((pos = output.find("\x1b_G", pos)) != std::string_view::npos) {
        const size_t end = output.find("\x1b\\", pos);
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view body = output.substr(pos + 3, end - pos - 3);
        pos = end + 2;
        if (!KittyDeletion(body) && pieces.Take(body)) {
            images.push_back(KittyImage(pieces.control, pieces.payload));
        }
    }
    return images;
}

namespace {

// The number at `pos` (advanced past it); 0 when there is none.
int SixelNumber(std::string_view data, size_t& pos) {
    // Reads decimal digits at pos; with none, pos stays put and 0 is returned.
    int value = 0;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
        value = value * 10 + (data[pos++] - '0');
    }
    return value;
}

// Decodes sixel data into an image of colour register numbers, not RGB, together with the RGB
// given for each register; pixels never painted stay -1.
SixelImage DecodeSixels(std::string_view data) {
    SixelImage image;
    RgbImage& shown = image.registers;
    int x = 0;
    int y = 0;
    int colour = 0;
    // Bit k of a sixel is row y + k of the current band, bit 0 on top. The first set bit outside
    // the raster fails the test, and the rest of that sixel is not drawn.
    auto plot = [&](int column, int bits) {
        for (int k = 0; k < 6; ++k) {
            if ((bits >> k & 1) == 0) {
                continue;
            }
            if (column >= shown.width || y + k >= shown.height) {
                ADD_FAILURE() << "a sixel outside the image at " << column << ", " << y + k;
                return;
            }
            shown.pixels[static_cast<size_t>((y + k) * shown.width + column)] = colour;
        }
    };
    size_t pos = 0;
    while (pos < data.size()) {
        const char c = data[pos++];
        // Raster attributes give the image's width and height as their third and fourth numbers
        // and reset every pixel to -1.
        if (c == '"') {
            std::array<int, 4> raster{};
            for (size_t i = 0; i < raster.size(); ++i) {
                raster[i] = SixelNumber(data, pos);
                if (i + 1 < raster.size() && pos < data.size() && data[pos] == ';') {
                    ++pos;
                }
            }
            shown = RgbImage{raster[2], raster[3], {}};
            shown.pixels.assign(static_cast<size_t>(raster[2]) * raster[3], -1);
        } else if (c == '#') {
            // "#n" only selects register n, while "#n;2;r;g;b" also defines it; the colour space
            // must be 2, RGB, and the components are stored as given.
            colour = SixelNumber(data, pos);
            if (pos < data.size() && data[pos] == ';') {
                ++pos;
                const int space = SixelNumber(data, pos);
                std::array<int, 3> rgb{};
                for (int& component : rgb) {
                    pos += pos < data.size() && data[pos] == ';' ? 1 : 0;
                    component = SixelNumber(data, pos);
                }
                EXPECT_EQ(space, 2) << "colours in RGB";
                image.colours[colour] = rgb;
            }
        } else if (c == '!') {
            // "!count c" draws sixel c count times in successive columns, so "!3~" fills three
            // columns of six rows.
            const int count = SixelNumber(data, pos);
            const int bits = pos < data.size() ? data[pos++] - '?' : 0;
            for (int i = 0; i < count; ++i) {
                plot(x++, bits);
            }
        } else if (c == '$') {
            // '$' returns to the first column of the same band so another colour can be laid over
            // it; '-' starts the next band six rows down.
            x = 0;
        } else if (c == '-') {
            x = 0;
            y += 6;
        } else if (c >= '?' && c <= '~') {
            // Data bytes '?' to '~' stand for their value minus 63: '~' sets all six rows and '@'
            // only the top one.
            plot(x++, c - '?');
        }
    }
    return image;
}

} // namespace

std::vector<SixelImage> SixelImages(std::string_view output) {
    std::vector<SixelImage> images;
    size_t pos = 0;
    // Each "ESC P" string's sixel data runs from its first 'q' to ESC \, and the parameters before
    // the q are not read here; a string with no q or no end stops the search.
    while ((pos = output.find("\x1bP", pos)) != std::string_view::npos) {
        const size_t start = output.find('q', pos);
        const size_t end = output.find("\x1b\\", pos);
        if (start == std::string_view::npos || end == std::string_view::npos || start > end) {
            break;
        }
        images.push_back(DecodeSixels(output.substr(start + 1, end - start - 1)));
        pos = end + 2;
    }
    return images;
}

// Rebuilds what a terminal would show after the output, on a canvas of cells times cell size in
// pixels. Sixels are painted into the canvas as they arrive; kitty images are kept as placements,
// checked for overlap and drawn last, in z order, over everything else.
GraphicsPlayed PlayGraphics(std::string_view output, const TerminalGeometry& terminal) {
    struct Placement {
        int id;
        int z;
        int x; // its first pixel on the canvas
        int y;
        int width; // the pixels it covers
        int height;
        RgbImage image;
    };
    const int width = terminal.cols * terminal.cellWidth;
    const int height = terminal.rows * terminal.cellHeight;
    GraphicsPlayed played;
    // Starts unknown (-1) and takes clears and sixels.
    RgbImage cells{width, height, std::vector<int32_t>(static_cast<size_t>(width) * height, -1)};
    std::vector<Placement> placements;
    KittyPieces pieces;
    CellRect piecesAt; // the cursor's cell when an image's first piece came
    int row = 0;
    int col = 0;
    int32_t fg = -1;
    int32_t bg = -1;
    bool reverse = false;
    size_t pos = 0;
    while (pos < output.size()) {
        if (output[pos] != '\x1b' || pos + 1 >= output.size()) {
            ++pos; // characters: none in a picture sent as images
            continue;
        }
        const char kind = output[pos + 1];
        if (kind == '[') {
            const auto [params, final, next] = ReadCsi(output, pos);
            if (final == 'm') {
                ApplySgr(Parameters(params), fg, bg, reverse);
            } else if (final == 'H') {
                CursorTo(params, row, col);
            } else if (final == 'J' && params == "2") {
                // A clear fills the whole canvas with the current background, or the foreground in
                // reverse video, but leaves kitty placements in place.
                std::fill(cells.pixels.begin(), cells.pixels.end(), reverse ? fg : bg);
            }
            pos = next;
            continue;
        }
        // OSC strings are skipped and other escapes taken as two bytes; only APC (kitty) and DCS
        // (sixel) strings go on below.
        if (kind != '_' && kind != 'P') {
            pos = kind == ']' ? SkipString(output, pos + 2) : pos + 2;
            continue;
        }
        // These must end with ESC \; a BEL does not end them here.
        const size_t end = output.find("\x1b\\", pos);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "a sequence without its end";
            break;
        }
        const std::string_view body = output.substr(pos + 2, end - pos - 2);
        pos = end + 2;
        if (kind == 'P') {
            // Sixels: "P0;1;0q" keeps what is there where no sixel is set.
            const size_t q = body.find('q');
            const std::vector<int> p =
                Parameters(body.substr(0, q == std::string_view::npos ? 0 : q));
            // The second DCS parameter must be 1, because sixel pixels left -1 are not painted and
            // have to show the canvas below.
            if (q == std::string_view::npos || p.size() < 2 || p[1] != 1) {
                ADD_FAILURE() << "a sixel image that does not keep what is there";
                continue;
            }
            const RgbImage image = DecodeSixels(body.substr(q + 1)).registers;
            // The area is counted in whole cells, rounding up: a 20-pixel-wide image with 8-pixel
            // cells covers 3 columns.
            played.images.push_back(
                CellRect{col, row, (image.width + terminal.cellWidth - 1) / terminal.cellWidth,
                         (image.height + terminal.cellHeight - 1) / terminal.cellHeight});
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    const int cx = col * terminal.cellWidth + x;
                    const int cy = row * terminal.cellHeight + y;
                    // Pixels past the canvas's right or bottom edge are dropped.
                    if (image.At(x, y) != -1 && cx < width && cy < height) {
                        cells.pixels[static_cast<size_t>(cy * width + cx)] = image.At(x, y);
                    }
                }
            }
            continue;
        }
        // APC strings other than kitty graphics commands are ignored.
        if (body.empty() || body[0] != 'G') {
            continue;
        }
        const std::string_view command = body.substr(1);
        if (KittyDeletion(command)) {
            const std::string_view keys = command.substr(0, command.find(';'));
            const int what = KittyKey(keys, 'd');
            if (what == 'A' || what == 'a' || what == -1) {
                placements.clear();
                ++played.deletions;
            } else if (what == 'I' || what == 'i') {
                const int id = KittyKey(keys, 'i');
                std::erase_if(placements, [id](const Placement& p) { return p.id == id; });
            } else {
                ADD_FAILURE() << "a deletion of kind " << static_cast<char>(what);
            }
            continue;
        }
        // The image goes at the cursor's cell as it was when the first piece, the one with s,
        // came, even if the cursor moves before the last piece.
        if (KittyKey(command.substr(0, command.find(';')), 's') > 0) {
            piecesAt = CellRect{col, row, 0, 0};
        }
        if (!pieces.Take(command)) {
            continue;
        }
        // A missing i gives id -1, and a missing or negative z gives 0.
        Placement placement{KittyKey(pieces.control, 'i'),
                            std::max(0, KittyKey(pieces.control, 'z')),
                            piecesAt.col * terminal.cellWidth,
                            piecesAt.row * terminal.cellHeight,
                            0,
                            0,
                            KittyImage(pieces.control, pieces.payload)};
        const int c = KittyKey(pieces.control, 'c');
        const int r = KittyKey(pieces.control, 'r');
        // c and r stretch the image over that many columns and rows of cells; without them it
        // keeps its own pixel size.
        placement.width = c > 0 ? c * terminal.cellWidth : placement.image.width;
        placement.height = r > 0 ? r * terminal.cellHeight : placement.image.height;
        played.images.push_back(
            CellRect{piecesAt.col, piecesAt.row,
                     (placement.width + terminal.cellWidth - 1) / terminal.cellWidth,
                     (placement.height + terminal.cellHeight - 1) / terminal.cellHeight});
        // Sending an image again under a positive id replaces its earlier placement instead of
        // adding another.
        if (placement.id > 0) {
            std::erase_if(placements,
                          [&placement](const Placement& p) { return p.id == placement.id; });
        }
        placements.push_back(std::move(placement));
    }
    // Counts the placements still on screen after deletions and replacements.
    played.kittyImages = static_cast<int>(placements.size());
    // Which of two overlapping images of one z-index is above is the
    // terminal's choice: a picture must not leave it to the terminal.
    for (size_t i = 0; i < placements.size(); ++i) {
        for (size_t j = i + 1; j < placements.size(); ++j) {
            const Placement& a = placements[i];
            const Placement& b = placements[j];
            if (a.z == b.z && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                b.y < a.y + a.height) {
                ADD_FAILURE() << "two images of z-index " << a.z << " overlap";
            }
        }
    }
    // Stable, so placements of one z-index keep their arrival order; a higher z is drawn later and
    // so lands on top.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.z < b.z; });
    played.pixels = std::move(cells);
    for (const Placement& p : placements) {
        // A placement whose image has no width or height draws nothing.
        if (p.image.width <= 0 || p.image.height <= 0) {
            continue;
        }
        for (int y = 0; y < p.height && p.y + y < height; ++y) {
            for (int x = 0; x < p.width && p.x + x < width; ++x) {
                // Nearest-neighbour scaling: a 10-pixel-wide image placed over 32 pixels takes
                // canvas column 31 from image column 31*10/32 = 9. Every covered pixel is written,
                // so a -1 in a kitty image overwrites what was below, unlike sixels.
                const int32_t pixel =
                    p.image.At(x * p.image.width / p.width, y * p.image.height / p.height);
                played.pixels.pixels[static_cast<size_t>((p.y + y) * width + p.x + x)] = pixel;
            }
        }
    }
    return played;
}

// Copies the frame's colour numbers unchanged into a 320 by 200 image, for comparing pictures
// whose pixels are palette indices.
RgbImage FrameColourNumbers(std::span<const uint8_t> frame) {
    RgbImage image{320, 200, {}};
    image.pixels.assign(frame.begin(), frame.end());
    return image;
}

// Each frame byte picks three palette bytes, red, green and blue, whose low six bits are scaled to
// 0 to 255 with rounding: 63 gives 255, 32 gives 130 and 1 gives 4; the three are packed as
// 0xRRGGBB.
RgbImage FrameImage(std::span<const uint8_t> frame, std::span<const uint8_t> palette) {
    RgbImage image{320, 200, {}};
    for (const uint8_t colour : frame) {
        int32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
            const int six = palette[colour * 3u + static_cast<size_t>(c)] & 0x3F;
            rgb = (rgb << 8) | ((six * 255 + 31) / 63);
        }
        image.pixels.push_back(rgb);
    }
    return image;
}

namespace {

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The bounding box of pixels other than background; with none, right stays -1 and left stays at
// the width, which callers test as empty.
Box PixelsOtherThan(const RgbImage& image, int32_t background) {
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) != background) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// Division that rounds down for positive b, where C++ rounds toward zero: FloorDiv(-1, 3) is -1
// and FloorDiv(-4, 3) is -2, so a pixel just left of the picture maps to the frame column before
// it.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

// Checks that shown is frame scaled by a whole number and shifted. The picture is taken as the
// pixels other than the frame's top-left colour, the scale comes from the widths of the two boxes,
// and every shown pixel must equal the frame pixel it maps back to, with places outside the frame
// expected in that background colour. scale must not be null; x0 and y0 may be, and otherwise get
// where the frame's pixel 0, 0 lands.
testing::AssertionResult ShowsFrameExactly(const RgbImage& shown, const RgbImage& frame, int* scale,
                                           int* x0, int* y0) {
    const int32_t background = frame.At(0, 0);
    const Box drawn = PixelsOtherThan(frame, background);
    const Box seen = PixelsOtherThan(shown, background);
    if (drawn.right < 0 || seen.right < 0) {
        return testing::AssertionFailure() << "no picture in the frame or on the terminal";
    }
    // Integer division, so the exact-multiple test below rejects a 25-pixel width over a 10-pixel
    // one; the heights must fit the same scale.
    const int s = seen.Width() / drawn.Width();
    if (s < 1 || seen.Width() != s * drawn.Width() || seen.Height() != s * drawn.Height()) {
        return testing::AssertionFailure()
               << "the picture is " << seen.Width() << " x " << seen.Height() << ", the frame's "
               << drawn.Width() << " x " << drawn.Height() << ": no whole-number scale";
    }
    *scale = s;
    // A box 10 wide from frame column 5, seen 30 wide from column 100, gives s 3 and x0 of 100 -
    // 15 = 85.
    if (x0 != nullptr) {
        *x0 = seen.left - drawn.left * s;
    }
    if (y0 != nullptr) {
        *y0 = seen.top - drawn.top * s;
    }
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const int fx = drawn.left + FloorDiv(x - seen.left, s);
            const int fy = drawn.top + FloorDiv(y - seen.top, s);
            const bool inside = fx >= 0 && fx < frame.width && fy >= 0 && fy < frame.height;
            const int32_t expected = inside ? frame.At(fx, fy) : background;
            // Every differing pixel is counted, but only the first five are described.
            if (shown.At(x, y) != expected && ++wrong <= 5) {
                first << " (" << x << ", " << y << ") is " << std::hex << shown.At(x, y)
                      << ", frame pixel (" << std::dec << fx << ", " << fy << ") " << std::hex
                      << expected << std::dec << ";";
            }
        }
    }
    if (wrong > 0) {
        return testing::AssertionFailure()
               << wrong << " pixels differ at scale " << s << ":" << first.str();
    }
    return testing::AssertionSuccess();
}
