/*
 * Turns bidi embedding levels into a visual character order, and a BCP 47 language into an
 * OpenType language system tag. The two jobs are independent and keep no state between calls. The
 * language lookup cuts off the primary subtag, lower-cases it and finds it by binary search in a
 * constant table; for Chinese it then reads the later subtags, which can replace the table's
 * answer. The tags it returns are views of string literals, so they stay valid after the caller's
 * text is gone.
 */
#include "formats/svg/text_shaper.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace wk::qzic::svg {

// From the highest level down to the lowest odd one, every maximal sequence at that level or
// above is reversed.
std::vector<std::uint32_t> VisualOrder(std::span<const std::uint8_t> levels) {
    std::vector<std::uint32_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    // max_element on an empty range returns the end iterator, which must not be dereferenced.
    if (levels.empty()) return order;
    const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
    // Without an odd level this stays 255, above the highest even level, so the loop below does
    // not run and the order stays logical.
    std::uint8_t lowestOdd = 255;
    for (std::uint8_t l : levels)
        if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
    // Levels {0,1,2,2,0} show the passes: level 2 swaps positions 2 and 3, giving 0,1,3,2,4; level
    // 1 then reverses positions 1 to 3, giving 0,2,3,1,4. The level 2 pair is reversed twice and
    // so reads left to right again inside its right-to-left run.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < order.size();) {
            // Levels are looked up through `order`, because earlier passes have already moved
            // characters.
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && levels[order[j]] >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return order;
}

namespace {

struct LanguageTag {
    std::string_view language; // ISO 639 primary subtag, lower case
    std::string_view tag;      // the OpenType language system, four characters
};

// The languages whose fonts carry language systems of their own (localised forms, ligatures
// and marks), after the OpenType language system registry; sorted for the binary search.
constexpr LanguageTag LanguageTags[] = {
    {"af", "AFK "}, {"am", "AMH "}, {"ar", "ARA "}, {"as", "ASM "}, {"az", "AZE "}, {"be", "BEL "},
    {"bg", "BGR "}, {"bn", "BEN "}, {"bo", "TIB "}, {"br", "BRE "}, {"bs", "BOS "}, {"ca", "CAT "},
    {"crh", "CRT "}, {"cs", "CSY "}, {"cy", "WEL "}, {"da", "DAN "}, {"de", "DEU "}, {"dv", "DIV "},
    {"el", "ELL "}, {"en", "ENG "}, {"eo", "NTO "}, {"es", "ESP "}, {"et", "ETI "}, {"eu", "EUQ "},
    {"fa", "FAR "}, {"fi", "FIN "}, {"fo", "FOS "}, {"fr", "FRA "}, {"ga", "IRI "}, {"gd", "GAE "},
    {"gl", "GAL "}, {"gu", "GUJ "}, {"ha", "HAU "}, {"he", "IWR "}, {"hi", "HIN "}, {"hr", "HRV "},
    {"hu", "HUN "}, {"hy", "HYE0"}, {"id", "IND "}, {"is", "ISL "}, {"it", "ITA "}, {"iu", "INU "},
    {"ja", "JAN "}, {"ka", "KAT "}, {"kk", "KAZ "}, {"km", "KHM "}, {"kn", "KAN "}, {"ko", "KOR "},
    {"ku", "KUR "}, {"ky", "KIR "}, {"lo", "LAO "}, {"lt", "LTH "}, {"lv", "LVI "}, {"mk", "MKD "},
    {"ml", "MAL "}, {"mn", "MNG "}, {"mo", "MOL "}, {"mr", "MAR "}, {"ms", "MLY "}, {"mt", "MTS "},
    {"my", "BRM "}, {"nb", "NOR "}, {"ne", "NEP "}, {"nl", "NLD "}, {"nn", "NYN "}, {"no", "NOR "},
    {"or", "ORI "}, {"pa", "PAN "}, {"pl", "PLK "}, {"ps", "PAS "}, {"pt", "PTG "}, {"ro", "ROM "},
    {"ru", "RUS "}, {"sa", "SAN "}, {"sd", "SND "}, {"se", "NSM "}, {"si", "SNH "}, {"sk", "SKY "},
    {"sl", "SLV "}, {"sq", "SQI "}, {"sr", "SRB "}, {"sv", "SVE "}, {"sw", "SWK "}, {"ta", "TAM "},
    {"te", "TEL "}, {"tg", "TAJ "}, {"th", "THA "}, {"tk", "TKM "}, {"tr", "TRK "}, {"tt", "TAT "},
    {"ug", "UYG "}, {"uk", "UKR "}, {"ur", "URD "}, {"uz", "UZB "}, {"vi", "VIT "}, {"yi", "JII "},
    {"zh", "ZHS "},
};
// lower_bound needs this order, so an entry added in the wrong place stops the build instead of
// making lookups miss.
static_assert(std::is_sorted(std::begin(LanguageTags), std::end(LanguageTags),
                             [](const LanguageTag& a, const LanguageTag& b) { return a.language < b.language; }));

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `a` is folded; `lower` must already be lower case.
bool SameSubtag(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) { return Lower(x) == y; });
}

} // namespace

std::string_view OpenTypeLanguage(std::string_view bcp47) {
    const std::size_t dash = bcp47.find_first_of("-_");
    const std::string_view primary = bcp47.substr(0, dash);
    if (primary.size() < 2 || primary.size() > 3) return {};
    std::string lower(primary);
    for (char& c : lower) c = Lower(c);
    const auto it = std::lower_bound(std::begin(LanguageTags), std::end(LanguageTags), lower,
                                     [](const LanguageTag& t, const std::string& l) { return t.language < l; });
    // lower_bound gives the first entry not below the key, so "ab" lands on "af"; the comparison
    // rejects such near misses.
    if (it == std::end(LanguageTags) || it->language != lower) return {};
    if (lower == "zh" && dash != std::string_view::npos) {
        // Traditional Chinese by its script, or by the regions that write it.
        for (std::string_view rest = bcp47.substr(dash + 1); !rest.empty();) {
            // The first subtag that matches decides: "zh-Latn-TW" passes over "Latn" and returns
            // at "TW". If none matches, as in "zh-CN", the table's own tag is used.
            const std::size_t next = rest.find_first_of("-_");
            const std::string_view subtag = rest.substr(0, next);
            if (SameSubtag(subtag, "hant") || SameSubtag(subtag, "tw")) return "ZHT ";
            if (SameSubtag(subtag, "hk")) return "ZHH ";
            if (SameSubtag(subtag, "mo")) return "ZHTM";
            if (SameSubtag(subtag, "hans")) return "ZHS ";
            // The last subtag must end the loop here: npos + 1 wraps to 0, so remove_prefix would
            // remove nothing and the loop would repeat for ever.
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 1);
        }
    }
    return it->tag;
}

} // namespace wk::qzic::svg
