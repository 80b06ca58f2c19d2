/*
 * Converts 32- and 16-bit integers between little-endian bytes in memory and host values. Each
 * value is assembled or split with unsigned shifts, so no result depends on the host's byte order.
 * SwapInt32 reverses the four bytes of a value instead.
 */
#include "base/byte_order.h"

// Works on the unsigned copy so that shifting never spreads the sign bit; for example, 0x11223344
// becomes 0x44332211.
std::int32_t SwapInt32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) |
                                     (v << 24));
}

std::int32_t PeekInt32(const void* address) {
    const auto* b = static_cast<const unsigned char*>(address);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

std::int16_t PeekInt16(const void* address) {
    const auto* b = static_cast<const unsigned char*>(address);
    // Bytes FF FF give 0xFFFF, which narrows to -1.
    return static_cast<std::int16_t>(b[0] | (b[1] << 8));
}

void PokeInt32(void* address, std::int32_t value) {
    auto* b = static_cast<unsigned char*>(address);
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        // Byte i takes bits 8i to 8i+7, lowest byte first.
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

void PokeInt16(void* address, std::int16_t value) {
    auto* b = static_cast<unsigned char*>(address);
    const auto v = static_cast<std::uint16_t>(value);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
