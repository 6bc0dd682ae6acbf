// The Clothing Sizes tab: a garment type, the wearer buttons M / W / C, and the chart of
// the type and wearer with the sizes of four regions column by column. The choice of
// chart is ClothingSelection's; the view keeps only the chart shown ("Curr_Mode" under
// the Clothes key, written each time a chart is shown).
#pragma once

#include <array>
#include <optional>

#include "app/converters/ClothingCharts.h"
#include "app/converters/ClothingSelection.h"
#include "app/core/CTriporaView.h"

class QComboBox;
class QLabel;

namespace tripora {

class SizeChartWidget;
class WearerButton;

inline constexpr char16_t kClothesKey[] = u"Software\\Norvane\\Tripora\\Clothes";

class CClothesView final : public CTriporaView {
    Q_OBJECT
public:
    CClothesView(CTriporaDoc& doc, QWidget* parent);

    // The first showing: the stored chart with its type and wearer.
    void onInitialUpdate() override;

    // Shows chart 1 to 9 with its type and wearer, as a start with that chart stored does.
    void selectChart(int chart);

    QComboBox* typeList() const { return m_types; }
    // The button of kWearerMen, kWearerWomen or kWearerChildren.
    WearerButton* wearerButton(int wearer) const { return m_buttons[wearer]; }
    QLabel* heading() const { return m_heading; }
    QLabel* cupNote() const { return m_cupNote; }
    QLabel* guidelineNote() const { return m_note; }
    SizeChartWidget* chart() const { return m_chart; }
    int currentChart() const { return m_selection ? m_selection->chart() : 0; }

private:
    void showChart();

    ClothingCharts m_charts;
    std::optional<ClothingSelection> m_selection;
    bool m_loaded = false;
    QComboBox* m_types;
    std::array<WearerButton*, 3> m_buttons{};
    QLabel* m_heading;
    SizeChartWidget* m_chart;
    QLabel* m_note;
    QLabel* m_cupNote;
};

}  // namespace tripora
