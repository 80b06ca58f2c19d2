#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Profile 0 (the oldest layout) numbers things, frames, sounds and sprites
// differently from profiles 1 and 2. Each table maps a profile-0 number to the
// number of the same object in the newer layout.
extern const std::array<std::uint8_t, 104> ThingMap12;  // thing index
extern const std::array<std::int16_t, 512> FrameMap12;  // frame number
extern const std::array<std::uint8_t, 63> SoundMap12;   // sound number, 0 = none
extern const std::array<std::uint8_t, 105> SpriteMap12; // sprite number

// Look-ups that never read outside a table: a number the table does not hold
// (a damaged or hand-made patch) gives std::nullopt, and the caller decides
// what the value becomes.
std::optional<std::int32_t> MapThing12(std::int32_t thing);
std::optional<std::int32_t> MapFrame12(std::int32_t frame);
std::optional<std::int32_t> MapSound12(std::int32_t sound);
std::optional<std::int32_t> MapSprite12(std::int32_t sprite);
