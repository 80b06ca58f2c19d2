/*
 * Test helpers that write files of a fixed, position-determined byte pattern, and run a program as
 * a child process, handing back its merged output and an exit code.
 */
#include "test_files.h"

#include "testing/child_process.h"

std::uint8_t StandInByte(std::size_t position) {
    // The byte depends only on the position, so a file of a given size has the same bytes on every
    // write.
    return static_cast<std::uint8_t>((position * 2654435761u) >> 13);
}

void WriteStandInExe(const std::string& path, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t p = 0; p < size; ++p) {
        bytes[p] = StandInByte(p);
    }
    WriteFileBytes(path, bytes);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, std::string& output) {
    ChildRequest request;
    request.argv.push_back(program);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.workDir = directory;
    request.errorIntoOutput = true;
    const ChildResult result = RunChild(request);
    output = result.out;
    return result.started && !result.timedOut ? result.exitCode : -1;
}
