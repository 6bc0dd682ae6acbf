// The program's one document: on a new document it checks the version stamp (and
// clears stores of much older versions), writes the version values, and loads or seeds
// the stores: cities with their empty forecasts, currencies, the packing list.
#pragma once

#include <memory>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

inline constexpr char16_t kApplicationKey[] = u"Software\\Norvane\\Tripora\\Application";

class CTriporaDoc {
public:
    explicit CTriporaDoc(std::shared_ptr<platform::ObjectStore> store) : m_store(std::move(store)) {}
    virtual ~CTriporaDoc() = default;

    // The new-document step. Returns false only when the framework's base step fails.
    bool onNewDocument();

    const std::shared_ptr<platform::ObjectStore>& store() const { return m_store; }

    // What the last onNewDocument did, for the tools that report it.
    struct Seeded {
        bool upgraded = false;
        int cities = 0;
        int currencies = 0;
        int packingItems = 0;
    };
    const Seeded& seeded() const { return m_seeded; }

private:
    void upgradeStep();
    void writeMissingVersionValues();

    std::shared_ptr<platform::ObjectStore> m_store;
    Seeded m_seeded;
};

}  // namespace tripora
