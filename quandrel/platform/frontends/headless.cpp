/*
 * A front end with no terminal, driven by a key script for tests. HeadlessStart selects it, resets
 * the platform and queues the script's keys; ReadKey hands them out in order and aborts with a
 * screen dump when the program waits on an empty queue. Stream output collects in a string that
 * HeadlessOutput returns, and each Present is counted and, when a viewport is followed, places it
 * at the set size.
 */
#include "platform/frontends/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/console/frontend.h"
#include "platform/console/keyboard.h"
#include "platform/console/platform.h"
#include "platform/console/text_screen.h"
#include "platform/console/video.h"

namespace {

struct HeadlessState {
    std::deque<PcKey> keys;
    std::string output;
    int presents = 0;
    // termCols stays 0 until HeadlessFollowViewport sets a size; Present skips placement while it
    // is 0.
    Viewport view;
};

HeadlessState gHeadless;

struct KeyName {
    const char* name;
    PcKey key;
};

// Names a script writes as {Name}; a key with a character carries it in the first field, an
// extended key has 0 there and its code in the second. LBrace exists because a bare { opens a
// name.
constexpr KeyName kKeyNames[] = {
    {"Enter", {KeyEnter, 0}},
    {"Esc", {KeyEsc, 0}},
    {"Tab", {KeyTab, 0}},
    {"Bs", {KeyBackspace, 0}},
    {"Space", {' ', 0}},
    {"LBrace", {'{', 0}},
    {"F1", {0, KeyF1}},
    {"F2", {0, KeyF1 + 1}},
    {"F3", {0, KeyF1 + 2}},
    {"F4", {0, KeyF1 + 3}},
    {"F5", {0, KeyF1 + 4}},
    {"F6", {0, KeyF1 + 5}},
    {"F7", {0, KeyF1 + 6}},
    {"F8", {0, KeyF1 + 7}},
    {"F9", {0, KeyF1 + 8}},
    {"F10", {0, KeyF10}},
    {"F11", {0, KeyF11}},
    {"F12", {0, KeyF12}},
    {"Up", {0, KeyUp}},
    {"Down", {0, KeyDown}},
    {"Left", {0, KeyLeft}},
    {"Right", {0, KeyRight}},
    {"Home", {0, KeyHome}},
    {"End", {0, KeyEnd}},
    {"PgUp", {0, KeyPgUp}},
    {"PgDn", {0, KeyPgDn}},
    {"Ins", {0, KeyIns}},
    {"Del", {0, KeyDel}},
    {"ShiftTab", {0, KeyShiftTab}},
};

// Prints the reason and a dump of the text screen, flushes stderr and aborts, so a failing script
// shows what was on screen.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "headless front end: %s\n--- text screen ---\n%s-------------------\n",
                 why.c_str(), TextDumpUtf8().c_str());
    std::fflush(stderr);
    std::abort();
}

// "Click 10 5", "Double 10 5", "WheelUp 10 5", "WheelDown 10 5": the mouse
// on column 10, row 5.
bool MouseNamed(const std::string& name, PcKey* key) {
    struct Action {
        const char* name;
        MouseAction action;
    };
    constexpr Action kActions[] = {{"Click", MouseAction::Click},
                                   {"Double", MouseAction::DoubleClick},
                                   {"WheelUp", MouseAction::WheelUp},
                                   {"WheelDown", MouseAction::WheelDown}};
    char word[16] = {};
    int col = 0;
    int row = 0;
    char extra = 0;
    // Exactly three fields must convert: %c catches any trailing text, making the count 4 and
    // rejecting it, and %15s keeps word within its 16 bytes. Example: "Click 10 5" gives a click
    // at column 10, row 5.
    if (std::sscanf(name.c_str(), "%15s %d %d %c", word, &col, &row, &extra) != 3) {
        return false;
    }
    for (const Action& entry : kActions) {
        if (std::string(word) == entry.name) {
            *key = PcKey{0, 0, MouseEvent{entry.action, col, row}};
            return true;
        }
    }
    return false;
}

PcKey NamedKey(const std::string& name) {
    PcKey mouse;
    if (MouseNamed(name, &mouse)) {
        return mouse;
    }
    // "#65" yields the key with code 65; a code outside 1 to 255 or trailing text falls through to
    // the name table.
    if (name.size() > 1 && name[0] == '#') {
        char* end = nullptr;
        const long code = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == '\0' && code >= 1 && code <= 255) {
            return PcKey{static_cast<uint8_t>(code), 0};
        }
    }
    for (const KeyName& entry : kKeyNames) {
        if (name == entry.name) {
            return entry.key;
        }
    }
    Fail("unknown key name {" + name + "} in the key script");
}

void TakeDisplay() {}

void Present() {
    ++gHeadless.presents;
    // Placement happens only when a size was set and the screen is not in graphics mode.
    if (gHeadless.view.termCols > 0 && VideoMode() != VideoGraphics) {
        ViewportPlace(gHeadless.view, gHeadless.view.termCols, gHeadless.view.termRows);
    }
}

bool ReadKey(bool wait, PcKey* key) {
    if (gHeadless.keys.empty()) {
        // A waiting read with no keys left can never be satisfied, so the run aborts rather than
        // hanging.
        if (wait) {
            Fail("the key script ran out while the program waits for a key");
        }
        return false;
    }
    *key = gHeadless.keys.front();
    gHeadless.keys.pop_front();
    return true;
}

void StreamWrite(std::string_view text) {
    gHeadless.output += text;
}

// A script's output is read as a file would be: cursor moves have no effect on it.
void StreamMoveBack(int) {}

void StreamClearEol() {}

void Suspend() {}

void Resume() {}

constexpr FrontEnd kHeadless = {TakeDisplay,    Present,        ReadKey, StreamWrite,
                                StreamMoveBack, StreamClearEol, Suspend, Resume};

} // namespace

void HeadlessStart(std::string_view script) {
    // Discards the keys, output, present count and followed viewport of any earlier run before the
    // new script is queued.
    gHeadless = HeadlessState{};
    PlatformSelectFrontEnd(&kHeadless);
    PlatformReset();
    HeadlessAddKeys(script);
}

void HeadlessAddKeys(std::string_view script) {
    // Each character other than { becomes a key of that code; {name} becomes one named key and i
    // jumps to the closing brace. Example: "ab{Enter}" queues a, b and Enter.
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            gHeadless.keys.push_back(PcKey{static_cast<uint8_t>(script[i]), 0});
            continue;
        }
        const size_t close = script.find('}', i);
        if (close == std::string_view::npos) {
            Fail("unclosed { in the key script");
        }
        gHeadless.keys.push_back(NamedKey(std::string(script.substr(i + 1, close - i - 1))));
        i = close;
    }
}

size_t HeadlessKeysLeft() {
    return gHeadless.keys.size();
}

std::string HeadlessOutput() {
    return gHeadless.output;
}

void HeadlessFollowViewport(int cols, int rows) {
    // Starts from a fresh Viewport, so only the terminal size is set by this call.
    gHeadless.view = Viewport{};
    gHeadless.view.termCols = cols;
    gHeadless.view.termRows = rows;
}

const Viewport& HeadlessViewport() {
    return gHeadless.view;
}

int HeadlessPresentCount() {
    return gHeadless.presents;
}
