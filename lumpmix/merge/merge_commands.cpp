#include "merge/merge_commands.h"

#include "shell/messages.h"

// Placeholders until the combining commands are written.

void CommandMerge(const char*, const char*, SelectMask) {
    FatalError("Command -merge is not available yet");
}

void CommandAppend(const char*, const char*, SelectMask) {
    FatalError("Command -append is not available yet");
}

void CommandJoin(const char*, const char*, const char*, SelectMask) {
    FatalError("Command -join is not available yet");
}

void CommandAdd(const char*, const char*, const char*, SelectMask) {
    FatalError("Command -add is not available yet");
}
