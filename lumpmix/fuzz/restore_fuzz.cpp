// -restor of a modified WAD whose header, restoration record and "_MORVIK_"
// directory entry are fuzzed. A restore that ends with FatalError leaves the
// WAD byte for byte as it was and creates no file; one that succeeds leaves
// the WAD's first bytes as they were (but its directory references) and
// re-creates the stored WAD from bytes that lay in the cut-off part.
//
// Input: one byte (even: the bytes that follow are XOR-ed onto the fields;
// odd: they replace them), then up to 12 + 80 + 16 bytes for the header, the
// record and the entry, in that order.
#include "fuzz_support.h"
#include "merge/merge_commands.h"
#include "wad/restore.h"
#include "wad/restore_info.h"

namespace {

Bytes original;              // the main WAD before the merge
Bytes modified;              // after it
std::vector<std::size_t> at; // offset of each fuzzed byte in `modified`
int startFolder = -1;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Initialize(argc, argv);
    startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    original = fuzz::MainWad();
    const std::string main = fuzz::Scratch("DOOM.WAD");
    const std::string other = fuzz::Scratch("OTHER.WAD");
    fuzz::WriteFile(main, original);
    fuzz::WriteFile(other, fuzz::OtherPwad());
    fuzz::Check(fuzz::Run([&] { CommandMerge(main.c_str(), other.c_str(), SelectAll); }) == 0,
                "the merge that makes the modified WAD failed");
    modified = fuzz::ReadFile(main);
    unlink(main.c_str());
    unlink(other.c_str());

    const auto count = static_cast<std::size_t>(GetInt32(modified, 4));
    const auto directory = static_cast<std::size_t>(GetInt32(modified, 8));
    std::size_t entry = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::memcmp(modified.data() + directory + 16 * i + 8, RestoreEntryName, 8) == 0) {
            entry = directory + 16 * i;
        }
    }
    fuzz::Check(entry != 0, "the modified WAD has no restoration entry");
    for (std::size_t i = 0; i < 12; ++i) {
        at.push_back(i);
    }
    for (std::size_t i = 0; i < RestoreInfoSize; ++i) {
        at.push_back(directory - RestoreInfoSize + i);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        at.push_back(entry + i);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ChooseReads(size);
    if (size == 0) {
        return 0;
    }
    Bytes before = modified;
    const bool replace = (data[0] & 1) != 0;
    for (std::size_t i = 1; i < size && i <= at.size(); ++i) {
        std::uint8_t& byte = before[at[i - 1]];
        byte = replace ? data[i] : static_cast<std::uint8_t>(byte ^ data[i]);
    }
    const std::string path = fuzz::Scratch("DOOM.WAD");
    fuzz::WriteFile(path, before);

    fuzz::Check(chdir(fuzz::ScratchFolder().c_str()) == 0, "cannot enter the scratch folder");
    const int ended = fuzz::Run([&] { CommandRestore(path.c_str()); });
    fuzz::Check(fchdir(startFolder) == 0, "cannot leave the scratch folder");

    const Bytes after = fuzz::ReadFile(path);
    std::vector<std::string> files = fuzz::FilesIn(fuzz::ScratchFolder());
    if (ended != 0) {
        fuzz::Check(after == before, "a refused restore changed the WAD");
        fuzz::Check(files == std::vector<std::string>{"DOOM.WAD"},
                    "a refused restore left a file behind");
        return 0;
    }
    fuzz::Check(after.size() >= 12 && after.size() <= before.size() &&
                    std::equal(after.begin(), after.begin() + 4, before.begin()) &&
                    std::equal(after.begin() + 12, after.end(), before.begin() + 12),
                "a restore changed more than the header's directory references");
    if (before == modified) {
        fuzz::Check(after == original, "an intact record did not restore the original");
    }
    for (const std::string& name : files) {
        if (name == "DOOM.WAD") {
            continue;
        }
        // Only the stored WAD, from the part of the file the restore cut off.
        const Bytes recreated = fuzz::ReadFile(fuzz::Scratch(name));
        fuzz::Check(!recreated.empty() &&
                        std::search(before.begin() + static_cast<std::ptrdiff_t>(after.size()),
                                    before.end(), recreated.begin(),
                                    recreated.end()) != before.end(),
                    "a restore made a file that was not stored in the WAD");
        unlink(fuzz::Scratch(name).c_str());
    }
    return 0;
}
