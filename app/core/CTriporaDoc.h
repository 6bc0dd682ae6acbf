// The program's one document: on a new document it checks the version stamp (and
// clears stores of much older versions), writes the version values, and loads or seeds
// the stores: cities with their empty forecasts, currencies, the packing list.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

// Update hints the document broadcasts to every view after a change to the cities.
enum UpdateHint : int {
    kHintRepaint = 4097,
    kHintCityEdited = 4098,
    kHintCityDeleted = 4099,
    kHintAlarmChanged = 4100,
    kHintCityAdded = 4101,
};

// What a hint says about the city concerned.
struct CityHint {
    platform::RecordId recordId = platform::kNoRecord;
    uint16_t timeZoneIndex = 0;
    std::u16string name;
    int16_t mapX = 0;
    int16_t mapY = 0;
    bool nameChanged = false;
    bool zoneChanged = false;
};

// A view of the document: it hears every hint another view or the document sends.
class DocumentView {
public:
    virtual ~DocumentView() = default;
    virtual void onUpdate(DocumentView* sender, int hint, const CityHint* city) = 0;
};

inline constexpr char16_t kApplicationKey[] = u"Software\\Norvane\\Tripora\\Application";

class CTriporaDoc {
public:
    explicit CTriporaDoc(std::shared_ptr<platform::ObjectStore> store) : m_store(std::move(store)) {}
    virtual ~CTriporaDoc() = default;

    // The new-document step. Returns false only when the framework's base step fails.
    bool onNewDocument();

    const std::shared_ptr<platform::ObjectStore>& store() const { return m_store; }

    void addView(DocumentView* view);
    void removeView(DocumentView* view);
    // Sends the hint to every view but the sender.
    void updateAllViews(DocumentView* sender, int hint, const CityHint* city = nullptr);

    // What the last onNewDocument did, for the tools that report it.
    struct Seeded {
        bool upgraded = false;
        int cities = 0;
        int currencies = 0;
        int packingItems = 0;
        std::vector<std::u16string> failed;  // stores that could not be created; reported on stderr
        // Why a store could not be seeded (the store's reason, such as a read-only file or
        // a full disk). Empty when seeding succeeded or nothing needed it.
        std::string error;
    };
    const Seeded& seeded() const { return m_seeded; }

    // The service message that an update's worker left for the view that started it
    // (8-bit text, title and body as the server sent them). Handed over under a lock, so
    // the worker may set it while the interface thread looks.
    void setPendingMessage(std::optional<std::string> text);
    // Takes the pending message out (it is pending no more); nothing when none is.
    std::optional<std::string> takePendingMessageText();
    bool hasPendingMessage() const;

private:
    void upgradeStep();
    void writeMissingVersionValues();

    std::shared_ptr<platform::ObjectStore> m_store;
    Seeded m_seeded;
    std::vector<DocumentView*> m_views;
    mutable std::mutex m_pendingMutex;
    std::optional<std::string> m_pendingMessage;
};

}  // namespace tripora
