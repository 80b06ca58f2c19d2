#include "tests/run_program.h"

#include "testing/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned TimeoutSeconds = 60;

std::string Slurp(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

Ended Run(const std::function<void()>& child) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nullInput = open("/dev/null", O_RDONLY);
        dup2(nullInput, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        alarm(TimeoutSeconds);
        child();
        std::fflush(stdout);
        std::_Exit(0);
    }
    Ended ended;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        ended.exitCode = WEXITSTATUS(status);
    }
    ended.out = Slurp(out);
    ended.err = Slurp(err);
    return ended;
}

} // namespace

Ended RunInChild(const std::function<void()>& body) {
    return Run([&body] {
        body();
        std::exit(0);
    });
}

Ended RunLumpmix(const std::vector<std::string>& args, const RunOptions& options) {
    ChildRequest request;
    request.argv.push_back(LUMPMIX_BINARY);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.workDir = options.workDir;
    request.env.assign(options.setEnv.begin(), options.setEnv.end());
    // Removed around the run only; the tests run single-threaded.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const std::string& name : options.unsetEnv) {
        if (const char* old = std::getenv(name.c_str())) {
            saved.emplace_back(name, old);
            unsetenv(name.c_str());
        }
    }
    const ChildResult result = RunChild(request);
    for (const auto& [name, value] : saved) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    return Ended{result.timedOut ? -1 : result.exitCode, result.out, result.err};
}

std::string BannerText() {
    static const std::string banner = RunLumpmix({"-pir8"}).out;
    const std::string joke = "\nI'm sure you feel frustrated now...\n";
    return banner.substr(0, banner.size() - joke.size());
}
