#include "shell_helpers.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

std::string RunCommand(const std::string& command) {
    std::string output;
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

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

std::string TmuxServer::Run(const std::string& arguments) const {
    return RunCommand("timeout 10 tmux -L " + socket + " -f /dev/null " + arguments);
}

void TmuxServer::Kill() const {
    if (!socket.empty()) {
        Run("kill-server");
    }
}

void TmuxServer::Fresh() {
    Kill();
    socket = base + "-" + std::to_string(++starts);
}
