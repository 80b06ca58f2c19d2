#include <gtest/gtest.h>

#include <vector>

#include "platform/console/keyboard.h"
#include "platform/frontends/headless.h"

namespace {

std::vector<int> ReadAll() {
    std::vector<int> codes;
    while (KeyWaiting()) {
        codes.push_back(KeyRead());
    }
    return codes;
}

TEST(Keyboard, ExtendedKeysArriveAsZeroThenTheScanCode) {
    struct Case {
        const char* script;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"aZ ", {'a', 'Z', ' '}},
        {"{Enter}{Esc}{Bs}{Tab}", {13, 27, 8, 9}},
        {"{F1}{F10}", {0, 59, 0, 68}},
        {"{Home}{Up}{PgUp}{Left}{Right}{End}{Down}{PgDn}{Ins}{Del}",
         {0, 71, 0, 72, 0, 73, 0, 75, 0, 77, 0, 79, 0, 80, 0, 81, 0, 82, 0, 83}},
        {"{LBrace}{#176}{#1}", {'{', 176, 1}},
    };
    for (const Case& c : cases) {
        HeadlessStart(c.script);
        EXPECT_EQ(ReadAll(), c.codes) << c.script;
    }
}

TEST(Keyboard, WaitingDoesNotConsumeAndHalfReadKeysStayWaiting) {
    HeadlessStart("{F5}x");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(KeyRead(), 0);
    EXPECT_EQ(HeadlessKeysLeft(), 1u);
    EXPECT_TRUE(KeyWaiting()); // the scan code of F5
    EXPECT_EQ(KeyRead(), 63);
    EXPECT_EQ(KeyRead(), 'x');
    EXPECT_FALSE(KeyWaiting());
    EXPECT_GE(HeadlessPresentCount(), 5);
}

// A loop that reads keys drops mouse events; one that reads the mouse too gets
// them in order; a poll for keys neither counts nor loses them.
TEST(Keyboard, MouseEventsReachOnlyTheLoopsThatAskForThem) {
    HeadlessStart("{Click 3 4}x{Double 5 6}{F2}{WheelUp 1 50}{WheelDown 80 1}y");
    EXPECT_EQ(KeyRead(), 'x');
    MouseEvent mouse;
    EXPECT_EQ(KeyReadOrMouse(&mouse), KeyMouse);
    EXPECT_EQ(mouse.action, MouseAction::DoubleClick);
    EXPECT_EQ(mouse.col, 5);
    EXPECT_EQ(mouse.row, 6);
    EXPECT_EQ(KeyReadOrMouse(&mouse), 0);
    EXPECT_EQ(KeyReadOrMouse(&mouse), 60); // F2's scan code
    EXPECT_TRUE(KeyWaiting());             // y, behind the wheel
    EXPECT_EQ(KeyReadOrMouse(&mouse), KeyMouse);
    EXPECT_EQ(mouse.action, MouseAction::WheelUp);
    EXPECT_EQ(KeyReadOrMouse(&mouse), KeyMouse);
    EXPECT_EQ(mouse.action, MouseAction::WheelDown);
    EXPECT_EQ(KeyReadOrMouse(&mouse), 'y');

    HeadlessStart("{Click 1 1}");
    EXPECT_FALSE(KeyWaiting()); // a mouse event is no key
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    EXPECT_EQ(KeyReadOrMouse(&mouse), KeyMouse); // and it was kept
}

TEST(KeyboardDeathTest, ReadingPastTheScriptFailsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HeadlessStart("q");
            KeyRead();
            KeyRead();
        },
        "key script ran out");
    EXPECT_DEATH(HeadlessStart("{Nope}"), "unknown key name");
}

} // namespace
