// What the clothing-sizes tab shows: the garment type, the wearer and the chart, as the
// type list and the M / W / C buttons choose them.
//
// Showing the chart for type t: every index line whose type holds t marks its wearer as
// available; with the wearer mode "first listed" the first such line sets the wearer;
// the line of the current wearer gives the chart (when none does, the chart stays).
#pragma once

#include <array>
#include <string>

#include "app/converters/ClothingCharts.h"

namespace tripora {

class ClothingSelection final {
public:
    explicit ClothingSelection(const ClothingCharts& charts) : m_charts(charts) {}

    // The first showing: the type and wearer of the index line of `storedChart` (its
    // 1-based line), then that chart. A number no line has starts at line 1.
    void start(int storedChart);
    // A garment type chosen from the list: the wearer is taken afresh from the type's
    // first line.
    void selectType(const std::u16string& type);
    // "M", "W" or "C" pressed (kWearerMen, kWearerWomen, kWearerChildren).
    void pressWearer(Wearer wearer);

    const std::u16string& type() const { return m_type; }
    int wearer() const { return m_wearer; }
    int chart() const { return m_chart; }
    std::u16string heading() const { return m_charts.heading(m_chart); }
    // Whether the type has a chart for the wearer: its button shows only then.
    bool available(Wearer wearer) const { return m_available[wearer]; }
    // "Cup size stays the same" shows for bras only.
    bool cupNoteShown() const { return m_type.find(u"Bras") != std::u16string::npos; }
    std::vector<ChartRow> rows() const { return m_charts.rows(m_chart); }

private:
    void show();

    const ClothingCharts& m_charts;
    std::u16string m_type;
    int m_wearer = kWearerFirstListed;
    int m_chart = 1;
    std::array<bool, 3> m_available{};
};

}  // namespace tripora
