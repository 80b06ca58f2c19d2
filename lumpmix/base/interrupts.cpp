#include "base/interrupts.h"

#include "base/messages.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t caught = 0;
bool held = false;

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

void Note(int signalNumber) {
    caught = signalNumber;
}

} // namespace

void InterruptsInstall() {
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART: a wait for a lock that another run holds returns
    // at once, so that the signal ends it.
    action.sa_flags = 0;
    for (const int signalNumber : Signals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void InterruptCheck() {
    if (caught != 0 && !held) {
        Interrupted(caught);
    }
}

void InterruptsHold() {
    InterruptCheck();
    held = true;
}

int InterruptLate() {
    return held ? caught : 0;
}

void InterruptsReset() {
    caught = 0;
    held = false;
}
