// Runs a program, or a piece of the test itself, as a child process: its own
// working directory, extra environment variables, standard input from a given
// text (empty: none), standard output and error captured, and one time limit
// after which the whole process group is killed, so that no test can hang on a
// child.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Only a guard against a hung child: long enough for the slowest run under
// the sanitizers on a busy machine of two cores.
inline constexpr std::chrono::seconds ChildTimeLimit{180};

struct ChildResult {
    bool started = false;  // the program could be executed at all
    bool timedOut = false; // killed at the time limit
    int exitCode = -1;     // exit status, or 128 + signal number when killed by a signal
    std::string out;       // standard output
    std::string err;       // standard error (empty when it joined the output)
};

struct ChildRequest {
    std::vector<std::string> argv;                        // argv[0] is the program path
    std::string workDir;                                  // empty: the test's own
    std::vector<std::string> unsetEnv;                    // removed from the test's environment
    std::vector<std::pair<std::string, std::string>> env; // then set on top of it
    std::string input; // what the program reads on its standard input
    // Standard error written into the standard output, interleaved as a
    // terminal would show them.
    bool errorIntoOutput = false;
    // Largest size a file written by the program may reach (writes beyond it
    // fail); -1 for none. The captured output streams count too.
    long long fileSizeLimit = -1;
};

ChildResult RunChild(const ChildRequest& request);

// A child started and not yet waited for, for tests that run children side
// by side or send one a signal. RunChild is StartChild, then FinishChild.
struct RunningChild {
    int pid = -1;                 // -1 when the program could not be started
    std::string in = "/dev/null"; // the files its standard streams come from and go to
    std::string out;
    std::string err; // empty: into the output's file
};
RunningChild StartChild(const ChildRequest& request);
// Waits for the child (killing it at the time limit) and collects its output.
ChildResult FinishChild(const RunningChild& child);

// Runs `body` in a forked child with no standard input, for code that may end
// the process; the child ends with exit code 0 when `body` returns.
ChildResult RunInChild(const std::function<void()>& body);
