#include "app/TabViews.h"

#include "app/cities/CClocksView.h"
#include "app/converters/CClothesView.h"
#include "app/converters/CConversionView.h"
#include "app/converters/CCurrencyView.h"
#include "app/converters/CPhonesView.h"
#include "app/core/CPlaceholderView.h"
#include "app/map/CMapView.h"
#include "app/packing/CPackingListView.h"

namespace tripora {

CTriporaView* createTabView(int tab, CTriporaDoc& doc, QWidget* parent) {
    static const char* const kNames[] = {"Clocks", "Map", "Currency Converter", "Measurements Converter",
                                         "Dialing Prefixes", "Clothing Sizes", "Packing List"};
    if (tab == 0) return new CClocksView(doc, parent);
    if (tab == 1) return new CMapView(doc, parent);
    if (tab == 2) return new CCurrencyView(doc, parent);
    if (tab == 3) return new CConversionView(doc, parent);
    if (tab == 4) return new CPhonesView(doc, parent);
    if (tab == 5) return new CClothesView(doc, parent);
    if (tab == 6) return new CPackingListView(doc, parent);
    return new CPlaceholderView(doc, QString::fromUtf8(kNames[tab]), parent);
}

}  // namespace tripora
