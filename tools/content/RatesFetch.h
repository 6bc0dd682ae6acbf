// The rates file filled from the central bank's daily euro reference rates
// (eurofxref-daily.xml: in an envelope, a Cube with the day's time holding one Cube per
// currency with its ISO code and how many units of it make one euro).
//
// The seed table's rates are also units per euro (its euro row is 1), so a reference
// rate is written with the source's own digits. Codes that a currency has been renamed
// to under a redenomination are carried back onto the seed's code with the decimal point
// moved (RON to ROL: 10 000 old per new; TRY to TRL: 1 000 000; BGN to BGL: the seed's
// BGL already counts the new lev). The euro and the currencies with a fixed euro rate
// get their fixed factors from the seed, so the group stays consistent with the euro.
// Seeded currencies the source does not cover get no line, so a device keeps their rates.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/content/FetchOutcome.h"

namespace tripora::content {

struct ReferenceRates {
    std::string date;                          // "YYYY-MM-DD"
    std::map<std::string, std::string> rates;  // ISO code -> units per euro, as the source wrote it
};

// The rates of a whole eurofxref document; nothing, with the reason in *error, when it
// is not one (malformed, cut off before its envelope ends, no dated rates, a rate that
// is not a positive decimal number, a currency listed twice).
std::optional<ReferenceRates> parseReferenceRates(std::string_view xml, std::string* error);

// The rates file (CR LF lines, seed table order) for these reference rates.
std::string ratesFileFor(const ReferenceRates& rates);

// `decimal` (digits with at most one point) times 10^`places`, as plain decimal text.
std::string shiftDecimal(const std::string& decimal, int places);

struct RatesFetchOptions {
    std::string url = "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";
    std::filesystem::path outDir;
    std::filesystem::path cacheDir;  // where the source's Last-Modified is kept
    std::string userAgent;
};

// Fetches the reference rates (conditionally, when the folder already holds a rates file
// from the same source) and replaces the folder's rates file when they are good. Any
// failure leaves the folder untouched. One line per outcome goes to `log`.
FetchOutcome fetchRates(const RatesFetchOptions& options, std::ostream& log);

}  // namespace tripora::content
