// The built editor in a real terminal: quandrel runs on a demo game inside a
// private tmux server; keys go in with send-keys, the screen comes back with
// capture-pane and the executable is checked on disk afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor_fixture.h"
#include "platform/console/keyboard.h"
#include "platform/frontends/headless.h"
#include "screen/editor_state.h"
#include "screen/screen.h"
#include "shell_helpers.h"
#include "startup/run_editor.h"
#include "tables/le_bytes.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class EditorTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (RunCommand("command -v tmux").empty()) {
            GTEST_FAIL() << "tmux is not installed (scripts/setup.sh installs it)";
        }
        tmux_.base = "quandrel-editor-test-" + std::to_string(::getpid());
        tmux_.Fresh();
        game_ = dir_.Path() / "game";
        MakeDemoGame(game_);
    }

    void MakeDemoGame(const fs::path& game) {
        std::string log;
        ASSERT_EQ(RunProgram(std::string(QUANDREL_TOOLS_DIR) + "/make_demo_game", {game.string()},
                             dir_.Path().string(), log),
                  0)
            << log;
    }
    void TearDown() override { tmux_.Kill(); }

    std::string Tmux(const std::string& arguments) { return tmux_.Run(arguments); }
    std::string Screen() { return Tmux("capture-pane -p -t editor"); }

    // Starts quandrel on the game in a terminal of cols x rows.
    void StartEditor(const fs::path& game, int cols, int rows) {
        const std::string script = "cd " + game.string() + " && stty -g > ../before && " +
                                   QUANDREL_BINARY + "; stty -g > ../after; sleep 60";
        Tmux("new-session -d -s editor -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
             " \"env TERM=tmux-256color LANG=C.UTF-8 sh -c \\\"" + script + "\\\"\"");
    }

    void KeysUntil(const std::string& keys, const std::string& text, const std::string& gone = "") {
        ASSERT_TRUE(tmux_.KeysUntil("editor", keys, text, gone));
    }
    // Does `step` and waits until the screen shows `text` without `gone`
    // (which must not be so before).
    void StepUntil(const std::string& name, const std::function<void()>& step,
                   const std::string& text, const std::string& gone = "") {
        ASSERT_TRUE(tmux_.StepUntil("editor", step, text, gone, name));
    }
    // Does `step` and waits for `done`, which must not hold before.
    void StepUntil(const std::string& name, const std::function<void()>& step,
                   const std::function<bool()>& done) {
        ASSERT_TRUE(::StepUntil(step, done, name, [&] { return Screen(); }));
    }

    // Waits for the about box the editor opens with (drawn over the first
    // screen, so the editor is reading keys), then closes it.
    void CloseTheAboutBox(const std::string& under) {
        ASSERT_TRUE(WaitFor([&] { return Screen().find(AboutText) != std::string::npos; }))
            << Screen();
        KeysUntil("F10", under, AboutText);
    }
    static constexpr const char* AboutText = "The Doom executable table editor";

    // Whether the shell has written the terminal's settings after the editor
    // ended, and the terminal has shown everything the editor sent before.
    bool EditorEnded() {
        return HoldsWholeLine(dir_.Path() / "after") && Screen().find("░") == std::string::npos;
    }

    fs::path Exe() const { return game_ / "doom2.exe"; }

    // Writes the terminal's mouse report for the terminal cell (col, row),
    // both from 1, into the pane as the terminal sends it (X10 encoding, as
    // tmux-256color describes): a click is a press and a release, a double
    // click two clicks, the wheel a press of button 4 or 5.
    void Mouse(const std::string& what, int col, int row) {
        auto report = [&](int button) {
            char bytes[64];
            std::snprintf(bytes, sizeof bytes, " 1b 5b 4d %x %x %x", 32 + button, 32 + col,
                          32 + row);
            return std::string(bytes);
        };
        const std::string click = report(0) + report(3);
        const std::string sent = what == "click"    ? click
                                 : what == "double" ? click + click
                                 : what == "up"     ? report(64)
                                                    : report(65);
        Tmux("send-keys -t editor -H" + sent);
    }

    // The terminal row (from 1) whose line shows `text`; 0 when none does.
    int RowShowing(const std::string& text) {
        std::istringstream lines(Screen());
        std::string line;
        for (int row = 1; std::getline(lines, line); ++row) {
            if (line.find(text) != std::string::npos) {
                return row;
            }
        }
        return 0;
    }

    bool MouseOn() { return Tmux("display -p -t editor '#{mouse_standard_flag}'") == "1\n"; }

    TempDir dir_;
    fs::path game_;
    TmuxServer tmux_;
};

