#include "base/interrupts.h"

#include "base/messages.h"

#include <csignal>
#include <ctime>
#include <poll.h>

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
    // Without SA_RESTART: a call that waits returns at once, so that the
    // signal is acted on at the next check.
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

void InterruptsPause(int milliseconds) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signalNumber : Signals) {
        sigaddset(&signals, signalNumber);
    }
    // Held back from here, a signal can come only inside ppoll, which lets
    // it in and returns for it: none is missed between the look and the
    // sleep.
    sigset_t open;
    sigprocmask(SIG_BLOCK, &signals, &open);
    if (caught == 0 || held) {
        const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        ppoll(nullptr, 0, &pause, &open);
    }
    sigprocmask(SIG_SETMASK, &open, nullptr);
}

int InterruptLate() {
    return held ? caught : 0;
}

void InterruptsReset() {
    caught = 0;
    held = false;
}
