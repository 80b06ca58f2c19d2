#include "ident/name_index.h"

#include "base/messages.h"

namespace {

// The bytes of a name up to its first NUL, at most `length` of them, as one
// number: two names are equal exactly when their keys are.
std::uint64_t NameKey(const char* name, int length) {
    std::uint64_t key = 0;
    for (int i = 0; i < length && name[i] != '\0'; ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return key;
}

std::uint32_t SlotMask(const NameIndex& index) {
    return static_cast<std::uint32_t>(index.slots.count - 1);
}

// Where a key's probe starts: the high bits of a multiplicative hash, since
// names differ mostly in their last bytes.
std::uint32_t HomeOf(const NameIndex& index, std::uint64_t key) {
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15u) >> 32) & SlotMask(index);
}

// The slot of `key`, or the free slot where the probe for it ends.
std::uint32_t Probe(const NameIndex& index, std::uint64_t key) {
    const std::uint32_t mask = SlotMask(index);
    std::uint32_t at = HomeOf(index, key);
    while (index.slots[static_cast<std::int32_t>(at)].count != 0 &&
           index.slots[static_cast<std::int32_t>(at)].key != key) {
        at = (at + 1) & mask;
    }
    return at;
}

} // namespace

void NameIndexAllocate(NameIndex& index, std::int32_t capacity, int keyLength) {
    // At most two thirds of the slots in use keeps the probes short.
    std::int32_t slots = 16;
    while (slots < capacity + capacity / 2 + 1) {
        slots *= 2;
    }
    index.slots = MemAllocBlock<NameIndexSlot>(slots);
    for (std::int32_t i = 0; i < slots; ++i) {
        index.slots[i] = NameIndexSlot{};
    }
    index.used = 0;
    index.keyLength = keyLength;
}

void NameIndexRelease(NameIndex& index) {
    index.slots = {};
    index.used = 0;
}

std::int32_t NameIndexFirst(const NameIndex& index, const char* name) {
    const NameIndexSlot& slot =
        index.slots[static_cast<std::int32_t>(Probe(index, NameKey(name, index.keyLength)))];
    return slot.count != 0 ? slot.first : -1;
}

std::int32_t NameIndexCount(const NameIndex& index, const char* name) {
    return index.slots[static_cast<std::int32_t>(Probe(index, NameKey(name, index.keyLength)))]
        .count;
}

void NameIndexAdd(NameIndex& index, const char* name, std::int32_t position) {
    const std::uint64_t key = NameKey(name, index.keyLength);
    NameIndexSlot& slot = index.slots[static_cast<std::int32_t>(Probe(index, key))];
    if (slot.count != 0) {
        ++slot.count;
        return;
    }
    // A free slot must remain, or a probe for a missing name would not end.
    if (++index.used >= index.slots.count) {
        InternalBug("NixFul");
    }
    slot = NameIndexSlot{key, position, 1};
}

void NameIndexForget(NameIndex& index, const char* name) {
    const std::uint32_t mask = SlotMask(index);
    std::uint32_t hole = Probe(index, NameKey(name, index.keyLength));
    NameIndexSlot& slot = index.slots[static_cast<std::int32_t>(hole)];
    if (slot.count == 0) {
        InternalBug("NixFgt");
    }
    if (--slot.count > 0) {
        return;
    }
    --index.used;
    // The slot is free now: the keys after it whose probe passes over it move
    // back into it, so that no probe stops short of its key.
    for (std::uint32_t at = (hole + 1) & mask;
         index.slots[static_cast<std::int32_t>(at)].count != 0; at = (at + 1) & mask) {
        const std::uint32_t home = HomeOf(index, index.slots[static_cast<std::int32_t>(at)].key);
        // Whether `home` lies cyclically in (hole, at]: then the key stays.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!stays) {
            index.slots[static_cast<std::int32_t>(hole)] =
                index.slots[static_cast<std::int32_t>(at)];
            index.slots[static_cast<std::int32_t>(at)].count = 0;
            hole = at;
        }
    }
}
