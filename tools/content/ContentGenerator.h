// Writes a content folder as the content server serves it: the forecast feed for every
// weather code of the seed cities ("norvane.fcs") and its gzip form ("norvane.fcs.gz"),
// a rates file for every seeded currency ("currency.dat"), and the welcome and service
// texts ("welcome.txt", "message.txt").
//
// The forecasts start on the given date, with that date's weekday names; temperatures
// follow each city's latitude and the season of its hemisphere (warm near the equator,
// cold near the poles, winter in January in the north and in July in the south), with
// day-to-day variation; conditions come from the condition table and fit the
// temperature (snow only near or below freezing). The rates are the seed rates moved a
// little; the euro-fixed ones keep their fixed factors. The same date gives the same
// content. Each file is replaced whole (written aside, then renamed), so a server
// reading the folder never sees half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tripora::content {

struct CivilDate {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

// The names of the files in a content folder.
inline constexpr char kFeedFile[] = "norvane.fcs";
inline constexpr char kGzipFeedFile[] = "norvane.fcs.gz";
inline constexpr char kRatesFile[] = "currency.dat";
inline constexpr char kWelcomeFile[] = "welcome.txt";
inline constexpr char kMessageFile[] = "message.txt";

// Whether a condition text fits a day of these temperatures (Fahrenheit): snow only
// near or below freezing, sleet, frost and freezing rain only with a frosty low, "Hot"
// only on a hot day; rare disasters never.
bool conditionFits(std::string_view text, int high, int low);

// The forecast feed starting on `date` (its header line, then one line per weather code).
std::string generateFeed(const CivilDate& date);
// The rates file of `date`.
std::string generateRates(const CivilDate& date);
// gzip of `data` (RFC 1952); empty on failure.
std::string gzip(const std::string& data);

// The rows of a built-in table (170 cities, 162 currencies, 181 conditions), split at
// `separator`; blank lines left out, a carriage return before each line end dropped.
std::vector<std::vector<std::string>> tableRows(unsigned id, char separator);

// Writes `data` to `path` through a new file beside it, then renames it into place, so a
// reader sees the old file or the new one, never a part. `durable`: the new file reaches
// the disk before the rename (content); without it a crash may leave an empty or short
// file (a cache that is checked when read). False with the reason in *error; the old
// file is then untouched.
bool writeWhole(const std::filesystem::path& path, const std::string& data, std::string* error,
                bool durable = true);

// Writes the five files into `dir` (created when missing). False with the reason in
// *error when the folder cannot be written.
bool generateContent(const std::filesystem::path& dir, const CivilDate& date, std::string* error);

}  // namespace tripora::content
