/*
 * Maps DOS-style names onto the host file system and runs child programs. DosFindPath is the
 * common step: DosChdir, DosOpen and DosSpawn pass their names through it, so backslashes and
 * letter case that differ from the disk still reach an existing entry. DosSpawn suspends the front
 * end, ignores SIGINT and SIGQUIT in the parent and forks; a close-on-exec pipe tells it whether
 * exec succeeded. DosExit runs the hook set by DosSetExitHook before std::exit.
 */
#include "platform/dos/dos.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console/frontend.h"

namespace fs = std::filesystem;

namespace {

// Null until DosSetExitHook sets one; DosExit calls it only when set.
void (*exitHook)(int code) = nullptr;

bool Exists(const fs::path& path) {
    std::error_code error;
    // symlink_status is used so that a link whose target is missing still counts as present and is
    // taken as written; any error reads as absent.
    return fs::exists(fs::symlink_status(path, error));
}

// The entry of a directory whose name matches without regard to case; the
// alphabetically first when several do, so the choice never depends on the
// order the file system lists them in.
std::string FindInDirectory(const fs::path& directory, std::string_view part) {
    std::error_code error;
    std::string best;
    // An empty path, as for the first part of a relative name, lists the current directory.
    fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, error);
    // An error opening or advancing the iterator ends the scan, returning what was found so far,
    // or an empty string.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Example: with README and readme both present, the part ReadMe picks README, since 'R'
        // sorts before 'r'.
        if (SameIgnoringCase(name, part) && (best.empty() || name < best)) {
            best = name;
        }
    }
    // Only the entry's own name is returned; the caller appends it to the directory.
    return best;
}

} // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII A to Z are folded; any other byte, including those of UTF-8 letters, must
        // match exactly.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string DosGetCwd() {
    std::error_code error;
    const fs::path cwd = fs::current_path(error);
    // An empty string when the current directory cannot be determined.
    return error ? std::string() : cwd.string();
}

int DosChdir(std::string_view path) {
    const std::string found = DosFindPath(path);
    // Any chdir failure gives -1, with errno as chdir left it.
    return ::chdir(found.c_str()) == 0 ? 0 : -1;
}

std::string DosFindPath(std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A name that exists as written, or an empty one, skips the case-matching walk.
    if (path.empty() || Exists(path)) {
        return path;
    }
    // An absolute name starts the walk at the root; a relative one at an empty path, which
    // FindInDirectory reads as the current directory.
    fs::path found = path.front() == '/' ? fs::path("/") : fs::path();
    bool matching = true;
    size_t start = 0;
    // start may equal path.size() so the last part is read. Example: "Src\Main.C" becomes
    // "Src/Main.C"; if that is absent, Src matches the directory src and Main.C matches main.c,
    // giving "src/main.c".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        // Empty parts, from doubled or trailing slashes, are skipped.
        if (part.empty()) {
            continue;
        }
        // "." and ".." are appended as they are, as is any part that already exists with this
        // exact case.
        if (matching && part != "." && part != ".." && !Exists(found / part)) {
            const std::string match = FindInDirectory(found, part);
            if (!match.empty()) {
                found /= match;
                continue;
            }
            matching = false; // nothing below a missing directory can match
        }
        found /= part;
    }
    std::string result = found.string();
    // A trailing slash in the request is carried into the result, added only once.
    if (path.back() == '/' && (result.empty() || result.back() != '/')) {
        result += '/';
    }
    return result;
}

FileHandle DosOpen(std::string_view name, const char* mode) {
    FileHandle file(std::fopen(DosFindPath(name).c_str(), mode));
    struct stat info {};
    // fstat on the opened stream detects a directory that fopen opened for reading.
    if (file && ::fstat(::fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        // reset closes the stream before errno is set, so fclose cannot overwrite EISDIR.
        file.reset();
        errno = EISDIR;
        return nullptr; // a directory is never one of the program's files
    }
    return file;
}

std::string DosFindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (name.empty() || name.find('/') != std::string::npos || path == nullptr) {
        return name;
    }
    std::string_view folders = path;
    while (true) {
        const std::size_t end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        // An empty PATH entry (a leading, trailing or doubled colon) means the current directory.
        // Example: PATH "/bin::/usr/bin" tries /bin/name, ./name, then /usr/bin/name.
        const std::string candidate = (folder.empty() ? "." : std::string(folder)) + "/" + name;
        struct stat info {};
        // Only a regular file the user may execute is accepted; any other match is passed over and
        // the search goes on.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string_view::npos) {
            return name;
        }
        folders.remove_prefix(end + 1);
    }
}

int DosSpawn(std::string_view program, const std::vector<std::string>& args) {
    const std::string path = DosFindPath(program);
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    // With no arguments given, the resolved path becomes argv[0].
    if (argv.empty()) {
        argv.push_back(const_cast<char*>(path.c_str()));
    }
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe, which closes unused on success.
    int report[2];
    // O_CLOEXEC makes a successful exec close the child's write end, so the parent's read sees end
    // of file.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return -1;
    }
    // Pending output is flushed before the fork so it appears before anything the child writes.
    std::fflush(nullptr);
    // The front end gives up the terminal here and gets it back after the wait below.
    PlatformFrontEnd().suspend();

    // Like a shell, the parent ignores the terminal's interrupt while the child owns it.
    struct sigaction ignore {};
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    const pid_t child = ::fork();
    if (child == 0) {
        // An ignored signal stays ignored across exec, so the child restores the previous handlers
        // for the program to receive the terminal's interrupts.
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        ::close(report[0]);
        ::execv(path.c_str(), argv.data());
        // Reached only when execv failed; errno goes to the parent, and 127 is the status shells
        // use for a command not run.
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    // Stays -1 on fork failure, exec failure, a child ended by a signal or a failed waitpid.
    int result = -1;
    if (child > 0) {
        int execError = 0;
        ssize_t got;
        do {
            // Returns 0 (end of file) when exec succeeded, or the bytes of the child's errno when
            // it failed; EINTR retries.
            got = ::read(report[0], &execError, sizeof execError);
        } while (got < 0 && errno == EINTR);
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // got > 0 means exec failed, so the child's 127 is not reported as the program's exit
        // code.
        if (got <= 0 && waited == child && WIFEXITED(status)) {
            result = WEXITSTATUS(status);
        }
    }
    ::close(report[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    PlatformFrontEnd().resume();
    return result;
}

int DosAtExit(void (*function)()) {
    return std::atexit(function) == 0 ? 0 : -1;
}

void DosExit(int code) {
    if (exitHook != nullptr) {
        // A hook may unwind away instead of returning; if it returns, std::exit still ends the
        // program.
        exitHook(code);
    }
    std::exit(code);
}

void DosSetExitHook(void (*hook)(int code)) {
    exitHook = hook;
}
