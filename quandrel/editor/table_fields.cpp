/*
 * Describes every user-changeable value as a FieldSpec per table, and uses those lists to find,
 * name and print differences between two GameTables sets. SpecsOf builds each table's list once.
 * RawValue reads a spec's number from a record, StringAt reads a text string at the places of a
 * layout set, and SpecDiffers compares either kind. TableDifferences walks every record against
 * its table's specs, and FieldDiffers checks a single FieldRef. FieldRecordText, FieldNameText and
 * SpecValueText turn a reference into the words of a change line. Record counts and the thing rows
 * shown come from CurrentProfile, so results follow the current profile.
 */
#include "editor/table_fields.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <span>

#include "editor/field_setters.h"
#include "editor/thing_rows.h"
#include "editor/weapon_rows.h"
#include "platform/console/format.h"
#include "screen/item_names.h"
#include "tables/table_names.h"
#include "tables/version_profile.h"

namespace {

// How a value is read from its record and shown.
enum class ValueKind {
    Number,     // the field as it is
    Fixed,      // 16.16 fixed point
    Speed,      // fixed point when the thing's bits say so
    Bit,        // one bit of a thing's bits
    SubNumber,  // a frame's sub-number without the bright mark
    Bright,     // a frame's bright mark
    TextOffset, // a pointer into the text block
    String,     // a string of the text block
};

// Ties a FieldRef field number to how its value is read and named; SpecOf returns the first spec
// whose `field` matches.
struct FieldSpec {
    int field; // the FieldRef field number
    ValueKind kind;
    int index; // the record field, or the bit number of a Bit
    std::string name;
    bool listed = true; // false: compared (a screen marks it) but listed bit by bit
};

// TableDifferences walks the tables in this order, so its results come table by table in screen
// order.
constexpr std::array<ChangeTable, 7> AllTables = {
    ChangeTable::Thing, ChangeTable::Frame,  ChangeTable::Weapon, ChangeTable::Ammo,
    ChangeTable::Sound, ChangeTable::Sprite, ChangeTable::Text};

// A screen label as a field's name: "Hit points:" -> "hit points".
std::string NameOfLabel(const char* label) {
    std::string name;
    for (const char* c = label; *c != '\0' && *c != ':'; ++c) {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return name;
}

// The thing editor's rows, as its table describes them.
std::vector<FieldSpec> ThingSpecs() {
    std::vector<FieldSpec> specs;
    for (const ThingRow& row : ThingRows) {
        switch (row.kind) {
        case RowKind::Bit:
            // A Bit row reads one bit of the bits field; its name joins the bit number to that
            // bit's entry in ThingBitNames.
            specs.push_back(
                {row.row, ValueKind::Bit, row.bit,
                 Format("bit %d %s", row.bit, ThingBitNames[static_cast<std::size_t>(row.bit)])});
            break;
        case RowKind::BitsNumber:
            // The whole number is marked on its row; the lists name the bits.
            specs.push_back({row.row, ValueKind::Number, row.field, "bits", false});
            break;
        default: {
            // Speed gets its own kind because its unit depends on the thing's bits. Width and
            // height are always 16.16, and every other field prints as a plain number.
            const ValueKind kind =
                row.field == ThingField::speed ? ValueKind::Speed
                : row.field == ThingField::width || row.field == ThingField::height
                    ? ValueKind::Fixed
                    : ValueKind::Number;
            specs.push_back({row.row, kind, row.field,
                             NameOfLabel(ThingFieldLabels[static_cast<std::size_t>(row.field)])});
            break;
        }
        }
    }
    return specs;
}

// The weapon editor's rows that show the weapon's own fields (rows 2 and 3
// show the ammo arrays, a table of their own).
std::vector<FieldSpec> WeaponSpecs() {
    std::vector<FieldSpec> specs;
    for (const WeaponRow& row : WeaponRows) {
        // Rows with a negative field show the ammo arrays, so they are left to the ammo table's
        // specs.
        if (row.field >= 0) {
            specs.push_back({row.row, ValueKind::Number, row.field,
                             NameOfLabel(WeaponFieldLabels[static_cast<std::size_t>(row.field)])});
        }
    }
    return specs;
}

const std::vector<FieldSpec>& SpecsOf(ChangeTable table) {
    // Function-local statics: each list is built on the first call, and the returned references
    // stay valid for the rest of the run.
    static const std::vector<FieldSpec> things = ThingSpecs();
    static const std::vector<FieldSpec> weapons = WeaponSpecs();
    static const std::vector<FieldSpec> ammo = {
        {1, ValueKind::Number, 0, NameOfLabel(MaxAmmoLabel)},
        {2, ValueKind::Number, 1, NameOfLabel(AmmoPerItemLabel)}};
    static const std::vector<FieldSpec> frames = {
        {1, ValueKind::Number, FrameField::spriteNumber, "sprite number"},
        {2, ValueKind::SubNumber, FrameField::spriteSubNumber, "sub-number"},
        {3, ValueKind::Bright, FrameField::spriteSubNumber, "bright"},
        {4, ValueKind::Number, FrameField::nextFrame, "next frame"},
        {5, ValueKind::Number, FrameField::duration, "duration"},
        {6, ValueKind::Number, FrameField::codePointer, "code pointer"},
        {7, ValueKind::Number, FrameField::frameExtra1, "extra 1"},
        {8, ValueKind::Number, FrameField::frameExtra2, "extra 2"}};
    static const std::vector<FieldSpec> sounds = [] {
        std::vector<FieldSpec> specs = {
            {1, ValueKind::TextOffset, SoundField::namePointer, "text offset"},
            {2, ValueKind::Number, SoundField::zeroOne, "zero/one"},
            {3, ValueKind::Number, SoundField::value, "value"}};
        // The unnamed remaining fields follow the three named ones: index 3 gets field number 4
        // and the name "field 3", and so on up to SoundField::count - 1.
        for (int field = 3; field < SoundField::count; ++field) {
            specs.push_back({field + 1, ValueKind::Number, field, Format("field %d", field)});
        }
        return specs;
    }();
    static const std::vector<FieldSpec> sprites = {{1, ValueKind::TextOffset, 0, "text offset"}};
    static const std::vector<FieldSpec> text = {{1, ValueKind::String, 0, "string"}};
    switch (table) {
    case ChangeTable::Thing:
        return things;
    case ChangeTable::Frame:
        return frames;
    case ChangeTable::Weapon:
        return weapons;
    case ChangeTable::Ammo:
        return ammo;
    case ChangeTable::Sound:
        return sounds;
    case ChangeTable::Sprite:
        return sprites;
    case ChangeTable::Text:
        // Text, and any value outside the enum, falls through to the string spec.
        break;
    }
    return text;
}

const FieldSpec* SpecOf(const FieldRef& ref) {
    // A linear search. A null result means the table has no value with that field number, and
    // every caller here checks for it.
    for (const FieldSpec& fieldSpec : SpecsOf(ref.table)) {
        if (fieldSpec.field == ref.field) {
            return &fieldSpec;
        }
    }
    return nullptr;
}

// Records of a table in the current profile.
int RecordCount(ChangeTable table) {
    const VersionProfile& profile = CurrentProfile();
    switch (table) {
    case ChangeTable::Thing:
        // One slot fewer than the profile holds, so records 0 to thingSlots - 2 are compared and
        // the clipboard slot is left out.
        return profile.thingSlots - 1;
    case ChangeTable::Frame:
        return profile.frameCount;
    case ChangeTable::Weapon:
        return profile.weaponCount;
    case ChangeTable::Ammo:
        return profile.ammoCount;
    case ChangeTable::Sound:
        return profile.soundCount;
    case ChangeTable::Sprite:
        return profile.spriteCount;
    case ChangeTable::Text:
        break;
    }
    return profile.textStringCount;
}

// Profile-0 things have no respawn frame.
bool FieldInProfile(ChangeTable table, const FieldSpec& fieldSpec) {
    // Only thing rows can be missing from a profile; ThingRowShown decides for the row this field
    // number maps to.
    return table != ChangeTable::Thing || ThingRowShown(ThingRowAt(fieldSpec.field));
}

// The stored number of a value that is not a string.
std::int32_t RawValue(const GameTables& tables, ChangeTable table, int record,
                      const FieldSpec& fieldSpec) {
    switch (table) {
    case ChangeTable::Thing:
        // The bit is taken from the whole bits field: with bits 0x6 and bit 1, (6 >> 1) & 1 gives
        // 1.
        if (fieldSpec.kind == ValueKind::Bit) {
            const auto bits =
                static_cast<std::uint32_t>(ThingValue(tables, record, ThingField::bits));
            return static_cast<std::int32_t>((bits >> fieldSpec.index) & 1u);
        }
        return ThingValue(tables, record, fieldSpec.index);
    case ChangeTable::Frame: {
        const std::int32_t value = FrameValue(tables, record, fieldSpec.index);
        if (fieldSpec.kind == ValueKind::Bright) {
            // The bright mark and the sub-number share one field: Bright reduces it to 0 or 1, and
            // SubNumber clears the mark.
            return (value & FrameBrightBit) != 0 ? 1 : 0;
        }
        return fieldSpec.kind == ValueKind::SubNumber ? value & ~FrameBrightBit : value;
    }
    case ChangeTable::Weapon:
        return WeaponValue(tables, record, fieldSpec.index);
    case ChangeTable::Ammo:
        // Index 0 is the maximum; any other index is the amount per item.
        return fieldSpec.index == 0 ? MaxAmmo(tables, record) : AmmoPerItem(tables, record);
    case ChangeTable::Sound:
        return SoundValue(tables, record, fieldSpec.index);
    case ChangeTable::Sprite:
        return SpritePointer(tables, record);
    case ChangeTable::Text:
        // Strings have no stored number; they are compared and printed through StringAt instead.
        break;
    }
    return 0;
}

// The strings are compared where `current` has them.
std::string StringAt(const GameTables& tables, const GameTables& layout, int index) {
    // `layout` gives the offset and `tables` the bytes. A negative offset, meaning a string the
    // layout lacks, reads as an empty string.
    const int offset = TextStringOffset(layout, index);
    return offset < 0 ? std::string() : TextAt(tables, offset);
}

bool SpecDiffers(const GameTables& base, const GameTables& current, ChangeTable table, int record,
                 const FieldSpec& fieldSpec) {
    if (fieldSpec.kind == ValueKind::String) {
        return StringAt(base, current, record) != StringAt(current, current, record);
    }
    return RawValue(base, table, record, fieldSpec) != RawValue(current, table, record, fieldSpec);
}

std::string FixedText(std::int32_t value) {
    // A whole value skips the fraction, so 0x20000 prints as 2. Otherwise 0x18000 prints with
    // "%.5f" as 1.50000 and its trailing zeros are dropped, giving 1.5. The smallest fraction,
    // 1/65536, rounds to 0.00002, so the trimming never reaches the decimal point.
    if ((value & 0xFFFF) == 0) {
        return Format("%d", value >> 16);
    }
    std::string text = Format("%.5f", static_cast<double>(value) / 65536.0);
    while (text.back() == '0') {
        text.pop_back();
    }
    return text;
}

std::string QuotedText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A quote or backslash gets a backslash before it. Bytes below 0x20 or from 0x7F up become
        // \xNN, so a newline prints as \x0A.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            quoted += Format("\\x%02X", byte);
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string SpecValueText(const GameTables& tables, const GameTables& layout, ChangeTable table,
                          int record, const FieldSpec& fieldSpec) {
    if (fieldSpec.kind == ValueKind::String) {
        return QuotedText(StringAt(tables, layout, record));
    }
    const std::int32_t value = RawValue(tables, table, record, fieldSpec);
    switch (fieldSpec.kind) {
    case ValueKind::Fixed:
        return FixedText(value);
    case ValueKind::Speed: {
        // The player's speed is never fixed point; other things' by their bits.
        const bool fixed =
            record != 0 && (ThingValue(tables, record, ThingField::bits) & ThingFixedSpeedBit) != 0;
        return fixed ? FixedText(value) : Format("%d", value);
    }
    case ValueKind::Bit:
    case ValueKind::Bright:
        return value != 0 ? "on" : "off";
    case ValueKind::TextOffset:
        // Sound and sprite names are stored as pointers; the printed number is the text offset
        // they point at.
        return Format("%d", PointerToTextOffset(value));
    default:
        return Format("%d", value);
    }
}

} // namespace

std::vector<FieldRef> TableDifferences(const GameTables& base, const GameTables& current) {
    std::vector<FieldRef> found;
    for (const ChangeTable table : AllTables) {
        const std::vector<FieldSpec>& specs = SpecsOf(table);
        const int count = RecordCount(table);
        if (table == ChangeTable::Text) {
            // One walk of the block instead of one per string.
            const VersionProfile& profile = CurrentProfile();
            int offset = 0;
            // The walk stops at whichever comes first: the profile's string count or its textSize.
            // Each step moves by the slot size of the string found there.
            for (int index = 0; index < count && offset < profile.textSize; ++index) {
                const std::string text = TextAt(current, offset);
                if (text != TextAt(base, offset)) {
                    // Every string difference is reported under the text table's single field
                    // number.
                    found.push_back({table, index, specs.front().field});
                }
                // Slots are sized from current's string, so base is read at current's places, just
                // as SpecDiffers does.
                offset += TextSlotSize(text.size());
            }
            continue;
        }
        for (int record = 0; record < count; ++record) {
            for (const FieldSpec& fieldSpec : specs) {
                // Unlisted specs, such as the whole bits number, are skipped here; their bits are
                // reported one by one through the Bit specs.
                if (fieldSpec.listed && FieldInProfile(table, fieldSpec) &&
                    SpecDiffers(base, current, table, record, fieldSpec)) {
                    found.push_back({table, record, fieldSpec.field});
                }
            }
        }
    }
    return found;
}

bool FieldDiffers(const GameTables& base, const GameTables& current, const FieldRef& ref) {
    const FieldSpec* fieldSpec = SpecOf(ref);
    // An unknown field, a field the profile lacks, or a record outside the table counts as
    // unchanged.
    if (fieldSpec == nullptr || !FieldInProfile(ref.table, *fieldSpec) || ref.record < 0 ||
        ref.record >= RecordCount(ref.table)) {
        return false;
    }
    return SpecDiffers(base, current, ref.table, ref.record, *fieldSpec);
}

std::string FieldRecordText(const FieldRef& ref) {
    const int i = ref.record;
    // Names come from a fixed list; an index outside it gives an empty name instead of a read past
    // the end.
    const auto listed = [i](std::span<const char* const> names) {
        return i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)]
                                                            : "";
    };
    switch (ref.table) {
    case ChangeTable::Thing:
        // Things, weapons and sounds are numbered from 1, as their screens show them; frames,
        // ammo, sprites and text are numbered from 0. Sound names are looked up by the 1-based
        // number.
        return Format("thing %d %s", i + 1, ThingName(i).c_str());
    case ChangeTable::Frame:
        return Format("frame %d %s", i, FrameName(i).c_str());
    case ChangeTable::Weapon:
        return Format("weapon %d %s", i + 1, listed(WeaponNames));
    case ChangeTable::Ammo:
        return Format("ammo %d %s", i, listed(AmmoNames));
    case ChangeTable::Sound:
        return Format("sound %d %s", i + 1, SoundName(i + 1).c_str());
    case ChangeTable::Sprite:
        return Format("sprite %d %s", i, SpriteName(i).c_str());
    case ChangeTable::Text:
        break;
    }
    return Format("text %d", i);
}

std::string FieldNameText(const FieldRef& ref) {
    const FieldSpec* fieldSpec = SpecOf(ref);
    // Without a spec, the bare field number is used, so any FieldRef gets a name.
    return fieldSpec != nullptr ? fieldSpec->name : Format("field %d", ref.field);
}

std::string FieldValueText(const GameTables& tables, const FieldRef& ref) {
    const FieldSpec* fieldSpec = SpecOf(ref);
    // The table set serves as its own layout, so each string is read at its own place.
    return fieldSpec != nullptr ? SpecValueText(tables, tables, ref.table, ref.record, *fieldSpec)
                                : "";
}

std::string ChangeLine(const GameTables& base, const GameTables& current, const FieldRef& ref) {
    const FieldSpec* fieldSpec = SpecOf(ref);
    if (fieldSpec == nullptr) {
        return FieldRecordText(ref);
    }
    // The old value is read from base at current's string places, matching how TableDifferences
    // and FieldDiffers decided that it changed.
    return FieldRecordText(ref) + ": " + fieldSpec->name + " " +
           SpecValueText(base, current, ref.table, ref.record, *fieldSpec) + " -> " +
           SpecValueText(current, current, ref.table, ref.record, *fieldSpec);
}
