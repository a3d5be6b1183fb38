// Byte order marks at the start of text model files.
#include "tools/import/text_marks.h"

namespace {

constexpr const char UTF8_MARK[] = "\xEF\xBB\xBF";
constexpr size_t UTF8_MARK_BYTES = 3;
constexpr const char UTF16_LE_MARK[] = "\xFF\xFE";
constexpr const char UTF16_BE_MARK[] = "\xFE\xFF";
constexpr size_t UTF16_MARK_BYTES = 2;

// "solid" in UTF-16 of either byte order: an STL's ASCII opening word.
bool utf16_solid(const std::string& bytes)
{
    const std::string word = "solid";
    for (size_t zero_first : {0, 1}) {
        bool all = bytes.size() >= 2 * word.size();
        for (size_t i = 0; all && i < word.size(); i++)
            all = bytes[2 * i + zero_first] == '\0' && bytes[2 * i + 1 - zero_first] == word[i];
        if (all)
            return true;
    }
    return false;
}

bool starts_with(const std::string& bytes, const char* mark, size_t size) { return bytes.compare(0, size, mark) == 0; }

}  // namespace

bool drop_utf8_mark(const std::string& bytes, ModelFormat format, std::string& without)
{
    if (format == ModelFormat::glb || !starts_with(bytes, UTF8_MARK, UTF8_MARK_BYTES))
        return false;
    // A binary STL's header is any 80 bytes: only text that opens an ASCII STL is one.
    if (format == ModelFormat::stl && bytes.find_first_not_of(" \t\r\n", UTF8_MARK_BYTES) !=
                                          bytes.find("solid", UTF8_MARK_BYTES))
        return false;
    without = bytes.substr(UTF8_MARK_BYTES);
    return true;
}

bool is_utf16_text(const std::string& bytes, ModelFormat format, std::string& why)
{
    if (format == ModelFormat::glb)
        return false;
    bool marked = starts_with(bytes, UTF16_LE_MARK, UTF16_MARK_BYTES) || starts_with(bytes, UTF16_BE_MARK, UTF16_MARK_BYTES);
    std::string after = marked ? bytes.substr(UTF16_MARK_BYTES, 16) : bytes.substr(0, 16);
    // A binary STL may begin with any bytes; it is text only when it spells "solid".
    if (format == ModelFormat::stl ? !utf16_solid(after) : !marked)
        return false;
    why = "the file is UTF-16 text, which the import does not read (save it as UTF-8)";
    return true;
}
