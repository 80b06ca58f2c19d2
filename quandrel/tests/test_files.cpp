#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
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
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
