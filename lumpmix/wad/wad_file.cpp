#include "wad/wad_file.h"

#include "base/byte_order.h"
#include "base/files.h"
#include "base/interrupts.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Written at offset 12 of every WAD this tool creates, so that its first
// data byte lands on offset 32.
constexpr unsigned char Signature[WadSignatureSize] = {' ', 'M', 'o', 'r', 'v', 'i',  'k',
                                                       ' ', '3', '.', '3', ' ', 0xB8, 'Z',
                                                       'R', 'B', ' ', '9', '4', ' '};
constexpr unsigned char Padding[4] = {0x00, 0x24, 0x06, 0x68};

constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

// The buffer of a stream that writes a WAD: entries of a few KB (flats,
// sprites) leave in a few large writes instead of one each.
constexpr std::int32_t StreamBufferSize = 131072;

// The streams of WADs open for reading or modification. A command that ends
// on an error leaves its WADs open; they are closed (and unmapped) with the
// program, or here when the end does not end the process.
std::vector<std::FILE*> openStreams;

void CloseOpenStreams() {
    for (std::FILE* file : openStreams) {
        std::fclose(file);
    }
    openStreams.clear();
    WadMapCloseAll();
}

std::FILE* OpenStream(const char* path, const char* mode) {
    AtFatalEnd(CloseOpenStreams);
    std::FILE* file = std::fopen(path, mode);
    if (file != nullptr) {
        openStreams.push_back(file);
    }
    return file;
}

bool CloseStream(std::FILE* file) {
    openStreams.erase(std::find(openStreams.begin(), openStreams.end(), file));
    return std::fclose(file) == 0;
}

// Gives the stream just opened for writing its large buffer.
void BufferStream(WadFile& wad) {
    wad.streamBuffer = static_cast<char*>(MemAlloc(StreamBufferSize));
    if (std::setvbuf(wad.file, wad.streamBuffer, _IOFBF, StreamBufferSize) != 0) {
        MemRelease(wad.streamBuffer);
        wad.streamBuffer = nullptr;
    }
}

bool HasMode(const WadFile& wad, std::int16_t bits) {
    return (wad.mode & bits) == bits;
}

// A file changed in place must never have its header point at data that is
// not yet on the disk; a new file keeps its placeholder header until complete.
bool ChangedInPlace(const WadFile& wad) {
    return HasMode(wad, WadModeRead | WadModeWrite);
}

bool FlushToDisk(const WadFile& wad) {
    return std::fflush(wad.file) == 0 && fsync(fileno(wad.file)) == 0;
}

void RequireMode(const WadFile& wad, std::int16_t bits, const char* tag) {
    if (!HasMode(wad, bits)) {
        InternalBug(tag);
    }
}

void RequireOpen(const WadFile& wad, const char* tag) {
    if (wad.mode == 0) {
        InternalBug(tag);
    }
}

bool ReadOnly(const WadFile& wad) {
    return wad.mode == WadModeRead;
}

// Ends the program for a write that failed, naming the WAD, with the
// system's reason (a full disk, a file too large, an input/output error).
[[noreturn]] void WriteFailed(const WadFile& wad, const char* what) {
    FatalError("%s %s: %s", what, wad.path.c_str(), std::strerror(errno));
}

// Ends the program for a read that failed: with the system's reason when the
// system gave one, else the file ended before the bytes its directory promises.
[[noreturn]] void ReadFailed(const WadFile& wad, bool systemError) {
    if (systemError) {
        FatalError("Can't read WAD %s: %s", wad.path.c_str(), std::strerror(errno));
    }
    FatalError("Can't read WAD %s: it ends too soon", wad.path.c_str());
}

// Pushes the data a WAD open for writing holds back into the file.
void FlushWritten(WadFile& wad) {
    if (!ReadOnly(wad) && std::fflush(wad.file) != 0) {
        WriteFailed(wad, "Can't write WAD");
    }
}

