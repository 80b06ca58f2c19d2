#include "platform/frontends/term_mouse.h"

#include <curses.h>
#include <term.h>

#include "platform/frontends/term_state.h"

namespace {

// Clicks, double clicks (a second click within the library's click
// interval) and the wheel, which terminals report as buttons 4 and 5.
constexpr mmask_t kReported =
    BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED;

struct ButtonAction {
    mmask_t button;
    MouseAction action;
};
constexpr ButtonAction kActions[] = {
    {BUTTON1_DOUBLE_CLICKED, MouseAction::DoubleClick},
    {BUTTON1_CLICKED, MouseAction::Click},
    {BUTTON4_PRESSED, MouseAction::WheelUp},
    {BUTTON5_PRESSED, MouseAction::WheelDown},
};

} // namespace

bool TermMouseOn() {
    if (mousemask(kReported, nullptr) == 0) {
        return false;
    }
    // The terminal's own switch (XM, with 0 for off) where its description
    // has one, else the usual one that the library uses then.
    const char* xm = tigetstr(const_cast<char*>("XM"));
    const char* off =
        xm != nullptr && xm != reinterpret_cast<const char*>(-1) ? tiparm(xm, 0) : "\x1b[?1000l";
    TermStateAddReset(off != nullptr ? off : "\x1b[?1000l");
    return true;
}

bool TermMouseAction(unsigned long bstate, MouseAction* action) {
    for (const ButtonAction& entry : kActions) {
        if ((bstate & entry.button) != 0) {
            *action = entry.action;
            return true;
        }
    }
    return false;
}
