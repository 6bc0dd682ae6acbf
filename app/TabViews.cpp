#include "app/TabViews.h"

#include "app/cities/CClocksView.h"
#include "app/core/CPlaceholderView.h"
#include "app/packing/CPackingListView.h"

namespace tripora {

CTriporaView* createTabView(int tab, CTriporaDoc& doc, QWidget* parent) {
    static const char* const kNames[] = {"Clocks", "Map", "Currency Converter", "Measurements Converter",
                                         "Dialing Prefixes", "Clothing Sizes", "Packing List"};
    if (tab == 0) return new CClocksView(doc, parent);
    if (tab == 6) return new CPackingListView(doc, parent);
    return new CPlaceholderView(doc, QString::fromUtf8(kNames[tab]), parent);
}

}  // namespace tripora
