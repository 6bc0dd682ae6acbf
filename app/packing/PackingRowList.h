// The list of the packing list's rows: a check-box column and the description, whole-row
// selection, no header. A tap reports the row and whether it hit the check-box column;
// releasing Enter reports itself. An empty list draws the lines it was given, centred one
// under the other from the given distance below its top.
#pragma once

#include <QStringList>
#include <QTreeView>

namespace tripora {

class PackingRowModel;

class PackingRowList final : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kCheckColumnWidth = 20;
    static constexpr int kDescriptionWidth = 195;

    explicit PackingRowList(PackingRowModel* model, QWidget* parent = nullptr);

    void setEmptyText(const QStringList& lines, int top);
    const QStringList& emptyLines() const { return m_emptyLines; }
    // Whether the last painting drew the empty-list lines.
    bool emptyTextDrawn() const { return m_emptyDrawn; }

    // The first selected row, -1 when none.
    int selectedRow() const;
    // The rectangle of a row's cell in viewport coordinates, for taps.
    QRect cellRect(int row, int column) const;

signals:
    void rowTapped(int row, bool onCheckBox);
    void enterReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QStringList m_emptyLines;
    int m_emptyTop = 0;
    bool m_emptyDrawn = false;
};

}  // namespace tripora
