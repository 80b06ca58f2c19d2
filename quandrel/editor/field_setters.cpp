/*
 * Turns a number typed on an editor screen into the value stored in the tables, taking the record
 * from the screen view's itemIndex and the field from its fieldNumber. Thing width and height, and
 * the speed of a thing other than 0 whose bits hold the fixed-speed bit, are stored shifted 16
 * bits left and shown shifted back. Weapon ammo rows write into the ammo arrays at the weapon's
 * ammo type. Text offsets typed for sounds and sprites are stored as pointers from
 * TextOffsetToPointer. A setter given a field number outside its screen's range stores nothing.
 */
#include "editor/field_setters.h"

#include "editor/list_columns.h"
#include "editor/weapon_rows.h"
#include "screen/editor_state.h"
#include "tables/version_profile.h"

namespace {

// Shifts within 32 bits: a typed number's upper 16 bits are lost.
std::int32_t ToFixedPoint(std::int32_t value) {
    // Shifting as unsigned keeps the shift defined for negative input: 3 becomes 0x30000, and
    // 0x12345 becomes 0x23450000.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16);
}

const ScreenView& ViewOf(ScreenId screen) {
    return EditorView(screen);
}

// The ammo array index of a weapon (its whole ammo type, as the screen shows
// it), or -1 when that is not an index of the arrays.
int AmmoIndex(int weapon) {
    const std::int32_t ammo = WeaponValue(Tables(), weapon, WeaponField::ammoType);
    // Only ammo types from 0 to ammoCount - 1 index the arrays; anything else, negative included,
    // gives -1.
    return ammo >= 0 && ammo < CurrentProfile().ammoCount ? ammo : -1;
}

} // namespace

bool ThingFieldIsFixedPoint(int thing, int field) {
    if (field == ThingField::width || field == ThingField::height) {
        return true;
    }
    // Thing 0's speed is never fixed point, whatever its bits say.
    return field == ThingField::speed && thing != 0 &&
           (ThingValue(Tables(), thing, ThingField::bits) & ThingFixedSpeedBit) != 0;
}

std::int32_t ThingShownValue(int thing, int field) {
    const std::int32_t value = ThingValue(Tables(), thing, field);
    // A fixed-point value shows its integer part, e.g. a stored 0x00200000 shows as 32.
    return ThingFieldIsFixedPoint(thing, field) ? value >> 16 : value;
}

std::int16_t ThingListSpeed(int thing) {
    const auto speed = static_cast<std::uint32_t>(ThingValue(Tables(), thing, ThingField::speed));
    const bool fixedPoint = ThingFieldIsFixedPoint(thing, ThingField::speed);
    // A fixed-point speed gives its upper half; a plain one keeps only its low 16 bits, e.g.
    // 0x00010005 gives 5.
    return static_cast<std::int16_t>(fixedPoint ? speed >> 16 : speed & 0xFFFFu);
}

bool WeaponHasAmmoArrays(int weapon) {
    return AmmoIndex(weapon) >= 0;
}

void SetThingField(std::int32_t value) {
    const ScreenView& view = ViewOf(ScreenId::ThingEditor);
    const int field = ThingRowField(view.fieldNumber);
    // A negative field from ThingRowField means the row stores nothing.
    if (field < 0) {
        return;
    }
    const int thing = view.itemIndex;
    SetThingValue(Tables(), thing, field,
                  ThingFieldIsFixedPoint(thing, field) ? ToFixedPoint(value) : value);
}

void ToggleThingBit(int bit) {
    const int thing = ViewOf(ScreenId::ThingEditor).itemIndex;
    const std::int32_t bits = ThingValue(Tables(), thing, ThingField::bits);
    // Masking with 31 keeps the shift inside 32 bits, so bit 33 flips bit 1.
    const auto flipped = static_cast<std::uint32_t>(bits) ^ (1u << (bit & 31));
    SetThingValue(Tables(), thing, ThingField::bits, static_cast<std::int32_t>(flipped));
}

void SetWeaponField(std::int32_t value) {
    const ScreenView& view = ViewOf(ScreenId::WeaponEditor);
    // Weapon rows are numbered from 1 to WeaponRowCount.
    if (view.fieldNumber < 1 || view.fieldNumber > WeaponRowCount) {
        return;
    }
    const int weapon = view.itemIndex;
    const WeaponRow& row = WeaponRowAt(view.fieldNumber);
    if (!IsAmmoArrayRow(row)) {
        SetWeaponValue(Tables(), weapon, row.field, value);
        return;
    }
    // An ammo type outside the ammo arrays stores nothing, so no write lands
    // outside them.
    const int ammo = AmmoIndex(weapon);
    if (ammo < 0) {
        return;
    }
    if (row.kind == RowKind::MaxAmmo) {
        SetMaxAmmo(Tables(), ammo, value);
    } else {
        SetAmmoPerItem(Tables(), ammo, value);
    }
}

void SetFrameField(std::int32_t value) {
    const ScreenView& view = ViewOf(ScreenId::FrameEditor);
    const int column = view.fieldNumber;
    if (column < 1 || column > static_cast<int>(FrameColumns.size())) {
        return;
    }
    const ListColumn& shown = FrameColumns[static_cast<size_t>(column - 1)];
    if (shown.kind == RowKind::BrightMark) {
        return;
    }
    const int frame = view.itemIndex;
    // The XOR also clears the bright bit from a typed number that already holds it, so that number
    // ends up not bright.
    if (shown.field == FrameField::spriteSubNumber &&
        (FrameValue(Tables(), frame, FrameField::spriteSubNumber) & FrameBrightBit)) {
        // Typing a plain sub-number keeps the frame bright.
        value ^= FrameBrightBit;
    }
    SetFrameValue(Tables(), frame, shown.field, value);
}

void ToggleFrameBright() {
    const int frame = ViewOf(ScreenId::FrameEditor).itemIndex;
    const std::int32_t sub = FrameValue(Tables(), frame, FrameField::spriteSubNumber);
    SetFrameValue(Tables(), frame, FrameField::spriteSubNumber, sub ^ FrameBrightBit);
}

void SetSoundField(std::int32_t value) {
    const ScreenView& view = ViewOf(ScreenId::SoundEditor);
    const int column = view.fieldNumber;
    if (column < 1 || column > static_cast<int>(SoundColumns.size())) {
        return;
    }
    const ListColumn& shown = SoundColumns[static_cast<size_t>(column - 1)];
    // A text offset column is stored as a pointer, the same conversion sprites use.
    const std::int32_t stored =
        shown.kind == RowKind::TextOffset ? TextOffsetToPointer(value) : value;
    SetSoundValue(Tables(), view.itemIndex, shown.field, stored);
}

void SetSpriteOffset(std::int32_t offset) {
    SetSpritePointer(Tables(), ViewOf(ScreenId::SpriteEditor).itemIndex,
                     TextOffsetToPointer(offset));
}
