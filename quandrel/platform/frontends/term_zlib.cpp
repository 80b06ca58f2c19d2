#include "platform/frontends/term_zlib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Deflate's lengths and distances: the first value of each code and the
// number of extra bits that follow it.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kMaxMatch = 258;
constexpr int kMinMatch = 3;
constexpr size_t kWindow = 32768;
constexpr uint32_t kAdlerBase = 65521;

constexpr int kEndOfBlock = 256;
constexpr int kFirstLength = 257;
constexpr size_t kSymbols = 286; // the bytes, the end of a block, the length codes
constexpr size_t kDistances = 30;
constexpr size_t kLengthSymbols = 19; // the alphabet the code lengths are sent in
constexpr int kMaxBits = 15;
constexpr int kMaxLengthBits = 7;
// The order the code lengths' own code lengths are sent in.
constexpr std::array<uint8_t, kLengthSymbols> kLengthSymbolOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// A code length repeated (16), a run of 3 to 10 zeros (17) or of 11 to 138 (18).
constexpr int kRepeatLength = 16;
constexpr int kShortZeros = 17;
constexpr int kLongZeros = 18;
// Tokens gathered before a block's codes are made from their counts: enough
// that the codes' own description (some 60 to 100 bytes) costs little, few
// enough that a picture's plain border and its busy middle get codes apart.
constexpr size_t kBlockTokens = 16384;
constexpr size_t kStoredMax = 65535;

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    int count = 0;
};

// At most 32 bits at a time; `value` has no bits above `count`.
void PutBits(BitWriter& w, uint32_t value, int count) {
    w.bits |= static_cast<uint64_t>(value) << w.count;
    w.count += count;
    if (w.count >= 32) {
        for (int i = 0; i < 4; ++i) {
            w.bytes.push_back(static_cast<uint8_t>(w.bits >> (8 * i)));
        }
        w.bits >>= 32;
        w.count -= 32;
    }
}

// The bits so far out to whole bytes, the last one padded with zeros.
void FlushBits(BitWriter& w) {
    for (; w.count > 0; w.count -= 8) {
        w.bytes.push_back(static_cast<uint8_t>(w.bits));
        w.bits >>= 8;
    }
    w.bits = 0;
    w.count = 0;
}

// Huffman codes go out from their first bit, the reverse of other fields.
constexpr uint32_t Reversed(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed |= ((code >> i) & 1u) << (length - 1 - i);
    }
    return reversed;
}

// A symbol's code, reversed, and its length in bits (0: the symbol has none).
struct Code {
    uint32_t bits;
    int length;
};

// The fixed codes of the literals, the length codes and the end of the
// block, and of the distances (five bits each).
constexpr std::array<Code, 288> kFixedSymbols = [] {
    std::array<Code, 288> codes{};
    for (uint32_t symbol = 0; symbol < codes.size(); ++symbol) {
        if (symbol < 144) {
            codes[symbol] = {Reversed(0x30u + symbol, 8), 8};
        } else if (symbol < 256) {
            codes[symbol] = {Reversed(0x190u + symbol - 144, 9), 9};
        } else if (symbol < 280) {
            codes[symbol] = {Reversed(symbol - 256, 7), 7};
        } else {
            codes[symbol] = {Reversed(0xC0u + symbol - 280, 8), 8};
        }
    }
    return codes;
}();
constexpr std::array<Code, kDistances> kFixedDistances = [] {
    std::array<Code, kDistances> codes{};
    for (uint32_t symbol = 0; symbol < codes.size(); ++symbol) {
        codes[symbol] = {Reversed(symbol, 5), 5};
    }
    return codes;
}();

// The length code (0 to 28) of every length from 3 to 258.
constexpr std::array<uint8_t, kMaxMatch + 1> kLengthCodeOf = [] {
    std::array<uint8_t, kMaxMatch + 1> codes{};
    int code = 0;
    for (int length = kMinMatch; length <= kMaxMatch; ++length) {
        while (code + 1 < static_cast<int>(kLengthBase.size()) &&
               kLengthBase[static_cast<size_t>(code) + 1] <= length) {
            ++code;
        }
        codes[static_cast<size_t>(length)] = static_cast<uint8_t>(code);
    }
    return codes;
}();

