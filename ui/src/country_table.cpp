// The user's country mapped to a television system and an analog video standard.
#include "ui/country_table.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "ui/registry_helpers.h"

namespace {

// Builds a table of countries, each with a television system and an analog video standard, and
// finds the row that fits the current user's locale. The constructor allocates the rows, fills
// them from the built-in list with names taken from the Windows telephony country list where one
// can be read, then sorts them by display name. The three public lookups share one search, which
// turns the locale's country code into a telephony code and scans the rows for it. No lookup
// changes the rows, which belong to the object until its destructor frees them.
struct BuiltInCountry {
    int code;
    int tvSystem;
    unsigned standard;
    const char* name;
};

// The values are DirectShow's AnalogVideoStandard bits, one bit per constant. They leave the class
// unchanged through CountryEntry::standard, so they cannot be renumbered here.
constexpr unsigned NTSC_M = 0x1, NTSC_M_J = 0x2, PAL_B = 0x10, PAL_D = 0x20, PAL_I = 0x100, PAL_M = 0x200,
                   PAL_N = 0x400, SECAM_B = 0x1000, SECAM_D = 0x2000, SECAM_G = 0x4000, SECAM_K = 0x10000,
                   SECAM_L = 0x40000;

// The system and the standard are stored separately because neither follows from the other:
// Cambodia has system 1 with PAL_B, while Vietnam has system 2 with NTSC_M. The order of the rows
// does not matter to callers, since the copy is sorted by name and searched by code.
constexpr BuiltInCountry kCountries[] = {
    {684, 1, NTSC_M, "American Samoa"},
    {297, 1, NTSC_M, "Aruba"},
    {104, 1, NTSC_M, "Barbados"},
    {501, 1, NTSC_M, "Belize"},
    {105, 1, NTSC_M, "Bermuda"},
    {107, 1, NTSC_M, "Canada"},
    {56, 1, NTSC_M, "Chile"},
    {57, 1, NTSC_M, "Colombia"},
    {506, 1, NTSC_M, "Costa Rica"},
    {53, 1, NTSC_M, "Cuba or Guantanamo Bay"},
    {246, 1, NTSC_M, "Diego Garcia"},
    {593, 1, NTSC_M, "Ecuador"},
    {503, 1, NTSC_M, "El Salvador"},
    {502, 1, NTSC_M, "Guatemala"},
    {509, 1, NTSC_M, "Haiti"},
    {504, 1, NTSC_M, "Honduras"},
    {112, 1, NTSC_M, "Jamaica"},
    {82, 1, NTSC_M, "Korea (South)"},
    {692, 1, NTSC_M, "Marshall Islands"},
    {52, 1, NTSC_M, "Mexico"},
    {691, 1, NTSC_M, "Micronesia"},
    {95, 1, NTSC_M, "Myanmar"},
    {599, 1, NTSC_M, "Netherlands Antilles"},
    {505, 1, NTSC_M, "Nicaragua"},
    {680, 1, NTSC_M, "Palau"},
    {507, 1, NTSC_M, "Panama"},
    {51, 1, NTSC_M, "Peru"},
    {63, 1, NTSC_M, "Philippines"},
    {597, 1, NTSC_M, "Suriname"},
    {886, 1, NTSC_M, "Taiwan Region"},
    {676, 1, NTSC_M, "Tonga"},
    {117, 1, NTSC_M, "Trinidad Tobago"},
    {1, 1, NTSC_M, "United States of America"},
    {58, 1, NTSC_M, "Venezuela"},
    {81, 1, NTSC_M_J, "Japan"},
    {855, 1, PAL_B, "Cambodia"},
    {237, 1, PAL_B, "Cameroon"},
    {685, 1, PAL_B, "Western Samoa"},
    {55, 1, PAL_M, "Brazil"},
    {591, 1, PAL_N, "Bolivia"},
    {679, 2, NTSC_M, "Fiji Islands"},
    {299, 2, NTSC_M, "Greenland"},
    {84, 2, NTSC_M, "Vietnam"},
    {93, 2, PAL_B, "Afghanistan"},
    {355, 2, PAL_B, "Albania"},
    {213, 2, PAL_B, "Algeria"},
    {61, 2, PAL_B, "Australia or Cocos-Keeling Islands"},
    {672, 2, PAL_B, "Australian Antarctic Territory or Christmas Island or Norfolk Island"},
    {43, 2, PAL_B, "Austria"},
    {973, 2, PAL_B, "Bahrain"},
    {880, 2, PAL_B, "Bangladesh"},
    {32, 2, PAL_B, "Belgium"},
    {387, 2, PAL_B, "Bosnia and Herzegovina"},
    {673, 2, PAL_B, "Brunei"},
    {236, 2, PAL_B, "Central African Republic"},
    {235, 2, PAL_B, "Chad"},
    {682, 2, PAL_B, "Cook Islands"},
    {385, 2, PAL_B, "Croatia"},
    {357, 2, PAL_B, "Cyprus"},
    {45, 2, PAL_B, "Denmark"},
    {372, 2, PAL_B, "Estonia"},
    {251, 2, PAL_B, "Ethiopia"},
    {389, 2, PAL_B, "F.Y.R.O.M. (Former Yugoslav Republic of Macedonia)"},
    {298, 2, PAL_B, "Faroe Islands"},
    {358, 2, PAL_B, "Finland"},
    {49, 2, PAL_B, "Germany"},
    {233, 2, PAL_B, "Ghana"},
    {350, 2, PAL_B, "Gibraltar"},
    {354, 2, PAL_B, "Iceland"},
    {91, 2, PAL_B, "India"},
    {62, 2, PAL_B, "Indonesia"},
    {972, 2, PAL_B, "Israel"},
    {39, 2, PAL_B, "Italy"},
    {379, 2, PAL_B, "Vatican City"},
    {962, 2, PAL_B, "Jordan"},
    {254, 2, PAL_B, "Kenya"},
    {686, 2, PAL_B, "Kiribati Republic"},
    {965, 2, PAL_B, "Kuwait"},
    {856, 2, PAL_B, "Laos"},
    {231, 2, PAL_B, "Liberia"},
    {423, 2, PAL_B, "Liechtenstein"},
    {41, 2, PAL_B, "Switzerland"},
    {370, 2, PAL_B, "Lithuania"},
    {352, 2, PAL_B, "Luxembourg"},
    {265, 2, PAL_B, "Malawi"},
    {60, 2, PAL_B, "Malaysia"},
    {960, 2, PAL_B, "Maldives"},
    {356, 2, PAL_B, "Malta"},
    {258, 2, PAL_B, "Mozambique"},
    {977, 2, PAL_B, "Nepal"},
    {31, 2, PAL_B, "Netherlands"},
    {64, 2, PAL_B, "New Zealand"},
    {234, 2, PAL_B, "Nigeria"},
    {47, 2, PAL_B, "Norway"},
    {968, 2, PAL_B, "Oman"},
    {92, 2, PAL_B, "Pakistan"},
    {675, 2, PAL_B, "Papua New Guinea"},
    {48, 2, PAL_B, "Poland"},
    {351, 2, PAL_B, "Portugal"},
    {974, 2, PAL_B, "Qatar"},
    {250, 2, PAL_B, "Rwanda"},
    {378, 2, PAL_B, "San Marino"},
    {239, 2, PAL_B, "Sao Tome and Principe"},
    {248, 2, PAL_B, "Seychelle Islands"},
    {232, 2, PAL_B, "Sierra Leone"},
    {65, 2, PAL_B, "Singapore"},
    {421, 2, PAL_B, "Slovak Republic"},
    {386, 2, PAL_B, "Slovenia"},
    {252, 2, PAL_B, "Somalia"},
    {34, 2, PAL_B, "Spain"},
    {94, 2, PAL_B, "Sri Lanka"},
    {249, 2, PAL_B, "Sudan"},
    {268, 2, PAL_B, "Swaziland"},
    {46, 2, PAL_B, "Sweden"},
    {255, 2, PAL_B, "Tanzania"},
    {66, 2, PAL_B, "Thailand"},
    {90, 2, PAL_B, "Turkey"},
    {256, 2, PAL_B, "Uganda"},
    {971, 2, PAL_B, "United Arab Emirates"},
    {967, 2, PAL_B, "Yemen"},
    {381, 2, PAL_B, "Yugoslavia"},
    {260, 2, PAL_B, "Zambia"},
    {263, 2, PAL_B, "Zimbabwe"},
    {86, 2, PAL_D, "China"},
    {420, 2, PAL_D, "Czech Republic"},
    {40, 2, PAL_D, "Romania"},
    {500, 2, PAL_I, "Falkland Islands"},
    {852, 2, PAL_I, "Hong Kong SAR, China"},
    {353, 2, PAL_I, "Ireland"},
    {266, 2, PAL_I, "Lesotho"},
    {853, 2, PAL_I, "Macau Region"},
    {264, 2, PAL_I, "Namibia"},
    {27, 2, PAL_I, "South Africa"},
    {44, 2, PAL_I, "United Kingdom"},
    {54, 2, PAL_N, "Argentina"},
    {595, 2, PAL_N, "Paraguay"},
    {598, 2, PAL_N, "Uruguay"},
    {20, 2, SECAM_B, "Egypt"},
    {240, 2, SECAM_B, "Equatorial Guinea"},
    {30, 2, SECAM_B, "Greece"},
    {98, 2, SECAM_B, "Iran"},
    {964, 2, SECAM_B, "Iraq"},
    {961, 2, SECAM_B, "Lebanon"},
    {218, 2, SECAM_B, "Libya"},
    {222, 2, SECAM_B, "Mauritania"},
    {230, 2, SECAM_B, "Mauritius"},
    {212, 2, SECAM_B, "Morocco"},
    {966, 2, SECAM_B, "Saudi Arabia"},
    {963, 2, SECAM_B, "Syria"},
    {216, 2, SECAM_B, "Tunisia"},
    {374, 2, SECAM_D, "Armenia"},
    {994, 2, SECAM_D, "Azerbaijan"},
    {375, 2, SECAM_D, "Belarus"},
    {359, 2, SECAM_D, "Bulgaria"},
    {995, 2, SECAM_D, "Georgia"},
    {36, 2, SECAM_D, "Hungary"},
    {7, 2, SECAM_D, "Russia"},
    {992, 2, SECAM_D, "Tajikistan"},
    {993, 2, SECAM_D, "Turkmenistan"},
    {998, 2, SECAM_D, "Uzbekistan"},
    {996, 2, SECAM_D, "Kyrgyzstan"},
    {705, 2, SECAM_D, "Kazakhstan"},
    {850, 2, SECAM_D, "Korea (North)"},
    {371, 2, SECAM_D, "Latvia"},
    {976, 2, SECAM_D, "Mongolia"},
    {380, 2, SECAM_D, "Ukraine"},
    {377, 2, SECAM_G, "Monaco"},
    {244, 2, SECAM_K, "Angola"},
    {267, 2, SECAM_K, "Botswana"},
    {226, 2, SECAM_K, "Burkina Faso"},
    {257, 2, SECAM_K, "Burundi"},
    {253, 2, SECAM_K, "Djibouti"},
    {590, 2, SECAM_K, "French Antilles or Guadeloupe"},
    {689, 2, SECAM_K, "French Polynesia"},
    {241, 2, SECAM_K, "Gabon"},
    {220, 2, SECAM_K, "Gambia"},
    {224, 2, SECAM_K, "Guinea"},
    {592, 2, SECAM_K, "Guyana"},
    {225, 2, SECAM_K, "Ivory Coast"},
    {261, 2, SECAM_K, "Madagascar"},
    {223, 2, SECAM_K, "Mali"},
    {596, 2, SECAM_K, "Martinique"},
    {687, 2, SECAM_K, "New Caledonia"},
    {227, 2, SECAM_K, "Niger"},
    {262, 2, SECAM_K, "Reunion Island"},
    {221, 2, SECAM_K, "Senegal Republic"},
    {228, 2, SECAM_K, "Togo"},
    {33, 2, SECAM_L, "France"},
};
// Fill indexes this list with the table's row count, so adding or removing a country means
// changing kRowCount too; a mismatch stops the build.
static_assert(sizeof(kCountries) / sizeof(kCountries[0]) == CCountryTable::kRowCount);

// Ends with a backslash so that the code can be appended directly: Japan's 81 gives the subkey
// "Country List\81".
constexpr const char* kCountryListKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Country List\\";

}  // namespace

