// The clothing-size charts: the chart index (garment type, wearer, chart number), the
// nine headings and the nine chart bodies of up to four rows of region and size scale.
//
// The index and the headings are strings 32829 and 32826 (one entry per line, LF
// separated; the index's fields are separated by a comma and a blank, which stays at
// the start of the next field: " Women", " 1"); the bodies are table 183 (CR LF lines,
// comma fields: region, sizes, region, sizes, ...). All texts are kept as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tripora {

// The wearers, as the view's wearer mode numbers them.
enum Wearer : int { kWearerMen = 0, kWearerWomen = 1, kWearerChildren = 2, kWearerFirstListed = 3 };

// The wearer a text names: "Women" when it holds "Women", else men when it holds "Men",
// else children (tested in that order, case-sensitive).
Wearer wearerOf(std::u16string_view text);

struct ChartIndexLine {
    std::u16string type;    // "Shirts & Sweaters"
    std::u16string wearer;  // " Men"
    int chart = 0;          // 1 to 9
};

struct ChartRow {
    std::u16string region;  // "USA"
    std::u16string sizes;   // "14 14.5  15 15.5 16 16.5  17 17.5"
};

class ClothingCharts final {
public:
    static constexpr unsigned kIndexString = 32829;
    static constexpr unsigned kHeadingsString = 32826;
    static constexpr unsigned kBodiesTable = 183;
    static constexpr int kRowsShown = 4;

    // The program's own charts.
    static ClothingCharts load();
    ClothingCharts(std::u16string index, std::u16string headings, std::u16string bodies);

    const std::vector<ChartIndexLine>& index() const { return m_index; }
    // The garment types in index order, each added when it differs from the one before.
    std::vector<std::u16string> types() const;
    // The heading of chart 1 to 9 as written ("&&" for "&"); empty for any other number.
    std::u16string heading(int chart) const;
    // The rows of chart 1 to 9, at most four; empty for any other number.
    std::vector<ChartRow> rows(int chart) const;

private:
    std::vector<ChartIndexLine> m_index;
    std::vector<std::u16string> m_headings;
    std::vector<std::vector<std::u16string>> m_bodies;
};

}  // namespace tripora