// Ctrl+Z undoes and Ctrl+Y redoes, saying what, at the smallest usual
// terminal and the full screen; neither ever suspends the editor (a stopped
// editor shows nothing more).
TEST_F(EditorTerminalTest, CtrlZUndoesCtrlYRedoesAndNeitherSuspends) {
    for (const int rows : {24, 50}) {
        SCOPED_TRACE(rows);
        StartEditor(game_, 80, rows);
        ASSERT_TRUE(WaitFor([&] { return Screen().find("Hit points:") != std::string::npos; }))
            << Screen();
        CloseTheAboutBox("Respawn frame:");
        KeysUntil("Down Enter", "Enter a new value:");
        KeysUntil("4 3 2 1 Enter", "Hit points:     4321", "Enter a new value:");
        KeysUntil("C-z", "Undone: thing 1 Player hit points 4321 -> ");
        KeysUntil("Escape", "Respawn frame:", "Undone:");
        EXPECT_EQ(Screen().find("4321"), std::string::npos) << Screen();
        KeysUntil("C-y", "Redone: thing 1 Player hit points ");
        // The key that closes the message acts: Esc only closes it.
        KeysUntil("Escape", "Hit points:     4321", "Redone:");
        KeysUntil("Escape", "You have 1 unwritten change.  Quit?");
        KeysUntil("y", "Bye!");
        Tmux("kill-session -t editor");
    }
}

// F9 lists the changes against the demo's default patch; Enter goes to the
// value on its screen, at 80 x 24 and 80 x 50.
TEST_F(EditorTerminalTest, F9ListsTheChangesAndEnterGoesToOne) {
    for (const int rows : {24, 50}) {
        SCOPED_TRACE(rows);
        StartEditor(game_, 80, rows);
        CloseTheAboutBox("Respawn frame:");
        KeysUntil("Down Enter", "Enter a new value:");
        KeysUntil("4 3 2 1 Enter", "Hit points:     4321", "Enter a new value:");
        KeysUntil("F3", "Number   Name     # sub#");
        KeysUntil("F9", "thing 1 Player");
        EXPECT_NE(Screen().find("unwritten"), std::string::npos) << Screen();
        KeysUntil("Enter", "Hit points:     4321", "thing 1 Player");
        EXPECT_EQ(Screen().find("Number   Name     # sub#"), std::string::npos) << Screen();
        KeysUntil("Escape", "You have 1 unwritten change.  Quit?");
        KeysUntil("y", "Bye!");
        Tmux("kill-session -t editor");
    }
}