// Data written over a part of the file already read must not be served from
// the old copy.
void ForgetReadWindow(WadFile& wad) {
    wad.windowLength = 0;
}

[[noreturn]] void SeekFailed(const WadFile& wad) {
    FatalError("Can't seek in WAD %s", wad.path.c_str());
}

void SeekStream(WadFile& wad, std::int32_t offset) {
    if (offset < 0) {
        SeekFailed(wad);
    }
    wad.readPos = offset;
    if (ReadOnly(wad) || wad.streamPos == offset) {
        return;
    }
    // A seek writes out what the stream holds; a failure of that is a failed write.
    FlushWritten(wad);
    if (std::fseek(wad.file, offset, SEEK_SET) != 0) {
        SeekFailed(wad);
    }
    wad.streamPos = offset;
}

// Reads up to `size` bytes at `position`; returns how many were read. A read
// the system refused leaves its reason in errno, which is 0 when the file
// simply ended.
std::int64_t ReadAt(const WadFile& wad, unsigned char* buffer, std::int64_t size,
                    std::int64_t position) {
    std::int64_t done = 0;
    errno = 0;
    while (done < size) {
        const ssize_t got = pread(fileno(wad.file), buffer + done,
                                  static_cast<std::size_t>(size - done), position + done);
        if (got < 0 && errno == EINTR) {
            errno = 0;
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    return done;
}

// What a read is for. Bytes looked at come from the map of a file open for
// reading only: scattered small reads cost no system call and copy only what
// they need. Data copied on into another file goes through system calls even
// then: read once and passed on, it would cost a page-table entry for every
// page of it (dearer than the copy itself, most of all in a virtual machine)
// and save nothing.
enum class ReadUse { Look, Copy };

void ReadExactly(WadFile& wad, void* buffer, std::int32_t size, ReadUse use = ReadUse::Look) {
    InterruptCheck();
    if (wad.map.bytes != nullptr && use == ReadUse::Look) {
        if (!WadMapRead(wad.map, buffer, wad.readPos, size)) {
            ReadFailed(wad, false);
        }
        wad.readPos += size;
        if (WadMapFull(wad.map)) {
            WadMapClose(wad.map);
        }
        return;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    // Reads bypass the stream in every mode; written data must reach the file
    // first so that they see it.
    FlushWritten(wad);
    const std::int64_t position = wad.readPos;
    const bool inWindow =
        position >= wad.windowStart && position + size <= wad.windowStart + wad.windowLength;
    if (!inWindow && size >= WadWindowSize) {
        if (ReadAt(wad, bytes, size, position) != size) {
            ReadFailed(wad, errno != 0);
        }
    } else {
        if (!inWindow) {
            wad.windowStart = position;
            wad.windowLength =
                static_cast<std::int32_t>(ReadAt(wad, wad.window, WadWindowSize, position));
            if (wad.windowLength < size) {
                ReadFailed(wad, errno != 0);
            }
        }
        std::memcpy(bytes, wad.window + (position - wad.windowStart),
                    static_cast<std::size_t>(size));
    }
    wad.readPos = position + size;
}

std::int64_t FileLength(const WadFile& wad) {
    if (wad.map.bytes != nullptr) {
        return wad.map.length;
    }
    if (HasMode(wad, WadModeWrite)) {
        std::fflush(wad.file);
    }
    struct stat info {};
    if (fstat(fileno(wad.file), &info) != 0) {
        ReadFailed(wad, true);
    }
    return static_cast<std::int64_t>(info.st_size);
}

void SeekWritePos(WadFile& wad) {
    RequireMode(wad, WadModeWrite, "WadCkW");
    SeekStream(wad, wad.writePos);
}

// One piece of at most WadPieceSize bytes at the stream's current position.
void WriteRaw(WadFile& wad, const void* piece, std::int32_t size) {
    InterruptCheck();
    // Offsets are signed 32-bit: no WAD may reach 2 GiB.
    if (wad.writePos + static_cast<std::int64_t>(size) > Int32Max) {
        FatalError("Too big WADs");
    }
    ForgetReadWindow(wad);
    if (std::fwrite(piece, 1, static_cast<std::size_t>(size), wad.file) !=
        static_cast<std::size_t>(size)) {
        WriteFailed(wad, "Can't write WAD");
    }
    wad.streamPos += size;
    wad.writePos += size;
    wad.maxPos = std::max(wad.maxPos, wad.writePos);
}

void WriteAt(WadFile& wad, std::int32_t offset, const void* bytes, std::int32_t size,
             const char* modeTag, const char* rangeTag) {
    RequireMode(wad, WadModeWrite, modeTag);
    if (offset > wad.maxPos) {
        InternalBug(rangeTag);
    }
    SeekStream(wad, offset);
    ForgetReadWindow(wad);
    if (std::fwrite(bytes, 1, static_cast<std::size_t>(size), wad.file) !=
        static_cast<std::size_t>(size)) {
        WriteFailed(wad, "Can't write WAD");
    }
    wad.streamPos += size;
}

// Opens the temporary file of a new WAD (see NewFileOpen) and makes `wad` its
// record, with no directory yet and nothing written.
void CreateNew(WadFile& wad, const char* path, std::int16_t kindCode) {
    Say(2, "Creating %cWAD %s\n", kindCode == WadKindIwad ? 'I' : 'P', path);
    if (wad.mode != 0) {
        InternalBug("WadOpW");
    }
    if (FileHandle(std::fopen(path, "rb")) != nullptr) {
        FatalError("Won't overwrite existing file %s", path);
    }
    // Written under a temporary name; a file appearing under this one in the
    // meantime is not replaced either (WadClose).
    wad.streamPos = -1;
    wad.file = NewFileOpen(path);
    if (wad.file == nullptr) {
        FatalError("Can't create file %s: %s", path, std::strerror(errno));
    }
    wad.mode = WadModeWrite;
    wad.path = path;
    wad.writePos = 0;
    wad.maxPos = 0;
    wad.entryCount = 0;
    wad.dirOffset = 0;
    wad.dirCapacity = 0;
    wad.dir = nullptr;
}

// A new WAD is written front to back through one buffer (WadCreateCopy), in
// writes of its size, as a plain copy of a file writes. Entries whose data
// follows each other in one source and in the new file are read with one
// system call, straight into the buffer (copied data goes around the map, see
// ReadUse).
constexpr std::int32_t PassBufferSize = 1 << 17;

struct OnePass {
    WadFile* out = nullptr;
    MemBlock<unsigned char> buffer;
    std::int32_t fill = 0;
    // The read not yet made: `readLength` bytes of `source` from
    // `sourceStart`, into the buffer from `readAt`.
    WadFile* source = nullptr;
    std::int64_t sourceStart = 0;
    std::int32_t readAt = 0;
    std::int32_t readLength = 0;
};

void PassRead(OnePass& pass) {
    if (pass.readLength == 0) {
        return;
    }
    InterruptCheck();
    if (ReadAt(*pass.source, &pass.buffer[pass.readAt], pass.readLength, pass.sourceStart) !=
        pass.readLength) {
        ReadFailed(*pass.source, errno != 0);
    }
    pass.readLength = 0;
}

void PassWrite(OnePass& pass) {
    PassRead(pass);
    InterruptCheck();
    const int fd = fileno(pass.out->file);
    for (std::int32_t done = 0; done < pass.fill;) {
        const ssize_t wrote =
            write(fd, &pass.buffer[done], static_cast<std::size_t>(pass.fill - done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = EIO;
            }
            WriteFailed(*pass.out, "Can't write WAD");
        }
        done += static_cast<std::int32_t>(wrote);
    }
    pass.fill = 0;
}

// Bytes made here (header, padding, directory entries), at most a few dozen.
void PassPut(OnePass& pass, const void* bytes, std::int32_t size) {
    if (pass.fill + size > PassBufferSize) {
        PassWrite(pass);
    }
    std::memcpy(&pass.buffer[pass.fill], bytes, static_cast<std::size_t>(size));
    pass.fill += size;
}

void PassAlign4(OnePass& pass, std::int64_t& position) {
    const auto remainder = static_cast<std::int32_t>(position % 4);
    if (remainder != 0) {
        PassPut(pass, Padding, 4 - remainder);
        position += 4 - remainder;
    }
}

void PassCopy(OnePass& pass, WadFile& source, std::int64_t start, std::int32_t size) {
    while (size > 0) {
        if (pass.fill == PassBufferSize) {
            PassWrite(pass);
        }
        const std::int32_t piece = std::min(size, PassBufferSize - pass.fill);
        const bool continues = pass.readLength > 0 && pass.source == &source &&
                               pass.sourceStart + pass.readLength == start &&
                               pass.readAt + pass.readLength == pass.fill;
        if (!continues) {
            PassRead(pass);
            pass.source = &source;
            pass.sourceStart = start;
            pass.readAt = pass.fill;
        }
        pass.readLength += piece;
        pass.fill += piece;
        start += piece;
        size -= piece;
    }
}

std::int64_t Aligned4(std::int64_t position) {
    return (position + 3) / 4 * 4;
}

std::int32_t ReadPieces(WadFile& wad, void* buffer, std::int32_t size, ReadUse use) {
    RequireMode(wad, WadModeRead, "WadRdB");
    if (size <= 0) {
        InternalBug("WadRd<");
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::int32_t done = 0; done < size;) {
        const std::int32_t piece = std::min(WadPieceSize, size - done);
        ReadExactly(wad, bytes + done, piece, use);
        done += piece;
    }
    return size;
}

} // namespace

void WadOpenRead(WadFile& wad, const char* path) {
    if (wad.mode != 0) {
        InternalBug("WadOpr");
    }
    wad.streamPos = -1;
    wad.file = OpenStream(path, "rb");
    if (wad.file == nullptr) {
        FatalError("Can't open WAD %s for reading: %s", path, std::strerror(errno));
    }
    wad.mode = WadModeRead;
    wad.path = path;
    wad.entryCount = 0;
    wad.writePos = 0;
    wad.maxPos = WadHeaderSize;
    wad.dir = nullptr;
    wad.dirCapacity = 0;
    wad.readPos = 0;
    wad.window = static_cast<unsigned char*>(MemAlloc(WadWindowSize));
    WadMapOpen(wad.map, fileno(wad.file));
    wad.windowStart = 0;
    wad.windowLength = 0;

    const std::int16_t kind = WadReadInt16(wad);
    if (kind != WadKindIwad && kind != WadKindPwad) {
        FatalError("WAD %s has a bad header", path);
    }
    if (WadReadInt16(wad) != WadKindTail) {
        FatalError("WAD %s has a bad header2", path);
    }
    const std::int32_t count = WadReadInt32(wad);
    if (count <= 0) {
        FatalError("WAD %s is empty", path);
    }
    if (count > WadMaxEntries) {
        FatalError("WAD has too many entries");
    }
    wad.dirOffset = WadReadInt32(wad);
    if (!WadDirFits(wad.dirOffset, count)) {
        FatalError("WAD dir references are incorrect");
    }
    wad.dirCapacity = count;
    wad.dir = static_cast<WadEntry*>(MemAlloc(count * WadEntrySize));
    wad.maxPos = wad.dirOffset + count * WadEntrySize;

    WadSeek(wad, wad.dirOffset);
    const std::int64_t length = FileLength(wad);
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char raw[WadEntrySize];
        WadReadBytes(wad, raw, WadEntrySize);
        const std::int32_t start = PeekInt32(raw);
        const std::int32_t size = PeekInt32(raw + 4);
        const std::int32_t index = WadAddEntry(wad, start, size, reinterpret_cast<char*>(raw + 8));
        // Checked before any command uses the entry: its data is read,
        // copied and pointed at by offsets computed from these values.
        const std::int64_t end = static_cast<std::int64_t>(start) + size;
        if (start < 0 || size < 0 || end > length) {
            FatalError("WAD %s: entry %.8s lies outside the file", path, wad.dir[index].name);
        }
        if (end > Int32Max) {
            FatalError("Too big WADs");
        }
    }
    if (wad.entryCount != count) {
        InternalBug("WadOrN");
    }
    wad.writePos = wad.maxPos;
    Say(2, "Reading WAD %s:\t(%d entries)\n", path, count);
}

void WadCreate(WadFile& wad, const char* path, std::int16_t kindCode) {
    CreateNew(wad, path, kindCode);
    BufferStream(wad);
    wad.dirCapacity = WadDirGrowth;
    wad.dir = static_cast<WadEntry*>(MemAlloc(WadDirGrowth * WadEntrySize));

    WadWriteInt16(wad, kindCode);
    WadWriteInt16(wad, WadKindTail);
    WadWriteInt32(wad, -1);
    WadWriteInt32(wad, -1);
    WadWriteBytes(wad, Signature, WadSignatureSize);
    WadAlign4(wad);
}

void WadOpenModify(WadFile& wad, const char* path) {
    Say(2, "Modifying WAD %s\n", path);
    if (HasMode(wad, WadModeWrite)) {
        InternalBug("WadOpA");
    }
    if (!HasMode(wad, WadModeRead)) {
        WadOpenRead(wad, path);
    }
    // The file is about to be written and may be cut: from now on it is read
    // through system calls, never through a map of what it was.
    WadMapClose(wad.map);
    CloseStream(wad.file);
    wad.streamPos = -1;
    wad.file = OpenStream(path, "r+b");
    if (wad.file == nullptr) {
        // The directory stays allocated; the program ends here anyway.
        FatalError("Can't append to file %s: %s", path, std::strerror(errno));
    }
    BufferStream(wad);
    wad.mode = WadModeRead | WadModeWrite;
    WadSeek(wad, wad.writePos);
}

std::int32_t WadAddEntry(WadFile& wad, std::int32_t start, std::int32_t size, const char* name) {
    RequireOpen(wad, "WadDAE");
    const std::int32_t index = wad.entryCount;
    if (index >= wad.dirCapacity) {
        wad.dirCapacity += WadDirGrowth;
        wad.dir = static_cast<WadEntry*>(MemResize(wad.dir, wad.dirCapacity * WadEntrySize));
    }
    ++wad.entryCount;
    WadEntry& entry = wad.dir[index];
    entry.start = start;
    entry.size = size;
    NormalizeName(entry.name, name);
    // Computed wide: a hostile directory may hold a start and size whose sum
    // leaves the 32-bit range; offsets beyond it are outside the model.
    const std::int64_t end = static_cast<std::int64_t>(start) + size;
    if (end > wad.maxPos) {
        wad.maxPos = static_cast<std::int32_t>(
            std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()));
    }
    return index;
}

