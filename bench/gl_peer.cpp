// The OpenGL peer. The GL side does its own transform and clipping with a
// frustum that matches the viewer's projection (focal length 256, centre
// column 160 and row 120, near plane at 50), a 24-bit depth buffer instead
// of the painter's order, and per-face colours from the viewer's palette,
// shaded by the same sixteen bands of the normal's view z.
#define GL_GLEXT_PROTOTYPES
#include "bench/gl_peer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cmath>
#include <vector>

#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/trig.h"

namespace {

constexpr int DEPTH_BITS = 24;
constexpr double NEAR = 50.0;
constexpr double FAR = 65536.0;
constexpr double FOCAL = 256.0;
constexpr double CENTER_X = 160.0, CENTER_Y = 120.0;
constexpr int CHANNELS = 4;
constexpr int RAMP_MASK = 0xFF;
constexpr int DAC_MAX = 63;

struct Rgba {
    uint8_t r, g, b, a;
};

// The context and its colour buffer; made once by gl_peer_start.
OSMesaContext context;
std::vector<uint8_t> pixels(SCREEN_BYTES * CHANNELS);
// Per triangle corner: the position buffer (static) and the colour buffer
// rewritten every frame; polygon p owns corners first_corner[p] onward.
// Made by gl_peer_start; the colours written by gl_peer_draw.
GLuint position_buffer, color_buffer;
std::vector<int> first_corner;
std::vector<Rgba> corner_colors;
// Unit face normals as reals, one per polygon; written by gl_peer_start.
std::vector<double> normals;

double table_value(const Fixed* table, Angle a) { return table[a] / FIXED_SCALE; }

// The viewer's three turns as a matrix, rows giving view x, y, z.
void view_rotation(const Camera& c, double r[3][3])
{
    double sp = table_value(sin_table, c.pitch), cp = table_value(cos_table, c.pitch);
    double sy = table_value(sin_table, c.yaw), cy = table_value(cos_table, c.yaw);
    double sr = table_value(sin_table, c.roll), cr = table_value(cos_table, c.roll);
    // yaw: x1 = tx cy - ty sy, along = tx sy + ty cy, tz kept
    const double m1[3][3] = {{cy, -sy, 0}, {sy, cy, 0}, {0, 0, 1}};
    // pitch: y2 = along sp + tz cp, z2 = along cp - tz sp; roll: x3 = x1 cr - y2 sr, y3 = x1 sr + y2 cr
    const double m2[3][3] = {{1, 0, 0}, {0, sp, cp}, {0, cp, -sp}};
    const double m3[3][3] = {{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}};
    double m21[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            m21[i][j] = 0;
            for (int k = 0; k < 3; k++)
                m21[i][j] += m2[i][k] * m1[k][j];
        }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            r[i][j] = 0;
            for (int k = 0; k < 3; k++)
                r[i][j] += m3[i][k] * m21[k][j];
        }
}

Rgba palette_color(int index)
{
    const uint8_t* c = palette[index & RAMP_MASK];
    auto scale = [](uint8_t v) { return static_cast<uint8_t>(v * 255 / DAC_MAX); };
    return {scale(c[0]), scale(c[1]), scale(c[2]), 255};
}

}  // namespace

bool gl_peer_start(std::string& error)
{
    if (!context) {
        context = OSMesaCreateContextExt(OSMESA_RGBA, DEPTH_BITS, 0, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, SCREEN_WIDTH, SCREEN_HEIGHT)) {
            error = "cannot make an OSMesa context";
            return false;
        }
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glGenBuffers(1, &position_buffer);
        glGenBuffers(1, &color_buffer);
    }
    std::vector<float> positions;
    first_corner.clear();
    normals.clear();
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        first_corner.push_back(static_cast<int>(positions.size() / 3));
        for (int k = 1; k + 1 < p.count; k++)
            for (int corner : {0, k, k + 1}) {
                const Vertex& v = vertex_table[p.index[corner]];
                positions.insert(positions.end(), {static_cast<float>(v.x / FIXED_SCALE), static_cast<float>(v.y / FIXED_SCALE),
                                                    static_cast<float>(v.z / FIXED_SCALE)});
            }
        normals.insert(normals.end(), {p.normal.x / FIXED_SCALE, p.normal.y / FIXED_SCALE, p.normal.z / FIXED_SCALE});
    }
    first_corner.push_back(static_cast<int>(positions.size() / 3));
    corner_colors.assign(first_corner.back(), Rgba{});

    glBindBuffer(GL_ARRAY_BUFFER, position_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, color_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corner_colors.size() * sizeof(Rgba)), nullptr,
                 GL_STREAM_DRAW);

    glViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Window column sx = 160 + 256 x / -z and row from the top 120 - 256 y / -z.
    glFrustum(-CENTER_X * NEAR / FOCAL, (SCREEN_WIDTH - CENTER_X) * NEAR / FOCAL,
              -(SCREEN_HEIGHT - CENTER_Y) * NEAR / FOCAL, CENTER_Y * NEAR / FOCAL, NEAR, FAR);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The viewer keeps outlines that run counter-clockwise with rows going
    // down; with x mirrored into GL's eye space and rows going up they
    // arrive counter-clockwise, GL's default front.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glShadeModel(GL_FLAT);
    glClearColor(0, 0, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glFinish();
    return true;
}

void gl_peer_draw(const Camera& c)
{
    double r[3][3];
    view_rotation(c, r);
    // GL eye space: the viewer's view space with x mirrored (its positive
    // x lies left of the centre).
    for (int j = 0; j < 3; j++)
        r[0][j] = -r[0][j];
    const double t[3] = {c.x / FIXED_SCALE, c.y / FIXED_SCALE, c.z / FIXED_SCALE};
    GLfloat m[16] = {};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            m[j * 4 + i] = static_cast<GLfloat>(r[i][j]);
        m[12 + i] = static_cast<GLfloat>(-(r[i][0] * t[0] + r[i][1] * t[1] + r[i][2] * t[2]));
    }
    m[15] = 1;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);

    // The viewer's shade: sixteen bands of the negated view normal's z,
    // brightest facing straight back, darkest at right angles or away.
    for (int i = 0; i < polygon_count; i++) {
        const double* n = &normals[3 * i];
        double dot = -(r[2][0] * n[0] + r[2][1] * n[1] + r[2][2] * n[2]);
        int level = dot < 0 ? static_cast<int>(std::floor(dot * SHADE_LEVELS)) + SHADE_LEVELS : SHADE_LEVELS - 1;
        if (level < 0)
            level = 0;
        Rgba color = palette_color(SHADE_LEVELS * polygon_table[i].color + level);
        for (int k = first_corner[i]; k < first_corner[i + 1]; k++)
            corner_colors[k] = color;
    }
    glBindBuffer(GL_ARRAY_BUFFER, color_buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(corner_colors.size() * sizeof(Rgba)),
                    corner_colors.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, position_buffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, first_corner.back());
    glFinish();
}

const uint8_t* gl_peer_pixels() { return pixels.data(); }
