// "dir *.v10 /w/p", done by the program itself: the V10 files of the
// current folder in the wide form, a screenful at a time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/code_page.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

constexpr int FIELD_WIDTH = 16;
constexpr int FIELDS_PER_LINE = 5;
constexpr int LINES_PER_PAGE = TEXT_ROWS - 2;  // room for the pause line
constexpr const char* PAUSE_TEXT = "Press any key to continue . . .";
constexpr const char* EXTENSION = ".v10";
constexpr int KEY_EXTENDED = 0;  // a key without a character: 0, then its scan code

// Lines written since the last pause; counted by write_line.
int lines_on_page;

void write_line(const std::string& line)
{
    if (lines_on_page == LINES_PER_PAGE) {
        run_pause();
        lines_on_page = 0;
    }
    pc_console_write((line + "\n").c_str());
    lines_on_page++;
}

bool has_v10_extension(const char* name)
{
    size_t n = std::strlen(name), e = std::strlen(EXTENSION);
    return n > e && strcasecmp(name + n - e, EXTENSION) == 0;
}

// The folder listed, as opendir and stat take it.
std::string listed_folder() { return pc_current_folder.empty() ? "." : pc_current_folder; }

bool is_file(const std::string& name)
{
    struct stat info;
    return stat((listed_folder() + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The whole path of the folder listed, as the listing's heading shows it.
bool folder_path(std::vector<char>& path)
{
    if (pc_current_folder.empty())
        return getcwd(path.data(), path.size()) != nullptr;
    char* whole = realpath(pc_current_folder.c_str(), nullptr);
    if (!whole)
        return false;
    std::string text = whole;
    std::free(whole);
    if (text.size() >= path.size())
        return false;
    std::memcpy(path.data(), text.c_str(), text.size() + 1);
    return true;
}

bool before(const std::string& a, const std::string& b)
{
    int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// A name as the screen shows it, one code page code for each character.
std::string shown_name(const std::string& name) { return code_page_text(name.data(), name.size()); }

}  // namespace

int run_pause()
{
    pc_console_write(PAUSE_TEXT);
    if (pc_read_key() == KEY_EXTENDED)
        pc_read_key();  // the whole key: its scan code must not reach what follows
    pc_console_write("\n");
    return 0;
}

int run_directory_listing()
{
    std::vector<char> cwd(4096);
    DIR* dir = nullptr;
    if (!folder_path(cwd) || (dir = opendir(listed_folder().c_str())) == nullptr)
        return 1;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (has_v10_extension(entry->d_name) && is_file(entry->d_name))
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), before);
    for (std::string& name : names)
        name = shown_name(name);

    lines_on_page = 0;
    write_line("");
    write_line(" Directory of " + shown_name(cwd.data()));
    write_line("");
    std::string line;
    int fields = 0;
    for (const std::string& name : names) {
        int width = static_cast<int>((name.size() / FIELD_WIDTH + 1) * FIELD_WIDTH);
        int needed = width / FIELD_WIDTH;
        if (fields > 0 && fields + needed > FIELDS_PER_LINE) {
            write_line(line.substr(0, line.find_last_not_of(' ') + 1));
            line.clear();
            fields = 0;
        }
        line += name + std::string(width - name.size(), ' ');
        fields += needed;
    }
    if (!line.empty())
        write_line(line.substr(0, line.find_last_not_of(' ') + 1));
    char closing[64];
    std::snprintf(closing, sizeof closing, "%10zu file(s)", names.size());
    write_line(closing);
    return 0;
}
