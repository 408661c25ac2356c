// The user's locale, as far as the suite asks about it.
#include "win32/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/error.h"

namespace {

// Answers GetLocaleInfo from the environment's locale name, whatever LCID is passed. The name is
// read afresh at each call and cut into language and territory; the territory is looked up in a
// fixed table to get the country code, with the C library's locale data as the fallback. Answer
// then copies the text out or reports the size it needs. For "de_AT.UTF-8" the three answers are
// "43", "AT" and "de".
struct TerritoryCode {
    // Two letters and a terminator, so the field can be compared as a C string.
    char iso[3];
    int code;
};

// Two-letter territory to the Windows country code (the telephony country list's key).
// Canada is 2, and the Caribbean members of the North American numbering plan keep the
// codes of their own rows rather than the shared prefix 1.
constexpr TerritoryCode kTerritories[] = {
    {"US", 1},   {"CA", 2},   {"AS", 684}, {"AW", 297}, {"BB", 104}, {"BZ", 501}, {"BM", 105}, {"CL", 56},  {"CO", 57},
    {"CR", 506}, {"CU", 53},  {"IO", 246}, {"EC", 593}, {"SV", 503}, {"GT", 502}, {"HT", 509}, {"HN", 504}, {"JM", 112},
    {"KR", 82},  {"MH", 692}, {"MX", 52},  {"FM", 691}, {"MM", 95},  {"AN", 599}, {"CW", 599}, {"SX", 599}, {"BQ", 599},
    {"NI", 505}, {"PW", 680}, {"PA", 507}, {"PE", 51},  {"PH", 63},  {"SR", 597}, {"TW", 886}, {"TO", 676}, {"TT", 117},
    {"VE", 58},  {"JP", 81},  {"KH", 855}, {"CM", 237}, {"WS", 685}, {"BR", 55},  {"BO", 591}, {"FJ", 679}, {"GL", 299},
    {"VN", 84},  {"AF", 93},  {"AL", 355}, {"DZ", 213}, {"AU", 61},  {"CC", 61},  {"CX", 672}, {"NF", 672}, {"AQ", 672},
    {"AT", 43},  {"BH", 973}, {"BD", 880}, {"BE", 32},  {"BA", 387}, {"BN", 673}, {"CF", 236}, {"TD", 235}, {"CK", 682},
    {"HR", 385}, {"CY", 357}, {"DK", 45},  {"EE", 372}, {"ET", 251}, {"MK", 389}, {"FO", 298}, {"FI", 358}, {"DE", 49},
    {"GH", 233}, {"GI", 350}, {"IS", 354}, {"IN", 91},  {"ID", 62},  {"IL", 972}, {"IT", 39},  {"VA", 379}, {"JO", 962},
    {"KE", 254}, {"KI", 686}, {"KW", 965}, {"LA", 856}, {"LR", 231}, {"LI", 423}, {"CH", 41},  {"LT", 370}, {"LU", 352},
    {"MW", 265}, {"MY", 60},  {"MV", 960}, {"MT", 356}, {"MZ", 258}, {"NP", 977}, {"NL", 31},  {"NZ", 64},  {"NG", 234},
    {"NO", 47},  {"OM", 968}, {"PK", 92},  {"PG", 675}, {"PL", 48},  {"PT", 351}, {"QA", 974}, {"RW", 250}, {"SM", 378},
    {"ST", 239}, {"SC", 248}, {"SL", 232}, {"SG", 65},  {"SK", 421}, {"SI", 386}, {"SO", 252}, {"ES", 34},  {"LK", 94},
    {"SD", 249}, {"SZ", 268}, {"SE", 46},  {"TZ", 255}, {"TH", 66},  {"TR", 90},  {"UG", 256}, {"AE", 971}, {"YE", 967},
    {"RS", 381}, {"ME", 381}, {"ZM", 260}, {"ZW", 263}, {"CN", 86},  {"CZ", 420}, {"RO", 40},  {"FK", 500}, {"HK", 852},
    {"IE", 353}, {"LS", 266}, {"MO", 853}, {"NA", 264}, {"ZA", 27},  {"GB", 44},  {"AR", 54},  {"PY", 595}, {"UY", 598},
    {"EG", 20},  {"GQ", 240}, {"GR", 30},  {"IR", 98},  {"IQ", 964}, {"LB", 961}, {"LY", 218}, {"MR", 222}, {"MU", 230},
    {"MA", 212}, {"SA", 966}, {"SY", 963}, {"TN", 216}, {"AM", 374}, {"AZ", 994}, {"BY", 375}, {"BG", 359}, {"GE", 995},
    {"HU", 36},  {"RU", 7},   {"TJ", 992}, {"TM", 993}, {"UZ", 998}, {"KG", 996}, {"KZ", 705}, {"KP", 850}, {"LV", 371},
    {"MN", 976}, {"UA", 380}, {"MC", 377}, {"AO", 244}, {"BW", 267}, {"BF", 226}, {"BI", 257}, {"DJ", 253}, {"GP", 590},
    {"PF", 689}, {"GA", 241}, {"GM", 220}, {"GN", 224}, {"GY", 592}, {"CI", 225}, {"MG", 261}, {"ML", 223}, {"MQ", 596},
    {"NC", 687}, {"NE", 227}, {"RE", 262}, {"SN", 221}, {"TG", 228}, {"FR", 33},
};

// The locale name that governs the telephone category: LC_ALL, LC_TELEPHONE, then LANG.
std::string UserLocaleName() {
    // The first variable that is set and not empty decides; the later ones are not consulted.
    for (const char* var : {"LC_ALL", "LC_TELEPHONE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "";
}

// "ll_TT.codeset@modifier" -> "TT" (empty when there is none).
std::string TerritoryOf(const std::string& name) {
    size_t us = name.find('_');
    if (us == std::string::npos) return "";
    // In "pt_BR.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters are
    // taken: "BR".
    size_t end = name.find_first_of(".@", us + 1);
    std::string t = name.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
    // Done by hand for ASCII letters, so the result does not depend on the process's current
    // locale.
    for (char& c : t) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // Anything but two characters is dropped: "es_419" has a territory of three and gives an empty
    // string.
    return t.size() == 2 ? t : "";
}

std::string LanguageOf(const std::string& name) {
    // Without a separator the whole name is taken, so "C" and "POSIX" fail the length test below
    // and give an empty string.
    size_t end = name.find_first_of("_.@");
    std::string l = name.substr(0, end);
    return l.size() == 2 ? l : "";
}

// The locale's international dialling prefix, where its data is installed.
int TelephonePrefix(const std::string& name) {
    // newlocale would read an empty name as a request to consult the environment, so it is
    // answered here.
    if (name.empty()) return 0;
    locale_t loc = newlocale(LC_TELEPHONE_MASK, name.c_str(), static_cast<locale_t>(0));
    // Fails when the system has no data for that locale; 0 then stands for an unknown code.
    if (loc == static_cast<locale_t>(0)) return 0;
    const char* prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, loc);
    // The string belongs to `loc`, so it must be converted before freelocale.
    int code = (prefix && *prefix) ? std::atoi(prefix) : 0;
    freelocale(loc);
    return code;
}

// The table goes first because its codes can differ from dialling prefixes: "en_CA" gives 2 here,
// while Canada's prefix is 1.
int CountryCode(const std::string& name) {
    std::string territory = TerritoryOf(name);
    for (const TerritoryCode& t : kTerritories)
        if (territory == t.iso) return t.code;
    // Reached when the name has no territory or one the table does not list; the result may be 0.
    return TelephonePrefix(name);
}

int Answer(const std::string& text, LPSTR data, int cchData) {
    // Counts the terminator, so "44" needs 3.
    int needed = static_cast<int>(text.size()) + 1;
    // A size of 0 only asks how much room is needed, so `data` may be null in that case.
    if (cchData == 0) return needed;
    // A buffer that is too small is left untouched rather than filled with a cut-off string.
    if (data == nullptr || cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

}  // namespace

int GetLocaleInfo(LCID, LCTYPE type, LPSTR data, int cchData) {
    // Refused here because Answer expects a size of zero or more.
    if (cchData < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = UserLocaleName();
    switch (type) {
        case LOCALE_ICOUNTRY:
            // With no known code the text is "0", which still counts as success.
            return Answer(std::to_string(CountryCode(name)), data, cchData);
        case LOCALE_SISO3166CTRYNAME:
            // A name without a territory yields an empty string and returns 1 for its terminator,
            // so a return of 0 still means failure.
            return Answer(TerritoryOf(name), data, cchData);
        case LOCALE_SISO639LANGNAME:
            return Answer(LanguageOf(name), data, cchData);
        default:
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
    }
}
