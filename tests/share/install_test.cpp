// The installed program: what `cmake --install` puts where, the manual
// pages, the desktop entry, the icons and the version the programs print.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <png.h>
#include <sstream>
#include <string>
#include <vector>

#include "media/png.h"
#include "platform/pc.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// What an install holds, relative to its prefix.
const std::vector<std::string> INSTALLED_FILES = {
    "bin/skyroam",
    "bin/v10",
    "share/applications/skyroam.desktop",
    "share/doc/skyroam/LICENSE",
    "share/doc/skyroam/README.md",
    "share/icons/hicolor/128x128/apps/skyroam.png",
    "share/icons/hicolor/16x16/apps/skyroam.png",
    "share/icons/hicolor/22x22/apps/skyroam.png",
    "share/icons/hicolor/24x24/apps/skyroam.png",
    "share/icons/hicolor/256x256/apps/skyroam.png",
    "share/icons/hicolor/32x32/apps/skyroam.png",
    "share/icons/hicolor/48x48/apps/skyroam.png",
    "share/icons/hicolor/64x64/apps/skyroam.png",
    "share/man/man1/v10.1",
    "share/man/man6/skyroam.6",
    "share/skyroam/city.v10",
};

// The documents installed with the README: it and the pages of docs/.
std::vector<std::string> documents()
{
    std::vector<std::string> names{"README.md"};
    for (const auto& entry : fs::directory_iterator(SOURCE_DIR "/docs"))
        if (entry.path().extension() == ".md")
            names.push_back("docs/" + entry.path().filename().string());
    // Directory order is unspecified, so sorting makes the list the same on each run. README.md
    // stays first, since capitals sort before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

// The documents and what they show or link to in docs/ (pictures, other
// pages), as paths under the source folder: what is installed with them.
std::vector<std::string> installed_documents()
{
    std::vector<std::string> files;
    for (const std::string& name : documents()) {
        files.push_back(name);
        std::string text = test::read_file(std::string(SOURCE_DIR "/") + name);
        // Links are relative to the page that holds them: "a.png" in docs/x.md means docs/a.png,
        // while the README already writes "docs/a.png".
        std::string folder = name.rfind("docs/", 0) == 0 ? "docs/" : "";
        for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 1)) {
            // Takes the text between "](" and the next ")": "[a](docs/x.md#top)" gives
            // "docs/x.md#top", and the next line cuts it to "docs/x.md".
            std::string target = text.substr(at + 2, text.find(')', at) - at - 2);
            target = target.substr(0, target.find('#'));
            // An empty target was a bare "#section" link within the page. Web addresses and paths
            // that climb out of docs/ are not installed with the documents.
            if (target.empty() || target.find("://") != std::string::npos || target.rfind("../", 0) == 0)
                continue;
            // A README link to something outside docs/ is left out here. A page can enter the list
            // twice, by its own name and through a link, so callers must expect duplicates.
            if ((folder + target).rfind("docs/", 0) == 0)
                files.push_back(folder + target);
        }
    }
    return files;
}

// The icon sizes of the hicolor theme that desktops ask for.
constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The frame is shown 4:3: a square of it is all 200 rows by the middle 240
// of its 320 columns.
constexpr int SQUARE_WIDTH = 240;
// (320 - 240) / 2 = 40, so the square covers frame columns 40 to 279.
constexpr int SQUARE_LEFT = (GRAPHICS_WIDTH - SQUARE_WIDTH) / 2;

// The sections every manual page has, in this order.
const std::vector<std::string> PAGE_SECTIONS = {"NAME",  "SYNOPSIS",    "DESCRIPTION", "ENVIRONMENT",
                                                "FILES", "EXIT STATUS", "EXAMPLES"};

// The outcome of one install. Tests assert result.status first, because the files under root are
// complete only after a successful run.
struct Install {
    std::string destdir;  // the folder installed into
    std::string root;     // destdir + prefix: where the files are
    test::RunResult result;
};

// `cmake --install` of this build into a fresh folder, as a packager does.
Install install_with_prefix(const std::string& prefix)
{
    Install install;
    install.destdir = test::make_temp_dir();
    install.root = install.destdir + prefix;
    // DESTDIR is put in front of the prefix when files are copied but is not part of it. The files
    // land in the temporary folder, while paths written into them still start with the bare
    // prefix.
    install.result = test::run({CMAKE_BINARY, "--install", BUILD_DIR, "--prefix", prefix}, BUILD_DIR,
                               {"DESTDIR=" + install.destdir});
    return install;
}

