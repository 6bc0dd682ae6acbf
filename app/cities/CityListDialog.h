// The city list ("Edit Cities..." on the Tools menu of the clocks and the map): every
// city of TpCity with its standard GMT offset in whole hours and whether its zone keeps
// daylight saving time. A tap on a row edits that city in City Details, "New" adds one.
// Each change is written to TpCity at once and told to every view of the document
// (city edited, deleted or added), so the clocks and the map follow.
#pragma once

#include <map>

#include <QDialog>

#include "app/cities/CityStore.h"

class QPushButton;

namespace tripora {

class CTriporaDoc;
class DocumentView;
class KeyedList;

class CityListDialog : public QDialog {
    Q_OBJECT
public:
    // The list's columns.
    enum Column { kCityColumn = 0, kGmtColumn = 1, kDstColumn = 2 };

    // Lists the cities of the document's store, sorted by name without regard to case.
    // Hints go out to the document's views with `sender` as their sender.
    CityListDialog(CTriporaDoc& doc, DocumentView* sender, QWidget* parent = nullptr);

    // Runs the list modally until "Done".
    static void run(CTriporaDoc& doc, DocumentView* sender, QWidget* parent = nullptr);

    KeyedList* list() const { return m_list; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* newButton() const { return m_new; }

private:
    int addRow(platform::RecordId id, const CityRecord& city);
    void showRow(int row, const CityRecord& city);
    void editRow(int row);
    void addCity();

    // A zone's "GMT" and "DST" texts.
    struct ZoneColumns {
        QString gmt;
        QString dst;
    };
    static ZoneColumns zoneColumns(uint16_t zoneIndex, int year);

    CTriporaDoc& m_doc;
    DocumentView* m_sender;
    int m_year;  // the device's current year, whose zone rules the columns show
    std::map<uint16_t, ZoneColumns> m_zoneColumns;
    CityStore m_cities;
    KeyedList* m_list;
    QPushButton* m_done;
    QPushButton* m_new;
};

}  // namespace tripora
