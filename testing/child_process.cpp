/*
 * Runs a child process with its standard streams redirected to temporary files, waits for it under
 * a time limit, then reads those files into a ChildResult and deletes them. StartChild creates the
 * files and changes the environment only around fork. In the child, the process enters its own
 * group, redirects its streams, changes directory, caps file size and execs. FinishChild, or
 * RunInChild for a function run in a forked copy of the test, polls the child, kills its group at
 * ChildTimeLimit and turns the status into an exit code. RunningChild carries the pid and file
 * names from start to finish.
 */
#include "testing/child_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads the whole file as bytes before deleting it.
std::string SlurpAndRemove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

// A temporary file holding `text`; its name.
std::string InputFile(const std::string& text) {
    // mkstemp fills in the six X's in place, so pattern becomes the new file's name; on failure or
    // a short write the child reads /dev/null instead.
    std::string pattern = "/tmp/child-in-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        const bool written =
            write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (written) {
            return pattern;
        }
    }
    return "/dev/null";
}

// The descriptor is closed because the child reopens the file by name.
std::string CaptureFile(const char* stream) {
    std::string pattern = std::string("/tmp/child-") + stream + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

// A child's standard streams: input from nothing, output captured.
RunningChild NewStreams() {
    // in stays /dev/null and err empty, so standard error goes into out unless the caller gives
    // err a file.
    RunningChild streams;
    streams.out = CaptureFile("out");
    return streams;
}

// In the child, before anything else: its own process group, so that the
// time limit kills whatever it started, and the streams. Only
// async-signal-safe calls.
bool EnterChild(const RunningChild& streams) {
    // Makes the child's pid its group id, which is what lets Collect kill(-pid) reach everything
    // it started.
    setpgid(0, 0);
    const int in = open(streams.in.c_str(), O_RDONLY);
    const int out = open(streams.out.c_str(), O_WRONLY | O_TRUNC);
    // With err empty, descriptor 2 shares out's open file, so both streams append in the order
    // they were written.
    const int err = streams.err.empty() ? out : open(streams.err.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) {
        return false;
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    return true;
}

// Waits for the child, killing its process group at the time limit.
void Collect(pid_t pid, ChildResult& result) {
    // Set once fork has succeeded, so a failed chdir or exec in the child shows as started with
    // exit code 127.
    result.started = true;
    const auto deadline = std::chrono::steady_clock::now() + ChildTimeLimit;
    int status = 0;
    // Polls every 10 ms instead of blocking, so the deadline can be checked between polls.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // The negative pid kills the group; the second kill reaches a child that had not yet
            // called setpgid, and the blocking waitpid then reaps it.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Example: a child killed with SIGKILL (9) reports 128 + 9 = 137.
        result.exitCode = 128 + WTERMSIG(status);
    }
}

void RemoveFiles(const RunningChild& streams, ChildResult& result) {
    // The /dev/null fallback must not be deleted.
    if (streams.in != "/dev/null") {
        std::remove(streams.in.c_str());
    }
    result.out = SlurpAndRemove(streams.out);
    if (!streams.err.empty()) {
        result.err = SlurpAndRemove(streams.err);
    }
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const ChildRequest& request, const std::vector<char*>& argv,
                            const RunningChild& streams) {
    // Exit code 127 reports a stream or directory failure; _exit skips the copied parent's atexit
    // handlers and stdio buffers.
    if (!EnterChild(streams) || (!request.workDir.empty() && chdir(request.workDir.c_str()) != 0)) {
        _exit(127);
    }
    if (request.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(request.fileSizeLimit),
                           static_cast<rlim_t>(request.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

} // namespace

ChildResult RunChild(const ChildRequest& request) {
    return FinishChild(StartChild(request));
}

RunningChild StartChild(const ChildRequest& request) {
    // The default RunningChild has an empty out, which FinishChild reads as never started: started
    // false, exitCode -1.
    if (request.argv.empty() || access(request.argv[0].c_str(), X_OK) != 0) {
        return RunningChild{};
    }
    std::vector<char*> argv;
    for (const std::string& arg : request.argv) {
        // execv takes char*; the pointers point into request's strings, which the forked copy
        // still holds.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    RunningChild streams = NewStreams();
    if (!request.input.empty()) {
        streams.in = InputFile(request.input);
    }
    if (!request.errorIntoOutput) {
        streams.err = CaptureFile("err");
    }

    // The environment is changed around fork only; the test runs single-threaded.
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset;
    // Records each name's first state, its value or its absence, so it can be restored after fork.
    const auto keep = [&](const std::string& name) {
        if (const char* old = std::getenv(name.c_str())) {
            saved.emplace_back(name, old);
        } else {
            unset.push_back(name);
        }
    };
    for (const std::string& name : request.unsetEnv) {
        keep(name);
        unsetenv(name.c_str());
    }
    for (const auto& [name, value] : request.env) {
        keep(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // If fork fails, pid is -1, the environment is still restored, and FinishChild skips the wait
    // but removes the files.
    const pid_t pid = fork();
    if (pid == 0) {
        ExecChild(request, argv, streams);
    }
    // In reverse, so that a name changed twice gets its first value back.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    // Runs after the restores, so a name that was absent at first ends absent even if a later
    // change put it in saved.
    for (const std::string& name : unset) {
        unsetenv(name.c_str());
    }
    streams.pid = pid;
    return streams;
}

ChildResult FinishChild(const RunningChild& child) {
    ChildResult result;
    // An empty out marks a request StartChild refused.
    if (child.out.empty()) {
        return result; // never started
    }
    if (child.pid >= 0) {
        Collect(child.pid, result);
    }
    RemoveFiles(child, result);
    return result;
}

ChildResult RunInChild(const std::function<void()>& body) {
    ChildResult result;
    RunningChild streams = NewStreams();
    streams.err = CaptureFile("err");
    // Flushing first keeps buffered parent output from being written a second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!EnterChild(streams)) {
            _exit(127);
        }
        body();
        // std::exit flushes the child's stdio into the capture files.
        std::exit(0);
    }
    if (pid >= 0) {
        Collect(pid, result);
    }
    RemoveFiles(streams, result);
    return result;
}
