#include "platform/frontends/term_zlib.h"

#include <algorithm>
#include <array>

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
constexpr int kWindow = 32768;
constexpr uint32_t kAdlerBase = 65521;

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    int count = 0;
};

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

void FlushBits(BitWriter& w) {
    for (; w.count > 0; w.count -= 8) {
        w.bytes.push_back(static_cast<uint8_t>(w.bits));
        w.bits >>= 8;
    }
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

// The fixed codes of the literals, the length codes and the end of the
// block, reversed, and their lengths.
struct FixedCode {
    uint32_t bits;
    int length;
};
constexpr std::array<FixedCode, 288> kSymbols = [] {
    std::array<FixedCode, 288> codes{};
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

void PutSymbol(BitWriter& w, int symbol) {
    const FixedCode& code = kSymbols[static_cast<size_t>(symbol)];
    PutBits(w, code.bits, code.length);
}

template <size_t N>
constexpr int CodeOf(const std::array<int, N>& bases, int value) {
    int code = 0;
    while (code + 1 < static_cast<int>(N) && bases[static_cast<size_t>(code) + 1] <= value) {
        ++code;
    }
    return code;
}

// A length's whole code: its symbol's fixed code and its extra bits, as one
// field of bits, for every length from 3 to 258.
constexpr std::array<FixedCode, kMaxMatch + 1> kLengths = [] {
    std::array<FixedCode, kMaxMatch + 1> codes{};
    for (int length = kMinMatch; length <= kMaxMatch; ++length) {
        const auto code = static_cast<size_t>(CodeOf(kLengthBase, length));
        const FixedCode& symbol = kSymbols[257 + code];
        const auto extra = static_cast<uint32_t>(length - kLengthBase[code]);
        codes[static_cast<size_t>(length)] = {symbol.bits | extra << symbol.length,
                                              symbol.length + kLengthExtra[code]};
    }
    return codes;
}();

// A copy of `length` bytes from `distance` back, in pieces deflate can say
// (none shorter than three bytes).
void PutCopy(BitWriter& w, int distance, int length) {
    const auto code = static_cast<size_t>(CodeOf(kDistanceBase, distance));
    const FixedCode whereFrom = {Reversed(static_cast<uint32_t>(code), 5) |
                                     static_cast<uint32_t>(distance - kDistanceBase[code]) << 5,
                                 5 + kDistanceExtra[code]};
    while (length > 0) {
        int piece = length > kMaxMatch ? kMaxMatch : length;
        if (length > kMaxMatch && length - kMaxMatch < kMinMatch) {
            piece = length - kMinMatch;
        }
        const FixedCode& howMuch = kLengths[static_cast<size_t>(piece)];
        PutBits(w, howMuch.bits, howMuch.length);
        PutBits(w, whereFrom.bits, whereFrom.length);
        length -= piece;
    }
}

// A row as runs of one pixel: the pixel, then a copy of it for the rest.
void PutRuns(BitWriter& w, const std::vector<uint8_t>& row, int pixelBytes) {
    const size_t step = static_cast<size_t>(pixelBytes);
    size_t x = 0;
    while (x < row.size()) {
        size_t end = x + step;
        while (end + step <= row.size() && std::equal(row.begin() + static_cast<long>(end),
                                                      row.begin() + static_cast<long>(end + step),
                                                      row.begin() + static_cast<long>(x))) {
            end += step;
        }
        for (size_t i = x; i < x + step && i < row.size(); ++i) {
            PutSymbol(w, row[i]);
        }
        if (end - x > step && step >= kMinMatch) {
            PutCopy(w, pixelBytes, static_cast<int>(end - x - step));
        } else {
            for (size_t i = x + step; i < end; ++i) {
                PutSymbol(w, row[i]);
            }
        }
        x = end;
    }
}

// A row's part of the Adler-32 check: appending bytes x0 .. x(n-1) to the
// sums (a, b) gives (a + sum, b + n * a + weighted) with these two.
struct RowSums {
    uint64_t sum = 0;
    uint64_t weighted = 0;
};

// Summed without a modulo per byte: a row of up to 2^26 bytes stays within 64 bits.
RowSums SumsOf(const std::vector<uint8_t>& row) {
    RowSums sums;
    const uint64_t n = row.size();
    for (size_t i = 0; i < row.size(); ++i) {
        sums.sum += row[i];
        sums.weighted += (n - i) * row[i];
        if ((i & 0xFFFFF) == 0xFFFFF) {
            sums.weighted %= kAdlerBase;
        }
    }
    sums.sum %= kAdlerBase;
    sums.weighted %= kAdlerBase;
    return sums;
}

} // namespace

std::vector<uint8_t> TermZlibImage(std::span<const std::vector<uint8_t>> rows,
                                   std::span<const int> rowOf, int pixelBytes) {
    BitWriter w;
    w.bytes.reserve(4096 + rowOf.size() * (rows.empty() ? 0 : rows[0].size()) / 64);
    w.bytes.push_back(0x78); // deflate with a 32 KB window, no dictionary
    w.bytes.push_back(0x01);
    PutBits(w, 1, 1); // the last block
    PutBits(w, 1, 2); // in the fixed codes
    std::vector<RowSums> sums;
    sums.reserve(rows.size());
    for (const std::vector<uint8_t>& row : rows) {
        sums.push_back(SumsOf(row));
    }
    uint64_t a = 1;
    uint64_t b = 0;
    for (size_t y = 0; y < rowOf.size(); ++y) {
        const auto index = static_cast<size_t>(rowOf[y]);
        const std::vector<uint8_t>& row = rows[index];
        const int rowBytes = static_cast<int>(row.size());
        if (y > 0 && rowOf[y - 1] == rowOf[y] && rowBytes >= kMinMatch && rowBytes <= kWindow) {
            PutCopy(w, rowBytes, rowBytes);
        } else {
            PutRuns(w, row, pixelBytes);
        }
        b = (b + row.size() % kAdlerBase * a + sums[index].weighted) % kAdlerBase;
        a = (a + sums[index].sum) % kAdlerBase;
    }
    PutSymbol(w, 256);
    FlushBits(w);
    const auto adler = static_cast<uint32_t>(b << 16 | a);
    for (int shift = 24; shift >= 0; shift -= 8) {
        w.bytes.push_back(static_cast<uint8_t>(adler >> shift));
    }
    return w.bytes;
}
