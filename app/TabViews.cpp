#include "app/TabViews.h"

#include "app/cities/CClocksView.h"
#include "app/converters/CClothesView.h"
#include "app/converters/CConversionView.h"
#include "app/converters/CCurrencyView.h"
#include "app/converters/CPhonesView.h"
#include "app/map/CMapView.h"
#include "app/packing/CPackingListView.h"

namespace tripora {

CTriporaView* createTabView(int tab, CTriporaDoc& doc, QWidget* parent) {
    switch (tab) {
        case 0: return new CClocksView(doc, parent);
        case 1: return new CMapView(doc, parent);
        case 2: return new CCurrencyView(doc, parent);
        case 3: return new CConversionView(doc, parent);
        case 4: return new CPhonesView(doc, parent);
        case 5: return new CClothesView(doc, parent);
        case 6: return new CPackingListView(doc, parent);
        default: return nullptr;  // the frame asks only for its seven tabs
    }
}

}  // namespace tripora
