/*
 * Reads and writes patch files, which are the game tables stored one section after another. A load
 * reads at most MaxPatchBytes of the file, then chooses a reader by byte 0. The profile-0 byte
 * leads to a reader that copies the old sections, or translates them record by record when a newer
 * profile is running. A 'P' leads to the format-4 reader, which checks the signature, version,
 * format and release bytes and the length before it copies any section. Saving builds the image
 * from the run's tables and hands it to FileReplace. A settable callback takes over from console
 * printing for the different-executable notice.
 */
#include "patch/patch_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/outcome.h"
#include "settings/editor_settings.h"
#include "settings/file_names.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/le_bytes.h"
#include "tables/table_names.h"
#include "tables/table_sections.h"
#include "tables/translation_tables.h"
#include "tables/version_profile.h"

namespace {

// The only format byte LoadCurrentPatch accepts, and the one PatchImage writes outside profile 0.
constexpr int CurrentFormat = 4;
// It doubles as the release byte that such patches begin with; LoadPatchImageInto tests for it
// before testing for 'P'.
constexpr std::uint8_t OldRelease = 12; // profile-0 patches, formats 1 and 2
constexpr std::size_t FormatPrefix = 2; // release byte + format byte

// Tables in the order a patch stores them; a patch holds the last three only
// when made for the running release, and profile-0 formats never do.
constexpr std::array<TableId, 5> SharedSections = {
    TableId::Things, TableId::MaxAmmo, TableId::AmmoPerItem, TableId::Weapons, TableId::Frames};
constexpr std::array<TableId, 3> ReleaseSections = {TableId::Sounds, TableId::Sprites,
                                                    TableId::Text};

// Format 2 holds the frames, format 1 stops before them.
std::span<const TableId> OldFormatSections(int format) {
    // Format 2 takes all five shared sections and any other format the first four, things through
    // weapons; only formats 1 and 2 get here.
    return std::span(SharedSections).first(format == 2 ? SharedSections.size() : 4);
}

// A patch can hold no more than a format-4 patch of the largest profile;
// reading stops there, so a wrong file of any size costs no more memory.
constexpr std::size_t MaxPatchBytes = 70000;

// Null until SetPatchNoticeFunction installs a callback, and null again after
// ResetPatchNoticeFunction.
PatchNoticeFunction noticeFunction = nullptr;

void ShowNotice(const Outcome& notice) {
    // Without a callback, the message goes to ConPrint as a line, which writes to standard output
    // until the display is taken.
    if (noticeFunction != nullptr) {
        noticeFunction(notice);
    } else {
        ConPrint("%s\n", notice.message.c_str());
    }
}

// LoadOldPatch and ConvertOldPatch pass profile 0 here whatever profile is running, so the lengths
// they check are those of the old layout.
std::size_t SectionsBytes(std::span<const TableId> ids, const VersionProfile& profile) {
    std::size_t total = 0;
    for (TableId id : ids) {
        total += SectionBytes(SectionOf(Tables(), profile, id));
    }
    return total;
}

// Copies consecutive table images out of `bytes` from `at` on into `tables`;
// the caller has checked that they are there.
std::size_t ReadSections(GameTables& tables, std::span<const TableId> ids,
                         std::span<const std::uint8_t> bytes, std::size_t at) {
    // Sizes come from the current profile. The offset returned is just past the last section
    // copied, which is where LoadCurrentPatch continues with the release sections.
    for (TableId id : ids) {
        const TableSection section = SectionOf(tables, CurrentProfile(), id);
        SectionFromBytes(section, bytes.subspan(at, SectionBytes(section)));
        at += SectionBytes(section);
    }
    return at;
}

// Grows `image` by each section's length first, so that SectionToBytes writes into the new tail;
// the sections follow in the order of `ids`.
void AppendSections(std::span<const TableId> ids, std::vector<std::uint8_t>& image) {
    for (TableId id : ids) {
        const TableSection section = SectionOf(Tables(), CurrentProfile(), id);
        const std::size_t at = image.size();
        image.resize(at + SectionBytes(section));
        SectionToBytes(section, std::span(image).subspan(at));
    }
}

// nullopt only when the file cannot be opened. An empty file gives an empty vector, which
// LoadPatchImageInto refuses as damaged, and bytes past MaxPatchBytes are never read.
std::optional<std::vector<std::uint8_t>> ReadPatchBytes(const std::string& path) {
    const FileHandle file = DosOpen(path, "rb");
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(MaxPatchBytes);
    // Example: for a 500-byte file the buffer starts at 70000 bytes, fread returns 500, and the
    // vector shrinks to 500.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

// The running version's release byte, which PatchImage writes first in both layouts.
std::uint8_t ReleaseByte() {
    return GameVersionByCode(CurrentVersionCode()).releaseByte;
}

// The number a profile-0 value stands for in the newer layout. A value the
// table does not hold names no object of the old layout, so it becomes 0
// ("none" for frames and sounds, the first sprite for sprites).
template <typename Map>
std::int32_t Translate(Map map, std::int32_t value) {
    return map(value).value_or(0);
}

// Each listed field is a 4-byte little-endian value at field * 4, rewritten in place through
// `map`.
void TranslateFields(std::span<std::uint8_t> record, std::span<const int> fields,
                     std::optional<std::int32_t> (*map)(std::int32_t)) {
    for (int field : fields) {
        const std::size_t at = static_cast<std::size_t>(field) * 4;
        WriteLe32(record, at, Translate(map, ReadLe32(record, at)));
    }
}

Outcome Refuse(std::string message) {
    return {OutcomeKind::Failed, std::move(message)};
}

std::string DamagedMessage(const std::string& fullName) {
    return "Patch file " + fullName + " is damaged or incomplete!";
}

// A patch read whole.
Outcome Loaded(const std::string& fullName) {
    return {OutcomeKind::Ok, "Patch file " + fullName + " read."};
}

// By the time this runs, byte 0 has matched the old release byte and byte 1 holds the format. Both
// length checks come before anything is written to `tables`.
Outcome LoadOldPatch(GameTables& tables, const std::string& fullName,
                     std::span<const std::uint8_t> bytes) {
    if (bytes.size() < FormatPrefix) {
        return Refuse(DamagedMessage(fullName));
    }
    const int format = bytes[1];
    if (format != 1 && format != 2) {
        return Refuse("Unknown patch file format!");
    }
    // Lengths are measured in profile 0's counts and sizes even under a newer profile, because the
    // file holds profile-0 sections.
    const VersionProfile& old = DefaultVersionProfiles[0];
    const std::span<const TableId> ids = OldFormatSections(format);
    // Format 1 needs things, maxAmmo, ammoPerItem and weapons after the two prefix bytes; format 2
    // also needs the frames.
    if (bytes.size() < FormatPrefix + SectionsBytes(ids, old)) {
        return Refuse(DamagedMessage(fullName));
    }
    // Under any other profile the old records are translated into the newer layout rather than
    // copied.
    if (CurrentProfileIndex() != 0) {
        ConvertOldPatch(tables, bytes.subspan(FormatPrefix), format);
        return {OutcomeKind::Ok, "Patch successfully converted from QVR 1.3 format."};
    }
    // Under profile 0 the bytes already have the table layout, so the sections are copied as they
    // stand after the prefix.
    ReadSections(tables, ids, bytes, FormatPrefix);
    return Loaded(fullName);
}

// Checks, in this order, the signature, the header length, the header's version text, the format
// byte, the release byte and whether that release fits the current profile. Every refusal returns
// before a section is read.
Outcome LoadCurrentPatch(GameTables& tables, const std::string& fullName,
                         std::span<const std::uint8_t> bytes, PatchCaller caller) {
    // Byte 0 was already matched as 'P' by LoadPatchImageInto, so only the rest of the signature
    // is compared here.
    constexpr std::string_view signatureTail = "atch File for Quandrel v";
    // The tail is 24 characters long, so versionAt is 25, the first digit just after the 'v';
    // versionAt + 2 skips the dot to reach the second digit.
    constexpr std::size_t versionAt = 1 + signatureTail.size();
    if (bytes.size() < 1 + signatureTail.size() ||
        !std::equal(signatureTail.begin(), signatureTail.end(), bytes.begin() + 1)) {
        return Refuse("This is not a Quandrel patch file!");
    }
    // The header is 28 bytes long, and the release and format bytes follow it at offsets 28 and
    // 29.
    if (bytes.size() < PatchHeaderLength + FormatPrefix) {
        return Refuse(DamagedMessage(fullName));
    }
    // The version text "d.d" read as a number in signed 8-bit arithmetic, as
    // the first releases of the format computed it.
    const auto digit = [&](std::size_t at) {
        return static_cast<std::int8_t>(static_cast<std::int8_t>(bytes[at]) - '0');
    };
    // "2.0" gives 2 * 10 + 0 = 20 and "2.1" gives 21; only 20 and 21 pass the two checks below.
    // Other bytes can give any value after the narrowing to 8 bits.
    const auto version = static_cast<std::int8_t>(digit(versionAt) * 10 + digit(versionAt + 2));
    if (version > 21) {
        return Refuse("This patch file requires a newer release of Quandrel!");
    }
    if (version < 20) {
        return Refuse("This patch file has an incorrect version number!");
    }
    const int release = bytes[PatchHeaderLength];
    const int format = bytes[PatchHeaderLength + 1];
    // Format 3 has its own refusal. Formats above 4 ask for a newer release, and the rest below 4
    // are refused as bad.
    if (format == 3) {
        return Refuse("Doom 1.6 beta patches are no longer valid.  Sorry!");
    }
    if (format > CurrentFormat) {
        return Refuse("This patch file requires a newer Quandrel release.");
    }
    if (format != CurrentFormat) {
        return Refuse("Bad patch version number!!");
    }
    // These are the only release bytes a format-4 patch may carry.
    if (release != 20 && release != 16 && release != 17) {
        return Refuse("Bad Doom release number found!");
    }
    // Under profile 0, each of the three accepted release bytes is refused, each with its own
    // message.
    const bool oldProfile = CurrentProfileIndex() == 0;
    if (release == 20 && oldProfile) {
        return Refuse("Doom ][, Hell On Earth, is required for this patch!");
    }
    if (release == 16 && oldProfile) {
        return Refuse("Doom 1.666 is required for this patch!");
    }
    // The newer layout cannot be read into profile 0's 88-byte things.
    if (release == 17 && oldProfile) {
        return Refuse("Doom ][ v1.7 is required for this patch!");
    }

    const int versionCode = CurrentVersionCode();
    // The release byte must pair with the version code: 20 with 2, 16 with 1, 17 with 3. Only then
    // are the sound, sprite and text sections required and read. For any other release, bytes
    // after the shared sections are ignored.
    const bool sameRelease = (release == 20 && versionCode == 2) ||
                             (release == 16 && versionCode == 1) ||
                             (release == 17 && versionCode == 3);
    // Example: a patch of another release needs only the 28-byte header, the two prefix bytes and
    // the five shared sections, measured in the current profile.
    std::size_t needed =
        PatchHeaderLength + FormatPrefix + SectionsBytes(SharedSections, CurrentProfile());
    if (sameRelease) {
        needed += SectionsBytes(ReleaseSections, CurrentProfile());
    }
    if (bytes.size() < needed) {
        return Refuse(DamagedMessage(fullName));
    }
    // For a mismatched release, 20 and 16 show the notice to any caller, while 17 shows it only to
    // the editor's keys.
    const bool notice = (release == 20 && versionCode != 2) ||
                        (release == 16 && versionCode != 1) ||
                        (release == 17 && versionCode != 3 && caller == PatchCaller::Editor);
    // The notice comes after the length check, so a damaged file is refused without it.
    if (notice) {
        ShowNotice(
            {OutcomeKind::Ok, "Patch made with different exe. Loading compatible sections."});
    }
    // The shared sections start at offset 30, right after the release and format bytes. The offset
    // returned is where the release sections begin.
    const std::size_t at =
        ReadSections(tables, SharedSections, bytes, PatchHeaderLength + FormatPrefix);
    if (sameRelease) {
        ReadSections(tables, ReleaseSections, bytes, at);
    }
    return Loaded(fullName);
}

} // namespace

bool PatchNameIsPath(const std::string& name) {
    return name.find('/') != std::string::npos;
}

std::string PatchFullName(const std::string& name) {
    std::string full = PatchNameIsPath(name) ? name : JoinPath(Settings().patchdir, name);
    const std::size_t base = full.find_last_of('/') + 1; // 0 when there is no folder
    // Only the part after the last slash is searched for a dot. Example: "my.dir/foo" becomes
    // "my.dir/foo.qvr", while "foo." and a name ending in "/" gain nothing.
    if (base < full.size() && full.find('.', base) == std::string::npos) {
        full += ".qvr";
    }
    return full;
}

Outcome SavePatch(const std::string& name, Overwrite overwrite) {
    const std::string& patchdir = Settings().patchdir;
    // An empty patch directory is the current directory; a named one is found
    // whatever its case, as loading finds it.
    std::error_code error;
    // A name holding a slash skips this test, so only a bare name depends on the patch directory.
    if (!PatchNameIsPath(name) && !patchdir.empty() &&
        !std::filesystem::is_directory(DosFindPath(patchdir), error)) {
        return Refuse("Patch directory " + patchdir + " not found!");
    }
    const std::string fullName = PatchFullName(name);
    // The case-matched path is the one tested and written, while messages show the full name as
    // built from what was typed.
    const std::string target = DosFindPath(fullName);
    // Any file of that name counts, also one that cannot be read.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        // Whether replacing is allowed is checked before the Ask case returns. An Ask caller is
        // therefore never prompted for a file that could not be replaced.
        const Outcome allowed = FileReplaceAllowed(target);
        if (!allowed) {
            return Refuse("Cannot replace patch file " + fullName + ": " + allowed.message + "!");
        }
        if (overwrite == Overwrite::Ask) {
            // The message is empty: the caller asks its own question and calls again with Yes.
            return {OutcomeKind::FileExists, ""};
        }
    }