// Every file and link under root, relative to it, sorted.
std::vector<std::string> files_under(const std::string& root)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The "Key=value" lines of a desktop entry.
std::vector<std::pair<std::string, std::string>> desktop_keys(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (size_t equals = line.find('='); equals != std::string::npos && line[0] != '#')
            keys.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    return keys;
}

// The value of the first line with this key, whatever group it stands in. A missing key gives "(no
// Exec)" or the like, so a failed comparison names what was absent.
std::string desktop_value(const std::string& text, const std::string& key)
{
    for (const auto& [k, v] : desktop_keys(text))
        if (k == key)
            return v;
    return "(no " + key + ")";
}

// The text of one section of a manual page source, up to the next .SH.
std::string page_section(const std::string& page, const std::string& name)
{
    // The line end is part of the search, so a heading that merely begins with the name does not
    // match. The returned text starts with the heading itself, which makes it non-empty for a
    // section without a body.
    size_t start = page.find(".SH " + name + "\n");
    if (start == std::string::npos)
        return "";
    size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Compares the whole installed tree with one sorted list, so a file too many fails as surely as a
// missing one.
TEST(Install, PutsExactlyTheExpectedFilesUnderThePrefix)
{
    Install install = install_with_prefix("/usr/local");
    ASSERT_EQ(install.result.status, 0) << install.result.out << install.result.err;
    std::vector<std::string> expected;
    for (const std::string& f : INSTALLED_FILES)
        expected.push_back("usr/local/" + f);
    // Despite the name, this holds the documents themselves as well as the pictures and pages they
    // link to.
    std::vector<std::string> pictures = installed_documents();
    ASSERT_FALSE(pictures.empty());
    for (const std::string& picture : pictures)
        expected.push_back("usr/local/share/doc/skyroam/" + picture);
    std::sort(expected.begin(), expected.end());
    // README.md is in both sources, and a page may be linked from several documents. unique only
    // drops equal neighbours, hence the sort before it.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    // Lists from destdir rather than root, so a file installed outside the prefix shows up too.
    // That is why the expected names begin with "usr/local/".
    EXPECT_EQ(files_under(install.destdir), expected);
    for (const char* program : {"bin/skyroam", "bin/v10"}) {
        // The execute bit for others is what lets a user who is neither the owner nor in the group
        // start the program.
        fs::perms perms = fs::status(install.root + "/" + program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    EXPECT_EQ(test::read_file(install.root + "/share/skyroam/city.v10"),
              test::read_file(SOURCE_DIR "/data/city.v10"));
}

// The menu starts the viewer in the folder of the bundled city, wherever
// the prefix is.
TEST(Install, DesktopEntryStartsTheInstalledViewerInTheCityFolder)
{
    // Two prefixes show that the entry's paths follow the --prefix given at install time and are
    // not fixed when the build is configured.
    for (const std::string prefix : {"/usr/local", "/opt/skyroam"}) {
        SCOPED_TRACE(prefix);
        Install install = install_with_prefix(prefix);
        ASSERT_EQ(install.result.status, 0) << install.result.out << install.result.err;
        std::string entry = install.root + "/share/applications/skyroam.desktop";
        test::RunResult check = test::run({DESKTOP_FILE_VALIDATE, entry}, BUILD_DIR, {});
        EXPECT_EQ(check.status, 0) << "desktop-file-validate (" DESKTOP_FILE_VALIDATE ") failed:\n"
                                   << check.out << check.err;
        // The validator can print warnings or hints and still exit with 0, so its output has to be
        // empty as well.
        EXPECT_EQ(check.out + check.err, "") << "desktop-file-validate has remarks";

        std::string text = test::read_file(entry);
        // The entry must name the final place: for /opt/skyroam that is /opt/skyroam/bin/skyroam,
        // without the temporary folder in front.
        EXPECT_EQ(desktop_value(text, "Exec"), prefix + "/bin/skyroam");
        EXPECT_EQ(desktop_value(text, "Path"), prefix + "/share/skyroam");
        EXPECT_EQ(desktop_value(text, "Icon"), "skyroam");
        EXPECT_EQ(desktop_value(text, "Terminal"), "false");
        // Here destdir is put back in front, to reach the staged copies of the files the entry
        // names.
        EXPECT_TRUE(fs::is_regular_file(install.destdir + desktop_value(text, "Path") + "/city.v10"));
        EXPECT_TRUE(fs::is_regular_file(install.destdir + desktop_value(text, "Exec")));
    }
}

// Started in the installed city folder the viewer lists the city, loads it
// and flies.
TEST(Install, InstalledViewerFliesTheInstalledCity)
{
    Install install = install_with_prefix("/usr/local");
    ASSERT_EQ(install.result.status, 0) << install.result.out << install.result.err;
    std::string work = test::make_temp_dir();
    test::write_file(work + "/flight.replay", "13 0 0\n- 20 -60\n- 0 0\n- 0 0\n");
    // The viewer runs from inside the installed city folder, while the replay and the frames it
    // writes stay in the separate work folder.
    test::RunResult flight =
        test::run({install.root + "/bin/skyroam"}, install.root + "/share/skyroam",
                  {"SKYROAM_HOST=headless", "SKYROAM_REPLAY=" + work + "/flight.replay", "SKYROAM_FRAMES=" + work},
                  "city.v10\n");
    EXPECT_EQ(flight.status, 0) << flight.err;
    EXPECT_NE(flight.out.find("Directory of " + install.root + "/share/skyroam"), std::string::npos) << flight.out;
    // The line ends on both sides make the name stand on a line of its own, so a longer name or a
    // mention within a sentence does not count.
    EXPECT_NE(flight.out.find("\ncity.v10\n"), std::string::npos) << flight.out;
    EXPECT_EQ(flight.out.find("Cannot open"), std::string::npos) << flight.out;
    std::vector<std::string> frames = test::read_frames(work);
    // This has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_GT(test::lit_pixels(frames.back()), 10000u);
}

// Runs each installed page through two formatters, mandoc and groff, then checks in the page
// source that the sections exist and come in the order of PAGE_SECTIONS.
TEST(ManualPages, RenderWithoutWarningsAndHaveTheUsualSections)
{
    Install install = install_with_prefix("/usr/local");
    ASSERT_EQ(install.result.status, 0) << install.result.out << install.result.err;
    for (const char* name : {"man6/skyroam.6", "man1/v10.1"}) {
        SCOPED_TRACE(name);
        std::string page = install.root + "/share/man/" + name;
        test::RunResult lint = test::run({MANDOC, "-T", "lint", "-W", "style", page}, BUILD_DIR, {});
        EXPECT_EQ(lint.status, 0) << "mandoc (" MANDOC ") failed:\n" << lint.out << lint.err;
        EXPECT_EQ(lint.out + lint.err, "");
        // -z drops the formatted page and -ww turns on groff's warnings. They go to the error
        // output without making the run fail, so that output is checked besides the status.
        test::RunResult groff = test::run({GROFF, "-ww", "-man", "-Tutf8", "-z", page}, BUILD_DIR, {});
        EXPECT_EQ(groff.status, 0) << "groff (" GROFF ") failed:\n" << groff.err;
        EXPECT_EQ(groff.err, "");

        std::string text = test::read_file(page);
        size_t last = 0;
        for (const std::string& section : PAGE_SECTIONS) {
            std::string body = page_section(text, section);
            EXPECT_NE(body, "") << "no section " << section;
            // The body begins with its own heading, so its position is the heading's. A missing
            // section has an empty body, which find places at 0: it is then also reported as out
            // of order if an earlier section was found further down.
            size_t at = text.find(body);
            EXPECT_GE(at, last) << section << " is out of order";
            last = at;
        }
    }
}

// Every variable in the tables of the README and its pages is in the
// manual page's ENVIRONMENT and in the viewer's --help.
TEST(ManualPages, ViewerPageAndUsageNameEveryVariableOfTheDocuments)
{
    std::string environment = page_section(test::read_file(SOURCE_DIR "/share/skyroam.6"), "ENVIRONMENT");
    test::RunResult help = test::run({SKYROAM_BINARY, "--help"}, BUILD_DIR, {});
    ASSERT_EQ(help.status, 0);
    const std::string row = "| `SKYROAM_";
    int variables = 0;
    for (const std::string& name : documents()) {
        std::istringstream text(test::read_file(std::string(SOURCE_DIR "/") + name));
        for (std::string line; std::getline(text, line);)
            if (line.compare(0, row.size(), row) == 0) {
                // The name starts at column 3, after the bar, the space and the backquote, and
                // ends at the first character that is neither a capital nor an underscore. In "|
                // `SKYROAM_HOST` |" that is column 15, so 15 - 3 = 12 characters are taken.
                std::string variable = line.substr(3, line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", 3) - 3);
                variables++;
                EXPECT_NE(environment.find(variable), std::string::npos) << variable << " is not in skyroam.6";
                EXPECT_NE(help.out.find(variable), std::string::npos) << variable << " is not in skyroam --help";
            }
    }
    // Without this floor the test would pass with nothing checked if the tables changed their
    // layout. It counts table rows, so a variable listed twice counts twice.
    EXPECT_GE(variables, 9);
}

// Every link of the README and its pages leads to a file of the tree, and
// every page of docs/ is one click from the README.
TEST(Documents, LinksLeadToFilesAndTheReadmeReachesEveryPage)
{
    std::string readme = test::read_file(SOURCE_DIR "/README.md");
    std::vector<std::string> all = documents();
    // This page is not among the installed documents, but its links are checked and the README
    // must link to it like the others.
    all.push_back("bench/README.md");
    for (const std::string& name : all) {
        std::string text = test::read_file(std::string(SOURCE_DIR "/") + name);
        // For README.md the parent path is empty, so the folder is the source folder itself.
        fs::path folder = fs::path(SOURCE_DIR) / fs::path(name).parent_path();
        for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 1)) {
            std::string target = text.substr(at + 2, text.find(')', at) - at - 2);
            target = target.substr(0, target.find('#'));
            // Links starting with "../" are followed here, unlike in installed_documents, since
            // the file system resolves them from the page's folder.
            if (target.empty() || target.find("://") != std::string::npos)
                continue;
            EXPECT_TRUE(fs::exists(folder / target)) << name << " links to " << target;
        }
        if (name != "README.md") {
            // The closing parenthesis is left out of the search, so a link to a section,
            // "](docs/x.md#top)", also counts.
            EXPECT_NE(readme.find("](" + name), std::string::npos) << name << " is not linked from the README";
        }
    }
}

// A decoded picture: rows from top to bottom without padding, three bytes a pixel, so rgb holds
// width * height * 3 bytes.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Reads a PNG through libpng's simplified interface, which converts whatever pixel format the file
// has to 8-bit RGB. On failure it returns false with libpng's message in error, and image may be
// partly filled.
bool read_rgb_png(const std::string& path, RgbImage& image, std::string& error)
{
    png_image png{};
    // libpng refuses the structure unless the version is set and the rest is zero, which the
    // braces above see to.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // The format has to be set between the two calls: the first fills in the file's own format,
    // and PNG_IMAGE_SIZE and the second call go by this field. The row stride of 0 passed below
    // means rows packed without gaps.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        error = png.message;
        return false;
    }
    return true;
}

// Each icon is the square middle of the city frame the viewer draws from
// the icon's camera: every icon pixel lies within the colours of the frame
// pixels it covers.
TEST(Icons, AreTheCityPictureAtEverySize)
{
    Install install = install_with_prefix("/usr/local");
    ASSERT_EQ(install.result.status, 0) << install.result.out << install.result.err;
    std::string work = test::make_temp_dir();
    std::vector<std::string> render = {V10_BINARY, "render", SOURCE_DIR "/data/city.v10"};
    std::istringstream view(ICON_VIEW);
    // ICON_VIEW is one string of options. Splitting it at white space gives separate arguments, as
    // no shell is there to do it.
    for (std::string word; view >> word;)
        render.push_back(word);
    render.insert(render.end(), {"-o", work + "/city.png"});
    test::RunResult drawn = test::run(render, work, {});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::string frame, error;
    int width = 0, height = 0;
    uint8_t palette[256][3];
    ASSERT_TRUE(read_indexed_png(work + "/city.png", frame, width, height, palette, error)) << error;
    ASSERT_EQ(width, GRAPHICS_WIDTH);
    ASSERT_EQ(height, GRAPHICS_HEIGHT);

    for (int size : ICON_SIZES) {
        SCOPED_TRACE(size);
        std::string n = std::to_string(size);
        RgbImage icon;
        ASSERT_TRUE(read_rgb_png(install.root + "/share/icons/hicolor/" + n + "x" + n + "/apps/skyroam.png", icon,
                                 error))
            << error;
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        int outside = 0;
        for (int oy = 0; oy < size; oy++)
            for (int ox = 0; ox < size; ox++) {
                // The covered span is rounded outwards, the start down and the end up. For size
                // 22, pixel 1 gets x0 = 240 / 22 = 10 and x1 = (480 + 21) / 22 = 22, columns 10 to
                // 21. At size 256, where an icon pixel is narrower than a column, the span still
                // holds at least one.
                int x0 = ox * SQUARE_WIDTH / size, x1 = ((ox + 1) * SQUARE_WIDTH + size - 1) / size;
                int y0 = oy * GRAPHICS_HEIGHT / size, y1 = ((oy + 1) * GRAPHICS_HEIGHT + size - 1) / size;
                for (int c = 0; c < 3; c++) {
                    // The bounds start crossed, so the first frame pixel sets both.
                    int low = 255, high = 0;
                    for (int y = y0; y < y1; y++)
                        for (int x = x0; x < x1; x++) {
                            // The frame is a std::string, and char may be signed: without the cast
                            // index 200 could become -56 and read before the palette.
                            uint8_t index = static_cast<uint8_t>(frame[y * GRAPHICS_WIDTH + SQUARE_LEFT + x]);
                            low = std::min<int>(low, palette[index][c]);
                            high = std::max<int>(high, palette[index][c]);
                        }
                    int value = icon.rgb[(static_cast<size_t>(oy) * size + ox) * 3 + c];
                    // One step either way is allowed for rounding when the icon was scaled.
                    if (value < low - 1 || value > high + 1)
                        outside++;
                }
            }
        // Counted and reported once a size, since a wrong icon of 256 by 256 could otherwise print
        // up to 196608 failures.
        EXPECT_EQ(outside, 0) << "icon channels outside the frame pixels they cover";
    }
}

// The whole text of the file, with its line end, which the caller has to strip.
std::string version_of_build() { return test::read_file(BUILD_DIR "/version.txt"); }

// Empty text is refused, so a version whose commit count is missing, as in
// "+git20260102..abc1234", does not pass.
bool all_of_chars(const std::string& text, const char* allowed)
{
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

// PROJECT_VERSION, or PROJECT_VERSION+gitYYYYMMDD.N.HASH.
bool is_build_version(const std::string& version)
{
    const std::string project = PROJECT_VERSION, git = "+git";
    if (version.compare(0, project.size(), project) != 0)
        return false;
    std::string rest = version.substr(project.size());
    if (rest.empty())
        return true;
    if (rest.compare(0, git.size(), git) != 0)
        return false;
    rest = rest.substr(git.size());
    // If the first dot is missing, dot2 takes over its npos, so the one test below covers both
    // dots.
    size_t dot1 = rest.find('.'), dot2 = dot1 == std::string::npos ? dot1 : rest.find('.', dot1 + 1);
    if (dot2 == std::string::npos)
        return false;
    // For "20260102.1.abc1234" the dots are at 8 and 10, which gives "20260102", "1" and
    // "abc1234". A further dot would end up in the hash and fail its character check.
    std::string date = rest.substr(0, dot1), count = rest.substr(dot1 + 1, dot2 - dot1 - 1), hash = rest.substr(dot2 + 1);
    // The hash may be longer than seven digits, because git lengthens an abbreviation until it is
    // unique.
    return date.size() == 8 && all_of_chars(date, "0123456789") && all_of_chars(count, "0123456789") &&
           hash.size() >= 7 && all_of_chars(hash, "0123456789abcdef");
}

// Takes the version text of the build as the reference, checks its form, then expects both
// programs to print exactly that.
TEST(Version, ProgramsPrintTheProjectVersionOfThisBuild)
{
    std::string version = version_of_build();
    ASSERT_FALSE(version.empty());
    // The assertion above must come first: pop_back on an empty string is undefined.
    version.pop_back();  // the line end
    EXPECT_TRUE(is_build_version(version)) << version;
    test::RunResult viewer = test::run({SKYROAM_BINARY, "--version"}, BUILD_DIR, {});
    EXPECT_EQ(viewer.status, 0);
    EXPECT_EQ(viewer.out, "skyroam " + version + "\n");
    test::RunResult tool = test::run({V10_BINARY, "--version"}, BUILD_DIR, {});
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(tool.out, "v10 (SKYROAM) " + version + "\n");
}

// The version stamp of a build in a checkout of its own: a release tag, the
// commits after it, and a folder without git.
struct Checkout {
    // A new folder for each Checkout, with no repository in it until the test runs git init.
    std::string dir = test::make_temp_dir();

    // Runs git in dir independently of the user's setup: HOME points at dir, so no personal
    // configuration is read, and the -c options supply the identity a commit needs. They must
    // precede the subcommand, hence the insertion at the front. Both dates are fixed, so the
    // stamps can be predicted.
    test::RunResult git(std::vector<std::string> args, const std::string& date = "2026-01-02T10:00:00Z")
    {
        args.insert(args.begin(), {GIT, "-c", "user.name=Test", "-c", "user.email=test@example.invalid", "-c",
                                   "init.defaultBranch=main"});
        return test::run(args, dir, {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date, "HOME=" + dir});
    }

    // No file is ever added to the repository, so without --allow-empty git would refuse the
    // commit.
    void commit(const std::string& date) { git({"commit", "-q", "--allow-empty", "-m", "change"}, date); }

    std::string hash()
    {
        std::string out = git({"rev-parse", "--short=7", "HEAD"}).out;
        return out.substr(0, out.find('\n'));
    }

    // Runs the stamp script on dir and returns the version it wrote, without the line end. The
    // project version is fixed at 1.0.0, so the expected stamps do not change with the real one.
    // The header must hold the same version as the text file.
    std::string stamp()
    {
        std::string header = dir + "/.stamp.h", text = dir + "/.stamp.txt";
        test::RunResult r = test::run({CMAKE_BINARY, "-DPROJECT_VERSION=1.0.0", "-DSOURCE_DIR=" + dir, "-DGIT=" GIT,
                                       "-DHEADER=" + header, "-DTEXT=" + text, "-P",
                                       SOURCE_DIR "/cmake/version_stamp.cmake"},
                                      dir, {});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string version = test::read_file(text);
        if (!version.empty())
            version.pop_back();
        EXPECT_NE(test::read_file(header).find("SKYROAM_VERSION = \"" + version + "\";"), std::string::npos);
        return version;
    }
};

// dpkg exits with 0 when the relation holds. "lt" is strict, so equal versions give false, as does
// a failed run.
bool dpkg_orders(const std::string& older, const std::string& newer)
{
    return test::run({DPKG, "--compare-versions", older, "lt", newer}, "/", {}).status == 0;
}

// One history grows through the test, so the steps depend on their order: no repository, commits
// before any tag, the release tag, commits after it, and a second tag.
TEST(Version, ReleaseTagsAndCommitsAfterThemAreOrderedAsDpkgDoes)
{
    Checkout checkout;
    EXPECT_EQ(checkout.stamp(), "1.0.0");  // no git checkout: the project's version
    ASSERT_EQ(checkout.git({"init", "-q"}).status, 0);
    checkout.commit("2026-01-02T10:00:00Z");
    EXPECT_EQ(checkout.stamp(), "1.0.0+git20260102.1." + checkout.hash());
    // 23:30 at five hours behind UTC is 04:30 on the next day, so the stamp has 20260104. The
    // count is 2, as without a tag it runs from the first commit.
    checkout.commit("2026-01-03T23:30:00-05:00");  // the 4th in UTC
    EXPECT_EQ(checkout.stamp(), "1.0.0+git20260104.2." + checkout.hash());

    ASSERT_EQ(checkout.git({"tag", "-a", "-m", "release", "v1.0.0"}).status, 0);
    std::string release = checkout.stamp();
    EXPECT_EQ(release, "1.0.0");
    checkout.commit("2026-01-05T08:00:00Z");
    std::string first = checkout.stamp();
    // The count starts again after the release tag: this is the third commit of the history but
    // the first since v1.0.0.
    EXPECT_EQ(first, "1.0.0+git20260105.1." + checkout.hash());
    checkout.commit("2026-01-05T09:00:00Z");
    std::string second = checkout.stamp();
    EXPECT_EQ(second, "1.0.0+git20260105.2." + checkout.hash());
    EXPECT_TRUE(dpkg_orders(release, first));
    // Both have the same date, so the count decides, 1 before 2, and the hashes, which have no
    // order, are not reached.
    EXPECT_TRUE(dpkg_orders(first, second));
    // HEAD~1 is nearer than the commit of v1.0.0, so counting from the nearest tag would give 1
    // instead of 2.
    ASSERT_EQ(checkout.git({"tag", "v0.9.0", "HEAD~1"}).status, 0);  // another tag changes nothing
    EXPECT_EQ(checkout.stamp(), second);
}

}  // namespace