// Alt and a letter arrives as Esc and the letter. Read as two keys, Alt+Y
// quit the editor and dropped its unwritten changes, and Alt+W cancelled the
// prompt and wrote the executable.
TEST_F(EditorTerminalTest, AltKeysNeitherQuitNorCancelAndLoseNoEdit) {
    const std::vector<uint8_t> before = ReadFileBytes(Exe().string());
    Tmux("new-session -d -s editor -x 80 -y 50 \"cd " + game_.string() +
         " && env TERM=tmux-256color LANG=C.UTF-8 " + QUANDREL_BINARY +
         "; echo editor ended; sleep 60\"");
    CloseTheAboutBox("Thing Name: Player");
    KeysUntil("Down Enter", "Enter a new value:");
    KeysUntil("4 3 2 1 Enter", "Hit points:     4321", "Enter a new value:");
    Tmux("send-keys -t editor M-y");
    KeysUntil("Enter", "Enter a new value:");
    KeysUntil("M-w 7", "Enter a new value:  7");
    // Esc cancels the prompt: wait for the prompt to go, as the value it
    // leaves was on the screen all along.
    KeysUntil("Escape", "Hit points:     4321", "Enter a new value:");
    EXPECT_EQ(Screen().find("editor ended"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("Doom.exe written."), std::string::npos) << Screen();
    EXPECT_EQ(ReadFileBytes(Exe().string()), before);
    // The edit is still there, unwritten: quitting asks.
    KeysUntil("Escape", "You have 1 unwritten change.  Quit?");
}

// The mouse in a terminal of 80 x 24, where the screen is seen through a
// window: a double click edits the field under it, the wheel scrolls the
// frame list, the quit question takes a click on its answer, and the mouse
// is off again when the editor has ended.
TEST_F(EditorTerminalTest, TheMouseEditsScrollsAndAnswersThroughTheWindow) {
    const std::vector<uint8_t> before = ReadFileBytes(Exe().string());
    StartEditor(game_, 80, 24);
    CloseTheAboutBox("Respawn frame:");
    EXPECT_TRUE(MouseOn());
    const int hitPoints = RowShowing("Hit points:");
    StepUntil(
        "a double click on the hit points", [&] { Mouse("double", 22, hitPoints); },
        "Enter a new value:");
    KeysUntil("4 3 2 1 Enter", "Hit points:     4321", "Enter a new value:");
    KeysUntil("F3", "   0     none");
    const int frameZero = RowShowing("   0     none");
    StepUntil(
        "the wheel down on the frame list", [&] { Mouse("down", 40, frameZero); },
        [&] { return RowShowing("   0     none") == 0 && RowShowing("   3     ") != 0; });
    // The question's answers are its last row.
    KeysUntil("Escape", "Yes   No");
    EXPECT_NE(Screen().find("You have 1 unwritten change.  Quit?"), std::string::npos) << Screen();
    const int answers = RowShowing("Yes   No");
    // The whole question goes, its answers too, before Esc asks it again.
    StepUntil(
        "a click on No", [&] { Mouse("click", 42, answers); },
        [&] {
            const std::string screen = Screen();
            return screen.find("Quit?") == std::string::npos &&
                   screen.find("Yes   No") == std::string::npos;
        });
    KeysUntil("Escape", "Yes   No");
    const int answersAgain = RowShowing("Yes   No");
    StepUntil(
        "a click on Yes", [&] { Mouse("click", 37, answersAgain); },
        [&] { return EditorEnded() && !MouseOn(); });
    EXPECT_EQ(ReadFileBytes(Exe().string()), before); // quit without writing
}

TEST_F(EditorTerminalTest, EditWriteAndQuitChangeExactlyTheEditedField) {
    const std::vector<uint8_t> before = ReadFileBytes(Exe().string());
    StartEditor(game_, 80, 50);
    CloseTheAboutBox("Thing Name: Player");
    KeysUntil("F3", "Number   Name     # sub#");
    KeysUntil("F5", "Number  Offset   Name");
    KeysUntil("F2", "Thing Number: 1");
    KeysUntil("Down Enter", "Enter a new value:");
    // The terminal shrinks inside the prompt: the window (and its bar) shows
    // it, typing goes on.
    StepUntil(
        "a resize to 80 x 24", [&] { Tmux("resize-window -t editor -x 80 -y 24"); },
        [&] {
            const std::string screen = Screen();
            return screen.find("█") != std::string::npos &&
                   screen.find("Enter a new value:") != std::string::npos;
        });
    KeysUntil("4 3 2 1 Enter", "Hit points:     4321", "Enter a new value:");
    KeysUntil("w", "Doom.exe written.");
    StepUntil(
        "a resize to 80 x 50", [&] { Tmux("resize-window -t editor -x 80 -y 50"); },
        "Doom.exe written.", "█");
    KeysUntil("F10", "Thing Number: 1", "Doom.exe written.");
    // A second edit that is never written must not reach the file.
    KeysUntil("Down Enter", "Enter a new value:");
    KeysUntil("9 9 Enter", "Speed:          99", "Enter a new value:");
    KeysUntil("Escape", "You have 1 unwritten change.  Quit?");
    // The terminal is as the shell had it, out of the full-screen mode.
    StepUntil(
        "y", [&] { Tmux("send-keys -t editor y"); }, [&] { return EditorEnded(); });
    EXPECT_EQ(ReadFile(dir_.Path() / "after"), ReadFile(dir_.Path() / "before"));

    // The demo is Doom II 1.666 (profile 2): thing 0's hit points lie 8 bytes
    // into the thing table at 650512.
    const std::vector<uint8_t> after = ReadFileBytes(Exe().string());
    ASSERT_EQ(after.size(), before.size());
    constexpr size_t hitPoints = 650512 + 8;
    EXPECT_EQ(ReadLe32(after, hitPoints), 4321);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < hitPoints || i >= hitPoints + 4) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

// The frame numbers the terminal shows of the frame list, top to bottom.
std::vector<int> FramesInView(const std::string& screen) {
    static const std::regex row(R"(║ +(\d+) {5}\S)");
    std::vector<int> frames;
    std::istringstream lines(screen);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, row)) {
            frames.push_back(std::stoi(match[1]));
        }
    }
    return frames;
}

