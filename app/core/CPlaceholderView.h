// The view of a tab whose screen is not there yet: it shows the tab's name.
#pragma once

#include "app/core/CTriporaView.h"

namespace tripora {

class CPlaceholderView final : public CTriporaView {
    Q_OBJECT
public:
    CPlaceholderView(CTriporaDoc& doc, const QString& tabName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tripora