// The distance code (0 to 29) of a distance from 1 to 32768: past 4 each
// power of two is split in two codes.
int DistanceCode(uint32_t distance) {
    const uint32_t d = distance - 1;
    if (d < 4) {
        return static_cast<int>(d);
    }
    const int high = 31 - __builtin_clz(d);
    return 2 * high + static_cast<int>((d >> (high - 1)) & 1u);
}

// One step of the stream: a byte as it is (length 0, `value` the byte), or
// a copy of `length` bytes from `value` bytes back.
struct Token {
    uint16_t length;
    uint16_t value;
};

// How often each symbol of a block occurs.
struct Counts {
    std::array<uint64_t, kSymbols> symbols{};
    std::array<uint64_t, kDistances> distances{};
};

// Code lengths of at most `maxBits` for the counts, the least bits in all
// (package-merge): the lists of the deepest level first, each the symbols
// merged with the pairs of the level below; the first 2n - 2 items of the
// last one hold each symbol as often as its code is long. Symbols that do
// not occur get no code; one symbol alone gets one bit.
void CodeLengths(std::span<const uint64_t> counts, int maxBits, std::span<uint8_t> lengths) {
    struct Item {
        uint64_t weight;
        int symbol; // -1: a pair from the level below
    };
    std::vector<Item> leaves;
    for (size_t s = 0; s < counts.size(); ++s) {
        lengths[s] = 0;
        if (counts[s] > 0) {
            leaves.push_back({counts[s], static_cast<int>(s)});
        }
    }
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const Item& a, const Item& b) { return a.weight < b.weight; });
    const size_t n = leaves.size();
    if (n == 1) {
        lengths[static_cast<size_t>(leaves[0].symbol)] = 1;
    }
    if (n < 2) {
        return;
    }
    std::vector<std::vector<Item>> levels(static_cast<size_t>(maxBits));
    levels[0] = leaves;
    for (size_t k = 1; k < levels.size(); ++k) {
        const std::vector<Item>& below = levels[k - 1];
        std::vector<Item>& level = levels[k];
        size_t leaf = 0;
        size_t pair = 0;
        while (leaf < n || pair + 1 < below.size()) {
            const bool pairLeft = pair + 1 < below.size();
            const uint64_t pairWeight = pairLeft ? below[pair].weight + below[pair + 1].weight : 0;
            if (leaf < n && (!pairLeft || leaves[leaf].weight <= pairWeight)) {
                level.push_back(leaves[leaf++]);
            } else {
                level.push_back({pairWeight, -1});
                pair += 2;
            }
        }
    }
    // The pairs taken from a level are its first ones, made of the first
    // items of the level below.
    size_t taken = 2 * n - 2;
    for (size_t k = levels.size(); k-- > 0;) {
        size_t pairs = 0;
        for (size_t i = 0; i < taken && i < levels[k].size(); ++i) {
            if (levels[k][i].symbol < 0) {
                ++pairs;
            } else {
                ++lengths[static_cast<size_t>(levels[k][i].symbol)];
            }
        }
        taken = 2 * pairs;
    }
}

// The canonical codes of the lengths: shorter codes first, then in the
// order of the symbols.
void CanonicalCodes(std::span<const uint8_t> lengths, std::span<Code> codes) {
    std::array<uint32_t, kMaxBits + 2> counts{};
    for (const uint8_t length : lengths) {
        ++counts[length];
    }
    counts[0] = 0;
    std::array<uint32_t, kMaxBits + 2> next{};
    uint32_t code = 0;
    for (size_t bits = 1; bits < next.size(); ++bits) {
        code = (code + counts[bits - 1]) << 1;
        next[bits] = code;
    }
    for (size_t s = 0; s < lengths.size(); ++s) {
        const int length = lengths[s];
        codes[s] = {length > 0 ? Reversed(next[static_cast<size_t>(length)]++, length) : 0u,
                    length};
    }
}