void WadWriteDirectory(WadFile& wad) {
    RequireMode(wad, WadModeWrite, "WadWD");
    // The commands check the count before they write anything: a directory
    // the reader refuses is never written.
    if (wad.entryCount > WadMaxEntries) {
        InternalBug("WadWD>");
    }
    WadAlign4(wad);
    wad.dirOffset = wad.writePos;
    for (std::int32_t i = 0; i < wad.entryCount; ++i) {
        unsigned char raw[WadEntrySize];
        PokeInt32(raw, wad.dir[i].start);
        PokeInt32(raw + 4, wad.dir[i].size);
        NormalizeName(reinterpret_cast<char*>(raw + 8), wad.dir[i].name);
        WadWriteBytes(wad, raw, WadEntrySize);
    }
    if (ChangedInPlace(wad)) {
        WadSync(wad);
    }
    WadWriteDirRefs(wad, wad.entryCount, wad.dirOffset);
    Say(2, "WAD is complete: size %d bytes.\n", wad.writePos);
}

void WadWriteDirRefs(WadFile& wad, std::int32_t count, std::int32_t dirOffset) {
    RequireMode(wad, WadModeWrite, "WadSDR");
    // Rewriting the header of a WAD changed in place switches it: from here
    // the command finishes.
    if (ChangedInPlace(wad)) {
        InterruptsHold();
    }
    WadSeek(wad, 4);
    unsigned char refs[8];
    PokeInt32(refs, count);
    PokeInt32(refs + 4, dirOffset);
    // Flushed at once: a failure must be known now, not when the file is closed.
    ForgetReadWindow(wad);
    const bool written =
        std::fwrite(refs, 1, sizeof refs, wad.file) == sizeof refs && std::fflush(wad.file) == 0;
    wad.streamPos = -1;
    // The switch is complete only once it is on the disk.
    if (!written || (ChangedInPlace(wad) && !FlushToDisk(wad))) {
        const int error = errno;
        Warn("That WAD might not be usable anymore!");
        Warn("Restore bytes 4 to 11 manually if you can.");
        errno = error;
        WriteFailed(wad, "Failed writing WAD directory References of");
    }
    WadSeek(wad, wad.writePos);
    wad.entryCount = count;
    wad.dirOffset = dirOffset;
}

