#pragma once
// The user's country mapped to a television system and an analog video standard.
#include "win32/windows.h"

#pragma pack(push, 4)
struct CountryEntry {
    int code;               // telephone country code, the telephony country list's key
    int tvSystem;           // 1 NTSC, 2 PAL (SECAM countries too)
    char displayName[152];  // name and TV-system suffix
    unsigned standard;      // AnalogVideoStandard bit
};
#pragma pack(pop)
static_assert(sizeof(CountryEntry) == 164, "CountryEntry is copied whole as a 164-byte row");

class CCountryTable {
public:
    static constexpr int kRowCount = 188;

    CCountryTable();
    virtual ~CCountryTable();
    CCountryTable(const CCountryTable&) = delete;
    CCountryTable& operator=(const CCountryTable&) = delete;

    int GetLocalTvSystem();
    unsigned GetLocalVideoStandard();
    BOOL GetLocalEntry(CountryEntry* out);

    int GetCount() const { return m_count; }
    const CountryEntry* GetRow(int index) const { return index >= 0 && index < m_count ? &m_rows[index] : nullptr; }

protected:
    void Fill();
    void SortByName();

private:
    const CountryEntry* FindLocal() const;

    CountryEntry* m_rows = nullptr;
    int m_count = 0;
};
