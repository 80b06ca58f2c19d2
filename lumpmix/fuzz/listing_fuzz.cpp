// A fuzzed WAD opened, identified and listed as the main WAD and as a PWAD
// (-wadir); listing never changes the file.
#include "fuzz_support.h"
#include "ident/listing.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Initialize(argc, argv);
    fuzz::WriteFile(fuzz::Scratch("DOOM.WAD"), fuzz::MainWad());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ChooseReads(size);
    const std::string path = fuzz::Scratch("IN.WAD");
    const std::string main = fuzz::Scratch("DOOM.WAD");
    fuzz::WriteFile(path, data, size);
    fuzz::Run([&] { ListWadDirectory(path.c_str(), nullptr, SelectAll); });
    fuzz::Run([&] { ListWadDirectory(main.c_str(), path.c_str(), SelectAll); });
    const Bytes after = fuzz::ReadFile(path);
    fuzz::Check(after.size() == size && std::equal(after.begin(), after.end(), data),
                "listing changed the WAD");
    return 0;
}
