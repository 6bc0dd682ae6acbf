#include "app/converters/ClothingCharts.h"

#include "app/core/TextTableReader.h"
#include "app/resources/Resources.h"

namespace tripora {

namespace {

// The string-table lists end each line with LF; a last line without one is kept too.
TextTableReader stringListReader(std::u16string text) {
    if (!text.empty() && text.back() != u'\n') text += u'\n';
    return TextTableReader(u',', u"\n", std::move(text));
}

std::vector<std::vector<std::u16string>> readLines(TextTableReader reader) {
    std::vector<std::vector<std::u16string>> lines;
    std::vector<std::u16string> fields;
    readTable(
        reader, [&](int, const std::u16string& field) { fields.push_back(field); },
        [&] {
            lines.push_back(std::move(fields));
            fields.clear();
        });
    return lines;
}

}  // namespace

Wearer wearerOf(std::u16string_view text) {
    if (text.find(u"Women") != std::u16string_view::npos) return kWearerWomen;
    if (text.find(u"Men") != std::u16string_view::npos) return kWearerMen;
    return kWearerChildren;
}

ClothingCharts ClothingCharts::load() {
    return ClothingCharts(resources::loadString(kIndexString), resources::loadString(kHeadingsString),
                          resources::loadLongString(kBodiesTable));
}

ClothingCharts::ClothingCharts(std::u16string index, std::u16string headings, std::u16string bodies) {
    for (const auto& fields : readLines(stringListReader(std::move(index)))) {
        ChartIndexLine line;
        if (fields.size() > 0) line.type = fields[0];
        if (fields.size() > 1) line.wearer = fields[1];
        if (fields.size() > 2) line.chart = fieldToInt(fields[2]);
        m_index.push_back(std::move(line));
    }
    // A heading is a whole line, commas and all.
    std::u16string_view rest = headings;
    while (!rest.empty()) {
        const size_t end = rest.find(u'\n');
        m_headings.emplace_back(rest.substr(0, end));
        if (end == std::u16string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    m_bodies = readLines(TextTableReader(std::move(bodies)));
}

std::vector<std::u16string> ClothingCharts::types() const {
    std::vector<std::u16string> types;
    for (const ChartIndexLine& line : m_index) {
        if (types.empty() || types.back() != line.type) types.push_back(line.type);
    }
    return types;
}

std::u16string ClothingCharts::heading(int chart) const {
    if (chart < 1 || chart > static_cast<int>(m_headings.size())) return {};
    return m_headings[chart - 1];
}

std::vector<ChartRow> ClothingCharts::rows(int chart) const {
    if (chart < 1 || chart > static_cast<int>(m_bodies.size())) return {};
    const auto& fields = m_bodies[chart - 1];
    std::vector<ChartRow> rows;
    for (size_t i = 0; i < fields.size() && rows.size() < kRowsShown; i += 2) {
        rows.push_back({fields[i], i + 1 < fields.size() ? fields[i + 1] : std::u16string()});
    }
    return rows;
}

}  // namespace tripora
