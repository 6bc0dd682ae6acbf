// A tab view of the main frame: a widget that shares the one document and hears its hints.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "app/core/CTriporaDoc.h"

namespace tripora {

class CTriporaView : public QWidget, public DocumentView {
    Q_OBJECT
public:
    CTriporaView(CTriporaDoc& doc, const QString& tabName, QWidget* parent);
    ~CTriporaView() override;

    CTriporaDoc& document() const { return m_doc; }
    const QString& tabName() const { return m_tabName; }

    // Runs once, right after the frame created the view.
    virtual void onInitialUpdate() {}
    void onUpdate(DocumentView* sender, int hint, const CityHint* city) override {}
    // A menu command of the view's tab; false when the view does not handle it.
    virtual bool onCommand(int commandId) { return false; }
    // The New command while this view shows.
    virtual void onNewEntry() {}
    // The view starts or stops being the one that shows.
    virtual void onActivate(bool active) {}
    // A private message sent to the view, always on the interface thread (another
    // thread's send waits for the result): the end of an update (kMsgDownloadDone).
    virtual int64_t onMessage(uint32_t msg, uint64_t wparam, int64_t lparam) { return 0; }

private:
    CTriporaDoc& m_doc;
    QString m_tabName;
};

}  // namespace tripora
