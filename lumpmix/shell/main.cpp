#include "base/interrupts.h"
#include "shell/shell.h"

#include <csignal>

int main(int argc, char** argv) {
    // Under a file-size limit a write that goes too far fails like any other
    // failed write and is reported, instead of ending the process silently.
    std::signal(SIGXFSZ, SIG_IGN);
    InterruptsInstall();
    return RunShell(argc, argv);
}
