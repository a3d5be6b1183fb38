// The page's import: a small program of its own, which the page loads in a
// Web Worker only when a model other than V10 is dropped or picked. It is
// `v10 import` over the same code (tools/import, without assimp, which is
// native only), its options read by the same code too (tools/v10/
// import_options.h): the page writes the model and the files it names
// into one folder of the program's memory file system, and the V10 bytes
// written are those `v10 import MODEL OPTIONS -o OUT.v10` writes.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/shown_path.h"
#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/import/progress.h"
#include "tools/model/counted.h"
#include "tools/model/model.h"
#include "tools/model/safe_reads.h"
#include "tools/v10/import_options.h"

namespace {

// Where the V10 model is written, in the program's memory file system.
constexpr const char* OUTPUT_PATH = "/imported.v10";

// Why the last import failed, or what it did (one line each), as v10
// import says them; written by importer_import.
std::string failure;
std::string summary;

// Each phase of the import and its count, to the page (Module.onProgress).
EM_JS(void, import_progress_to_page, (const char* what, double done, double total), {
    if (Module.onProgress) Module.onProgress(UTF8ToString(what), done, total);
});

void report_progress(const char* what, size_t done, size_t total)
{
    import_progress_to_page(what, static_cast<double>(done), static_cast<double>(total));
}

// The lines v10 import writes after a model, without its "v10 import: ".
std::string describe(const std::string& path, const ImportedModel& imported, const ImportOptions& options)
{
    std::string lines;
    std::string name = shown_path(path);
    size_t warnings = 0;
    for (const std::string& line : describe_import(imported, options.keep_origin, warnings))
        lines += name + ": " + shown_path(line) + "\n";
    lines += counted(imported.model.vertices.size(), "vertex", "vertices") + ", " +
             counted(imported.model.polygons.size(), "polygon", "polygons");
    if (imported.report.faces_split > 0)
        lines += " (" + std::to_string(imported.report.faces_split) + " faces split into convex pieces)";
    return lines + "\n";
}

// v10 import's options from the words of text into options: "" or why not.
std::string read_options(const std::string& text, ImportOptions& options)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    int argc = static_cast<int>(argv.size());
    ImportOptionsSeen seen;
    for (int i = 0; i < argc; i++) {
        std::string why;
        int took = read_import_option(argc, argv.data(), i, options, seen, why);
        if (took < 0)
            return why;
        if (took == 0)
            return words[i][0] == '-' ? "unknown option " + words[i] : "not an option: " + words[i];
        i += took - 1;
    }
    return check_import_options(seen);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* importer_error() { return failure.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* importer_summary() { return summary.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* importer_output_path() { return OUTPUT_PATH; }

// Imports the model at path (the files it names beside it) into
// OUTPUT_PATH, as v10 import does with the options of option_text (its
// words, as on v10 import's command line). 1 when written.
EMSCRIPTEN_KEEPALIVE int importer_import(const char* path, const char* option_text)
{
    failure.clear();
    summary.clear();
    std::string in = path, bytes, error;
    if (!read_regular_file(in, MAX_MODEL_BYTES, bytes, error)) {
        failure = error;
        return 0;
    }
    ModelFormat format = detect_format(bytes, in);
    ImportOptions options;
    if (std::string why = read_options(option_text, options); !why.empty()) {
        failure = "import options: " + why;
        return 0;
    }
    options.material_dir = folder_of(in);
    Progress progress(report_progress);
    options.progress = &progress;
    ImportedModel imported;
    if (format == ModelFormat::unknown) {
        failure = shown_path(in) + ": not a model the page imports (OBJ, glTF, GLB, STL or PLY); nothing written";
        return 0;
    }
    if (!import_model_bytes(bytes, format, options, imported, error)) {
        failure = shown_path(in) + ": " + error + "; nothing written";
        return 0;
    }
    if (write_v10_output(OUTPUT_PATH, imported.model, error) != OutputResult::written) {
        failure = error;
        return 0;
    }
    summary = describe(in, imported, options);
    return 1;
}

}  // extern "C"

int main()
{
    // Emscripten starts with a umask of 0777, which would leave the model
    // written unreadable; a shell's usual one instead.
    umask(022);
    return 0;
}
