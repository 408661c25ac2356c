// CSlotFile: the ten slots in memory and their file.
#include "ui/slot_file.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

static_assert(sizeof(int32_t) == 4 && std::endian::native == std::endian::little,
              "the slot values are stored as they lie in memory");

CSlotFile::CSlotFile() {
    // Clears the whole array, any padding included, because Save writes it out byte for byte.
    std::memset(m_slots, 0, sizeof m_slots);
    for (Slot& slot : m_slots) {
        slot.value = -1;
        slot.text[0] = ' ';
    }
}

BOOL CSlotFile::SetSlot(int index, int value, const char* text) {
    if (index < 0 || index >= kSlotCount) return FALSE;
    Slot& slot = m_slots[index];
    slot.value = value;
    std::memset(slot.text, 0, sizeof slot.text);
    // The copy stops one byte short of the field, so the zero left by memset ends a text that was
    // cut. A null text leaves the field empty.
    if (text) std::strncpy(slot.text, text, sizeof slot.text - 1);
    return TRUE;
}

BOOL CSlotFile::GetSlot(int index, int* value, char* text) const {
    // Without a path nothing can be read back, although SetSlot still accepts values.
    if (m_path.IsEmpty() || index < 0 || index >= kSlotCount) return FALSE;
    if (value) *value = m_slots[index].value;
    if (text) std::memcpy(text, m_slots[index].text, std::strlen(m_slots[index].text) + 1);
    return TRUE;
}

BOOL CSlotFile::Load() {
    if (m_path.IsEmpty()) return FALSE;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(m_path, "rb"), &std::fclose);
    if (!file) return FALSE;
    Slot read[kSlotCount];
    // Reading into a local array keeps the current slots intact when the file is too short.
    if (std::fread(read, 1, sizeof read, file.get()) != sizeof read) return FALSE;
    for (Slot& slot : read) slot.text[kTextSize - 1] = '\0';  // a text always ends in its slot
    std::memcpy(m_slots, read, sizeof m_slots);
    return TRUE;
}

BOOL CSlotFile::Save() {
    if (m_path.IsEmpty()) return FALSE;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(m_path, "wb"), &std::fclose);
    if (!file) return FALSE;
    if (std::fwrite(m_slots, 1, sizeof m_slots, file.get()) != sizeof m_slots) return FALSE;
    // Closing flushes buffered data, so a late write error shows up only here. release() keeps the
    // deleter from closing the file twice.
    return std::fclose(file.release()) == 0;
}
