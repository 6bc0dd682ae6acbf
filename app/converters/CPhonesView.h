// The Dialing Prefixes tab: one of three tables (international prefixes, US and Canadian
// area codes) in a sortable list, and a Find field that selects the first name starting
// with what is typed. The rows and the rules are DialingTable's; the view keeps only the
// table shown ("Tab" under the Codes key).
#pragma once

#include "app/core/CTriporaView.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tripora {

class ReportList;

inline constexpr char16_t kCodesKey[] = u"Software\\Norvane\\Tripora\\Codes";

class CPhonesView final : public CTriporaView {
    Q_OBJECT
public:
    CPhonesView(CTriporaDoc& doc, QWidget* parent);

    // The first showing: the stored table, in table order.
    void onInitialUpdate() override;

    QComboBox* showList() const { return m_show; }
    QLineEdit* findField() const { return m_find; }
    ReportList* list() const { return m_list; }

signals:
    // The Find text matched no name: the program beeped.
    void beeped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadTable(int table);
    void find(const QString& text);

    bool m_loaded = false;
    QLabel* m_showLabel;
    QComboBox* m_show;
    QLabel* m_findLabel;
    QLineEdit* m_find;
    ReportList* m_list;
};

}  // namespace tripora
