#include "app/core/TextTableReader.h"

#include <cstdlib>

#include "app/resources/Resources.h"
#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"

namespace tripora {

TextTableReader::TextTableReader(std::u16string text) : TextTableReader(u',', u"\r\n", std::move(text)) {}

TextTableReader::TextTableReader(char16_t fieldSeparator, std::u16string text)
    : TextTableReader(fieldSeparator, u"\r\n", std::move(text)) {}

TextTableReader::TextTableReader(char16_t fieldSeparator, std::u16string lineSeparator, std::u16string text)
    : m_text(std::move(text)), m_fieldSeparator(fieldSeparator), m_lineSeparator(std::move(lineSeparator)) {
    reset();
}

TextTableReader TextTableReader::forTable(unsigned id, char16_t fieldSeparator) {
    return TextTableReader(fieldSeparator, resources::loadLongString(id));
}

TextTableReader::Stop TextTableReader::scan(size_t from, bool stopAtFieldSeparator, size_t* at) const {
    for (size_t i = from; i < m_length; ++i) {
        const char16_t c = m_text[i];
        if (stopAtFieldSeparator && c == m_fieldSeparator) {
            *at = i;
            return Stop::Field;
        }
        if (!m_lineSeparator.empty() && c == m_lineSeparator[0] &&
            std::u16string_view(m_text).substr(i, m_lineSeparator.size()) == m_lineSeparator) {
            *at = i;
            return Stop::Line;
        }
    }
    *at = m_length;
    return Stop::End;
}

bool TextTableReader::extract() {
    size_t end;
    if (scan(m_position, true, &end) == Stop::End || end == m_position) return false;
    m_field.assign(m_text, m_position, end - m_position);
    return true;
}

bool TextTableReader::reset() {
    m_position = 0;
    m_length = m_text.size();
    return extract();
}

bool TextTableReader::nextField() {
    size_t at;
    if (scan(m_position + 1, true, &at) != Stop::Field) return false;
    m_position = at + 1;
    return extract();
}

bool TextTableReader::nextLine() {
    size_t at;
    if (scan(m_position, false, &at) != Stop::Line) return false;
    m_position = at + m_lineSeparator.size();
    if (m_position >= m_length) return false;
    extract();
    return true;
}

int32_t fieldToInt(const std::u16string& field) {
    const std::string narrow = text::narrowLatin1(field.substr(0, 64));
    return static_cast<int32_t>(std::strtol(narrow.c_str(), nullptr, 10));
}

double fieldToDouble(const std::u16string& field) {
    return text::parseCDouble(text::narrowLatin1(field.substr(0, 64))).value_or(0.0);
}

void readTable(TextTableReader& reader, const std::function<void(int, const std::u16string&)>& onField,
               const std::function<void()>& onLine) {
    if (reader.empty()) return;
    reader.reset();
    do {
        int index = 0;
        onField(index++, reader.field());
        while (reader.nextField()) onField(index++, reader.field());
        onLine();
    } while (reader.nextLine());
}

}  // namespace tripora
