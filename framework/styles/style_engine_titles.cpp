/*
 * Maps a direction text to the engine title that style keys are built from, by a linear search
 * through a constant table. An empty answer is a normal result, which StyleNameConverter takes as
 * the sign to try the two legs of the direction.
 */
#include "framework/styles/style_engine_titles.h"

#include <utility>

namespace pellam::framework {
namespace {

// The titles become part of registry paths, so changing one makes names stored under the former
// title unreachable. The direction texts must keep the "X to Y" form with single blanks, because
// they are compared whole and the leg texts are built in that form.
constexpr std::pair<std::string_view, std::string_view> kTitles[] = {
    {"English to Japanese", kEnglishToJapaneseTitle},
    {"Japanese to English", kJapaneseToEnglishTitle},
    {"English to French", "Pellam2020 E to F Translation Engine 4.0"},
    {"French to English", "Pellam2020 F to E Translation Engine 4.0"},
    {"English to German", "Pellam2020 E to G Translation Engine 4.0"},
    {"German to English", "Pellam2020 G to E Translation Engine 4.0"},
    {"English to Italian", "Pellam2020 E to I Translation Engine 4.0"},
    {"Italian to English", "Pellam2020 I to E Translation Engine 4.0"},
    {"English to Portuguese", "Pellam2020 E to P Translation Engine 4.0"},
    {"Portuguese to English", "Pellam2020 P to E Translation Engine 4.0"},
    {"English to Spanish", "Pellam2020 E to S Translation Engine 4.0"},
    {"Spanish to English", "Pellam2020 S to E Translation Engine 4.0"},
    {"English to Russian", "Pellam2020 E to R Translation Engine 4.0"},
    {"Russian to English", "Pellam2020 R to E Translation Engine 4.0"},
    {"Korean to Japanese", "Pellam2020 K to J Translation Engine 2.0"},
    {"Japanese to Korean", "Pellam2020 J to K Translation Engine 2.0"},
    {"ChineseS to Japanese", "Pellam2020 Cs to J Translation Engine 11.0"},
    {"Japanese to ChineseS", "Pellam2020 J to Cs Translation Engine 11.0"},
    {"ChineseT to Japanese", "Pellam2020 Ct to J Translation Engine 11.0"},
    {"Japanese to ChineseT", "Pellam2020 J to Ct Translation Engine 11.0"},
};

}  // namespace

// The returned view points at constant text and stays valid for the whole run. "French to
// Japanese" is not in the table and gives an empty view.
std::string_view StyleEngineTitle(std::string_view direction) {
  for (const auto& [pair, title] : kTitles) {
    if (pair == direction) return title;
  }
  return {};
}

}  // namespace pellam::framework
