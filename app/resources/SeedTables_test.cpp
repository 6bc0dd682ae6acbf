// The program's built-in tables: their storage form, their layout, and their facts.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/core/TextTableReader.h"
#include "app/resources/Resources.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/text/Utf.h"
#include "platform/time/TimeZoneService.h"
#include "shared/ZoneBias.h"

namespace tripora::resources {
namespace {

struct Layout {
    unsigned id;
    char separator;
    size_t rows;
    size_t columns;
    bool endsWithNul;
};

const Layout kLayouts[] = {
    {157, ',', 262, 4, true}, {158, ',', 17, 4, true},   {159, ',', 212, 3, true},  {160, ',', 37, 3, true},
    {162, '\t', 162, 4, true}, {167, '\t', 74, 2, true}, {170, '\t', 257, 6, true}, {181, ',', 299, 3, false},
    {183, ',', 9, 8, true},    {264, '\t', 166, 2, true}, {265, ',', 8, 1, true},
};

// Lines of a table split by CR LF, fields split by the separator, from the raw bytes.
std::vector<std::vector<std::string>> rawRows(unsigned id, char separator) {
    std::string body(*longStringData(id));
    body = body.substr(0, body.find('\0'));
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find("\r\n", start);
        if (end == std::string::npos) break;
        std::vector<std::string> fields;
        std::stringstream line(body.substr(start, end - start));
        std::string field;
        while (std::getline(line, field, separator)) fields.push_back(field);
        if (!body.empty() && body[end - 1] == separator) fields.push_back("");
        rows.push_back(fields);
        start = end + 2;
    }
    return rows;
}

std::set<std::string> lines(unsigned id) {
    std::set<std::string> out;
    std::string body(*longStringData(id));
    body = body.substr(0, body.find('\0'));
    for (size_t start = 0, end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
        out.insert(body.substr(start, end - start));
    }
    return out;
}

TEST(SeedTables, StorageFormAndLayout) {
    for (const auto& t : kLayouts) {
        SCOPED_TRACE("table " + std::to_string(t.id));
        const auto data = longStringData(t.id);
        ASSERT_TRUE(data.has_value());
        const std::string bytes(*data);
        // The NUL rule, and CR LF after the last line.
        const size_t nul = bytes.find('\0');
        if (t.endsWithNul) {
            ASSERT_EQ(nul, bytes.size() - 1);
            EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\r\n\0", 3));
        } else {
            EXPECT_EQ(nul, std::string::npos);
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        }
        // Single-byte text: printable ASCII, the separator, CR LF pairs, and ° ² ½ only.
        for (size_t i = 0; i + (t.endsWithNul ? 1 : 0) < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            const bool ok = (c >= 0x20 && c < 0x7F) || c == '\t' || c == 0xB0 || c == 0xB2 || c == 0xBD ||
                            (c == '\r' && bytes[i + 1] == '\n') || (c == '\n' && bytes[i - 1] == '\r');
            ASSERT_TRUE(ok) << "byte " << int(c) << " at " << i;
        }
        const auto rows = rawRows(t.id, t.separator);
        EXPECT_EQ(rows.size(), t.rows);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), t.columns) << row[0];
            for (const auto& f : row) {
                if (f.empty()) {
                    EXPECT_EQ(row[0], "4400") << "only table 181's 4400 row has an empty field";
                }
            }
        }
        // The reader sees every line, the last one included.
        auto reader = TextTableReader::forTable(t.id, static_cast<char16_t>(t.separator));
        size_t read = 0;
        readTable(reader, [](int, const std::u16string&) {}, [&] { ++read; });
        EXPECT_EQ(read, t.rows);
    }
    EXPECT_FALSE(longStringData(999).has_value());
    EXPECT_TRUE(loadLongString(999).empty());
}