// At 80 x 24 nothing is out of reach: a list's headers come back at its first
// record, a page is what the window shows, and while a replacement string is
// typed the current one stays in view, within box borders the scroll bar
// never covers.
TEST_F(EditorTerminalTest, At80x24HeadersPagesAndTheCurrentStringStayInReach) {
    StartEditor(game_, 80, 24);
    CloseTheAboutBox("Respawn frame:");
    KeysUntil("F4", "Weapon name:", "Respawn frame:");
    KeysUntil("F5", "Number  Offset   Name", "Weapon name:");
    KeysUntil("F3", "Number   Name     # sub#", "Number  Offset   Name");
    KeysUntil("End", "║   965     ", "Number   Name     # sub#"); // the demo's last frame
    KeysUntil("Home", "Number   Name     # sub#", "║   965     ");
    // The window from the box's top shows list rows 8..26: 19 records, and a
    // page moves by them. The terminal shows a redraw in pieces: each step
    // waits for the whole run of records it brings.
    const auto framesFrom = [&](int first) {
        std::vector<int> run(19);
        std::iota(run.begin(), run.end(), first);
        return FramesInView(Screen()) == run;
    };
    ASSERT_TRUE(WaitFor([&] { return framesFrom(0); })) << Screen();
    for (const auto& page : {std::pair{"PgDn", 19}, std::pair{"PgDn", 38}, std::pair{"PgUp", 19}}) {
        const char* key = page.first;
        const int first = page.second;
        StepUntil(
            key, [&] { Tmux(std::string("send-keys -t editor ") + key); },
            [&] { return framesFrom(first); });
    }
    KeysUntil("F7", "Offset   Text", "Number   Name     # sub#");
    // Typing: the string's first lines above the input, and every line of the
    // boxes ends in its border with the scroll bar after it.
    const auto typing = [&] {
        const std::string screen = Screen();
        if (screen.find("Offset   Text") != std::string::npos ||
            screen.find("Enter new text.") == std::string::npos ||
            screen.find("This is the current text string:") == std::string::npos ||
            screen.find("│ BBRN ") == std::string::npos) {
            return false;
        }
        std::istringstream lines(screen);
        std::string line;
        while (std::getline(lines, line)) {
            const bool bordered = line.ends_with("│█") || line.ends_with("│░") ||
                                  line.ends_with("┐█") || line.ends_with("┐░") ||
                                  line.ends_with("┘█") || line.ends_with("┘░");
            if (!bordered) {
                return false;
            }
        }
        return true;
    };
    StepUntil(
        "Enter", [&] { Tmux("send-keys -t editor Enter"); }, typing);
    KeysUntil("Escape", "Offset   Text", "Enter new text.");
    KeysUntil("Escape", "Bye!", "Offset   Text");
    ASSERT_TRUE(WaitFor([&] { return EditorEnded(); })) << Screen();
}

// Started in a terminal too small for a window, the editor says so in lines
// that fit it; enlarged, it goes on, and after it ends none of its rows stay
// on the terminal.
TEST_F(EditorTerminalTest, AStartInATinyTerminalWrapsTheNoticeAndLeavesNoRows) {
    StartEditor(game_, 30, 10);
    ASSERT_TRUE(WaitFor([&] {
        const std::string screen = Screen();
        return screen.find("Needed: 40 x 12,") != std::string::npos &&
               screen.find("it has: 30 x 10.") != std::string::npos;
    })) << Screen();
    StepUntil(
        "a resize to 80 x 24", [&] { Tmux("resize-window -t editor -x 80 -y 24"); }, AboutText);
    KeysUntil("F10", "Respawn frame:", AboutText);
    KeysUntil("Escape", "Bye!", "Respawn frame:");
    ASSERT_TRUE(WaitFor([&] {
        const std::string after = Screen();
        return EditorEnded() && after.find("║") == std::string::npos &&
               after.find("═") == std::string::npos && after.find("Needed") == std::string::npos;
    })) << Screen();
}

