// DrawPicture of a fuzzed picture lump, read from a stream as from the WAD.
// Nothing is drawn outside the columns and rows the picture's header places
// it in, and a lump without its header draws nothing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz_support.h"
#include "platform/console/video.h"
#include "platform/frontends/headless.h"
#include "preview/picture_draw.h"
#include "preview/wad_lookup.h"
#include "tables/le_bytes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    HeadlessStart(""); // the graphics screen as memory, no terminal
    VideoSetMode(VideoGraphics);
    return 0;
}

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
    return 0;
}
