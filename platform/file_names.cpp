// Names as the PC's file system takes them: it ignores trailing spaces and
// letter case, which a Linux folder does not.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

constexpr char32_t LATIN_CAPITALS_FIRST = 0xC0;  // A grave .. Thorn, less the times sign
constexpr char32_t LATIN_CAPITALS_LAST = 0xDE;
constexpr char32_t TIMES_SIGN = 0xD7;
constexpr char32_t SMALL_LETTER_OFFSET = 0x20;

// A letter as its small letter: ASCII and Latin-1, the letters of the code page's names.
char32_t small_letter(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') ||
        (c >= LATIN_CAPITALS_FIRST && c <= LATIN_CAPITALS_LAST && c != TIMES_SIGN))
        return c + SMALL_LETTER_OFFSET;
    return c;
}

// Whether two names are the same but for letter case; bytes that are not
// UTF-8 must be equal.
bool same_ignoring_case(const std::string& a, const std::string& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a.data());
    const auto* q = reinterpret_cast<const unsigned char*>(b.data());
    size_t i = 0, k = 0;
    while (i < a.size() && k < b.size()) {
        char32_t c = 0, d = 0;
        size_t m = decode_utf8(p + i, a.size() - i, c), n = decode_utf8(q + k, b.size() - k, d);
        if (m == 0 || n == 0) {
            if (p[i] != q[k])
                return false;
            i++;
            k++;
            continue;
        }
        if (small_letter(c) != small_letter(d))
            return false;
        i += m;
        k += n;
    }
    return i == a.size() && k == b.size();
}

// The one entry of folder whose name matches base ignoring case, or "".
std::string only_match(const std::string& folder, const std::string& base)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return "";
    std::string found;
    int matches = 0;
    while (dirent* entry = readdir(dir))
        if (same_ignoring_case(entry->d_name, base) && matches++ == 0)
            found = entry->d_name;
    closedir(dir);
    return matches == 1 ? found : "";
}

}  // namespace

bool pc_find_file(const char* name, char* path, size_t size)
{
    std::string typed = name;
    typed.erase(typed.find_last_not_of(' ') + 1);
    if (!pc_current_folder.empty() && !typed.empty() && typed[0] != '/')
        typed = pc_current_folder + "/" + typed;
    struct stat info;
    size_t slash = typed.rfind('/');
    std::string base = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (!base.empty() && base != "." && base != ".." && lstat(typed.c_str(), &info) != 0 && errno == ENOENT) {
        std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
        if (std::string match = only_match(folder, base); !match.empty())
            typed = folder + match;
    }
    if (typed.size() >= size)
        return false;
    std::memcpy(path, typed.c_str(), typed.size() + 1);
    return true;
}