void WadSetSize(WadFile& wad, std::int32_t size) {
    RequireMode(wad, WadModeWrite, "WadcSz");
    ForgetReadWindow(wad);
    wad.streamPos = -1;
    if (!SetFileLength(wad.file, size)) {
        WriteFailed(wad, "Can't restore size of WAD");
    }
    wad.maxPos = size;
    wad.writePos = size;
}

void WadSeek(WadFile& wad, std::int32_t offset) {
    RequireOpen(wad, "WadSk");
    if (offset > wad.maxPos) {
        InternalBug("WadSk>");
    }
    SeekStream(wad, offset);
}

std::int32_t WadReadBytes(WadFile& wad, void* buffer, std::int32_t size) {
    return ReadPieces(wad, buffer, size, ReadUse::Look);
}

std::int32_t WadReadForCopy(WadFile& wad, void* buffer, std::int32_t size) {
    return ReadPieces(wad, buffer, size, ReadUse::Copy);
}

std::int16_t WadReadInt16(WadFile& wad) {
    RequireMode(wad, WadModeRead, "WadRdS");
    unsigned char raw[2];
    ReadExactly(wad, raw, 2);
    return PeekInt16(raw);
}

std::int32_t WadReadInt32(WadFile& wad) {
    RequireMode(wad, WadModeRead, "WadRdL");
    unsigned char raw[4];
    ReadExactly(wad, raw, 4);
    return PeekInt32(raw);
}