// Some inflaters take a code of one symbol for a broken one: every code
// gets at least two, the second never used.
void AtLeastTwo(std::span<uint64_t> counts) {
    auto used = static_cast<size_t>(
        std::count_if(counts.begin(), counts.end(), [](uint64_t c) { return c > 0; }));
    for (size_t s = 0; used < 2 && s < counts.size(); ++s) {
        if (counts[s] == 0) {
            counts[s] = 1;
            ++used;
        }
    }
}

// A code length as sent: a symbol of the lengths' alphabet and its extra bits.
struct LengthRun {
    uint8_t symbol;
    uint8_t extra;
};

constexpr int LengthRunExtraBits(int symbol) {
    return symbol == kRepeatLength ? 2 : symbol == kShortZeros ? 3 : symbol == kLongZeros ? 7 : 0;
}

// The lengths as runs: zeros in runs of up to 138, another length once and
// then repeated up to six at a time.
void AddLengthRuns(std::span<const uint8_t> lengths, std::vector<LengthRun>& runs) {
    for (size_t i = 0; i < lengths.size();) {
        const uint8_t length = lengths[i];
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == length) {
            ++run;
        }
        i += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min<size_t>(run, 138)) {
                runs.push_back({kLongZeros, static_cast<uint8_t>(std::min<size_t>(run, 138) - 11)});
            }
            if (run >= 3) {
                runs.push_back({kShortZeros, static_cast<uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            runs.push_back({length, 0});
            --run;
            for (; run >= 3; run -= std::min<size_t>(run, 6)) {
                runs.push_back({kRepeatLength, static_cast<uint8_t>(std::min<size_t>(run, 6) - 3)});
            }
        }
        for (; run > 0; --run) {
            runs.push_back({length, 0});
        }
    }
}

// A block's own codes and how they are described at its start.
struct DynamicCodes {
    std::array<uint8_t, kSymbols> symbolLengths{};
    std::array<uint8_t, kDistances> distanceLengths{};
    size_t symbolCount = 0;   // lengths sent: up to the last symbol used
    size_t distanceCount = 0; // the same of the distances
    std::vector<LengthRun> runs;
    std::array<uint8_t, kLengthSymbols> runLengths{};
    size_t runLengthCount = 0; // in the order they are sent
    uint64_t headerBits = 0;
};

DynamicCodes MakeDynamicCodes(const Counts& counts) {
    DynamicCodes d;
    std::array<uint64_t, kSymbols> symbols = counts.symbols;
    std::array<uint64_t, kDistances> distances = counts.distances;
    AtLeastTwo(symbols);
    AtLeastTwo(distances);
    CodeLengths(symbols, kMaxBits, d.symbolLengths);
    CodeLengths(distances, kMaxBits, d.distanceLengths);
    d.symbolCount = kSymbols;
    while (d.symbolCount > kFirstLength && d.symbolLengths[d.symbolCount - 1] == 0) {
        --d.symbolCount;
    }
    d.distanceCount = kDistances;
    while (d.distanceCount > 1 && d.distanceLengths[d.distanceCount - 1] == 0) {
        --d.distanceCount;
    }
    AddLengthRuns(std::span(d.symbolLengths).first(d.symbolCount), d.runs);
    AddLengthRuns(std::span(d.distanceLengths).first(d.distanceCount), d.runs);
    std::array<uint64_t, kLengthSymbols> runCounts{};
    for (const LengthRun& run : d.runs) {
        ++runCounts[run.symbol];
    }
    AtLeastTwo(runCounts);
    CodeLengths(runCounts, kMaxLengthBits, d.runLengths);
    d.runLengthCount = kLengthSymbols;
    while (d.runLengthCount > 4 && d.runLengths[kLengthSymbolOrder[d.runLengthCount - 1]] == 0) {
        --d.runLengthCount;
    }
    d.headerBits = 5 + 5 + 4 + 3 * d.runLengthCount;
    for (const LengthRun& run : d.runs) {
        d.headerBits += d.runLengths[run.symbol] + LengthRunExtraBits(run.symbol);
    }
    return d;
}

