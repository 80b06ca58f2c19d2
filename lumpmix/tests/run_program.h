#pragma once
// Runs code that may end the process (FatalError, InternalBug), or the built
// program itself, in a child process, capturing both output streams. Children
// get no standard input and are killed after a timeout, so a test never hangs.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct Ended {
    int exitCode = -1; // -1 when the child timed out (RunInChild: killed by any signal)
    std::string out;
    std::string err;
};

// Runs `body` in a forked child that ends with exit code 0 when it returns.
Ended RunInChild(const std::function<void()>& body);

struct RunOptions {
    std::string workDir;                                // empty: the current directory
    std::map<std::string, std::string> setEnv;          // added to the environment
    std::vector<std::string> unsetEnv = {"DOOMWADDIR"}; // removed from it
};

// Runs the built lumpmix program with the arguments.
Ended RunLumpmix(const std::vector<std::string>& args, const RunOptions& options = {});

// The start-up banner, as every run prints it first.
std::string BannerText();
