/*
 * Turns the two raw bytes of a DVD language code into a name that can be shown. The lookup walks a
 * constant table from its start and compares two bytes per entry, so it keeps no state and needs
 * no setup. The IFO reader passes pointers straight into the attribute bytes it has read and
 * prints the result into the text of its audio and subpicture entries.
 */
#include "languages.h"

#include <cstring>

namespace mpeg2splitter {

namespace {

struct Language {
    // The third byte is the terminator of the string literal and takes no part in the comparison.
    char code[3];  // two bytes as the IFO holds them
    const char* name;
};

// ISO 639 codes as DVD IFO files give them, with the names the page shows.
constexpr Language kLanguages[] = {
    {"  ", "Not Specified"}, {{0, 0, 0}, "???"},
    {"aa", "Afar"}, {"ab", "Abkhazian"}, {"af", "Afrikaans"}, {"am", "Amharic"},
    {"ar", "Arabic"}, {"as", "Assamese"}, {"ay", "Aymara"}, {"az", "Azerbaijani"},
    {"ba", "Bashkir"}, {"be", "Byelorussian"}, {"bg", "Bulgarian"}, {"bh", "Bihari"},
    {"bi", "Bislama"}, {"bn", "Bengali; Bangla"}, {"bo", "Tibetan"}, {"br", "Breton"},
    {"ca", "Catalan"}, {"co", "Corsican"}, {"cs", "Czech(Ceske)"}, {"cy", "Welsh"},
    {"da", "Dansk"}, {"de", "Deutsch"}, {"dz", "Bhutani"}, {"el", "Greek"},
    {"en", "English"}, {"eo", "Esperanto"}, {"es", "Espanol"}, {"et", "Estonian"},
    {"eu", "Basque"}, {"fa", "Persian"}, {"fi", "Suomi"}, {"fj", "Fiji"},
    {"fo", "Faroese"}, {"fr", "Francais"}, {"fy", "Frisian"}, {"ga", "Irish"},
    {"gd", "Scots Gaelic"}, {"gl", "Galician"}, {"gn", "Guarani"}, {"gu", "Gujarati"},
    {"ha", "Hausa"}, {"he", "Hebrew"}, {"hi", "Hindi"}, {"hr", "Hrvatski"},
    {"hu", "Magyar"}, {"hy", "Armenian"}, {"ia", "Interlingua"}, {"id", "Indonesian"},
    {"ie", "Interlingue"}, {"ik", "Inupiak"}, {"in", "Indonesian"}, {"is", "Islenska"},
    {"it", "Italiano"}, {"iu", "Inuktitut"}, {"iw", "Hebrew"}, {"ja", "Japanese"},
    {"ji", "Yiddish"}, {"jw", "Javanese"}, {"ka", "Georgian"}, {"kk", "Kazakh"},
    {"kl", "Greenlandic"}, {"km", "Cambodian"}, {"kn", "Kannada"}, {"ko", "Korean"},
    {"ks", "Kashmiri"}, {"ku", "Kurdish"}, {"ky", "Kirghiz"}, {"la", "Latin"},
    {"ln", "Lingala"}, {"lo", "Laothian"}, {"lt", "Lithuanian"}, {"lv", "Latvian, Lettish"},
    {"mg", "Malagasy"}, {"mi", "Maori"}, {"mk", "Macedonian"}, {"ml", "Malayalam"},
    {"mn", "Mongolian"}, {"mo", "Moldavian"}, {"mr", "Marathi"}, {"ms", "Malay"},
    {"mt", "Maltese"}, {"my", "Burmese"}, {"na", "Nauru"}, {"ne", "Nepali"},
    {"nl", "Nederlands"}, {"no", "Norsk"}, {"oc", "Occitan"}, {"om", "(Afan) Oromo"},
    {"or", "Oriya"}, {"pa", "Punjabi"}, {"pl", "Polish"}, {"ps", "Pashto, Pushto"},
    {"pt", "Portugues"}, {"qu", "Quechua"}, {"rm", "Rhaeto-Romance"}, {"rn", "Kirundi"},
    {"ro", "Romanian"}, {"ru", "Russian"}, {"rw", "Kinyarwanda"}, {"sa", "Sanskrit"},
    {"sd", "Sindhi"}, {"sg", "Sangho"}, {"sh", "Serbo-Croatian"}, {"si", "Sinhalese"},
    {"sk", "Slovak"}, {"sl", "Slovenian"}, {"sm", "Samoan"}, {"sn", "Shona"},
    {"so", "Somali"}, {"sq", "Albanian"}, {"sr", "Serbian"}, {"ss", "Siswati"},
    {"st", "Sesotho"}, {"su", "Sundanese"}, {"sv", "Svenska"}, {"sw", "Swahili"},
    {"ta", "Tamil"}, {"te", "Telugu"}, {"tg", "Tajik"}, {"th", "Thai"},
    {"ti", "Tigrinya"}, {"tk", "Turkmen"}, {"tl", "Tagalog"}, {"tn", "Setswana"},
    {"to", "Tonga"}, {"tr", "Turkish"}, {"ts", "Tsonga"}, {"tt", "Tatar"},
    {"tw", "Twi"}, {"ug", "Uighur"}, {"uk", "Ukrainian"}, {"ur", "Urdu"},
    {"uz", "Uzbek"}, {"vi", "Vietnamese"}, {"vo", "Volapuk"}, {"wo", "Wolof"},
    {"xh", "Xhosa"}, {"yi", "Yiddish"}, {"yo", "Yoruba"}, {"za", "Zhuang"},
    {"zh", "Chinese"}, {"zu", "Zulu"},
};
// Guards against an entry lost or doubled in editing; a change to the table has to change this
// number with it.
static_assert(sizeof(kLanguages) / sizeof(kLanguages[0]) == 144);

}  // namespace

// Compares bytes instead of strings, because the code has no terminator and may itself be two
// zeros. Case matters: the bytes 0x65 0x6E give "English", while "EN" finds nothing. Older and
// newer codes both have entries, so "iw" and "he" each give "Hebrew". The result is a string
// constant, valid for as long as the module is loaded and not to be freed.
const char* LanguageName(const BYTE code[2]) {
    for (const Language& l : kLanguages)
        if (std::memcmp(l.code, code, 2) == 0) return l.name;
    // Empty and not null, so that callers can hand the result to a %s format unchecked.
    return "";
}

}  // namespace mpeg2splitter