// The order matters: malloc leaves the rows uninitialised, Fill gives each one its text, and only
// then can SortByName compare them. When the allocation fails the count stays 0, so Fill and the
// search loop have nothing to visit, GetRow answers nullptr and the local lookups behave as if the
// country were unknown.
CCountryTable::CCountryTable() {
    m_rows = static_cast<CountryEntry*>(std::malloc(sizeof(CountryEntry) * kRowCount));
    m_count = m_rows ? kRowCount : 0;
    Fill();
    SortByName();
}

// Copying is deleted in the class, so one object alone frees the block; free accepts the null left
// by a failed allocation.
CCountryTable::~CCountryTable() { std::free(m_rows); }

// Joins two sources per row: the code, system and standard come from the built-in list, and only
// the name may come from the registry. Until the sort, row i corresponds to entry i of kCountries.
void CCountryTable::Fill() {
    for (int i = 0; i < m_count; ++i) {
        const BuiltInCountry& c = kCountries[i];
        CountryEntry& row = m_rows[i];
        char key[256];
        std::snprintf(key, sizeof(key), "%s%d", kCountryListKey, c.code);
        char systemName[kRegStringBufferSize];
        // The result decides both the name and the suffix below; systemName is used only when this
        // succeeds.
        BOOL haveSystemName = ReadRegString(HKEY_LOCAL_MACHINE, key, "Name", systemName, nullptr);

        row.code = c.code;
        row.tvSystem = c.tvSystem;
        row.standard = c.standard;
        // Anything other than system 1 is labelled PAL, so the SECAM countries are too: France
        // becomes "France    (PAL)". An NTSC name read from the registry gets a trailing space
        // that the built-in name does not, so code comparing display names must allow for both
        // forms.
        const char* suffix = c.tvSystem != 1 ? "    (PAL)" : haveSystemName ? "    (NTSC) " : "    (NTSC)";
        std::string text = std::string(haveSystemName ? systemName : c.name) + suffix;
        // The field holds 152 bytes and one is kept for the terminator. A registry name can be far
        // longer than that, and since the cut is made at the end, the suffix is the first part to
        // go.
        size_t length = std::min(text.size(), sizeof(row.displayName) - 1);  // cut to 151 characters
        std::memcpy(row.displayName, text.data(), length);
        row.displayName[length] = '\0';
    }
}

