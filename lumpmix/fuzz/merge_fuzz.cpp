// The in-place commands with a fuzzed PWAD: -merge into a small main WAD,
// -append to the PWAD, -join either way round with another PWAD. A command
// that ends with FatalError leaves every file byte for byte as it was and no
// new file; one that succeeds is undone byte for byte by -restor, which also
// gives back the WAD stored inside (-merge, -join).
//
// Input: one byte choosing the command, then the PWAD.
#include "fuzz_support.h"
#include "merge/merge_commands.h"
#include "wad/restore.h"

namespace {

Bytes mainWad;
Bytes otherPwad;
int startFolder = -1;

struct Command {
    const char* target; // the file changed in place
    const char* stored; // the file whose image is stored inside it, or nullptr
};

// Runs `body` with the scratch folder as the current one, where -restor
// re-creates the stored WAD.
template <typename Body>
int InScratch(Body body) {
    fuzz::Check(chdir(fuzz::ScratchFolder().c_str()) == 0, "cannot enter the scratch folder");
    const int ended = fuzz::Run(body);
    fuzz::Check(fchdir(startFolder) == 0, "cannot leave the scratch folder");
    return ended;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Initialize(argc, argv);
    mainWad = fuzz::MainWad();
    otherPwad = fuzz::OtherPwad();
    startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ChooseReads(size);
    if (size == 0) {
        return 0;
    }
    const Bytes pwad(data + 1, data + size);
    const std::string main = fuzz::Scratch("DOOM.WAD");
    const std::string in = fuzz::Scratch("IN.WAD");
    const std::string other = fuzz::Scratch("OTHER.WAD");
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"DOOM.WAD", mainWad}, {"IN.WAD", pwad}, {"OTHER.WAD", otherPwad}};
    for (const auto& [name, bytes] : files) {
        fuzz::WriteFile(fuzz::Scratch(name), bytes);
    }

    Command command{};
    const int ended = fuzz::Run([&] {
        switch (data[0] % 4) {
        case 0:
            command = {"DOOM.WAD", "IN.WAD"};
            CommandMerge(main.c_str(), in.c_str(), SelectAll);
            break;
        case 1:
            command = {"IN.WAD", nullptr};
            CommandAppend(main.c_str(), in.c_str(), SelectAll);
            break;
        case 2:
            command = {"IN.WAD", "OTHER.WAD"};
            CommandJoin(main.c_str(), in.c_str(), other.c_str(), SelectAll);
            break;
        default:
            command = {"OTHER.WAD", "IN.WAD"};
            CommandJoin(main.c_str(), other.c_str(), in.c_str(), SelectAll);
        }
    });

    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        const bool target = name == command.target;
        if (ended != 0 || !target) {
            fuzz::Check(fuzz::ReadFile(fuzz::Scratch(name)) == bytes,
                        ended != 0 ? "a refused command changed a file"
                                   : "a command changed a file it must only read");
        }
    }
    fuzz::Check(fuzz::FilesIn(fuzz::ScratchFolder()) == names, "a command left a new file");
    if (ended != 0) {
        return 0;
    }

    // The restore gives everything back, the stored WAD included.
    Bytes stored;
    if (command.stored != nullptr) {
        stored = fuzz::ReadFile(fuzz::Scratch(command.stored));
        unlink(fuzz::Scratch(command.stored).c_str());
    }
    const std::string target = fuzz::Scratch(command.target);
    fuzz::Check(InScratch([&] { CommandRestore(target.c_str()); }) == 0,
                "-restor refused a WAD the command changed");
    for (const auto& [name, bytes] : files) {
        if (name == command.target) {
            fuzz::Check(fuzz::ReadFile(fuzz::Scratch(name)) == bytes,
                        "-restor did not give the WAD back byte for byte");
        }
    }
    if (command.stored != nullptr) {
        // The stored image ends where the data its directory refers to ends.
        const Bytes recreated = fuzz::ReadFile(fuzz::Scratch(command.stored));
        fuzz::Check(recreated.size() >= 12 && recreated.size() <= stored.size() &&
                        std::equal(recreated.begin(), recreated.end(), stored.begin()),
                    "-restor did not re-create the stored WAD");
    }
    fuzz::Check(fuzz::FilesIn(fuzz::ScratchFolder()) == names, "-restor left a new file");
    return 0;
}
