// Writes the import tests' meshes (sphere, torus knot, house, pawn) into a
// folder as OBJ files, for comparing what two builds of v10 import make of
// the same input: scripts/arm64 checks that the arm64 build's V10 files are
// byte for byte the x86-64 build's.
//
// Usage: write_test_models FOLDER   (writes FOLDER/NAME.obj, one a line on stdout)
#include <cstdio>

#include "tests/tools/import/import_models.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: write_test_models FOLDER\n", stderr);
        return 2;
    }
    const struct {
        const char* stem;
        import_test::TestMesh mesh;
    } models[] = {
        {"sphere", import_test::sphere()},
        {"torus-knot", import_test::torus_knot()},
        {"house", import_test::house(true)},
        {"pawn", import_test::pawn()},
    };
    for (const auto& m : models)
        std::puts(import_test::write_model(m.mesh, import_test::Form::obj, argv[1], m.stem).c_str());
    return 0;
}