std::int32_t WadFindEntry(const WadFile& wad, const char* name) {
    RequireOpen(wad, "WadFE");
    for (std::int32_t i = 0; i < wad.entryCount; ++i) {
        if (std::strncmp(wad.dir[i].name, name, NameLength) == 0) {
            return i;
        }
    }
    return -1;
}

MemBlock<std::uint8_t> WadReadEntry(WadFile& wad, std::int32_t index) {
    RequireMode(wad, WadModeRead, "WadRE");
    if (index < 0 || index >= wad.entryCount) {
        InternalBug("WadRE>");
    }
    const WadEntry& entry = wad.dir[index];
    // The size comes from the file: an entry without data (such as an empty
    // PNAMES) reads as an empty block, a negative size is bad input.
    if (entry.size < 0) {
        FatalError("WAD entry %.8s has a bad size", entry.name);
    }
    if (entry.size == 0) {
        MemBlock<std::uint8_t> empty = MemAllocBlock<std::uint8_t>(1);
        empty.count = 0;
        return empty;
    }
    // Data that cannot be in the file is refused before its block is
    // allocated, so a hostile size never asks for gigabytes.
    if (static_cast<std::int64_t>(entry.start) + entry.size > FileLength(wad)) {
        ReadFailed(wad, false);
    }
    MemBlock<std::uint8_t> block = MemAllocBlock<std::uint8_t>(entry.size);
    WadSeek(wad, entry.start);
    WadReadBytes(wad, block.data.get(), entry.size);
    return block;
}