// The bits of a block's tokens in the given codes, their extra bits left out.
uint64_t CodedBits(const Counts& counts, std::span<const Code> symbols,
                   std::span<const Code> distances) {
    uint64_t bits = 0;
    for (size_t s = 0; s < kSymbols; ++s) {
        bits += counts.symbols[s] * static_cast<uint64_t>(symbols[s].length);
    }
    for (size_t s = 0; s < kDistances; ++s) {
        bits += counts.distances[s] * static_cast<uint64_t>(distances[s].length);
    }
    return bits;
}

// The bits of stored blocks of `bytes`, when `pending` bits of a byte are
// already written: each piece of up to 65535 bytes has its header, its
// padding to a whole byte and its length twice.
uint64_t StoredBits(int pending, uint64_t bytes) {
    const uint64_t pieces = std::max<uint64_t>(1, (bytes + kStoredMax - 1) / kStoredMax);
    const auto firstPadding = static_cast<uint64_t>((8 - (pending + 3) % 8) % 8);
    return pieces * (3 + 32) + firstPadding + (pieces - 1) * 5 + 8 * bytes;
}

struct Encoder {
    std::span<const std::vector<uint8_t>> rows;
    std::span<const int> rowOf;
    BitWriter w;
    std::vector<Token> tokens;
    uint64_t at = 0;        // bytes of the image the tokens so far make
    uint64_t blockFrom = 0; // where the block being gathered starts
    // The same place as an image row and a byte in it, for a stored block.
    size_t blockRow = 0;
    size_t blockByte = 0;
};

// The image's bytes from the block's start on, `count` of them, out as they
// are or only passed over.
void TakeImageBytes(Encoder& e, uint64_t count, bool write) {
    while (count > 0 && e.blockRow < e.rowOf.size()) {
        const std::vector<uint8_t>& row = e.rows[static_cast<size_t>(e.rowOf[e.blockRow])];
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(count, row.size() - e.blockByte));
        if (write) {
            const auto from = row.begin() + static_cast<long>(e.blockByte);
            e.w.bytes.insert(e.w.bytes.end(), from, from + static_cast<long>(take));
        }
        e.blockByte += take;
        count -= take;
        if (e.blockByte == row.size()) {
            ++e.blockRow;
            e.blockByte = 0;
        }
    }
}

void PutTokens(BitWriter& w, std::span<const Token> tokens, std::span<const Code> symbols,
               std::span<const Code> distances) {
    for (const Token& t : tokens) {
        if (t.length == 0) {
            const Code& code = symbols[t.value];
            PutBits(w, code.bits, code.length);
            continue;
        }
        const size_t lengthCode = kLengthCodeOf[t.length];
        const Code& howMuch = symbols[kFirstLength + lengthCode];
        PutBits(w,
                howMuch.bits | static_cast<uint32_t>(t.length - kLengthBase[lengthCode])
                                   << howMuch.length,
                howMuch.length + kLengthExtra[lengthCode]);
        const auto distanceCode = static_cast<size_t>(DistanceCode(t.value));
        const Code& whereFrom = distances[distanceCode];
        PutBits(w,
                whereFrom.bits | static_cast<uint32_t>(t.value - kDistanceBase[distanceCode])
                                     << whereFrom.length,
                whereFrom.length + kDistanceExtra[distanceCode]);
    }
    const Code& end = symbols[kEndOfBlock];
    PutBits(w, end.bits, end.length);
}

