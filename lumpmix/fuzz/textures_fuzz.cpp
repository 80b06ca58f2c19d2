// PNAMES and TEXTURE1 of a main WAD and of a PWAD parsed, merged and written
// as the join command does it. What is written is read back whole by the same
// parser, and is no larger than the bound the commands check sizes with.
//
// Input: the main WAD's PNAMES and TEXTURE1, the PWAD's PNAMES (empty: none)
// and TEXTURE1 (fuzz::Split).
#include "fuzz_support.h"
#include "merge/textures.h"
#include "pnames/patch_names.h"
#include "wad/wad_file.h"

#include <optional>

namespace {

std::int32_t Size(const Bytes& bytes) {
    return static_cast<std::int32_t>(bytes.size());
}

const void* DataOrNone(const Bytes& bytes) {
    return bytes.empty() ? nullptr : bytes.data();
}

// Adds one entry that `write` puts at the end of the output.
void AddWritten(WadFile& out, const char* name, std::int32_t (*write)(WadFile&)) {
    WadAlign4(out);
    const std::int32_t start = WadGetWritePos(out);
    WadAddEntry(out, start, write(out), name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Bytes> parts = fuzz::Split(data, size, 4);
    const std::string path = fuzz::Scratch("OUT.WAD");
    unlink(path.c_str());
    const int merged = fuzz::Run([&] {
        const PnamesScope names(DataOrNone(parts[0]), Size(parts[0]));
        std::optional<TexturesScope> textures;
        textures.emplace();
        TexturesParse(DataOrNone(parts[1]), Size(parts[1]), nullptr, 0);
        TexturesParse(DataOrNone(parts[3]), Size(parts[3]), DataOrNone(parts[2]), Size(parts[2]));
        WadFile out;
        WadCreate(out, path.c_str(), WadKindPwad);
        const std::int64_t bound = TexturesWriteBound();
        AddWritten(out, "TEXTURE1", TexturesWrite);
        fuzz::Check(out.dir[0].size <= bound, "TEXTURE1 written beyond its bound");
        textures.reset();
        AddWritten(out, "PNAMES", PnamesWrite);
        WadWriteDirectory(out);
        WadClose(out);
    });
    if (merged != 0) {
        return 0;
    }
    const int reread = fuzz::Run([&] {
        WadFile in;
        WadOpenRead(in, path.c_str());
        const MemBlock<std::uint8_t> textures = WadReadEntry(in, WadFindEntry(in, "TEXTURE1"));
        const PnamesScope names(WadReadEntry(in, WadFindEntry(in, "PNAMES")));
        const TexturesScope table;
        TexturesParse(textures.data.get(), textures.count, nullptr, 0);
        WadClose(in);
    });
    fuzz::Check(reread == 0, "merged textures that the parser refuses");
    return 0;
}
