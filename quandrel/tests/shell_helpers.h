#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Small helpers of the tests that drive programs through a shell and tmux.

// Runs a shell command and returns its standard output (standard error dropped).
std::string RunCommand(const std::string& command);

// The whole content of a text file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Polls `done` every 50 ms for up to 10 seconds (generous for a loaded machine,
// still bounded); its last answer.
bool WaitFor(const std::function<bool()>& done);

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