TEST(SeedTables, ExampleAndTellingRows) {
    const std::map<unsigned, std::vector<std::string>> examples = {
        {157, {"Akron, OH,330,-05", "Wyoming, WY,307,-07"}},
        {158, {"Calgary, AB,403,-07", "St.John's, NF ,709,-03.5"}},
        {159, {"Afghanistan,93,+04.5", "Bahamas,1 242,-05", "Antarctica,672,+04.5 +10"}},
        {160, {"Weights, Kg - Kilogram, 1", "Areas, km\xb2 - Kilometer\xb2, 1e-6", "Temperatures, \xb0"
                                                                                    "F - Fahrenheit, 2"}},
        {162, {"AFA\t0\t4375.61\tAfghanistan, Afghani", "ATS\t1\t13.7603\tAustria, Schilling", "EUR\t1\t1\tEuroland, Euro"}},
        {167, {"0\tGMT-12 Kwajalein", "95\tGMT+01 Prague,Budapest", "85\tGMT London,Dublin"}},
        {170,
         {"Addis Ababa\tEthiopia\t155\t3870\t905\tETXX0001", "New York NY\tUSA\t35\t-7396\t4078\tUSNY0996",
          "San Francisco CA\tUSA\t4\t-12243\t3776\tUSCA0987", "London\tUK\t85\t000\t5148\tUKXX0085",
          "Tokyo\tJapan\t235\t13976\t3568\tJAXX0085", "Adelaide\tAustralia\t250\t13858\t-3491\tASXX0001"}},
        {181, {"300,10,Strong Storms", "1000,11,Freezing Rain", "4200,8,Heavy Snow", "3200,0001,Sunny", "4400,,Missing"}},
        {264, {"4\tAddress list (with phone numbers and email addresses)", "3\tWomen - Tampons"}},
        {265, {"Clothing", "Electronics", "Home checklist", "Hygiene", "Money and docs", "Repair supplies", "Travel Gear",
               "Travel Health"}},
    };
    for (const auto& [id, rows] : examples) {
        const auto all = lines(id);
        for (const auto& row : rows) EXPECT_TRUE(all.count(row)) << id << ": " << row;
    }
    // 265 in line order is also name order, as the category numbers of 264 rely on.
    const auto categories = rawRows(265, ',');
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
    EXPECT_EQ(categories.front()[0], "Clothing");
    // Miami keeps its out-of-range latitude.
    for (const auto& row : rawRows(170, '\t')) {
        if (row[0] == "Miami FL") {
            EXPECT_EQ(row[4], "25130");
        }
    }
}

TEST(SeedTables, ReaderSpotValues) {
    auto area = TextTableReader::forTable(157);
    area.nextField();
    EXPECT_EQ(area.field(), u" OH");
    auto units = TextTableReader::forTable(160);
    units.nextField();
    EXPECT_EQ(units.field(), u" Kg - Kilogram");
    units.nextLine();
    units.nextField();
    units.nextField();
    EXPECT_EQ(units.field(), u" 1000");
    std::map<std::u16string, std::vector<std::u16string>> countries;
    auto reader = TextTableReader::forTable(159);
    std::vector<std::u16string> row;
    readTable(reader, [&](int, const std::u16string& f) { row.push_back(f); }, [&] {
        countries[row[0]] = row;
        row.clear();
    });
    EXPECT_EQ(countries[u"Bahamas"][1], u"1 242");
    EXPECT_EQ(countries[u"Antarctica"][2], u"+04.5 +10");
    EXPECT_NE(loadLongString(160).find(u"\u00b0F - Fahrenheit"), std::u16string::npos);
}

TEST(SeedTables, StringTables) {
    EXPECT_EQ(loadString(32836), u"SunMonTueWedThuFriSat");
    struct Case {
        unsigned id;
        size_t lines;
        std::u16string first, last;
    } cases[] = {
        {32826, 9, u"Bra Sizes", u"Men's Suits"},
        {32829, 9, u"Bras, Women, 1", u"Suits, Men, 9"},
        {32828, 40, u"01, Sunny", u"44, Partly Cloudy with Snow"},
    };
    for (const auto& c : cases) {
        TextTableReader reader(u',', u"\n", loadString(c.id));
        std::vector<std::u16string> got;
        std::u16string line;
        readTable(reader, [&](int i, const std::u16string& f) { line += (i ? u"," : u"") + f; }, [&] {
            got.push_back(line);
            line.clear();
        });
        ASSERT_EQ(got.size(), c.lines) << c.id;
        EXPECT_EQ(got.front(), c.first);
        EXPECT_EQ(got.back(), c.last);
    }
    EXPECT_TRUE(loadString(1).empty());
}

TEST(SeedTables, DialingCurrencyAndPackingFacts) {
    for (unsigned id : {157u, 158u}) {
        std::set<std::string> codes;
        for (const auto& r : rawRows(id, ',')) {
            EXPECT_TRUE(std::regex_match(r[2], std::regex("[2-9][0-9][0-9]"))) << r[2];
            EXPECT_TRUE(codes.insert(r[2]).second) << "duplicate area code " << r[2];
            EXPECT_TRUE(std::regex_match(r[1], std::regex(" [A-Z][A-Z] ?"))) << r[1];
            EXPECT_TRUE(std::regex_match(r[3], std::regex("-(0[3-9]|10)(\\.5)?"))) << r[3];
        }
    }
    for (const auto& r : rawRows(159, ',')) {
        EXPECT_TRUE(std::regex_match(r[1], std::regex("[0-9]{1,4}( [0-9]{3})?"))) << r[0];
        EXPECT_TRUE(std::regex_match(r[2], std::regex("(0|[-+]?[0-9]{1,2}(\\.[0-9]+)?)( (0|[-+][0-9]{1,2}(\\.[0-9]+)?))?")))
            << r[0] << " " << r[2];
    }
    int euroFixed = 0;
    std::set<std::string> symbols;
    for (const auto& r : rawRows(162, '\t')) {
        EXPECT_TRUE(std::regex_match(r[0], std::regex("[A-Z]{3}"))) << r[0];
        EXPECT_TRUE(symbols.insert(r[0]).second) << r[0];
        EXPECT_TRUE(r[1] == "0" || r[1] == "1");
        euroFixed += r[1] == "1";
        EXPECT_GT(std::strtod(r[2].c_str(), nullptr), 0) << r[0];
        EXPECT_NE(r[3].find(", "), std::string::npos) << r[3];
    }
    EXPECT_EQ(euroFixed, 13);
    std::set<std::string> items;
    std::set<int> used;
    for (const auto& r : rawRows(264, '\t')) {
        const int category = std::atoi(r[0].c_str());
        EXPECT_TRUE(category >= 0 && category <= 7 && r[0].size() == 1) << r[0];
        used.insert(category);
        EXPECT_TRUE(items.insert(r[1]).second) << "duplicate item " << r[1];
    }
    EXPECT_EQ(used.size(), 8u);
}

