// Reads the program's text tables: lines split by a line separator (CR LF unless told
// otherwise), fields split by one separator character (comma unless told otherwise).
//
// The reader walks the text in place and copies one field at a time. Its rules are
// those every table consumer relies on, quirks included:
//  - fields are not trimmed: a blank after a separator stays in the field;
//  - an empty field extracts nothing, so the current field keeps the previous field's
//    text, and nextField() reports false there, ending the walk over that line;
//  - a last line without its line separator loses its last field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tripora {

class TextTableReader final {
public:
    explicit TextTableReader(std::u16string text);
    TextTableReader(char16_t fieldSeparator, std::u16string text);
    TextTableReader(char16_t fieldSeparator, std::u16string lineSeparator, std::u16string text);

    // A reader over "LONG_STRING" table `id`; empty when the program has no such table.
    static TextTableReader forTable(unsigned id, char16_t fieldSeparator = u',');

    // Back to the start; extracts the first field. True when a field was extracted.
    bool reset();
    // A copy of the current field.
    std::u16string field() const { return m_field; }
    // Makes the next field of the same line current; false at the end of the line, or
    // on an empty field (the position is then unchanged or just past the separator).
    bool nextField();
    // Makes the first field of the next line current; false when there is none.
    bool nextLine();

    size_t position() const { return m_position; }
    bool empty() const { return m_text.empty(); }

private:
    enum class Stop { End, Field, Line };  // what ended a scan: the text, a field or a line separator
    Stop scan(size_t from, bool stopAtFieldSeparator, size_t* at) const;
    bool extract();

    std::u16string m_text;
    char16_t m_fieldSeparator;
    std::u16string m_lineSeparator;
    size_t m_position = 0;
    size_t m_length = 0;
    std::u16string m_field;
};

// The pass every seeding consumer makes over a table: each field of a line goes to
// onField with its index (0, 1, ...), then onLine completes the line. Lines with an
// empty field end at that field, as the reader does. An empty text (a table the
// program does not have) passes nothing.
// A field read as the C library's atoi and wcstod read it (leading blanks skipped,
// trailing text ignored, 0 when no number starts the field).
int32_t fieldToInt(const std::u16string& field);
double fieldToDouble(const std::u16string& field);

void readTable(TextTableReader& reader, const std::function<void(int index, const std::u16string& field)>& onField,
               const std::function<void()>& onLine);

}  // namespace tripora
