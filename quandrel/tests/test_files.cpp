#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "patch/patch_file.h"
#include "startup/editor_settings.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("quandrel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::uint8_t StandInByte(std::size_t position) {
    return static_cast<std::uint8_t>((position * 2654435761u) >> 13);
}

void WriteStandInExe(const std::string& path, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t p = 0; p < size; ++p) {
        bytes[p] = StandInByte(p);
    }
    WriteFileBytes(path, bytes);
}

void ResetQuandrelState() {
    CloseExecutable();
    ResetVersionProfiles();
    ResetSettings();
    ResetPatchNoticeFunction();
    ASSERT_TRUE(AllocateGameTables(Tables()));
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, std::string& output) {
    const TempDir scratch;
    const std::string outputPath = scratch / "output.txt";
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    // Only a guard against a hung child: sanitized builds on a busy machine are slow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(outputPath);
    output.assign(bytes.begin(), bytes.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