// The gathered tokens out as one block in whichever of the fixed codes,
// codes of its own or the bytes as they are takes the fewest bits.
void PutBlock(Encoder& e, bool last) {
    Counts counts;
    uint64_t extraBits = 0;
    for (const Token& t : e.tokens) {
        if (t.length == 0) {
            ++counts.symbols[t.value];
            continue;
        }
        const size_t lengthCode = kLengthCodeOf[t.length];
        const auto distanceCode = static_cast<size_t>(DistanceCode(t.value));
        ++counts.symbols[kFirstLength + lengthCode];
        ++counts.distances[distanceCode];
        extraBits += static_cast<uint64_t>(kLengthExtra[lengthCode] + kDistanceExtra[distanceCode]);
    }
    counts.symbols[kEndOfBlock] = 1;
    const DynamicCodes dynamic = MakeDynamicCodes(counts);
    std::array<Code, kSymbols> symbols{};
    std::array<Code, kDistances> distances{};
    CanonicalCodes(dynamic.symbolLengths, symbols);
    CanonicalCodes(dynamic.distanceLengths, distances);
    const uint64_t fixedBits = CodedBits(counts, kFixedSymbols, kFixedDistances);
    const uint64_t dynamicBits = dynamic.headerBits + CodedBits(counts, symbols, distances);
    const uint64_t blockBytes = e.at - e.blockFrom;
    const uint64_t storedBits = StoredBits(e.w.count % 8, blockBytes);

    if (storedBits < 3 + extraBits + std::min(fixedBits, dynamicBits)) {
        uint64_t left = blockBytes;
        do {
            const uint64_t piece = std::min<uint64_t>(left, kStoredMax);
            left -= piece;
            PutBits(e.w, last && left == 0 ? 1 : 0, 1);
            PutBits(e.w, 0, 2);
            FlushBits(e.w);
            for (const uint64_t field : {piece, piece ^ 0xFFFF}) {
                e.w.bytes.push_back(static_cast<uint8_t>(field));
                e.w.bytes.push_back(static_cast<uint8_t>(field >> 8));
            }
            TakeImageBytes(e, piece, true);
        } while (left > 0);
    } else if (fixedBits <= dynamicBits) {
        PutBits(e.w, last ? 1 : 0, 1);
        PutBits(e.w, 1, 2);
        PutTokens(e.w, e.tokens, kFixedSymbols, kFixedDistances);
        TakeImageBytes(e, blockBytes, false);
    } else {
        PutBits(e.w, last ? 1 : 0, 1);
        PutBits(e.w, 2, 2);
        PutBits(e.w, static_cast<uint32_t>(dynamic.symbolCount - kFirstLength), 5);
        PutBits(e.w, static_cast<uint32_t>(dynamic.distanceCount - 1), 5);
        PutBits(e.w, static_cast<uint32_t>(dynamic.runLengthCount - 4), 4);
        for (size_t i = 0; i < dynamic.runLengthCount; ++i) {
            PutBits(e.w, dynamic.runLengths[kLengthSymbolOrder[i]], 3);
        }
        std::array<Code, kLengthSymbols> runCodes{};
        CanonicalCodes(dynamic.runLengths, runCodes);
        for (const LengthRun& run : dynamic.runs) {
            const Code& code = runCodes[run.symbol];
            PutBits(e.w, code.bits | static_cast<uint32_t>(run.extra) << code.length,
                    code.length + LengthRunExtraBits(run.symbol));
        }
        PutTokens(e.w, e.tokens, symbols, distances);
        TakeImageBytes(e, blockBytes, false);
    }
    e.tokens.clear();
    e.blockFrom = e.at;
}

void PutToken(Encoder& e, Token token, uint64_t bytes) {
    if (e.tokens.size() == kBlockTokens) {
        PutBlock(e, false);
    }
    e.tokens.push_back(token);
    e.at += bytes;
}

// The image as the stream of its rows, and what a copy in it can take from
// where: the runs of one pixel in each distinct row (found once), and for
// each image row the nearest row before it that is the same.
struct Image {
    std::span<const std::vector<uint8_t>> rows;
    std::span<const int> rowOf;
    size_t step = 1;  // bytes to a pixel
    size_t width = 0; // bytes to every row; 0 when they differ
    std::vector<std::vector<uint32_t>> runEnds;
    std::vector<size_t> sameBefore; // rows back to the same row; 0 for none
};

// How many of the first `count` bytes of `a` and `b` are the same, eight at
// a time while they are.
size_t SameBytes(const uint8_t* a, const uint8_t* b, size_t count) {
    size_t same = 0;
    for (; same + 8 <= count; same += 8) {
        uint64_t wordA = 0;
        uint64_t wordB = 0;
        std::memcpy(&wordA, a + same, 8);
        std::memcpy(&wordB, b + same, 8);
        if (wordA != wordB) {
            break;
        }
    }
    while (same < count && a[same] == b[same]) {
        ++same;
    }
    return same;
}

const std::vector<uint8_t>& RowAt(const Image& image, size_t y) {
    return image.rows[static_cast<size_t>(image.rowOf[y])];
}

