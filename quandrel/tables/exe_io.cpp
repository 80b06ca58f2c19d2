#include "tables/exe_io.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/outcome.h"
#include "tables/game_tables.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"

namespace {

FileHandle executable;
std::string executablePath;
// Why the executable may only be read ("" when it was opened for writing too).
std::string readOnlyReason;

// A failure with the system's reason for what just failed, or a plain one when
// it gave none.
Outcome SystemFailure() {
    return {OutcomeKind::Failed, errno != 0 ? std::strerror(errno) : "Input/output error"};
}

// Which file, of what size and time, a name stood for.
struct DiskIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const DiskIdentity&) const = default;
};

// The file the tables were last read from or written to.
std::optional<DiskIdentity> tablesFile;

DiskIdentity IdentityOf(const struct stat& info) {
    return DiskIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                        info.st_mtim.tv_nsec};
}

std::optional<DiskIdentity> OpenFileIdentity() {
    struct stat info {};
    if (executable == nullptr || ::fstat(::fileno(executable.get()), &info) != 0) {
        return std::nullopt;
    }
    return IdentityOf(info);
}

// The file under the executable's name as it is on disk now, opened for
// reading and writing; a write into it that was interrupted is completed
// first.
FileHandle OpenOnDisk(const std::string& path) {
    if (!FileFinishRewrite(path)) {
        return nullptr;
    }
    readOnlyReason.clear();
    FileHandle file = DosOpen(path, "r+b");
    const int openError = errno;
    if (file == nullptr && (openError == EACCES || openError == EROFS || openError == EPERM)) {
        // A game the user may only read is still edited and saved as patches.
        file = DosOpen(path, "rb");
        if (file != nullptr) {
            readOnlyReason = std::strerror(openError);
        }
        errno = openError;
    }
    return file;
}

// How many names the open executable has.
nlink_t LinkCount() {
    struct stat info {};
    return ::fstat(::fileno(executable.get()), &info) == 0 ? info.st_nlink : 1;
}

// Where each table lies in the executable, in the order both directions visit
// them, with the configuration key that moves it. The two ammo arrays are
// contiguous in the file, so the second one follows the first without
// positioning again.
struct ExeStep {
    TableId table;
    std::int32_t VersionProfile::*offset; // nullptr: continue where the last table ended
    const char* key;
    const char* name;
};

constexpr std::array<ExeStep, 8> ExeLayout = {{
    {TableId::Things, &VersionProfile::thingOffset, "thingoff", "thing table"},
    {TableId::Sounds, &VersionProfile::soundOffset, "soundoff", "sound table"},
    {TableId::Frames, &VersionProfile::frameOffset, "frameoff", "frame table"},
    {TableId::Sprites, &VersionProfile::spriteOffset, "spriteoff", "sprite table"},
    {TableId::MaxAmmo, &VersionProfile::ammoOffset, "ammooff", "ammo tables"},
    {TableId::AmmoPerItem, nullptr, "ammooff", "ammo tables"},
    {TableId::Weapons, &VersionProfile::weaponOffset, "weaponoff", "weapon table"},
    {TableId::Text, &VersionProfile::textOffset, "textoff", "text block"},
}};

// Every table's place in the file under `profile`, one per offset.
std::vector<TablePlace> Places(const VersionProfile& profile) {
    std::vector<TablePlace> places;
    for (const ExeStep& step : ExeLayout) {
        const auto bytes =
            static_cast<std::int64_t>(SectionBytes(SectionOf(Tables(), profile, step.table)));
        if (step.offset == nullptr) {
            places.back().bytes += bytes; // the layout starts with an offset
        } else {
            places.push_back(TablePlace{step.key, step.name, profile.*step.offset, bytes});
        }
    }
    return places;
}

