#include "editor/help_copy.h"

// Placeholders until the help, about and copy boxes are written: nothing is
// shown (so no key is waited for) and nothing is copied.

void ShowHelp() {}

void ShowAbout() {}

int CopyItem() {
    return -1;
}