    const std::vector<std::uint8_t> image = PatchImage();
    const Outcome written = FileReplace(target, image);
    if (!written) {
        return Refuse("Cannot write patch file " + fullName + ": " + written.message + "!");
    }
    return {OutcomeKind::Ok, "Patch file " + fullName + " written."};
}

Outcome LoadPatch(const std::string& name, PatchCaller caller) {
    return LoadPatchInto(Tables(), name, caller);
}

Outcome LoadPatchInto(GameTables& tables, const std::string& name, PatchCaller caller) {
    const std::string fullName = PatchFullName(name);
    // Any failure to open the file, not only its absence, gives the does-not-exist message.
    const std::optional<std::vector<std::uint8_t>> bytes = ReadPatchBytes(DosFindPath(fullName));
    if (!bytes) {
        return Refuse("File " + fullName + " does not exist!");
    }
    return LoadPatchImageInto(tables, fullName, *bytes, caller);
}

Outcome LoadPatchImageInto(GameTables& tables, const std::string& fullName,
                           std::span<const std::uint8_t> bytes, PatchCaller caller) {
    if (bytes.empty()) {
        return Refuse(DamagedMessage(fullName));
    }
    // Byte 0 chooses the reader: the profile-0 release byte, or the 'P' that begins the format-4
    // signature. Since 12 is not 'P', the order of the two tests does not matter.
    if (bytes[0] == OldRelease) {
        return LoadOldPatch(tables, fullName, bytes);
    }
    if (bytes[0] == 'P') {
        return LoadCurrentPatch(tables, fullName, bytes, caller);
    }
    return Refuse("This is not a Quandrel patch file!");
}