// A patch name longer than the prompt's field scrolls in it, showing its end,
// and is saved whole.
TEST_F(EditorTerminalTest, ALongPatchNameScrollsInThePromptAndIsSavedWhole) {
    StartEditor(game_, 80, 24);
    CloseTheAboutBox("Respawn frame:");
    const std::string name = "a-patch-name-much-longer-than-the-field-of-the-prompt-box.qvr";
    KeysUntil("s", "Enter save patch filename:");
    KeysUntil("-l " + name, "than-the-field-of-the-prompt-box.qvr");
    const std::string prompt = Screen();
    EXPECT_EQ(prompt.find("a-patch-name"), std::string::npos) << prompt;
    Tmux("send-keys -t editor Enter");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(game_ / "patches" / name); })) << Screen();
    KeysUntil("F10", "Thing Name:", "Patch file");
    KeysUntil("Escape", "Bye!", "Thing Name:");
}

// One step of a session: its keys as tmux names them and as the headless
// front end's script does.
struct Step {
    std::string tmux;
    std::string headless;
};

// The step of one key pressed `count` times.
Step Repeat(const std::string& tmux, const std::string& headless, int count) {
    Step step;
    for (int i = 0; i < count; ++i) {
        step.tmux += (i > 0 ? " " : "") + tmux;
        step.headless += headless;
    }
    return step;
}

// Keys a headless script holds: a name in braces or one character each.
size_t KeyCount(const std::string& script) {
    size_t count = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '{') {
            i = script.find('}', i);
        }
        ++count;
    }
    return count;
}

