/*
 * Decompresses one gzip stream through Crypto++'s Gunzip filter into a string. The filter writes
 * into a sink that throws as soon as the output would pass a byte cap. gunzip catches that throw,
 * stream errors and memory exhaustion alike, and turns each into an empty optional.
 */
#include "desktop/Gunzip.h"

#include <crypto++/filters.h>
#include <crypto++/gzip.h>

#include <new>

namespace tripora::desktop {

namespace {

struct OutputTooLarge {};

// Collects the decompressed bytes and refuses the first piece that would pass the cap.
class CappedSink final : public CryptoPP::Bufferless<CryptoPP::Sink> {
public:
    CappedSink(std::string* out, size_t cap) : m_out(out), m_cap(cap) {}

    size_t Put2(const CryptoPP::byte* inString, size_t length, int, bool) override {
        // The check compares against the room left rather than adding to the size, so a huge
        // length cannot overflow. Example: with a cap of 1000 and 990 bytes held, a 20-byte piece
        // throws and nothing of it is appended.
        if (length > m_cap - m_out->size()) throw OutputTooLarge{};
        m_out->append(reinterpret_cast<const char*>(inString), length);
        return 0;
    }

private:
    std::string* m_out;
    size_t m_cap;
};

}  // namespace

std::optional<std::string> gunzip(const uint8_t* data, size_t size, size_t maxOutput) {
    std::string out;
    try {
        CryptoPP::Gunzip unzipper(new CappedSink(&out, maxOutput));
        unzipper.Put(data, size);
        unzipper.MessageEnd();
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    } catch (const OutputTooLarge&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return out;
}

}  // namespace tripora::desktop
