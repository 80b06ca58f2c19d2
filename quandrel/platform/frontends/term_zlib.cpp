#include "platform/frontends/term_zlib.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <zlib.h>

namespace {

constexpr size_t kWindow = 32768; // the farthest a deflate stream copies from

// zlib's raw deflate (no header or check of its own), ended on every way out.
struct Deflater {
    z_stream stream{};
    bool started = false;
    explicit Deflater(int level)
        : started(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK) {}
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (started) {
            deflateEnd(&stream);
        }
    }
};

// Room in `room` for what zlib writes next, twice the room when it is full.
void MakeRoom(std::vector<uint8_t>& room, z_stream& stream) {
    const size_t written = stream.total_out;
    if (written == room.size()) {
        room.resize(std::max<size_t>(room.size() * 2, 4096));
    }
    stream.next_out = room.data() + written;
    stream.avail_out = static_cast<uInt>(std::min<size_t>(room.size() - written, UINT_MAX));
}

// Hands `bytes` to zlib and then `flush`; false when zlib refuses.
bool Put(z_stream& stream, std::vector<uint8_t>& room, std::span<const uint8_t> bytes, int flush) {
    while (true) {
        const size_t part = std::min<size_t>(bytes.size(), UINT_MAX);
        stream.next_in = const_cast<Bytef*>(bytes.data());
        stream.avail_in = static_cast<uInt>(part);
        bytes = bytes.subspan(part);
        const int now = bytes.empty() ? flush : Z_NO_FLUSH;
        int result = Z_OK;
        // Until zlib has taken every byte and written all that the flush asks.
        do {
            MakeRoom(room, stream);
            result = deflate(&stream, now);
        } while (result == Z_OK && (stream.avail_in > 0 || now == Z_FINISH ||
                                    (now == Z_SYNC_FLUSH && stream.avail_out == 0)));
        if (result == Z_STREAM_ERROR || (now == Z_FINISH && result != Z_STREAM_END)) {
            return false;
        }
        if (bytes.empty()) {
            return true;
        }
    }
}

// Appends to `out` a piece of the stream: the deflate blocks of the image
// rows `rowOf` (indices into `rows`), which may copy from `before`, the bytes
// just before them. A piece ends on a byte boundary (Z_SYNC_FLUSH), where the
// next piece's blocks follow, or ends the stream (Z_FINISH). `room` is where
// zlib writes.
bool PutPiece(z_stream& stream, std::span<const std::vector<uint8_t>> rows,
              std::span<const int> rowOf, std::span<const uint8_t> before, int flush,
              std::vector<uint8_t>& room, std::vector<uint8_t>& out) {
    before = before.last(std::min(before.size(), kWindow));
    if (deflateReset(&stream) != Z_OK ||
        (!before.empty() &&
         deflateSetDictionary(&stream, before.data(), static_cast<uInt>(before.size())) != Z_OK)) {
        return false;
    }
    for (const int r : rowOf) {
        if (!Put(stream, room, rows[static_cast<size_t>(r)], Z_NO_FLUSH)) {
            return false;
        }
    }
    if (!Put(stream, room, {}, flush)) {
        return false;
    }
    out.insert(out.end(), room.begin(), room.begin() + static_cast<ptrdiff_t>(stream.total_out));
    return true;
}

bool Empty(std::span<const std::vector<uint8_t>> rows, std::span<const int> rowOf) {
    return std::all_of(rowOf.begin(), rowOf.end(),
                       [rows](int r) { return rows[static_cast<size_t>(r)].empty(); });
}

// The Adler-32 check of the image, each distinct row summed once.
uLong ImageAdler(std::span<const std::vector<uint8_t>> rows, std::span<const int> rowOf) {
    const uLong none = adler32_z(0, nullptr, 0);
    std::vector<std::optional<uLong>> sums(rows.size());
    uLong adler = none;
    for (const int r : rowOf) {
        const std::vector<uint8_t>& row = rows[static_cast<size_t>(r)];
        std::optional<uLong>& sum = sums[static_cast<size_t>(r)];
        if (!sum) {
            sum = adler32_z(none, row.data(), row.size());
        }
        adler = adler32_combine(adler, *sum, static_cast<z_off_t>(row.size()));
    }
    return adler;
}

} // namespace

std::vector<uint8_t> TermZlibImage(std::span<const std::vector<uint8_t>> rows,
                                   std::span<const int> rowOf, int level) {
    Deflater d(level);
    if (!d.started) {
        return {};
    }
    std::vector<uint8_t> out = {0x78, 0x01}; // deflate with a 32 KB window, no dictionary
    std::vector<uint8_t> room;
    // The rows go in pieces: rows each unlike the row above, then the repeats
    // of the last of them. A repeat is a piece of its own, made once for each
    // distinct row (zlib told that the row goes before it) and sent again
    // for every repeat: a picture at a scale repeats each row many times, and
    // zlib's work then follows its distinct rows, not its pixels.
    std::vector<std::optional<std::vector<uint8_t>>> repeats(rows.size());
    std::span<const uint8_t> before;
    for (size_t y = 0; y < rowOf.size();) {
        size_t end = y + 1;
        while (end < rowOf.size() && rowOf[end] != rowOf[end - 1]) {
            ++end;
        }
        const std::span<const int> unlike = rowOf.subspan(y, end - y);
        if (!Empty(rows, unlike) &&
            !PutPiece(d.stream, rows, unlike, before, Z_SYNC_FLUSH, room, out)) {
            return {};
        }
        const int last = rowOf[end - 1];
        before = rows[static_cast<size_t>(last)];
        for (y = end; y < rowOf.size() && rowOf[y] == last; ++y) {
            std::optional<std::vector<uint8_t>>& repeat = repeats[static_cast<size_t>(last)];
            if (!repeat) {
                repeat.emplace();
                if (!before.empty() && !PutPiece(d.stream, rows, rowOf.subspan(y, 1), before,
                                                 Z_SYNC_FLUSH, room, *repeat)) {
                    return {};
                }
            }
            out.insert(out.end(), repeat->begin(), repeat->end());
        }
    }
    if (!PutPiece(d.stream, rows, {}, {}, Z_FINISH, room, out)) {
        return {};
    }
    const uLong adler = ImageAdler(rows, rowOf);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(adler >> shift));
    }
    return out;
}
