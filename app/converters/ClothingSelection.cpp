#include "app/converters/ClothingSelection.h"

namespace tripora {

void ClothingSelection::start(int storedChart) {
    const auto& index = m_charts.index();
    if (index.empty()) return;
    const bool known = storedChart >= 1 && storedChart <= static_cast<int>(index.size());
    const ChartIndexLine& line = index[known ? storedChart - 1 : 0];
    m_chart = known ? storedChart : line.chart;
    m_type = line.type;
    m_wearer = wearerOf(line.wearer);
    show();
}

void ClothingSelection::selectType(const std::u16string& type) {
    m_type = type;
    m_wearer = kWearerFirstListed;
    show();
}

void ClothingSelection::pressWearer(Wearer wearer) {
    m_wearer = wearer;
    show();
}

void ClothingSelection::show() {
    m_available = {};
    int found = 0;
    for (const ChartIndexLine& line : m_charts.index()) {
        if (m_type.empty() || line.type.find(m_type) == std::u16string::npos) continue;
        const Wearer w = wearerOf(line.wearer);
        if (m_wearer == kWearerFirstListed) m_wearer = w;
        m_available[w] = true;
        if (w == m_wearer) found = line.chart;
    }
    if (found) m_chart = found;
}

}  // namespace tripora
