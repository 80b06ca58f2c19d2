#include "startup/run_editor.h"

int main(int argc, char** argv) {
    return RunEditor(argc, argv);
}
