// TpCity: the cities, sorted by name (and by country), seeded once from table 170.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "shared/CityRecord.h"
#include "platform/objectstore/ObjectStore.h"

namespace tripora {

class CityStore final {
public:
    // Opens TpCity in name order; not open when the database does not exist.
    explicit CityStore(std::shared_ptr<platform::ObjectStore> store);

    bool isOpen() const { return m_db.isOpen(); }
    platform::Database& database() { return m_db; }

    std::optional<CityRecord> read(platform::RecordId id);
    // The first city whose name equals `name` exactly; 0 when none.
    platform::RecordId findByName(std::u16string_view name);
    platform::RecordId add(const CityRecord& city);
    bool update(platform::RecordId id, const CityRecord& city);
    bool remove(platform::RecordId id);
    void forEach(const std::function<void(platform::RecordId, const CityRecord&)>& visit);

    // Creates and fills TpCity from table 170 when it does not exist, with one empty
    // TpWeather record per city that has a weather code; all in one transaction.
    // Returns the number of cities added (0 when the store existed or the table is missing).
    static int seedIfMissing(const std::shared_ptr<platform::ObjectStore>& store);

private:
    std::shared_ptr<platform::ObjectStore> m_store;
    platform::Database m_db;
};

}  // namespace tripora