std::span<const uint32_t> RunEndsOf(Image& image, size_t y) {
    std::vector<uint32_t>& ends = image.runEnds[static_cast<size_t>(image.rowOf[y])];
    const std::vector<uint8_t>& row = RowAt(image, y);
    if (ends.empty()) {
        for (size_t x = 0; x < row.size();) {
            // Each byte the same as the one a pixel before: the pixel again.
            const size_t first = x + image.step;
            const size_t same = SameBytes(&row[first], &row[x], row.size() - first);
            const size_t end = first + same / image.step * image.step;
            ends.push_back(static_cast<uint32_t>(end));
            x = end;
        }
    }
    return ends;
}

// A place in the stream: an image row and a byte in it.
struct Place {
    size_t y;
    size_t x;
};

// The place `count` bytes on, past rows that end before it.
Place Advanced(const Image& image, Place at, size_t count) {
    at.x += count;
    while (at.y < image.rowOf.size() && at.x >= RowAt(image, at.y).size()) {
        at.x -= RowAt(image, at.y).size();
        ++at.y;
    }
    return at;
}

// How many bytes from `at` on, up to `limit`, are each the same as the byte
// a pixel before: the rest of a run, on into the next row while the run
// goes on there. A pixel starting a run is the same only at a row's start,
// as the last one of the row before.
size_t NearLength(Image& image, Place at, size_t limit) {
    const size_t step = image.step;
    size_t length = 0;
    while (length < limit && at.y < image.rowOf.size()) {
        const std::vector<uint8_t>& row = RowAt(image, at.y);
        if (row.empty()) {
            break;
        }
        const std::span<const uint32_t> ends = RunEndsOf(image, at.y);
        const auto run = std::upper_bound(ends.begin(), ends.end(), at.x);
        const size_t start = run == ends.begin() ? 0 : *(run - 1);
        if (at.x < start + step) {
            const std::vector<uint8_t>* before = at.y > 0 ? &RowAt(image, at.y - 1) : nullptr;
            if (start != 0 || before == nullptr || before->size() < step ||
                SameBytes(before->data() + before->size() - step, row.data(), step) < step) {
                break;
            }
        }
        length += *run - at.x;
        if (*run < row.size()) {
            break;
        }
        at = {at.y + 1, 0};
    }
    return std::min(length, limit);
}

// How many bytes from `at` on, up to `limit`, are each the same as the byte
// `back` rows up: whole rows at once where the two rows are the same one.
size_t FarLength(const Image& image, Place at, size_t back, size_t limit) {
    size_t length = 0;
    while (length < limit && at.y < image.rowOf.size()) {
        const std::vector<uint8_t>& row = RowAt(image, at.y);
        const std::vector<uint8_t>& above = RowAt(image, at.y - back);
        if (&row == &above) {
            length += row.size() - at.x;
        } else {
            const size_t end = std::min(row.size(), at.x + limit - length);
            const size_t same = SameBytes(&row[at.x], &above[at.x], end - at.x);
            at.x += same;
            length += same;
            if (at.x < row.size()) {
                break;
            }
        }
        at = {at.y + 1, 0};
    }
    return std::min(length, limit);
}

// The stream as tokens, greedily: at each place the longest copy of three
// candidates (the pixel before, the row above, the same row further up; the
// nearest when they tie, its distance costing fewest bits), a byte as it is
// where none reaches three bytes. No search: the candidates are known from
// the rows' runs and sameness, so the work follows the runs and the copies,
// not the pixels, wherever rows repeat.
void PutImage(Encoder& e, Image& image) {
    const size_t height = image.rowOf.size();
    Place at = Advanced(image, {0, 0}, 0);
    while (at.y < height) {
        size_t best = NearLength(image, at, kMaxMatch);
        size_t distance = image.step;
        if (image.width > 0 && image.width <= kWindow && at.y > 0) {
            const size_t above = FarLength(image, at, 1, kMaxMatch);
            if (above > best) {
                best = above;
                distance = image.width;
            }
            const size_t back = image.sameBefore[at.y];
            if (back > 1 && back * image.width <= kWindow && best < kMaxMatch) {
                const size_t same = FarLength(image, at, back, kMaxMatch);
                if (same > best) {
                    best = same;
                    distance = back * image.width;
                }
            }
        }
        if (best >= kMinMatch) {
            PutToken(e, {static_cast<uint16_t>(best), static_cast<uint16_t>(distance)}, best);
        } else {
            best = 1;
            PutToken(e, {0, RowAt(image, at.y)[at.x]}, 1);
        }
        at = Advanced(image, at, best);
    }
}

