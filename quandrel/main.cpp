/*
 * Selects the terminal front end before handing the arguments to the editor.
 */
#include "platform/console/frontend.h"
#include "platform/frontends/terminal.h"
#include "startup/run_editor.h"

int main(int argc, char** argv) {
    PlatformSelectFrontEnd(&TerminalFrontEnd());
    return RunEditor(argc, argv);
}
