// Records of the object store: ordered sets of typed properties with 16-bit ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tripora::platform {

enum class PropKind : uint8_t {
    String = 1,
    UInt32 = 2,
    UInt16 = 3,
    Int16 = 4,
    Double = 5,
    Bool = 6,
    Blob = 7,
};

using PropValue = std::variant<std::u16string, uint32_t, uint16_t, int16_t, double, bool, std::vector<uint8_t>>;

struct Property {
    uint16_t id = 0;
    PropValue value;

    PropKind kind() const { return static_cast<PropKind>(value.index() + 1); }
    bool operator==(const Property&) const = default;
};

// A record as read from or written to a database. The id is 0 until the record has
// been written or read.
class Record final {
public:
    uint32_t id() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }

    const std::vector<Property>& properties() const { return m_props; }
    void clear() { m_props.clear(); }

    // Sets the property, replacing one with the same id (in place) or appending.
    void set(uint16_t id, PropValue value);
    const Property* find(uint16_t id) const;
    bool remove(uint16_t id);

    // Typed reads; nullopt when the property is missing or of another kind.
    std::optional<std::u16string> string(uint16_t id) const;
    std::optional<uint32_t> uint32(uint16_t id) const;
    std::optional<uint16_t> uint16(uint16_t id) const;
    std::optional<int16_t> int16(uint16_t id) const;
    std::optional<double> real(uint16_t id) const;
    std::optional<bool> boolean(uint16_t id) const;
    std::optional<std::vector<uint8_t>> blob(uint16_t id) const;

    // The storage form: properties in order, each as id, kind and value, little-endian.
    std::vector<uint8_t> encode() const;
    // False (and an empty record) when the bytes are not a valid encoding.
    bool decode(const uint8_t* data, size_t size);

    bool operator==(const Record& other) const { return m_props == other.m_props; }

private:
    template <typename T>
    std::optional<T> get(uint16_t id) const {
        const Property* p = find(id);
        if (!p) return std::nullopt;
        if (const T* v = std::get_if<T>(&p->value)) return *v;
        return std::nullopt;
    }

    uint32_t m_id = 0;
    std::vector<Property> m_props;
};

}  // namespace tripora::platform
