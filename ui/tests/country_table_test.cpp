/*
 * Checks what CCountryTable reports for the user's locale, how its rows are named and sorted, and
 * how names stored in the registry replace the built-in ones. The locale tests steer the table
 * through environment variables, which LocaleScope sets and then resets. The last test writes
 * names to the registry before it constructs a table, then looks for them among the row names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ui/country_table.h"
#include "ui/registry_helpers.h"

namespace {

// Sets the user's locale through the environment for one test.
class LocaleScope {
public:
    explicit LocaleScope(const char* lang) {
        // LC_ALL and LC_TELEPHONE take precedence over LANG, so either one would hide the locale
        // under test.
        unsetenv("LC_ALL");
        unsetenv("LC_TELEPHONE");
        setenv("LANG", lang, 1);
    }
    // Sets a fixed neutral locale instead of restoring the earlier one; the two variables removed
    // above stay unset.
    ~LocaleScope() { setenv("LANG", "C.UTF-8", 1); }
};

struct LocaleCase {
    const char* lang;
    int tvSystem;
    unsigned standard;
};

const LocaleCase kLocales[] = {
    {"en_CA.UTF-8", 1, 0x1},      // the locale's Canada code is mapped to its telephony code
    {"ja_JP.UTF-8", 1, 0x2},      // NTSC_M_J
    {"fr_FR.UTF-8", 2, 0x40000},  // SECAM_L
    {"pt_BR.UTF-8", 1, 0x200},    // PAL_M with the NTSC flag
    {"de_DE", 2, 0x10},          {"en_GB.UTF-8@euro", 2, 0x100},
    {"en_US.UTF-8", 1, 0x1},     {"C.UTF-8", 1, 0x1},  // no country: the defaults
    {"xx_QQ.UTF-8", 1, 0x1},                           // a country the table lacks
};

}  // namespace

TEST(CountryTable, LocalCountryGivesSystemAndStandard) {
    for (const LocaleCase& c : kLocales) {
        SCOPED_TRACE(c.lang);
        LocaleScope scope(c.lang);
        CCountryTable table;
        EXPECT_EQ(table.GetLocalTvSystem(), c.tvSystem);
        EXPECT_EQ(table.GetLocalVideoStandard(), c.standard);
    }
}

TEST(CountryTable, LocalEntryIsCopiedWhole) {
    LocaleScope scope("ja_JP.UTF-8");
    CCountryTable table;
    CountryEntry entry{};
    ASSERT_TRUE(table.GetLocalEntry(&entry));
    EXPECT_EQ(entry.code, 81);
    EXPECT_STREQ(entry.displayName, "Japan    (NTSC)");

    // The table built under the Japanese locale now reports no local entry, so the lookup follows
    // the current environment. The -5 below shows that a failed call leaves the caller's entry
    // alone.
    LocaleScope none("C");
    CountryEntry untouched{};
    untouched.code = -5;
    EXPECT_FALSE(table.GetLocalEntry(&untouched));
    EXPECT_EQ(untouched.code, -5);
}

TEST(CountryTable, RowsAreBuiltInNamesSortedByBytes) {
    CCountryTable table;
    ASSERT_EQ(table.GetCount(), 188);
    std::set<int> codes;
    for (int i = 0; i < table.GetCount(); ++i) {
        codes.insert(table.GetRow(i)->code);
        if (i > 0) {
            // Strictly less, so two rows with the same name would fail as well.
            EXPECT_LT(std::strcmp(table.GetRow(i - 1)->displayName, table.GetRow(i)->displayName), 0);
        }
    }
    EXPECT_EQ(codes.size(), 188u);
    EXPECT_STREQ(table.GetRow(0)->displayName, "Afghanistan    (PAL)");
    EXPECT_EQ(table.GetRow(table.GetCount()), nullptr);
}

TEST(CountryTable, SystemNamesReplaceBuiltInOnes) {
    const char* list = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Country List\\";
    // The subkeys are named by telephone country code, 49 being Germany.
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, (std::string(list) + "49").c_str(), "Name", "Deutschland"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, (std::string(list) + "1").c_str(), "Name", "USA"));
    std::string longName(200, 'L');
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, (std::string(list) + "44").c_str(), "Name", longName.c_str()));
    CCountryTable table;
    std::set<std::string> names;
    for (int i = 0; i < table.GetCount(); ++i) names.insert(table.GetRow(i)->displayName);
    EXPECT_TRUE(names.count("Deutschland    (PAL)"));
    EXPECT_TRUE(names.count("USA    (NTSC) "));  // a system name keeps the trailing blank
    // The 200 letters are cut to 151, which leaves no room for the TV system suffix.
    EXPECT_TRUE(names.count(std::string(151, 'L')));
    EXPECT_FALSE(names.count("Germany    (PAL)"));
}
