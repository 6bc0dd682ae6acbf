#include "app/cities/CityStore.h"

#include "app/core/TextTableReader.h"
#include "app/resources/Resources.h"
#include "shared/WeatherStore.h"

namespace tripora {

namespace {
using platform::Record;
using platform::RecordId;
using platform::SortSpec;

const SortSpec kByName{platform::PropKind::String, kPropCityName, 0};
const SortSpec kByCountry{platform::PropKind::String, kPropCountry, 0};
constexpr unsigned kCityTable = 170;

std::u16string trimBlanks(const std::u16string& s) {
    const size_t first = s.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}
}  // namespace

CityStore::CityStore(std::shared_ptr<platform::ObjectStore> store) : m_store(std::move(store)) {
    if (m_store) m_db.open(m_store, kCityDatabase, &kByName);
}

std::optional<CityRecord> CityStore::read(RecordId id) {
    Record r;
    if (id == platform::kNoRecord || !m_db.seekToRecord(id) || !m_db.readCurrent(r)) return std::nullopt;
    return CityRecord::fromRecord(r);
}

RecordId CityStore::findByName(std::u16string_view name) {
    return m_db.seekValueFirst({kPropCityName, std::u16string(name)});
}

RecordId CityStore::add(const CityRecord& city) { return m_db.write(city.toRecord(), platform::WriteMode::Add); }

bool CityStore::update(RecordId id, const CityRecord& city) {
    return m_db.seekToRecord(id) && m_db.write(city.toRecord(), platform::WriteMode::Replace) != 0;
}

bool CityStore::remove(RecordId id) { return id != platform::kNoRecord && m_db.deleteRecord(id); }

void CityStore::forEach(const std::function<void(RecordId, const CityRecord&)>& visit) {
    Record r;
    for (RecordId id = m_db.seekToIndex(0); id; id = m_db.seekNext()) {
        if (m_db.readCurrent(r)) visit(id, CityRecord::fromRecord(r));
    }
}

int CityStore::seedIfMissing(const std::shared_ptr<platform::ObjectStore>& store) {
    if (!store || store->exists(kCityDatabase)) return 0;
    if (!resources::longStringData(kCityTable)) return 0;
    platform::ObjectStore::Transaction tx(*store);
    WeatherStore weather(store);
    if (!store->create(kCityDatabase, kCityDatabaseType, {kByName, kByCountry})) return 0;
    platform::Database cities;
    if (!cities.open(store, kCityDatabase, &kByName) || !weather.isOpen()) return 0;

    int added = 0;
    CityRecord city;  // reused from line to line, as the table's short lines rely on
    auto reader = TextTableReader::forTable(kCityTable, u'\t');
    readTable(
        reader,
        [&](int index, const std::u16string& field) {
            switch (index) {
                case 0: city.name = field; break;
                case 1: city.country = field; break;
                case 2: city.timeZoneIndex = static_cast<uint16_t>(fieldToInt(field)); break;
                case 3: city.longitude = static_cast<int16_t>(fieldToInt(field)); break;
                case 4:
                    city.latitude = static_cast<int16_t>(fieldToInt(field));
                    city.computeMapPosition();
                    city.weatherCode.clear();
                    break;
                case 5: {
                    const std::u16string code = trimBlanks(field);
                    if (!code.empty()) {
                        city.weatherCode = code;
                        WeatherRecord empty;
                        empty.setCityCode(code);
                        weather.add(empty);
                    }
                    break;
                }
                default: break;
            }
        },
        [&] {
            if (cities.write(city.toRecord(), platform::WriteMode::Add) != platform::kNoRecord) ++added;
        });
    return tx.commit() ? added : 0;
}

}  // namespace tripora