// The file images of every table, in the layout's order; false when a
// table cannot be turned into bytes.
bool TableImages(const VersionProfile& profile,
                 std::array<std::vector<std::uint8_t>, ExeLayout.size()>& images) {
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        const TableSection section = SectionOf(Tables(), profile, ExeLayout[i].table);
        images[i].resize(SectionBytes(section));
        if (!SectionToBytes(section, images[i])) {
            return false;
        }
    }
    return true;
}

// Reads every table's image from the file; the tables change only when
// every one was read whole.
bool ReadTables(const VersionProfile& profile) {
    std::array<std::vector<std::uint8_t>, ExeLayout.size()> images;
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        const ExeStep& step = ExeLayout[i];
        if (step.offset != nullptr &&
            std::fseek(executable.get(), profile.*step.offset, SEEK_SET) != 0) {
            return false;
        }
        images[i].resize(SectionBytes(SectionOf(Tables(), profile, step.table)));
        if (std::fread(images[i].data(), 1, images[i].size(), executable.get()) !=
            images[i].size()) {
            return false;
        }
    }
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        SectionFromBytes(SectionOf(Tables(), profile, ExeLayout[i].table), images[i]);
    }
    return true;
}

// The whole file with the images at their places.
bool ExecutableWithImages(const VersionProfile& profile,
                          const std::array<std::vector<std::uint8_t>, ExeLayout.size()>& images,
                          std::vector<std::uint8_t>& file) {
    const std::int64_t size = ExecutableSize();
    if (size < 0 || std::fseek(executable.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    file.resize(static_cast<std::size_t>(size));
    if (std::fread(file.data(), 1, file.size(), executable.get()) != file.size()) {
        return false;
    }
    std::int64_t position = 0;
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        if (ExeLayout[i].offset != nullptr) {
            position = profile.*ExeLayout[i].offset;
        }
        // Every table lies inside the file: checked before.
        std::memcpy(file.data() + position, images[i].data(), images[i].size());
        position += static_cast<std::int64_t>(images[i].size());
    }
    return true;
}

// Writes the images into the file where it is, then forces them to the disk:
// for an executable in a directory where no new file may be made.
bool WriteImagesInPlace(const VersionProfile& profile,
                        const std::array<std::vector<std::uint8_t>, ExeLayout.size()>& images) {
    for (std::size_t i = 0; i < ExeLayout.size(); ++i) {
        const ExeStep& step = ExeLayout[i];
        if (step.offset != nullptr &&
            std::fseek(executable.get(), profile.*step.offset, SEEK_SET) != 0) {
            return false;
        }
        if (std::fwrite(images[i].data(), 1, images[i].size(), executable.get()) !=
            images[i].size()) {
            return false;
        }
    }
    return std::fflush(executable.get()) == 0 && ::fsync(::fileno(executable.get())) == 0;
}

bool DirectoryWritable(const std::string& path) {
    const std::filesystem::path directory = std::filesystem::path(path).parent_path();
    return ::access(directory.empty() ? "." : directory.c_str(), W_OK) == 0;
}

// The tables go into the executable as a whole new file renamed over the old
// one, so that an interruption leaves either the old tables or the new ones,
// never a mix. The executable stays open: the new file is opened in its place.
Outcome WriteTablesToFile(const VersionProfile& profile) {
    std::array<std::vector<std::uint8_t>, ExeLayout.size()> images;
    if (!TableImages(profile, images)) {
        return {OutcomeKind::Failed, "the tables in memory do not fit the release's layout"};
    }
    if (!DirectoryWritable(executablePath)) {
        errno = 0;
        if (!WriteImagesInPlace(profile, images)) {
            return SystemFailure();
        }
        return {};
    }
    std::vector<std::uint8_t> file;
    if (!ExecutableWithImages(profile, images, file)) {
        return SystemFailure();
    }
    // A new file renamed over one name would leave the other names with the
    // old tables: a file with several is written where it is.
    if (LinkCount() > 1) {
        return FileRewriteInPlace(executablePath, file);
    }
    if (Outcome replaced = FileReplace(executablePath, file); !replaced) {
        return replaced;
    }
    executable.reset();
    executable.reset(std::fopen(executablePath.c_str(), "r+b"));
    if (executable == nullptr) {
        return SystemFailure();
    }
    return {};
}

} // namespace