Outcome LoadPatchImage(const std::string& fullName, std::span<const std::uint8_t> bytes,
                       PatchCaller caller) {
    return LoadPatchImageInto(Tables(), fullName, bytes, caller);
}

// Outside profile 0 the image is the signature, the release byte, 4, then all eight sections, as
// LoadCurrentPatch reads them. Profile 0 writes the release byte, 2 and the five shared sections,
// with no signature.
std::vector<std::uint8_t> PatchImage() {
    std::vector<std::uint8_t> image;
    if (CurrentProfileIndex() != 0) {
        image.assign(PatchHeader, PatchHeader + PatchHeaderLength);
        image.push_back(ReleaseByte());
        image.push_back(CurrentFormat);
        AppendSections(SharedSections, image);
        AppendSections(ReleaseSections, image);
    } else {
        image.push_back(ReleaseByte());
        image.push_back(2);
        AppendSections(SharedSections, image);
    }
    return image;
}

// Translation renumbers only the sound, frame, sprite and next-frame fields and the thing and
// frame slots; every other byte of a record is copied as it is.
void ConvertOldPatch(GameTables& tables, std::span<const std::uint8_t> body, int format) {
    const VersionProfile& old = DefaultVersionProfiles[0];
    if (body.size() < SectionsBytes(OldFormatSections(format), old) || !TablesAllocated(tables)) {
        return; // callers check the length; the tables are allocated at start-up
    }
    const auto thingSize = static_cast<std::size_t>(old.thingSize);
    std::size_t at = 0;
    // Walks old.thingSlots - 1 records. Only the first thingSize bytes of each newer slot are
    // written, so the rest of the slot keeps what `tables` held.
    for (int i = 0; i < old.thingSlots - 1; ++i, at += thingSize) {
        std::array<std::uint8_t, THING_STRIDE> record{};
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), thingSize, record.begin());
        TranslateFields(record, ThingSoundFields, MapSound12);
        TranslateFields(record, ThingFrameFields, MapFrame12);
        // The slot's respawnFrame, which profile 0 lacks, keeps its value.
        const auto slot = static_cast<std::size_t>(Translate(MapThing12, i));
        std::copy_n(record.begin(), thingSize,
                    tables.things.begin() + static_cast<std::ptrdiff_t>(slot * THING_STRIDE));
    }
    // maxAmmo and then ammoPerItem are copied unchanged, each ammoCount values of ammoSize bytes,
    // with `at` carried across both.
    for (std::vector<std::uint8_t>* ammo : {&tables.maxAmmo, &tables.ammoPerItem}) {
        const auto bytes = static_cast<std::size_t>(old.ammoCount * old.ammoSize);
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), bytes, ammo->begin());
        at += bytes;
    }
    constexpr std::array<int, 5> weaponFrameFields = {
        WeaponField::bobbing1Frame, WeaponField::bobbing2Frame, WeaponField::bobbing3Frame,
        WeaponField::shootingFrame, WeaponField::firingFrame};
    // Weapon records keep their size and their index; only the five frame fields are renumbered.
    for (int i = 0; i < old.weaponCount; ++i, at += WeaponRecordSize) {
        std::array<std::uint8_t, WeaponRecordSize> record{};
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
        TranslateFields(record, weaponFrameFields, MapFrame12);
        std::copy(record.begin(), record.end(),
                  tables.weapons.begin() + static_cast<std::ptrdiff_t>(i * WeaponRecordSize));
    }
    // Format 1 ends after the weapons, so the frames keep what `tables` held.
    if (format != 2) {
        return;
    }
    constexpr std::array<int, 1> spriteField = {FrameField::spriteNumber};
    constexpr std::array<int, 1> nextField = {FrameField::nextFrame};
    // Each frame's sprite number and next-frame number are renumbered. The record then goes to the
    // slot its own old number maps to, and a number the map lacks lands in slot 0.
    for (int i = 0; i < old.frameCount; ++i, at += FrameRecordSize) {
        std::array<std::uint8_t, FrameRecordSize> record{};
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
        TranslateFields(record, spriteField, MapSprite12);
        TranslateFields(record, nextField, MapFrame12);
        const auto frame = static_cast<std::size_t>(Translate(MapFrame12, i));
        std::copy(record.begin(), record.end(),
                  tables.frames.begin() + static_cast<std::ptrdiff_t>(frame * FrameRecordSize));
    }
}

// Stored in the file-scope pointer that ShowNotice reads; passing null returns to printing.
void SetPatchNoticeFunction(PatchNoticeFunction show) {
    noticeFunction = show;
}

void ResetPatchNoticeFunction() {
    noticeFunction = nullptr;
}
