#pragma once
// Runs the built lumpmix program in a child process, capturing both output
// streams (testing/child_process.h; RunInChild there runs code that may end
// the process, such as FatalError and InternalBug).

#include <map>
#include <string>
#include <vector>

#include "testing/child_process.h"

struct RunOptions {
    std::string workDir;                                // empty: the current directory
    std::map<std::string, std::string> setEnv;          // added to the environment
    std::vector<std::string> unsetEnv = {"DOOMWADDIR"}; // removed from it
};

// Runs the built lumpmix program with the arguments.
ChildResult RunLumpmix(const std::vector<std::string>& args, const RunOptions& options = {});

// The start-up banner, as every run prints it first.
std::string BannerText();
