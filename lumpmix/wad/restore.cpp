#include "wad/restore.h"

#include "shell/messages.h"

// Placeholder until the restore command is written.
void CommandRestore(const char*) {
    FatalError("Command -restor is not available yet");
}
