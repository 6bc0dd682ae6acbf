// The views of the seven tabs, made when the frame first shows each tab.
#pragma once

#include "app/core/CTriporaView.h"

namespace tripora {

CTriporaView* createTabView(int tab, CTriporaDoc& doc, QWidget* parent);

}  // namespace tripora