std::optional<TablePlace> TableOutsideExecutable(std::int64_t size) {
    for (const TablePlace& place : Places(CurrentProfile())) {
        if (place.offset < 0 || place.offset + place.bytes > size) {
            return place;
        }
    }
    return std::nullopt;
}

bool OpenExecutable(const std::string& path) {
    CloseExecutable();
    // Kept whole, so that a later change of directory does not lose it.
    std::error_code error;
    executablePath = std::filesystem::absolute(DosFindPath(path), error).string();
    executable = OpenOnDisk(executablePath);
    return executable != nullptr;
}

Outcome ExecutableWritable() {
    if (readOnlyReason.empty()) {
        return {};
    }
    return {OutcomeKind::Failed, readOnlyReason};
}

bool ExecutableIsOpen() {
    return executable != nullptr;
}

void CloseExecutable() {
    executable.reset();
    tablesFile.reset();
}

std::int64_t ExecutableSize() {
    if (executable == nullptr || std::fseek(executable.get(), 0, SEEK_END) != 0) {
        return -1;
    }
    return std::ftell(executable.get());
}

// Nothing is read or written unless every table lies inside the file.
bool LoadTables() {
    if (executable == nullptr || TableOutsideExecutable(ExecutableSize()) ||
        !ReadTables(CurrentProfile())) {
        return false;
    }
    tablesFile = OpenFileIdentity();
    return true;
}

bool TablesFromExecutableImage(GameTables& tables, std::span<const std::uint8_t> file) {
    const VersionProfile& profile = CurrentProfile();
    if (TableOutsideExecutable(static_cast<std::int64_t>(file.size()))) {
        return false;
    }
    std::size_t position = 0;
    for (const ExeStep& step : ExeLayout) {
        if (step.offset != nullptr) {
            position = static_cast<std::size_t>(profile.*step.offset);
        }
        const TableSection section = SectionOf(tables, profile, step.table);
        SectionFromBytes(section, file.subspan(position, SectionBytes(section)));
        position += SectionBytes(section);
    }
    return true;
}

bool ReloadTables() {
    FileHandle onDisk = OpenOnDisk(executablePath);
    if (executable == nullptr || onDisk == nullptr) {
        return false;
    }
    std::swap(executable, onDisk);
    if (LoadTables()) {
        return true;
    }
    std::swap(executable, onDisk);
    return false;
}

bool ExecutableChangedOnDisk() {
    if (!tablesFile) {
        return false; // no tables read: nothing to lose
    }
    struct stat info {};
    return ::stat(executablePath.c_str(), &info) != 0 || IdentityOf(info) != *tablesFile;
}

// The bytes around the tables are those of the file on disk now, not of a
// file another program has since renamed away.
Outcome WriteTables() {
    if (executable == nullptr) {
        return {OutcomeKind::Failed, "it is not open"};
    }
    // Never replaced: the user may not write it.
    if (Outcome writable = ExecutableWritable(); !writable) {
        return writable;
    }
    errno = 0;
    FileHandle onDisk = OpenOnDisk(executablePath);
    if (onDisk == nullptr) {
        return SystemFailure();
    }
    executable = std::move(onDisk);
    if (Outcome writable = ExecutableWritable(); !writable) {
        return writable;
    }
    if (TableOutsideExecutable(ExecutableSize())) {
        return {OutcomeKind::Failed, "the tables do not lie inside it"};
    }
    Outcome written = WriteTablesToFile(CurrentProfile());
    if (written) {
        tablesFile = OpenFileIdentity();
    }
    return written;
}
