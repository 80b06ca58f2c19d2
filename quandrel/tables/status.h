#pragma once

// Result of an operation that leaves a message in the caller's buffer. The
// value doubles as the colour attribute of the box that shows the message.
inline constexpr int StatusOk = 63;    // bright white on cyan
inline constexpr int StatusError = 79; // bright white on red