void WadClose(WadFile& wad) {
    RequireOpen(wad, "WadClo");
    const bool written = HasMode(wad, WadModeWrite);
    const bool created = wad.mode == WadModeWrite;
    wad.mode = 0;
    MemRelease(wad.dir);
    wad.dir = nullptr;
    WadMapClose(wad.map);
    MemRelease(wad.window);
    wad.window = nullptr;
    std::FILE* file = wad.file;
    wad.file = nullptr;
    // Released once the stream that used it is closed.
    char* buffer = wad.streamBuffer;
    wad.streamBuffer = nullptr;
    if (created) {
        const NewFileResult result = NewFileCommit(file);
        MemRelease(buffer);
        if (result == NewFileResult::Exists) {
            FatalError("Won't overwrite existing file %s", wad.path.c_str());
        }
        if (result == NewFileResult::Failed) {
            WriteFailed(wad, "Can't write WAD");
        }
        return;
    }
    // Buffered data reaches the disk only now; losing it must not pass unnoticed.
    const bool closed = CloseStream(file);
    MemRelease(buffer);
    if (!closed && written) {
        WriteFailed(wad, "Can't write WAD");
    }
}

std::int32_t WadGetWritePos(WadFile& wad) {
    SeekWritePos(wad);
    return wad.writePos;
}

