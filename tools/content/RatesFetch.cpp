#include "tools/content/RatesFetch.h"

#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/content/ContentGenerator.h"
#include "tools/content/SourceClient.h"

namespace tripora::content {

namespace {

bool isDecimal(const std::string& text) {
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (c == '.') {
            if (++points > 1) return false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0 && text.front() != '.' && text.back() != '.';
}

bool isPositive(const std::string& decimal) {
    return decimal.find_first_of("123456789") != std::string::npos;
}

bool isIsoDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The attributes of the tag whose name ends at `at`, up to its closing ">"; false when
// the tag does not end or an attribute is malformed.
bool readAttributes(std::string_view xml, size_t at, std::map<std::string, std::string>* out, size_t* end) {
    for (;;) {
        while (at < xml.size() && std::isspace(static_cast<unsigned char>(xml[at]))) ++at;
        if (at >= xml.size()) return false;
        if (xml[at] == '>' || xml[at] == '/') {
            const size_t close = xml.find('>', at);
            if (close == std::string_view::npos) return false;
            *end = close + 1;
            return true;
        }
        const size_t eq = xml.find('=', at);
        if (eq == std::string_view::npos) return false;
        std::string name(xml.substr(at, eq - at));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        size_t q = eq + 1;
        while (q < xml.size() && std::isspace(static_cast<unsigned char>(xml[q]))) ++q;
        if (q >= xml.size() || (xml[q] != '\'' && xml[q] != '"')) return false;
        const size_t closeQuote = xml.find(xml[q], q + 1);
        if (closeQuote == std::string_view::npos || name.empty()) return false;
        (*out)[name] = std::string(xml.substr(q + 1, closeQuote - q - 1));
        at = closeQuote + 1;
    }
}

struct Redenomination {
    const char* seedCode;
    const char* sourceCode;
    int places;  // seed units per source unit: 10^places
};

// Seed codes whose currency the source lists under a newer code.
const Redenomination kRedenominations[] = {
    {"BGL", "BGN", 0},  // the seed's lev is already the 1999 lev (1.95583 per euro)
    {"ROL", "RON", 4},  // 10 000 old lei to the new leu (2005)
    {"TRL", "TRY", 6},  // 1 000 000 old lira to the new lira (2005)
};

std::string readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<ReferenceRates> parseReferenceRates(std::string_view xml, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<ReferenceRates> {
        *error = why;
        return std::nullopt;
    };
    const size_t open = xml.find("Envelope");
    if (open == std::string_view::npos) return fail("not a reference-rates document (no envelope)");
    const size_t nameStart = xml.rfind('<', open);
    if (nameStart == std::string_view::npos) return fail("not a reference-rates document (no envelope)");
    const std::string closeTag =
        "</" + std::string(xml.substr(nameStart + 1, open + 8 - nameStart - 1)) + ">";
    if (xml.find(closeTag, open) == std::string_view::npos)
        return fail("the document is cut off (its envelope does not end)");

    ReferenceRates result;
    size_t at = 0;
    for (;;) {
        at = xml.find("<Cube", at);
        if (at == std::string_view::npos) break;
        const size_t nameEnd = at + 5;
        if (nameEnd < xml.size() && !std::isspace(static_cast<unsigned char>(xml[nameEnd])) &&
            xml[nameEnd] != '>' && xml[nameEnd] != '/') {
            at = nameEnd;
            continue;
        }
        std::map<std::string, std::string> attributes;
        size_t end = 0;
        if (!readAttributes(xml, nameEnd, &attributes, &end)) return fail("a malformed Cube element");
        at = end;
        if (const auto time = attributes.find("time"); time != attributes.end()) {
            if (!result.date.empty()) break;  // a file of several days: the first is the newest
            if (!isIsoDate(time->second)) return fail("a day that is not a date: '" + time->second + "'");
            result.date = time->second;
            continue;
        }
        const auto currency = attributes.find("currency");
        const auto rate = attributes.find("rate");
        if (currency == attributes.end() && rate == attributes.end()) continue;
        if (currency == attributes.end() || rate == attributes.end())
            return fail("a rate without its currency or a currency without its rate");
        if (result.date.empty()) return fail("a rate outside a dated Cube");
        const std::string& code = currency->second;
        if (code.size() != 3 || !std::isupper(static_cast<unsigned char>(code[0])) ||
            !std::isupper(static_cast<unsigned char>(code[1])) ||
            !std::isupper(static_cast<unsigned char>(code[2])))
            return fail("a currency code that is not three capitals: '" + code + "'");
        if (!isDecimal(rate->second) || !isPositive(rate->second))
            return fail("the rate of " + code + " is not a positive number: '" + rate->second + "'");
        if (!result.rates.emplace(code, rate->second).second) return fail(code + " is listed twice");
    }
    if (result.date.empty()) return fail("no dated rates in the document");
    if (result.rates.empty()) return fail("no rates in the document of " + result.date);
    return result;
}

std::string shiftDecimal(const std::string& decimal, int places) {
    const size_t point = decimal.find('.');
    std::string whole = decimal.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : decimal.substr(point + 1);
    for (int i = 0; i < places; ++i) {
        if (fraction.empty()) {
            whole += '0';
        } else {
            whole += fraction.front();
            fraction.erase(0, 1);
        }
    }
    const size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? whole : whole + "." + fraction;
}

std::string ratesFileFor(const ReferenceRates& rates) {
    std::string out;
    // Table 162: symbol, euro-fixed flag, rate, name.
    for (const auto& row : tableRows(162, '\t')) {
        if (row.size() < 3 || row[0].empty()) continue;
        const std::string& code = row[0];
        std::string rate;
        if (row[1] == "1") {
            rate = row[2];  // the fixed euro factor (1 for the euro itself)
        } else if (const auto it = rates.rates.find(code); it != rates.rates.end()) {
            rate = it->second;
        } else {
            for (const auto& r : kRedenominations) {
                if (code != r.seedCode) continue;
                if (const auto renamed = rates.rates.find(r.sourceCode); renamed != rates.rates.end())
                    rate = shiftDecimal(renamed->second, r.places);
            }
        }
        if (!rate.empty()) out += code + "," + rate + "\r\n";
    }
    return out;
}

FetchOutcome fetchRates(const RatesFetchOptions& options, std::ostream& log) {
    FetchOutcome outcome;
    const auto finish = [&](FetchOutcome o) {
        log << "rates: " << o.message << std::endl;
        return o;
    };
    const std::filesystem::path ratesPath = options.outDir / kRatesFile;
    const std::filesystem::path stampPath = options.cacheDir / "rates.source";
    // The stamp holds the source URL and the Last-Modified of the document the folder's
    // rates file was made from; it makes the request conditional only while both hold.
    std::optional<int64_t> since;
    std::error_code ec;
    if (std::filesystem::exists(ratesPath, ec)) {
        std::istringstream stamp(readSmallFile(stampPath));
        std::string url, seconds;
        if (std::getline(stamp, url) && std::getline(stamp, seconds) && url == options.url &&
            !seconds.empty() && seconds.find_first_not_of("0123456789") == std::string::npos)
            since = std::stoll(seconds);
    }
    SourceClient client(options.userAgent);
    const SourceAnswer answer = client.get(options.url, since);
    if (answer.status == 304) {
        outcome.ok = true;
        outcome.message = "unchanged at the source (304); " + ratesPath.string() + " kept";
        return finish(outcome);
    }
    if (answer.status != 200) {
        if ((answer.status == 429 || answer.status == 503) && answer.retryAfter)
            outcome.retryAfter = answer.retryAfter;
        outcome.message =
            (answer.status == 0 ? "no answer from " + options.url + " (" + answer.error + ")"
                                : "HTTP " + std::to_string(answer.status) + " from " + options.url) +
            (outcome.retryAfter ? "; asked to wait " + std::to_string(*outcome.retryAfter) + " s" : "") +
            "; the rates file is kept";
        return finish(outcome);
    }
    std::string error;
    const auto rates = parseReferenceRates(answer.body, &error);
    if (!rates) {
        outcome.message = "bad document from " + options.url + ": " + error + "; the rates file is kept";
        return finish(outcome);
    }
    const std::string file = ratesFileFor(*rates);
    if (file.empty()) {
        outcome.message =
            "the document of " + rates->date + " covers no seeded currency; the rates file is kept";
        return finish(outcome);
    }
    std::filesystem::create_directories(options.outDir, ec);
    if (!writeWhole(ratesPath, file, &error)) {
        outcome.message = error;
        return finish(outcome);
    }
    std::filesystem::create_directories(options.cacheDir, ec);
    std::string ignored;
    if (answer.lastModified)
        writeWhole(stampPath, options.url + "\n" + std::to_string(*answer.lastModified) + "\n", &ignored);
    else
        std::filesystem::remove(stampPath, ec);
    size_t lines = 0;
    for (char c : file) lines += c == '\n';
    outcome.ok = outcome.written = true;
    outcome.message = "reference rates of " + rates->date + " written to " + ratesPath.string() + " (" +
                      std::to_string(lines) + " currencies)";
    return finish(outcome);
}

}  // namespace tripora::content
