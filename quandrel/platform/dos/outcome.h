#pragma once

#include <string>

// How an operation that can fail ended, and what it has to say about it. Every
// layer of the editor that fails returns one, from the file services up to
// the editor's commands: it lives here, with the lowest of them, so that every
// layer above can. The screen shows it in a message box of the colour its
// kind calls for. An operation whose failure has nothing to say but that it
// failed returns a bool instead.

enum class OutcomeKind {
    Ok,         // done as asked
    Failed,     // not done, or not all done: the message says why
    Cancelled,  // not done because the user said so (Esc at a prompt, an
                // overwrite declined); the message, when there is one, says so
    FileExists, // not done because a file of that name exists and was not to be
                // replaced unasked; no message: the caller asks and tries again
};

// `message` is what the operation says to its caller: from a file service or
// the executable, the system's reason ("it is read-only", "No space left on
// device") for the caller's own sentence; from an operation whose message the
// user is shown as it is (patch files, merging), the whole sentence.
struct [[nodiscard]] Outcome {
    OutcomeKind kind = OutcomeKind::Ok;
    std::string message;

    // Whether it was done as asked; every other kind is work not done.
    explicit operator bool() const { return kind == OutcomeKind::Ok; }
};
