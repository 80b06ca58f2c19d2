#include "editor/text_editor.h"

// Placeholders until the string editor is written: nothing is shown or stored.

void DrawTextList() {}

int EditString(bool viewOnly) {
    (void)viewOnly;
    return -1;
}
