// box_scene: writes a V10 test town of boxes with pyramid roofs on a grid
// of streets over a tiled ground, sized to about a given polygon count.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int MAX_VERTICES = 1000;
constexpr int BOX_VERTICES = 9;    // 8 corners and the roof's apex
constexpr int BOX_POLYGONS = 8;    // 4 walls and 4 roof triangles
constexpr int BLOCK = 240;         // distance between box centres
constexpr int HALF_BOX = 70;       // half the footprint: streets 100 wide
constexpr int GROUND_Z = -100;     // the eye is at z = 0
constexpr int ROOF_RISE = 60;
constexpr int TILE = 480;          // ground tile side
constexpr double BOX_SHARE = 0.85; // of the polygons; ground tiles take the rest

struct Point {
    int x, y, z;
};

struct Face {
    std::vector<int> index;
    int color;
};

// A fixed pseudo-random sequence, so every run writes the same file.
unsigned next_random(unsigned& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

void add_box(std::vector<Point>& points, std::vector<Face>& faces, int cx, int cy, int height, int color)
{
    int b = static_cast<int>(points.size());
    int x0 = cx - HALF_BOX, x1 = cx + HALF_BOX, y0 = cy - HALF_BOX, y1 = cy + HALF_BOX, top = GROUND_Z + height;
    points.insert(points.end(), {{x0, y0, GROUND_Z}, {x1, y0, GROUND_Z}, {x1, y1, GROUND_Z}, {x0, y1, GROUND_Z},
                                 {x0, y0, top}, {x1, y0, top}, {x1, y1, top}, {x0, y1, top},
                                 {cx, cy, top + ROOF_RISE}});
    // Fronts face outward: the first three points run counter-clockwise seen from outside.
    faces.push_back({{b + 0, b + 1, b + 5, b + 4}, color});
    faces.push_back({{b + 1, b + 2, b + 6, b + 5}, color});
    faces.push_back({{b + 2, b + 3, b + 7, b + 6}, color});
    faces.push_back({{b + 3, b + 0, b + 4, b + 7}, color});
    for (int k = 0; k < 4; k++)
        faces.push_back({{b + 4 + k, b + 4 + (k + 1) % 4, b + 8}, 2});
}

void add_ground(std::vector<Point>& points, std::vector<Face>& faces, int tiles)
{
    int b = static_cast<int>(points.size());
    int start = -tiles * TILE / 2;
    for (int j = 0; j <= tiles; j++)
        for (int i = 0; i <= tiles; i++)
            points.push_back({start + i * TILE, start + j * TILE, GROUND_Z});
    for (int j = 0; j < tiles; j++)
        for (int i = 0; i < tiles; i++) {
            int v = b + j * (tiles + 1) + i;
            faces.push_back({{v, v + 1, v + tiles + 2, v + tiles + 1}, (i + j) % 2 ? 9 : 11});
        }
}

void put_word(std::string& bytes, int v)
{
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: box_scene POLYGONS OUT.v10\n", stderr);
        return 2;
    }
    int target = std::atoi(argv[1]);
    int boxes = static_cast<int>(target * BOX_SHARE / BOX_POLYGONS + 0.5);
    int tiles = 1;
    while ((tiles + 1) * (tiles + 1) < target - boxes * BOX_POLYGONS &&
           boxes * BOX_VERTICES + (tiles + 2) * (tiles + 2) <= MAX_VERTICES)
        tiles++;
    if (boxes < 1 || boxes * BOX_VERTICES + (tiles + 1) * (tiles + 1) > MAX_VERTICES) {
        std::fputs("box_scene: POLYGONS must be from 10 to about 1000\n", stderr);
        return 2;
    }
    std::vector<Point> points;
    std::vector<Face> faces;
    add_ground(points, faces, tiles);
    // Boxes in rows of `columns`, streets along x = 0 and every BLOCK in y.
    int columns = 2;
    while (columns * columns < boxes)
        columns += 2;
    unsigned seed = 1;
    for (int n = 0; n < boxes; n++) {
        int column = n % columns, row = n / columns;
        int cx = (column - columns / 2) * BLOCK + BLOCK / 2;
        int cy = 600 - row * BLOCK;
        int height = 40 + static_cast<int>(next_random(seed) % 500);
        add_box(points, faces, cx, cy, height, 3 + static_cast<int>(next_random(seed) % 12));
    }
    std::string bytes;
    put_word(bytes, static_cast<int>(points.size()));
    for (const Point& p : points) {
        put_word(bytes, p.x);
        put_word(bytes, p.y);
        put_word(bytes, p.z);
    }
    put_word(bytes, static_cast<int>(faces.size()));
    for (const Face& f : faces) {
        put_word(bytes, static_cast<int>(f.index.size()));
        for (int i : f.index)
            put_word(bytes, i);
        put_word(bytes, f.color);
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "box_scene: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu vertices, %zu polygons\n", argv[2], points.size(), faces.size());
    return 0;
}