// Compares bytes with strcmp, so upper case sorts before lower case and the suffix takes part in
// the comparison. Whole rows are moved, which keeps code, system and standard with their name, but
// a row's index no longer matches kCountries afterwards.
void CCountryTable::SortByName() {
    std::qsort(m_rows, static_cast<size_t>(m_count), sizeof(CountryEntry), [](const void* a, const void* b) {
        return std::strcmp(static_cast<const CountryEntry*>(a)->displayName,
                           static_cast<const CountryEntry*>(b)->displayName);
    });
}

// Answers a pointer into m_rows, or nullptr when the locale cannot be read or its code is not in
// the table. A locale text of "44" becomes 44 and finds the United Kingdom row, with system 2 and
// standard 0x100.
const CountryEntry* CCountryTable::FindLocal() const {
    char text[10] = "";
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, sizeof(text)) == 0) return nullptr;
    // Text without leading digits gives 0, a code no row has, so it ends as not found.
    int code = std::atoi(text);
    // Must come before the scan, because the table lists Canada under 107 and has no row with code
    // 2.
    if (code == 2) code = 107;  // the locale's code for Canada is not its telephony code
    for (int i = 0; i < m_count; ++i)
        if (m_rows[i].code == code) return &m_rows[i];
    return nullptr;
}

// An unknown country counts as NTSC, and the caller cannot tell this from a real match;
// GetLocalEntry can.
int CCountryTable::GetLocalTvSystem() {
    const CountryEntry* row = FindLocal();
    return row ? row->tvSystem : 1;
}

unsigned CCountryTable::GetLocalVideoStandard() {
    const CountryEntry* row = FindLocal();
    // The fallback 1 is the NTSC_M bit, which agrees with the fallback system 1 of
    // GetLocalTvSystem.
    return row ? row->standard : 1u;
}

// Copies the whole row, so the caller's entry does not depend on the table's lifetime. On FALSE
// `out` is left untouched.
BOOL CCountryTable::GetLocalEntry(CountryEntry* out) {
    const CountryEntry* row = FindLocal();
    if (!row) return FALSE;
    *out = *row;
    return TRUE;
}
