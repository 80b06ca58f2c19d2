#include "ident/listing.h"

#include "shell/messages.h"

void ListWadDirectory(const char*, const char*, SelectMask) {
    FatalError("Command -wadir is not available yet");
}
