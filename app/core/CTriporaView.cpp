#include "app/core/CTriporaView.h"

namespace tripora {

CTriporaView::CTriporaView(CTriporaDoc& doc, const QString& tabName, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_tabName(tabName) {
    setObjectName(tabName);
    m_doc.addView(this);
}

CTriporaView::~CTriporaView() { m_doc.removeView(this); }

}  // namespace tripora
