#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Small helpers of the tests that drive programs through a shell and tmux.

// Runs a shell command and returns its standard output (standard error dropped).
std::string RunCommand(const std::string& command);

// The whole content of a text file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Whether the file holds a whole line: a program that writes one line has
// written all of it (a file still empty or cut in the middle of its line is
// not yet what the program leaves).
bool HoldsWholeLine(const std::filesystem::path& path);

// Polls `done` every 50 ms for up to 30 seconds (generous for a machine loaded
// on every core, still bounded); its last answer. A test waits for the state
// its own step brings about, never for one that was already there before it:
// a terminal shows a large redraw in pieces, so the condition names
// everything the step must show and everything it must take away.
bool WaitFor(const std::function<bool()>& done);

// Does `step`, then waits for `done`. A state that held before the step
// proves nothing about it (the step may not have been taken yet), so that
// fails at once, as does a state that never comes; the failure names the
// step and the state (`what`) and shows what there was (`shown()`).
::testing::AssertionResult StepUntil(const std::function<void()>& step,
                                     const std::function<bool()>& done, const std::string& what,
                                     const std::function<std::string()>& shown);

// A private tmux server of one test on a socket named after `base`; there is
// none until the first Fresh(). Fresh() kills the current server and moves to
// a new socket: tmux ends a killed server in the background, and a new
// session on the socket just killed may go down with it.
struct TmuxServer {
    std::string base;
    std::string socket;
    int starts = 0;

    // Runs a tmux command on the server; its standard output.
    std::string Run(const std::string& arguments) const;
    // What the pane `target` shows, as text.
    std::string Screen(const std::string& target) const;
    // Sends keys to the pane `target` and waits until it shows `text` and,
    // when `gone` is given, no longer shows `gone`. That must not already
    // hold before the keys go in: a step waits for what it changes, such as
    // a message it closes (`gone`). A failure shows the screen.
    ::testing::AssertionResult KeysUntil(const std::string& target, const std::string& keys,
                                         const std::string& text,
                                         const std::string& gone = "") const;
    // The same for any step that acts on the pane (a mouse click, a
    // resize), named in failures by `stepName`.
    ::testing::AssertionResult StepUntil(const std::string& target,
                                         const std::function<void()>& step, const std::string& text,
                                         const std::string& gone,
                                         const std::string& stepName) const;
    void Fresh();
    void Kill() const;
};

// What a program run by RunSplit left: its exit code (-1 when it could not
// be told), and its standard output and standard error apart.
struct SplitRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with its arguments in `directory`, standard input empty.
SplitRun RunSplit(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& directory);
