#include "app/resources/Resources.h"

#include "app/resources/EmbeddedFile.h"
#include "platform/text/Utf.h"

namespace tripora::resources {

extern const EmbeddedFile kLongStrings[];
extern const EmbeddedFile kStrings[];

namespace {
const EmbeddedFile* find(const EmbeddedFile* list, unsigned id) {
    for (const EmbeddedFile* f = list; f->bytes; ++f) {
        if (f->id == id) return f;
    }
    return nullptr;
}
}  // namespace

std::optional<std::string_view> longStringData(unsigned id) {
    const EmbeddedFile* f = find(kLongStrings, id);
    if (!f) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(f->bytes), f->size);
}

std::u16string loadLongString(unsigned id) {
    const auto data = longStringData(id);
    if (!data) return {};
    return text::widenLatin1(data->substr(0, data->find('\0')));
}

std::u16string loadString(unsigned id) {
    const EmbeddedFile* f = find(kStrings, id);
    if (!f) return {};
    // String files are UTF-8 text.
    return text::fromUtf8(std::string_view(reinterpret_cast<const char*>(f->bytes), f->size));
}

}  // namespace tripora::resources
