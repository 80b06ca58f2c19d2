// -add of a fuzzed PWAD to a small main WAD: refused input leaves no output
// (and no temporary file) behind; an output that is written opens as a WAD
// whose every entry starts on a multiple of 4. Neither source changes.
#include "fuzz_support.h"
#include "merge/merge_commands.h"
#include "wad/wad_file.h"

namespace {

Bytes mainWad;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Initialize(argc, argv);
    mainWad = fuzz::MainWad();
    fuzz::WriteFile(fuzz::Scratch("DOOM.WAD"), mainWad);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ChooseReads(size);
    const std::string main = fuzz::Scratch("DOOM.WAD");
    const std::string pwad = fuzz::Scratch("IN.WAD");
    const std::string out = fuzz::Scratch("OUT.WAD");
    fuzz::WriteFile(pwad, data, size);
    const int ended =
        fuzz::Run([&] { CommandAdd(out.c_str(), main.c_str(), pwad.c_str(), SelectAll); });
    const std::vector<std::string> files = fuzz::FilesIn(fuzz::ScratchFolder());
    if (ended != 0) {
        fuzz::Check(files == std::vector<std::string>{"DOOM.WAD", "IN.WAD"},
                    "a refused -add left a file behind");
    } else {
        fuzz::Check(files == std::vector<std::string>{"DOOM.WAD", "IN.WAD", "OUT.WAD"},
                    "-add left something else than its output");
        const int opened = fuzz::Run([&] {
            WadFile written;
            WadOpenRead(written, out.c_str());
            for (std::int32_t i = 0; i < written.entryCount; ++i) {
                fuzz::Check(written.dir[i].start % 4 == 0, "an added entry is not aligned");
            }
            WadClose(written);
        });
        fuzz::Check(opened == 0, "the output of -add does not open");
        unlink(out.c_str());
    }
    const Bytes input = fuzz::ReadFile(pwad);
    fuzz::Check(input.size() == size && std::equal(input.begin(), input.end(), data),
                "-add changed its PWAD");
    fuzz::Check(fuzz::ReadFile(main) == mainWad, "-add changed the main WAD");
    return 0;
}