void WadAlign4(WadFile& wad) {
    SeekWritePos(wad);
    const std::int32_t remainder = wad.writePos % 4;
    if (remainder != 0) {
        WadWriteBytes(wad, Padding, 4 - remainder);
    }
}

std::int32_t WadWriteInt16(WadFile& wad, std::int16_t value) {
    SeekWritePos(wad);
    unsigned char raw[2];
    PokeInt16(raw, value);
    WriteRaw(wad, raw, 2);
    return 2;
}

std::int32_t WadWriteInt32(WadFile& wad, std::int32_t value) {
    SeekWritePos(wad);
    unsigned char raw[4];
    PokeInt32(raw, value);
    WriteRaw(wad, raw, 4);
    return 4;
}

std::int32_t WadWriteBytes(WadFile& wad, const void* buffer, std::int32_t size) {
    SeekWritePos(wad);
    if (size <= 0) {
        InternalBug("WadWb<");
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (std::int32_t done = 0; done < size;) {
        const std::int32_t piece = std::min(WadPieceSize, size - done);
        WriteRaw(wad, bytes + done, piece);
        done += piece;
    }
    return size;
}

void WadWriteInt32At(WadFile& wad, std::int32_t offset, std::int32_t value) {
    unsigned char raw[4];
    PokeInt32(raw, value);
    WriteAt(wad, offset, raw, 4, "WadStL", "WadSL>");
}

void WadWriteInt16At(WadFile& wad, std::int32_t offset, std::int16_t value) {
    unsigned char raw[2];
    PokeInt16(raw, value);
    WriteAt(wad, offset, raw, 2, "WadStS", "WadSS>");
}

void WadSync(WadFile& wad) {
    RequireMode(wad, WadModeWrite, "WadSyn");
    if (!FlushToDisk(wad)) {
        WriteFailed(wad, "Can't write WAD");
    }
}

std::int32_t WadCopyBytes(WadFile& destination, WadFile& source, std::int32_t sourceOffset,
                          std::int32_t size) {
    auto* buffer = static_cast<unsigned char*>(MemAlloc(WadPieceSize));
    WadSeek(source, sourceOffset);
    SeekWritePos(destination);
    for (std::int32_t left = size; left > 0;) {
        const std::int32_t piece = std::min(WadPieceSize, left);
        WadReadForCopy(source, buffer, piece);
        WriteRaw(destination, buffer, piece);
        left -= piece;
    }
    MemRelease(buffer);
    return std::max(size, 0);
}

void WadCreateCopy(const char* path, std::int16_t kindCode, const MemBlock<WadCopiedEntry>& entries,
                   std::span<const WadMadeEntry> made) {
    const auto madeCount = static_cast<std::int32_t>(made.size());
    const std::int32_t count = entries.count + madeCount;
    // The reader refuses a directory of more entries; the commands check first.
    if (count > WadMaxEntries) {
        InternalBug("WadWD>");
    }
    // Where each entry's data lands, and its size: the whole layout is known
    // before the first byte is written.
    MemBlock<std::int32_t> starts = MemAllocBlock<std::int32_t>(std::max(count, 1));
    MemBlock<std::int32_t> sizes = MemAllocBlock<std::int32_t>(std::max(count, 1));
    std::int64_t end = WadHeaderSize + WadSignatureSize;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i < entries.count) {
            RequireMode(*entries[i].source, WadModeRead, "WadCpR");
        }
        const std::int32_t size =
            i < entries.count ? entries[i].size : made[i - entries.count].size;
        const std::int64_t start = Aligned4(end);
        end = start + std::max(size, 0);
        if (end > Int32Max) {
            FatalError("Too big WADs");
        }
        starts[i] = static_cast<std::int32_t>(start);
        sizes[i] = std::max(size, 0);
    }
    const std::int64_t dirOffset = Aligned4(end);
    const std::int64_t length = dirOffset + static_cast<std::int64_t>(count) * WadEntrySize;
    if (length > Int32Max) {
        FatalError("Too big WADs");
    }

    WadFile out;
    CreateNew(out, path, kindCode);
    OnePass pass;
    pass.out = &out;
    pass.buffer = MemAllocBlock<unsigned char>(PassBufferSize);
    unsigned char header[WadHeaderSize];
    PokeInt16(header, kindCode);
    PokeInt16(header + 2, WadKindTail);
    PokeInt32(header + 4, count);
    PokeInt32(header + 8, static_cast<std::int32_t>(dirOffset));
    PassPut(pass, header, WadHeaderSize);
    PassPut(pass, Signature, WadSignatureSize);
    std::int64_t position = WadHeaderSize + WadSignatureSize;
    for (std::int32_t i = 0; i < entries.count; ++i) {
        PassAlign4(pass, position);
        if (entries[i].size > 0) {
            PassCopy(pass, *entries[i].source, entries[i].start, entries[i].size);
            position += entries[i].size;
        }
    }
    if (madeCount > 0) {
        // Made entries are written through the stream, after what was gathered.
        PassWrite(pass);
        out.writePos = static_cast<std::int32_t>(position);
        out.maxPos = out.writePos;
        out.streamPos = position;
        for (std::int32_t i = 0; i < madeCount; ++i) {
            WadAlign4(out);
            const std::int32_t start = WadGetWritePos(out);
            if (start != starts[entries.count + i] ||
                made[static_cast<std::size_t>(i)].write(out) !=
                    made[static_cast<std::size_t>(i)].size) {
                InternalBug("WadCpM");
            }
        }
        FlushWritten(out);
        position = out.writePos;
    }
    PassAlign4(pass, position);
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char raw[WadEntrySize];
        PokeInt32(raw, starts[i]);
        PokeInt32(raw + 4, sizes[i]);
        NormalizeName(reinterpret_cast<char*>(raw + 8),
                      i < entries.count ? entries[i].name : made[i - entries.count].name);
        PassPut(pass, raw, WadEntrySize);
    }
    PassWrite(pass);
    out.writePos = static_cast<std::int32_t>(length);
    out.maxPos = out.writePos;
    Say(2, "WAD is complete: size %d bytes.\n", out.writePos);
    WadClose(out);
}
