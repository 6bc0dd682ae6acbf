// An icon that is made the first time it is drawn or measured, not when it is asked for:
// a widget that takes an icon it may never show (the menu bar's overflow button) then
// costs nothing at start-up, where making the icon would read picture files and load
// Qt's picture-format plugins.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <functional>
#include <optional>

namespace tripora {

class LazyIcon final : public QIconEngine {
public:
    // An icon that `make` gives when the icon is first used.
    static QIcon of(std::function<QIcon()> make);

    explicit LazyIcon(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override { return QStringLiteral("LazyIcon"); }
    QIconEngine* clone() const override;
    bool isNull() override { return icon().isNull(); }

private:
    const QIcon& icon();

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

}  // namespace tripora
