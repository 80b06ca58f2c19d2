#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian 32-bit access to byte tables. Callers check the bounds; these
// assert nothing so that the table code stays the single place of checks.
inline std::int32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::uint32_t value = std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                                std::uint32_t(bytes[at + 2]) << 16 |
                                std::uint32_t(bytes[at + 3]) << 24;
    return static_cast<std::int32_t>(value);
}

inline std::int16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int16_t>(std::uint16_t(bytes[at]) | std::uint16_t(bytes[at + 1]) << 8);
}

inline void WriteLe32(std::span<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    bytes[at] = static_cast<std::uint8_t>(bits);
    bytes[at + 1] = static_cast<std::uint8_t>(bits >> 8);
    bytes[at + 2] = static_cast<std::uint8_t>(bits >> 16);
    bytes[at + 3] = static_cast<std::uint8_t>(bits >> 24);
}
