/*
 * Runs shell commands through popen, polls conditions, drives a private tmux server, and runs
 * programs with their output and errors kept apart. Every tmux method goes through Run, which
 * names the server by the current socket, so Fresh must come before the first tmux command.
 * KeysUntil and the member StepUntil build a screen condition and hand it to the free StepUntil.
 * That function checks the condition first, then takes the step and polls with WaitFor.
 */
#include "shell_helpers.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

std::string RunCommand(const std::string& command) {
    std::string output;
    // Standard error goes to /dev/null and the exit status from pclose is dropped; a failed popen
    // gives an empty string.
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    ::pclose(pipe);
    return output;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HoldsWholeLine(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    return !text.empty() && text.back() == '\n';
}

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more check after the final sleep, so a state reached during it still counts.
    return done();
}

std::string TmuxServer::Run(const std::string& arguments) const {
    // timeout ends a hanging tmux call after 10 seconds, -L keeps the test's server apart from any
    // other, and -f /dev/null leaves out any configuration file.
    return RunCommand("timeout 10 tmux -L " + socket + " -f /dev/null " + arguments);
}

std::string TmuxServer::Screen(const std::string& target) const {
    return Run("capture-pane -p -t " + target);
}

::testing::AssertionResult StepUntil(const std::function<void()>& step,
                                     const std::function<bool()>& done, const std::string& what,
                                     const std::function<std::string()>& shown) {
    if (done()) {
        return ::testing::AssertionFailure()
               << what << ": that held before the step, which proves nothing:\n"
               << shown();
    }
    step();
    if (WaitFor(done)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << ": never came:\n" << shown();
}

::testing::AssertionResult TmuxServer::KeysUntil(const std::string& target, const std::string& keys,
                                                 const std::string& text,
                                                 const std::string& gone) const {
    // The keys go into the shell command unquoted, so key names separated by spaces become
    // separate tmux arguments, and any shell quoting is up to the caller.
    return StepUntil(
        target, [&] { Run("send-keys -t " + target + " " + keys); }, text, gone,
        "after the keys " + keys);
}

::testing::AssertionResult TmuxServer::StepUntil(const std::string& target,
                                                 const std::function<void()>& step,
                                                 const std::string& text, const std::string& gone,
                                                 const std::string& stepName) const {
    const auto reached = [&] {
        const std::string screen = Screen(target);
        return screen.find(text) != std::string::npos &&
               (gone.empty() || screen.find(gone) == std::string::npos);
    };
    const std::string what =
        stepName + " \"" + text + "\" shown" + (gone.empty() ? "" : " and \"" + gone + "\" gone");
    // The qualified call reaches the free StepUntil, not this member of the same name.
    return ::StepUntil(step, reached, what, [&] { return Screen(target); });
}

void TmuxServer::Kill() const {
    if (!socket.empty()) {
        Run("kill-server");
    }
}

void TmuxServer::Fresh() {
    Kill();
    // Each start gets a socket name of its own: base-1, base-2 and so on.
    socket = base + "-" + std::to_string(++starts);
}

namespace {

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        // A quote ends the quoted word, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

SplitRun RunSplit(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& directory) {
    const std::filesystem::path errors = directory / ".split-stderr";
    std::string command = "cd " + ShellQuoted(directory.string()) + " && " + ShellQuoted(program);
    for (const std::string& arg : args) {
        command += " " + ShellQuoted(arg);
    }
    // The echo adds the exit status after the program's output. The last "<exit " is the one
    // taken, so output holding the same text does not mislead, and the erase drops the mark with
    // its newline. Without a mark, exitCode stays -1.
    command += " </dev/null 2>" + ShellQuoted(errors.string()) + "; echo \"<exit $?>\"";
    SplitRun run;
    run.out = RunCommand(command);
    const std::size_t mark = run.out.rfind("<exit ");
    if (mark != std::string::npos) {
        run.exitCode = std::atoi(run.out.c_str() + mark + 6);
        run.out.erase(mark);
    }
    run.err = ReadFile(errors);
    std::filesystem::remove(errors);
    return run;
}