std::string WithoutTrailingLines(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The editor run in this process on the game by the headless front end,
// following a terminal of cols x rows: the screens at its keys.
std::vector<ScreenShot> HeadlessRun(const fs::path& game, const std::string& script, int cols,
                                    int rows) {
    const fs::path previous = fs::current_path();
    fs::current_path(game);
    EXPECT_TRUE(ResetRun());
    HeadlessStart(script);
    HeadlessFollowViewport(cols, rows);
    KeySetMouseActive(true); // as in tmux, which reports a mouse
    TraceScreensAtKeys();
    char name[] = "quandrel";
    char* args[] = {name, nullptr};
    EXPECT_EQ(RunEditor(1, args), 0);
    EXPECT_EQ(HeadlessKeysLeft(), 0u);
    fs::current_path(previous);
    std::vector<ScreenShot> shots = ScreensAtKeys();
    EXPECT_TRUE(ResetRun());
    return shots;
}

// On the demo game at 80 x 24, 100 x 30 and 80 x 50: a thing past the thing
// list's first window is edited (a typed value and a bit), written, and the
// picker, help and string input boxes are opened. At every step the terminal
// shows exactly the window the headless front end places (at 80 x 50 the
// whole screen), the current row and what is typed are in
// view, and the executable changes in exactly the two fields.
TEST_F(EditorTerminalTest, EverySizeShowsTheCurrentRowAndTheBoxesAndEditsExactly) {
    const std::vector<Step> session = {
        {"F10", "{F10}"},              // the about box closes
        {"F8", "{F8}"},                // the thing list
        Repeat("Down", "{Down}", 29),  // thing 30, past the first window
        {"Enter", "{Enter}"},          // its editor
        {"Down", "{Down}"},            // hit points
        {"Enter", "{Enter}"},          // the prompt
        {"7 7 7 Enter", "777{Enter}"}, // stored
        Repeat("Right", "{Right}", 3), // the first bits
        Repeat("Down", "{Down}", 15),  // bit 15, below the window
        {"Enter", "{Enter}"},          // toggled
        {"w", "w"},                    // written
        {"F10", "{F10}"},              // the message closes
        {"g", "g"},                    // the name picker
        Repeat("Down", "{Down}", 30),  // its selection far down
        {"Escape", "{Esc}"},           // closed
        {"F1", "{F1}"},                // help
        {"F10", "{F10}"},              // closed
        {"F7", "{F7}"},                // the text strings
        Repeat("Down", "{Down}", 2),   // the third
        {"Enter", "{Enter}"},          // the input box
        {"a b", "ab"},                 // typed
        {"Escape", "{Esc}"},           // "Save your text changes?"
        {"n", "n"},                    // not saved
    };
    std::string script;
    for (const Step& step : session) {
        script += step.headless;
    }
    constexpr size_t thing = 650512 + 29 * 92; // thing 30 of the demo (profile 2)
    for (const auto& [cols, rows] : {std::pair{80, 24}, std::pair{100, 30}, std::pair{80, 50}}) {
        SCOPED_TRACE(::testing::Message() << cols << " x " << rows);
        const fs::path game =
            dir_.Path() / ("game" + std::to_string(cols) + "x" + std::to_string(rows));
        const fs::path headlessGame = game.string() + "-headless";
        MakeDemoGame(game);
        MakeDemoGame(headlessGame);
        const std::vector<uint8_t> before = ReadFileBytes((game / "doom2.exe").string());
        const std::vector<ScreenShot> shots =
            HeadlessRun(headlessGame, script + "{Esc}", cols, rows);
        ASSERT_EQ(shots.size(), KeyCount(script) + 1);
        // From the closed about box until the picker opens the current row is
        // in view; in the picker, its selected name; what is typed always.
        size_t thingKeys = 0;
        for (size_t i = 0; session[i].tmux != "g"; ++i) {
            thingKeys += KeyCount(session[i].headless);
        }
        for (size_t k = 0; k < shots.size(); ++k) {
            const ScreenShot& shot = shots[k];
            if (shot.cursorShown) {
                EXPECT_TRUE(shot.Shows(shot.cursorColumn, shot.cursorRow)) << "key " << k;
            }
            const int current = shot.RowWithAttr(k <= thingKeys ? CurrentFieldAttr : PickedAttr);
            if ((k >= 1 && k <= thingKeys) || (k > thingKeys && current != 0)) {
                EXPECT_TRUE(shot.Shows(40, current)) << "key " << k;
            }
        }

        tmux_.Fresh();
        StartEditor(game, cols, rows);
        const std::string first = WithoutTrailingLines(shots[0].shown);
        ASSERT_TRUE(WaitFor([&] { return WithoutTrailingLines(Screen()) == first; }))
            << "expected:\n"
            << first << "\nshown:\n"
            << Screen();
        // The next keys go in only once the terminal shows all of the screen
        // that the keys before bring. A step that changes only colours (the
        // current row moves within the window) cannot be seen in the text:
        // its keys go with the next step's, which must not follow an Esc
        // (Esc and a key at once are Alt and the key).
        size_t keys = 0;
        std::string pending;
        for (const Step& step : session) {
            keys += KeyCount(step.headless);
            pending += (pending.empty() ? "" : " ") + step.tmux;
            const std::string expected = WithoutTrailingLines(shots[keys].shown);
            if (expected == WithoutTrailingLines(shots[keys - KeyCount(step.headless)].shown)) {
                ASSERT_NE(step.tmux, "Escape") << "an Esc that changes no text";
                continue;
            }
            ASSERT_TRUE(::StepUntil([&] { Tmux("send-keys -t editor " + pending); },
                                    [&] { return WithoutTrailingLines(Screen()) == expected; },
                                    "after " + pending + " the screen\n" + expected,
                                    [&] { return Screen(); }));
            pending.clear();
        }
        ASSERT_EQ(pending, "");
        StepUntil(
            "Escape", [&] { Tmux("send-keys -t editor Escape"); },
            [&] { return Screen().find("░") == std::string::npos; });

        const std::vector<uint8_t> after = ReadFileBytes((game / "doom2.exe").string());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(ReadLe32(after, thing + 8), 777);
        EXPECT_EQ(ReadLe32(after, thing + 84), ReadLe32(before, thing + 84) ^ (1 << 15));
        for (size_t i = 0; i < after.size(); ++i) {
            if (i < thing + 8 || (i >= thing + 12 && i < thing + 84) || i >= thing + 88) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
    }
}

} // namespace
