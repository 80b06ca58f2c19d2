// Runs a program as a child process for the tests: its own working directory,
// extra environment variables, standard input from a given text (empty: none),
// standard output and error captured, and a deadline after which the whole process group is
// killed, so that no test can hang on a child.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    bool started = false;  // the program could be executed at all
    bool timedOut = false; // killed at the deadline
    int exitCode = -1;     // exit status, or 128 + signal number when killed by a signal
    std::string out;       // standard output
    std::string err;       // standard error
};

struct ChildRequest {
    std::vector<std::string> argv;                        // argv[0] is the program path
    std::string workDir;                                  // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env; // set on top of the test's environment
    std::string input; // what the program reads on its standard input
    std::chrono::seconds timeout{60};
    // Largest size a file written by the program may reach (writes beyond it
    // fail); -1 for none. The captured output streams count too.
    long long fileSizeLimit = -1;
};

ChildResult RunChild(const ChildRequest& request);
