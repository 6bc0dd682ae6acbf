#include "platform/objectstore/Record.h"

#include <cstring>

namespace tripora::platform {

namespace {

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos == m_size; }
    bool u8(uint8_t* v) {
        if (m_size - m_pos < 1) return false;
        *v = m_data[m_pos++];
        return true;
    }
    bool u16(uint16_t* v) {
        if (m_size - m_pos < 2) return false;
        *v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool u32(uint32_t* v) {
        if (m_size - m_pos < 4) return false;
        *v = 0;
        for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(m_data[m_pos + i]) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool bytes(size_t n, const uint8_t** p) {
        if (m_size - m_pos < n) return false;
        *p = m_data + m_pos;
        m_pos += n;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace

void Record::set(uint16_t id, PropValue value) {
    for (auto& p : m_props) {
        if (p.id == id) {
            p.value = std::move(value);
            return;
        }
    }
    m_props.push_back({id, std::move(value)});
}

const Property* Record::find(uint16_t id) const {
    for (const auto& p : m_props) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

bool Record::remove(uint16_t id) {
    for (auto it = m_props.begin(); it != m_props.end(); ++it) {
        if (it->id == id) {
            m_props.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<std::u16string> Record::string(uint16_t id) const { return get<std::u16string>(id); }
std::optional<uint32_t> Record::uint32(uint16_t id) const { return get<uint32_t>(id); }
std::optional<uint16_t> Record::uint16(uint16_t id) const { return get<uint16_t>(id); }
std::optional<int16_t> Record::int16(uint16_t id) const { return get<int16_t>(id); }
std::optional<double> Record::real(uint16_t id) const { return get<double>(id); }
std::optional<bool> Record::boolean(uint16_t id) const { return get<bool>(id); }
std::optional<std::vector<uint8_t>> Record::blob(uint16_t id) const { return get<std::vector<uint8_t>>(id); }

std::vector<uint8_t> Record::encode() const {
    size_t size = 0;
    for (const auto& p : m_props) {
        size += 7 + (p.kind() == PropKind::String ? 2 * std::get<std::u16string>(p.value).size()
                     : p.kind() == PropKind::Blob ? std::get<std::vector<uint8_t>>(p.value).size()
                                                  : 8);
    }
    std::vector<uint8_t> out;
    out.reserve(size);
    for (const auto& p : m_props) {
        putU16(out, p.id);
        out.push_back(static_cast<uint8_t>(p.kind()));
        switch (p.kind()) {
            case PropKind::String: {
                const auto& s = std::get<std::u16string>(p.value);
                putU32(out, static_cast<uint32_t>(s.size()));
                for (char16_t c : s) putU16(out, c);
                break;
            }
            case PropKind::UInt32: putU32(out, std::get<uint32_t>(p.value)); break;
            case PropKind::UInt16: putU16(out, std::get<uint16_t>(p.value)); break;
            case PropKind::Int16: putU16(out, static_cast<uint16_t>(std::get<int16_t>(p.value))); break;
            case PropKind::Double: {
                uint64_t bits;
                const double d = std::get<double>(p.value);
                std::memcpy(&bits, &d, 8);
                putU32(out, static_cast<uint32_t>(bits));
                putU32(out, static_cast<uint32_t>(bits >> 32));
                break;
            }
            case PropKind::Bool: out.push_back(std::get<bool>(p.value) ? 1 : 0); break;
            case PropKind::Blob: {
                const auto& b = std::get<std::vector<uint8_t>>(p.value);
                putU32(out, static_cast<uint32_t>(b.size()));
                out.insert(out.end(), b.begin(), b.end());
                break;
            }
        }
    }
    return out;
}

bool Record::decode(const uint8_t* data, size_t size) {
    // Decodes in place, so a record read again and again keeps its buffers.
    m_props.clear();
    Reader r(data, size);
    std::vector<Property>& props = m_props;
    auto fail = [&] {
        m_props.clear();
        return false;
    };
    while (!r.atEnd()) {
        Property p;
        uint8_t kind;
        if (!r.u16(&p.id) || !r.u8(&kind)) return fail();
        switch (static_cast<PropKind>(kind)) {
            case PropKind::String: {
                uint32_t n;
                const uint8_t* chars;
                if (!r.u32(&n) || !r.bytes(size_t{n} * 2, &chars)) return fail();
                std::u16string s(n, u'\0');
                for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(chars[2 * i] | (chars[2 * i + 1] << 8));
                p.value = std::move(s);
                break;
            }
            case PropKind::UInt32: {
                uint32_t v;
                if (!r.u32(&v)) return fail();
                p.value = v;
                break;
            }
            case PropKind::UInt16: {
                uint16_t v;
                if (!r.u16(&v)) return fail();
                p.value = v;
                break;
            }
            case PropKind::Int16: {
                uint16_t v;
                if (!r.u16(&v)) return fail();
                p.value = static_cast<int16_t>(v);
                break;
            }
            case PropKind::Double: {
                uint32_t lo, hi;
                if (!r.u32(&lo) || !r.u32(&hi)) return fail();
                const uint64_t bits = (static_cast<uint64_t>(hi) << 32) | lo;
                double d;
                std::memcpy(&d, &bits, 8);
                p.value = d;
                break;
            }
            case PropKind::Bool: {
                uint8_t v;
                if (!r.u8(&v)) return fail();
                p.value = v != 0;
                break;
            }
            case PropKind::Blob: {
                uint32_t n;
                const uint8_t* b;
                if (!r.u32(&n) || !r.bytes(n, &b)) return fail();
                p.value = std::vector<uint8_t>(b, b + n);
                break;
            }
            default: return fail();
        }
        props.push_back(std::move(p));
    }
    return true;
}

}  // namespace tripora::platform
