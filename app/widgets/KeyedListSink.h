// A keyed list as the stores fill it: each inserted row keeps the store's value (the
// record id) under its key, so the stores' list operations can fill the editors' lists.
#pragma once

#include <QString>

#include "app/widgets/KeyedList.h"
#include "app/widgets/ListSink.h"

namespace tripora {

class KeyedListSink final : public ListSink {
public:
    explicit KeyedListSink(KeyedList& list) : m_list(list) {}

    void clear() override { m_list.deleteAllRows(); }
    int count() const override { return m_list.rowCount(); }
    bool insert(int position, const std::u16string& text, uint32_t data) override {
        return m_list.insertRow(position, QString::fromStdU16String(text), data) >= 0;
    }
    uint32_t data(int position) const override { return m_list.valueOfRow(position); }
    void select(int position) override { m_list.selectRow(position); }

private:
    KeyedList& m_list;
};

}  // namespace tripora
