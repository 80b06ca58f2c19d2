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

std::string SlurpAndRemove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

// A temporary file holding `text`; its name.
std::string InputFile(const std::string& text) {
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

void RemoveInput(const std::string& path) {
    if (path != "/dev/null") {
        std::remove(path.c_str());
    }
}

std::string CaptureFile(const char* stream) {
    std::string pattern = std::string("/tmp/child-") + stream + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const ChildRequest& request, const std::vector<char*>& argv,
                            const std::string& inPath, const std::string& outPath,
                            const std::string& errPath) {
    setpgid(0, 0);
    if (!request.workDir.empty() && chdir(request.workDir.c_str()) != 0) {
        _exit(127);
    }
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
    int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) {
        _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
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
    ChildResult result;
    if (request.argv.empty() || access(request.argv[0].c_str(), X_OK) != 0) {
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& arg : request.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const std::string inPath = request.input.empty() ? "/dev/null" : InputFile(request.input);
    const std::string outPath = CaptureFile("out");
    const std::string errPath = CaptureFile("err");

    // The environment is changed around fork only; the test runs single-threaded.
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset;
    for (const auto& [name, value] : request.env) {
        if (const char* old = std::getenv(name.c_str())) {
            saved.emplace_back(name, old);
        } else {
            unset.push_back(name);
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    pid_t pid = fork();
    if (pid == 0) {
        ExecChild(request, argv, inPath, outPath, errPath);
    }
    for (const auto& [name, value] : saved) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    for (const std::string& name : unset) {
        unsetenv(name.c_str());
    }
    if (pid < 0) {
        RemoveInput(inPath);
        SlurpAndRemove(outPath);
        SlurpAndRemove(errPath);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + request.timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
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
        result.exitCode = 128 + WTERMSIG(status);
    }
    RemoveInput(inPath);
    result.out = SlurpAndRemove(outPath);
    result.err = SlurpAndRemove(errPath);
    return result;
}
