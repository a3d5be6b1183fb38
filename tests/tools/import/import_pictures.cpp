// Writes the README's before-and-after pictures' model: a chess pawn of
// tens of thousands of triangles as OBJ, and the picture of all of them
// from the start camera, drawn plainly with the viewer's shading and
// palette where it is placed by v10 import. scripts/screenshots then
// imports the OBJ and draws the result with v10 render.
//
// Usage: import_pictures FOLDER   (writes FOLDER/pawn.obj, FOLDER/pawn-full.png)
#include <cstdio>

#include "display/video.h"
#include "media/png.h"
#include "tests/tools/import/import_models.h"
#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/model/safe_reads.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: import_pictures FOLDER\n", stderr);
        return 2;
    }
    std::string folder = argv[1];
    import_test::TestMesh pawn = import_test::pawn();
    std::string path = import_test::write_model(pawn, import_test::Form::obj, folder, "pawn");
    std::string bytes, error;
    ImportedModel imported;
    ImportOptions options;
    options.material_dir = folder_of(path);
    if (!read_regular_file(path, MAX_MODEL_BYTES, bytes, error) ||
        !import_model_bytes(bytes, ModelFormat::obj, options, imported, error)) {
        std::fprintf(stderr, "import_pictures: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> picture = import_test::plain_picture(pawn, imported.report,
                                                              {0, START_CAMERA_Y, 0, 0}, DEFAULT_IMPORT_RAMP);
    std::string png = folder + "/pawn-full.png";
    if (picture.empty() || !write_indexed_png(png, picture.data(), SCREEN_WIDTH, SCREEN_HEIGHT, palette, error)) {
        std::fprintf(stderr, "import_pictures: cannot draw %s: %s\n", png.c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %zu triangles\n%s\n", path.c_str(), pawn.triangles.size(), png.c_str());
    return 0;
}