// Reference coordinates of the time-zone database's zones (zone1970.tab), in degrees.
std::map<std::string, std::pair<double, double>> zoneCoordinates() {
    std::map<std::string, std::pair<double, double>> out;
    std::ifstream in("/usr/share/zoneinfo/zone1970.tab");
    std::string line;
    auto parse = [](const std::string& s, int degreeDigits) {
        const double sign = s[0] == '-' ? -1 : 1;
        const double d = std::stod(s.substr(1, degreeDigits));
        const double m = std::stod(s.substr(1 + degreeDigits, 2));
        const double sec = s.size() > 3u + degreeDigits ? std::stod(s.substr(3 + degreeDigits, 2)) : 0;
        return sign * (d + m / 60 + sec / 3600);
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ss(line);
        std::string codes, coords, zone;
        std::getline(ss, codes, '\t');
        std::getline(ss, coords, '\t');
        std::getline(ss, zone, '\t');
        const size_t split = coords.find_first_of("+-", 1);
        out[zone] = {parse(coords.substr(0, split), 2), parse(coords.substr(split), 3)};
    }
    return out;
}

TEST(SeedTables, CitiesAreWhereAndWhenTheyAre) {
    std::map<std::string, std::string> cityZone;
    {
        std::ifstream in(TRIPORA_SOURCE_DIR "/app/resources/testdata/city_zones.txt");
        std::string name, zone;
        while (std::getline(in, name, '\t') && std::getline(in, zone)) cityZone[name] = zone;
    }
    std::set<std::string> zoneIndices;
    for (const auto& r : rawRows(167, '\t')) zoneIndices.insert(r[0]);
    const auto& service = platform::TimeZoneService::system();
    const auto reference = zoneCoordinates();

    std::set<std::string> codes;
    int referencePlaces = 0;
    const auto rows = rawRows(170, '\t');
    ASSERT_EQ(cityZone.size(), rows.size());
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        EXPECT_TRUE(zoneIndices.count(r[2]));
        EXPECT_TRUE(std::regex_match(r[5], std::regex("[A-Z]{4}[0-9]{4}")));
        EXPECT_TRUE(codes.insert(r[5]).second) << "duplicate weather code";
        const int lon = std::atoi(r[3].c_str());
        const int lat = std::atoi(r[4].c_str());
        EXPECT_LE(std::abs(lon), 18000);
        if (r[0] != "Miami FL") {
            EXPECT_LE(std::abs(lat), 9000);
        }

        // The index gives the city's true offsets, winter and summer, this year and
        // next: the zone it maps to, and the clocks' reckoning by the zone's rule, both
        // against the C library's reading of the city's own zone.
        const std::string& own = cityZone[r[0]];
        ASSERT_FALSE(own.empty());
        ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/" + own)) << own;
        const auto index = static_cast<uint16_t>(std::atoi(r[2].c_str()));
        const testing::SystemTzOffsets truth(own);
        for (int64_t t : {1800014400LL, 1815652800LL, 1831550400LL, 1847188800LL}) {  // Jan and Jul 2027, 2028
            EXPECT_EQ(service.biasAt(index, t), truth.biasAt(t)) << own << " at " << t;
            EXPECT_EQ(zoneBiasAtInstant(service, index, t), truth.biasAt(t)) << own << " at " << t;
        }
        // Where the city is its zone's reference place, it lies within a degree of it.
        std::string place = own.substr(own.rfind('/') + 1);
        std::replace(place.begin(), place.end(), '_', ' ');
        if (r[0].rfind(place, 0) == 0 && reference.count(own)) {
            ++referencePlaces;
            const auto [refLat, refLon] = reference.at(own);
            if (r[0] != "Miami FL") {
                EXPECT_NEAR(lat / 100.0, refLat, 1.0);
            }
            EXPECT_NEAR(lon / 100.0, refLon, 1.0);
        }
    }
    EXPECT_GT(referencePlaces, 80);
}

}  // namespace
}  // namespace tripora::resources
