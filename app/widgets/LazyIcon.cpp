#include "app/widgets/LazyIcon.h"

#include <QPainter>

namespace tripora {

QIcon LazyIcon::of(std::function<QIcon()> make) { return QIcon(new LazyIcon(std::move(make))); }

const QIcon& LazyIcon::icon() {
    if (!m_icon) m_icon = m_make();
    return *m_icon;
}

void LazyIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize LazyIcon::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().actualSize(size, mode, state);
}

QPixmap LazyIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().pixmap(size, mode, state);
}

QPixmap LazyIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
    return icon().pixmap(size, scale, mode, state);
}

QList<QSize> LazyIcon::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return icon().availableSizes(mode, state);
}

QIconEngine* LazyIcon::clone() const {
    auto* copy = new LazyIcon(m_make);
    copy->m_icon = m_icon;
    return copy;
}

}  // namespace tripora