// A row's part of the Adler-32 check: appending bytes x0 .. x(n-1) to the
// sums (a, b) gives (a + sum, b + n * a + weighted) with these two.
struct RowSums {
    uint64_t sum = 0;
    uint64_t weighted = 0;
};

// Summed in pieces of 64 KB without a modulo per byte: byte i of a piece
// ending at `to` weighs (n - to) + (to - i), the first part the same for the
// whole piece.
RowSums SumsOf(const std::vector<uint8_t>& row) {
    constexpr size_t kPiece = 1 << 16;
    RowSums sums;
    const size_t n = row.size();
    for (size_t from = 0; from < n; from += kPiece) {
        const size_t to = std::min(n, from + kPiece);
        uint64_t sum = 0;
        uint64_t weighted = 0;
        for (size_t i = from; i < to; ++i) {
            sum += row[i];
            weighted += static_cast<uint64_t>(static_cast<uint32_t>(to - i) * row[i]);
        }
        sum %= kAdlerBase;
        sums.weighted = (sums.weighted + (n - to) % kAdlerBase * sum + weighted) % kAdlerBase;
        sums.sum = (sums.sum + sum) % kAdlerBase;
    }
    return sums;
}

} // namespace

std::vector<uint8_t> TermZlibImage(std::span<const std::vector<uint8_t>> rows,
                                   std::span<const int> rowOf, int pixelBytes) {
    Encoder e;
    e.rows = rows;
    e.rowOf = rowOf;
    e.tokens.reserve(kBlockTokens);
    e.w.bytes.reserve(4096 + rowOf.size() * (rows.empty() ? 0 : rows[0].size()) / 256);
    e.w.bytes.push_back(0x78); // deflate with a 32 KB window, no dictionary
    e.w.bytes.push_back(0x01);

    Image image;
    image.rows = rows;
    image.rowOf = rowOf;
    // Runs are of whole pixels only where every row is whole pixels.
    image.step = pixelBytes > 0 ? static_cast<size_t>(pixelBytes) : 1;
    if (std::any_of(rows.begin(), rows.end(), [&image](const std::vector<uint8_t>& row) {
            return row.size() % image.step != 0;
        })) {
        image.step = 1;
    }
    image.runEnds.resize(rows.size());
    image.sameBefore.resize(rowOf.size());
    image.width = rowOf.empty() ? 0 : RowAt(image, 0).size();
    std::vector<size_t> lastSeen(rows.size(), SIZE_MAX);
    std::vector<RowSums> sums(rows.size());
    std::vector<bool> summed(rows.size());
    uint64_t a = 1;
    uint64_t b = 0;
    for (size_t y = 0; y < rowOf.size(); ++y) {
        const auto index = static_cast<size_t>(rowOf[y]);
        const std::vector<uint8_t>& row = rows[index];
        if (row.size() != image.width) {
            image.width = 0; // no row above to copy from in a stream of uneven rows
        }
        image.sameBefore[y] = lastSeen[index] == SIZE_MAX ? 0 : y - lastSeen[index];
        lastSeen[index] = y;
        if (!summed[index]) {
            sums[index] = SumsOf(row);
            summed[index] = true;
        }
        b = (b + row.size() % kAdlerBase * a + sums[index].weighted) % kAdlerBase;
        a = (a + sums[index].sum) % kAdlerBase;
    }
    PutImage(e, image);
    PutBlock(e, true);
    FlushBits(e.w);
    const auto adler = static_cast<uint32_t>(b << 16 | a);
    for (int shift = 24; shift >= 0; shift -= 8) {
        e.w.bytes.push_back(static_cast<uint8_t>(adler >> shift));
    }
    return std::move(e.w.bytes);
}
