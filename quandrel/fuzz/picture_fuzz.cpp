// DrawPicture of a fuzzed picture lump, read from a stream as from the WAD.
// Nothing is drawn outside the columns and rows the picture's header places
// it in, and a lump without its header draws nothing. The picture's part of
// the screen then goes through the compressor of kitty's images, in a pixel
// size and with rows repeated as the input chooses, and zlib reads back
// every byte of it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>
#include <zlib.h>

#include "fuzz_support.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "platform/frontends/term_zlib.h"
#include "preview/picture_draw.h"
#include "preview/wad_lookup.h"
#include "tables/le_bytes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    HeadlessStart(""); // the graphics screen as memory, no terminal
    VideoSetMode(VideoGraphics);
    return 0;
}

namespace {

// The screen's columns `left` to `right` and rows `top` to `bottom` (within
// it) as an image of `pixelBytes` bytes to a pixel, made from its colour,
// each row `repeat` times over; rows the same as one before share it, as the
// rows of the background do in kitty's images.
void CheckCompressed(std::span<const std::uint8_t> screen, int left, int top, int right, int bottom,
                     int repeat, int pixelBytes) {
    left = std::clamp(left, 0, VideoWidth - 1);
    right = std::clamp(right, left + 1, VideoWidth);
    top = std::clamp(top, 0, VideoHeight - 1);
    bottom = std::clamp(bottom, top + 1, VideoHeight);
    const auto step = static_cast<std::size_t>(pixelBytes);
    const auto width = static_cast<std::size_t>(right - left) * step;
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<int> rowOf;
    std::map<std::string, int> seen; // a screen row's colours, and its image row
    for (int y = top; y < bottom; ++y) {
        const auto colours = screen.subspan(static_cast<std::size_t>(y * VideoWidth + left),
                                            static_cast<std::size_t>(right - left));
        const auto [at, added] = seen.emplace(std::string(colours.begin(), colours.end()),
                                              static_cast<int>(rows.size()));
        if (added) {
            std::vector<std::uint8_t>& row = rows.emplace_back(width);
            for (std::size_t i = 0; i < width; ++i) {
                const std::size_t b = i % step;
                row[i] = static_cast<std::uint8_t>(colours[i / step] * (2 * b + 1) + b);
            }
        }
        rowOf.insert(rowOf.end(), static_cast<std::size_t>(repeat), at->second);
    }
    const std::vector<std::uint8_t> stream = TermZlibImage(rows, rowOf, TermZlibLevel);
    std::vector<std::uint8_t> inflated(width * rowOf.size() + 1);
    uLongf size = inflated.size();
    FUZZ_CHECK(uncompress(inflated.data(), &size, stream.data(), stream.size()) == Z_OK);
    FUZZ_CHECK(size == width * rowOf.size());
    for (std::size_t y = 0; y < rowOf.size(); ++y) {
        FUZZ_CHECK(std::memcmp(inflated.data() + y * width,
                               rows[static_cast<std::size_t>(rowOf[y])].data(), width) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<std::uint8_t> screen = VideoFrameBuffer();
    std::memset(screen.data(), 0, screen.size());
    std::FILE* wad = FuzzStream(data, size);
    FUZZ_CHECK(wad != nullptr);
    WadEntry entry;
    entry.offset = 0;
    entry.size = static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX));
    FUZZ_CHECK(DrawPicture(entry, wad) == 0);
    std::fclose(wad);

    // Where the header places the picture: its columns, and the rows a column
    // can reach (a post starts at most 255 rows down and is at most 255 long).
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    if (size >= 8) {
        const std::span<const std::uint8_t> lump(data, size);
        const int width = ReadLe16(lump, 0);
        int left = ReadLe16(lump, 4);
        int top = ReadLe16(lump, 6);
        left = left < 0 ? width / 2 : left;
        top = top < 0 ? 80 : top;
        x0 = 160 - left;
        x1 = x0 + width;
        y0 = 100 - top / 2;
    }
    static const std::array<std::uint8_t, VideoWidth> blank{};
    const auto blankBetween = [&](int y, int from, int to) {
        from = std::clamp(from, 0, VideoWidth);
        to = std::clamp(to, from, VideoWidth);
        return std::memcmp(screen.data() + y * VideoWidth + from, blank.data(),
                           static_cast<std::size_t>(to - from)) == 0;
    };
    for (int y = 0; y < VideoHeight; ++y) {
        if (y < y0 || y >= y0 + 510 || x1 <= x0) {
            FUZZ_CHECK(blankBetween(y, 0, VideoWidth));
        } else {
            FUZZ_CHECK(blankBetween(y, 0, x0) && blankBetween(y, x1, VideoWidth));
        }
    }
    // The picture's part of the screen with a margin, its first rows: enough
    // for every kind of row, few enough bytes to keep the target quick.
    CheckCompressed(screen, x0 - 2, y0 - 2, x1 + 2, y0 + 14, 1 + data[0] % 3,
                    1 + data[size - 1] % 4);
    return 0;
}
