// MergeEntryLists over two fuzzed directories, identified as the main WAD and
// as a PWAD, with the options the commands use. Every merged entry that is not
// a marker is an entry of the WAD its mark names, and the directory keeps to
// its limit.
//
// Input: one byte of options (bit 0: only the first WAD's selected entries;
// bit 1: the first is the main WAD; bits 2-3: the selection; bit 4: the first
// WAD is marked instead of the second), then the two directories (fuzz::Split),
// 16 bytes an entry: start, size, name. Both WADs hold the same data (a
// picture, music, a sound, room for a flat); each entry is fitted into it.
#include "fuzz_support.h"
#include "ident/entry_lists.h"
#include "ident/identify.h"
#include "wad/wad_file.h"

namespace {

constexpr SelectMask Selections[] = {SelectAll, static_cast<SelectMask>(SelectAll & ~SelectFlats),
                                     static_cast<SelectMask>(SelectAll & ~SelectSprites),
                                     static_cast<SelectMask>(SelectSprites | SelectFlats)};

// What identification may find in an entry's data, at the offsets the seeds use.
Bytes SharedData() {
    Bytes data = PictureData(8, 8); // at 0
    data.resize(64, 0);
    const Bytes music = MusicData(); // at 64
    data.insert(data.end(), music.begin(), music.end());
    data.resize(128, 0);
    AppendInt16(data, 3); // a digitised sound at 128
    AppendInt16(data, 11025);
    data.resize(4160, 0); // a flat fits anywhere up to 64
    return data;
}

const Bytes shared = SharedData();

// A WAD of the shared data and `directory`, each entry moved inside the data.
Bytes BuildWad(const Bytes& directory) {
    Bytes wad = {'P', 'W', 'A', 'D'};
    const std::size_t count = directory.size() / 16;
    AppendInt32(wad, static_cast<std::int32_t>(count));
    AppendInt32(wad, static_cast<std::int32_t>(12 + shared.size()));
    wad.insert(wad.end(), shared.begin(), shared.end());
    for (std::size_t i = 0; i < count; ++i) {
        const auto start = static_cast<std::uint32_t>(GetInt32(directory, 16 * i)) %
                           static_cast<std::uint32_t>(shared.size() + 1);
        const auto size = static_cast<std::uint32_t>(GetInt32(directory, 16 * i + 4)) %
                          static_cast<std::uint32_t>(shared.size() - start + 1);
        AppendInt32(wad, static_cast<std::int32_t>(size == 0 ? 0 : 12 + start));
        AppendInt32(wad, static_cast<std::int32_t>(size));
        wad.insert(wad.end(), directory.begin() + static_cast<std::ptrdiff_t>(16 * i + 8),
                   directory.begin() + static_cast<std::ptrdiff_t>(16 * i + 16));
    }
    return wad;
}

bool FromDirectory(const WadEntry& merged, const WadFile& wad) {
    for (std::int32_t i = 0; i < wad.entryCount; ++i) {
        if (wad.dir[i].start == merged.start && wad.dir[i].size == merged.size) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ChooseReads(size);
    if (size == 0) {
        return 0;
    }
    const std::uint8_t options = data[0];
    const std::vector<Bytes> directories = fuzz::Split(data + 1, size - 1, 2);
    const std::string firstPath = fuzz::Scratch("FIRST.WAD");
    const std::string secondPath = fuzz::Scratch("SECOND.WAD");
    fuzz::WriteFile(firstPath, BuildWad(directories[0]));
    fuzz::WriteFile(secondPath, BuildWad(directories[1]));
    const bool firstMarked = (options & 16) != 0;
    const std::uint32_t firstMark = firstMarked ? ForeignMark : 0;

    WadFile first;
    WadFile second;
    fuzz::Run([&] {
        WadOpenRead(first, firstPath.c_str());
        WadOpenRead(second, secondPath.c_str());
        // The second WAD's patches are recognised by the first's PNAMES, if any.
        MemBlock<std::uint8_t> pnames;
        if (const std::int32_t index = WadFindEntry(first, "PNAMES"); index >= 0) {
            pnames = WadReadEntry(first, index);
        }
        EntryKinds firstKinds = IdentifyIwad(first, pnames.data.get(), pnames.count);
        EntryKinds secondKinds = IdentifyPwad(second, pnames.data.get(), pnames.count);
        pnames = {};
        const MemBlock<WadEntry> merged = MergeEntryLists(
            static_cast<FirstWad>(options & 1), static_cast<FirstWadIs>((options >> 1) & 1),
            Selections[(options >> 2) & 3], first, std::move(firstKinds), firstMark, second,
            std::move(secondKinds), firstMark ^ ForeignMark);
        const std::int32_t count = merged.count;
        fuzz::Check(count >= 0 && count <= MergedDirLimit, "a merged directory beyond its limit");
        for (std::int32_t i = 0; i < count; ++i) {
            const WadEntry& entry = merged[i];
            if (entry.start == 0 && entry.size == 0) {
                continue;
            }
            const WadFile& origin = IsForeign(entry) == firstMarked ? first : second;
            fuzz::Check(FromDirectory(entry, origin), "a merged entry that no WAD holds");
        }
        WadClose(first);
        WadClose(second);
    });
    return 0;
}
