// Models of every other format through assimp. assimp is given a file
// system that reads only inside the model's folder (assimp_io.h), a log
// that gathers its messages for one line of the refusal or the report, a
// clock that stops a long import, and no post-processing step but its
// check of the scene: the import's own pipeline welds, splits and
// simplifies. The node tree is walked here, its transforms applied.
#include "tools/import/assimp_read.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include <assimp/BaseImporter.h>
#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/Logger.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "tools/import/assimp_colours.h"
#include "tools/import/assimp_io.h"
#include "tools/import/formats.h"
#include "tools/import/geometry/weld_points.h"
#include "tools/import/gltf_outline.h"
#include "tools/import/progress.h"
#include "tools/import/text_numbers.h"

namespace {

// The formats with readers of their own: assimp's readers of them are
// never used, so every file of them reads the same as before.
constexpr const char* OWN_FORMATS[] = {"obj", "ply", "stl"};
constexpr const char* GLTF2_READER = "glTF2 Importer";
// The names of the best-known formats, by their reader's first extension;
// the others go by the reader's own name.
constexpr std::pair<const char*, const char*> FORMAT_NAMES[] = {
    {"dae", "COLLADA"}, {"fbx", "FBX"},       {"3ds", "3DS"},     {"blend", "Blender"}, {"lwo", "LightWave"},
    {"lws", "LightWave scene"}, {"x", "DirectX X"}, {"ac", "AC3D"}, {"amf", "AMF"}, {"ase", "ASE"},
    {"gltf", "glTF 1.0"}, {"3mf", "3MF"},     {"x3d", "X3D"},     {"ifc", "IFC"},       {"dxf", "DXF"},
    {"ms3d", "Milkshape 3D"}, {"b3d", "BlitzBasic 3D"}, {"off", "OFF"}, {"md2", "Quake II MD2"},
    {"md3", "Quake III MD3"}, {"md5mesh", "Doom 3 MD5"}, {"mdl", "Quake MDL"}, {"smd", "Valve SMD"},
    {"ogex", "OpenGEX"}, {"mesh", "Ogre3D"}, {"irrmesh", "Irrlicht mesh"}, {"irr", "Irrlicht scene"},
    {"cob", "TrueSpace"}, {"xgl", "XGL"}, {"q3o", "Quick3D"}, {"3d", "Unreal"}, {"nff", "NFF"}, {"enff", "NFF"},
    {"raw", "RAW"}, {"sib", "Silo SIB"}, {"bsp", "Quake III BSP"}, {"ndo", "Nendo"}, {"pmx", "MMD"},
    {"iqm", "IQM"}, {"hmp", "HMP"}, {"ter", "Terragen"}, {"mdc", "RtCW MDC"}, {"bvh", "BVH motion"},
    {"csm", "CharacterStudio motion"}, {"assbin", "assimp binary"}};
// An import that runs longer than this, by assimp's own progress reports,
// is stopped.
constexpr auto MAX_IMPORT_TIME = std::chrono::seconds(120);
// Past these a scene is refused: many nodes may use one mesh.
constexpr size_t MAX_FACES = size_t{16} << 20;
constexpr size_t MAX_NODE_VISITS = 100000;
constexpr int MAX_NODE_DEPTH = 256;
constexpr int UP_IS_Z = 2;  // the "UpAxis" of a scene's metadata: 0 x, 1 y, 2 z
constexpr int PERCENT = 100;

struct Reader {
    size_t index;
    const aiImporterDesc* info;
    std::vector<std::string> extensions;
};

std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    std::string word;
    for (const char* c = text ? text : ""; ; c++) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            if (*c == '\0')
                return out;
        } else {
            word += *c;
        }
    }
}

bool own_format(const Reader& r)
{
    if (std::strcmp(r.info->mName, GLTF2_READER) == 0)
        return true;
    for (const std::string& e : r.extensions)
        if (std::find_if(std::begin(OWN_FORMATS), std::end(OWN_FORMATS), [&](const char* o) { return e == o; }) !=
            std::end(OWN_FORMATS))
            return true;
    return false;
}

// assimp's readers, less those of the formats read here.
std::vector<Reader> readers(const Assimp::Importer& importer)
{
    std::vector<Reader> out;
    for (size_t i = 0; i < importer.GetImporterCount(); i++) {
        const aiImporterDesc* info = importer.GetImporterInfo(i);
        if (!info)
            continue;
        Reader r{i, info, words(info->mFileExtensions)};
        if (!r.extensions.empty() && !own_format(r))
            out.push_back(std::move(r));
    }
    return out;
}

std::string name_of(const Reader& r)
{
    for (const auto& [extension, name] : FORMAT_NAMES)
        if (r.extensions[0] == extension)
            return name;
    std::string name = r.info->mName;
    for (const char* cut : {" (", " Importer", " Reader"})
        if (size_t at = name.find(cut); at != std::string::npos)
            name.erase(at);
    return name;
}

std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reader for a file: the first whose check of the content takes it,
// else the first whose extensions hold the name's; nullptr when none.
const Reader* choose_reader(const std::vector<Reader>& all, Assimp::Importer& importer, FolderIoSystem& io,
                            const std::string& served)
{
    for (const Reader& r : all) {
        Assimp::BaseImporter* reader = importer.GetImporter(r.index);
        bool takes = false;
        try {
            takes = reader && reader->CanRead(served, &io, true);
        } catch (...) {
            takes = false;
        }
        if (takes)
            return &r;
    }
    std::string ext = lower_extension(served);
    for (const Reader& r : all)
        if (std::find(r.extensions.begin(), r.extensions.end(), ext) != r.extensions.end())
            return &r;
    return nullptr;
}

// An extension that only this reader claims, for the name assimp is given:
// assimp chooses its reader by the name first.
std::string extension_for(const Reader& chosen, const std::vector<Reader>& all, const std::string& ext)
{
    auto claimed_by_others = [&](const std::string& e) {
        for (const Reader& r : all)
            if (&r != &chosen && std::find(r.extensions.begin(), r.extensions.end(), e) != r.extensions.end())
                return true;
        return false;
    };
    if (std::find(chosen.extensions.begin(), chosen.extensions.end(), ext) != chosen.extensions.end() &&
        !claimed_by_others(ext))
        return ext;
    for (const std::string& e : chosen.extensions)
        if (!claimed_by_others(e))
            return e;
    return chosen.extensions[0];
}

// assimp's messages during one import: the errors and warnings, for one
// line of the refusal or of the report. assimp's log is one for the whole
// process; this one is set for the import and removed after it.
class GatheringLog : public Assimp::Logger {
public:
    explicit GatheringLog(std::vector<std::string>& errors, std::vector<std::string>& warnings)
        : errors_(errors), warnings_(warnings)
    {
    }
    bool attachStream(Assimp::LogStream*, unsigned) override { return false; }
    bool detachStream(Assimp::LogStream*, unsigned) override { return false; }

private:
    void OnDebug(const char*) override {}
    void OnVerboseDebug(const char*) override {}
    void OnInfo(const char*) override {}
    void OnWarn(const char* message) override { warnings_.push_back(message ? message : ""); }
    void OnError(const char* message) override { errors_.push_back(message ? message : ""); }

    std::vector<std::string>& errors_;
    std::vector<std::string>& warnings_;
};

class LogDuringImport {
public:
    LogDuringImport(std::vector<std::string>& errors, std::vector<std::string>& warnings)
    {
        Assimp::DefaultLogger::set(new GatheringLog(errors, warnings));
    }
    ~LogDuringImport() { Assimp::DefaultLogger::set(nullptr); }
    LogDuringImport(const LogDuringImport&) = delete;
    LogDuringImport& operator=(const LogDuringImport&) = delete;
};

// Shows assimp's progress on the import's line and stops an import that
// runs too long.
class Clock : public Assimp::ProgressHandler {
public:
    explicit Clock(Progress* progress) : progress_(progress), start_(std::chrono::steady_clock::now())
    {
        if (progress_)
            progress_->phase("reading", PERCENT);
    }
    bool Update(float fraction) override
    {
        if (progress_ && fraction >= 0)
            progress_->step(static_cast<size_t>(std::clamp(fraction, 0.0f, 1.0f) * PERCENT));
        timed_out_ = std::chrono::steady_clock::now() - start_ > MAX_IMPORT_TIME;
        return !timed_out_;
    }
    bool timed_out() const { return timed_out_; }

private:
    Progress* progress_;
    std::chrono::steady_clock::time_point start_;
    bool timed_out_ = false;
};

void configure(Assimp::Importer& importer)
{
    // Geometry only: no bone meshes made up for skeletons, no animation,
    // lights or cameras, no subdivision evaluated (the pipeline would only
    // simplify it away again).
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_CAMERAS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_LIGHTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_WEIGHTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_AC_EVAL_SUBDIVISION, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_MD5_NO_ANIM_AUTOLOAD, true);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_MDL_HL1_READ_ANIMATIONS, false);
}

// A node's transform as rows of doubles, the last row (0 0 0 1) left out.
using Matrix = std::array<std::array<double, 4>, 3>;
constexpr Matrix IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

Matrix times(const Matrix& a, const aiMatrix4x4& b)
{
    const double m[4][4] = {{b.a1, b.a2, b.a3, b.a4}, {b.b1, b.b2, b.b3, b.b4}, {b.c1, b.c2, b.c3, b.c4},
                            {b.d1, b.d2, b.d3, b.d4}};
    Matrix out{};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            out[r][c] = a[r][0] * m[0][c] + a[r][1] * m[1][c] + a[r][2] * m[2][c] + a[r][3] * m[3][c];
    return out;
}

double determinant(const Matrix& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

class SceneWalk {
public:
    SceneWalk(const aiScene& scene, AssimpRamps& ramps, SourceMesh& mesh)
        : scene_(scene), ramps_(ramps), mesh_(mesh)
    {
    }

    bool read(std::string& error)
    {
        if (!scene_.mRootNode) {
            error = "the scene has no nodes";
            return false;
        }
        return read_node(*scene_.mRootNode, IDENTITY, 0, error);
    }

private:
    bool read_node(const aiNode& node, const Matrix& parent, int depth, std::string& error)
    {
        if (depth > MAX_NODE_DEPTH || ++visits_ > MAX_NODE_VISITS) {
            error = "the node tree is deeper or larger than a scene can be";
            return false;
        }
        Matrix m = times(parent, node.mTransformation);
        for (unsigned i = 0; i < node.mNumMeshes; i++) {
            unsigned index = node.mMeshes[i];
            if (index >= scene_.mNumMeshes || !scene_.mMeshes[index]) {
                error = "node " + quoted(node.mName.C_Str()) + " names mesh " + std::to_string(index) +
                        ", which does not exist";
                return false;
            }
            if (!read_mesh(*scene_.mMeshes[index], m, error))
                return false;
        }
        for (unsigned c = 0; c < node.mNumChildren; c++)
            if (node.mChildren[c] && !read_node(*node.mChildren[c], m, depth + 1, error))
                return false;
        return true;
    }

    bool read_mesh(const aiMesh& mesh, const Matrix& m, std::string& error)
    {
        std::string name = "mesh " + quoted(mesh.mName.C_Str());
        if (mesh_.face_count() + mesh.mNumFaces > MAX_FACES) {
            error = "the scene has more than " + std::to_string(MAX_FACES) + " faces";
            return false;
        }
        if (mesh.mNumFaces > 0 && (!mesh.mFaces || !mesh.mVertices)) {
            error = name + " has faces but no vertices";
            return false;
        }
        int material_ramp;
        if (!ramps_.of_material(mesh.mMaterialIndex, material_ramp, error))
            return false;
        bool mirrored = determinant(m) < 0;  // a mirroring transform turns the faces over
        std::vector<int64_t> ids(mesh.mNumVertices, -1);
        for (unsigned f = 0; f < mesh.mNumFaces; f++) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices == 1) {
                mesh_.report.points_skipped++;
                continue;
            }
            if (face.mNumIndices == 2) {
                mesh_.report.lines_skipped++;
                continue;
            }
            if (face.mNumIndices == 0 || !face.mIndices)
                continue;
            for (unsigned k = 0; k < face.mNumIndices; k++)
                if (face.mIndices[k] >= mesh.mNumVertices) {
                    error = name + " face " + std::to_string(f + 1) + " names vertex " +
                            std::to_string(face.mIndices[k] + 1ull) + ", but the mesh has " +
                            std::to_string(mesh.mNumVertices) + " vertices";
                    return false;
                }
            for (unsigned k = 0; k < face.mNumIndices; k++) {
                unsigned v = face.mIndices[mirrored ? face.mNumIndices - 1 - k : k];
                if (ids[v] < 0) {
                    const aiVector3D& p = mesh.mVertices[v];
                    std::array<double, 3> q;
                    for (int r = 0; r < 3; r++)
                        q[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
                    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) {
                        error = name + " vertex " + std::to_string(v + 1ull) +
                                " has a coordinate that is not a finite number";
                        return false;
                    }
                    ids[v] = static_cast<int64_t>(mesh_.points.size());  // welded once the scene is read
                    mesh_.points.push_back(q);
                }
                mesh_.corners.push_back(static_cast<uint32_t>(ids[v]));
            }
            mesh_.end_face(mesh.mColors[0] ? vertex_colour_ramp(mesh, face) : material_ramp);
        }
        return true;
    }

    const aiScene& scene_;
    AssimpRamps& ramps_;
    SourceMesh& mesh_;
    size_t visits_ = 0;
};

bool scene_is_z_up(const aiScene& scene)
{
    int32_t up = 1;
    return scene.mMetaData && scene.mMetaData->Get("UpAxis", up) && up == UP_IS_Z;
}

std::string first_line(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end) + " ...";
}

// assimp names the file it was given; the user knows it by its own name.
std::string without_name(std::string message, const std::string& served)
{
    for (const std::string& shown : {"\"" + served + "\"", served})
        for (size_t at; (at = message.find(shown)) != std::string::npos;)
            message.replace(at, shown.size(), "the file");
    return message;
}

// One warning line for all of assimp's, with how many there were.
std::string one_warning(const std::vector<std::string>& warnings, const std::string& format)
{
    std::string first = first_line(warnings.front());
    return "the " + format + " reader said " + quoted(first) +
           (warnings.size() > 1 ? " and " + std::to_string(warnings.size() - 1) + " more" : "");
}

}  // namespace

std::vector<AssimpFormat> assimp_formats()
{
    Assimp::Importer importer;
    std::vector<AssimpFormat> out;
    for (const Reader& r : readers(importer)) {
        std::string extensions;
        for (const std::string& e : r.extensions)
            extensions += (extensions.empty() ? "" : " ") + e;
        out.push_back({name_of(r), extensions});
    }
    return out;
}

std::string assimp_format_of(const std::string& bytes, const std::string& name)
{
    Assimp::Importer importer;
    std::vector<Reader> all = readers(importer);
    std::string served = base_name(name);
    FolderIoSystem io(served, std::make_shared<const std::string>(bytes), "");
    std::vector<std::string> errors, warnings;
    LogDuringImport log(errors, warnings);
    const Reader* r = choose_reader(all, importer, io, served);
    return r ? name_of(*r) : "";
}

bool is_gltf_1(const std::string& bytes)
{
    constexpr size_t GLB_VERSION_AT = 4;
    if (bytes.compare(0, 4, "glTF") == 0 && bytes.size() > GLB_VERSION_AT && bytes[GLB_VERSION_AT] == 1)
        return true;
    // The JSON's outline, as the glTF reader takes it: a file nested too
    // deeply is left to that reader's refusal.
    std::string_view json = bytes.compare(0, 4, "glTF") == 0 ? glb_json_chunk(bytes) : std::string_view(bytes);
    GltfOutline outline = outline_gltf_json(json);
    return outline.depth <= MAX_GLTF_JSON_DEPTH && gltf_outline_is_version_1(outline);
}

bool read_with_assimp(const std::string& bytes, const std::string& name, const ImportOptions& options,
                      SourceMesh& mesh, std::string& format, std::string& error)
{
    std::vector<std::string> errors, warnings;
    LogDuringImport log(errors, warnings);
    Assimp::Importer importer;
    configure(importer);
    std::vector<Reader> all = readers(importer);
    auto shared = std::make_shared<const std::string>(bytes);
    std::string served = base_name(name);
    // The importer owns the file system it is given and deletes it.
    auto* io = new FolderIoSystem(served, shared, options.material_dir);
    importer.SetIOHandler(io);
    const Reader* reader = choose_reader(all, importer, *io, served);
    if (!reader) {
        error = "not a model the import reads (v10 import --formats lists them)";
        return false;
    }
    format = name_of(*reader);
    std::string ext = extension_for(*reader, all, lower_extension(served));
    if (lower_extension(served) != ext) {
        served += "." + ext;
        io = new FolderIoSystem(served, shared, options.material_dir);
        importer.SetIOHandler(io);
    }
    auto* clock = new Clock(options.progress);
    importer.SetProgressHandler(clock);  // owned by the importer too
    const aiScene* scene = nullptr;
    try {
        scene = importer.ReadFile(served, aiProcess_ValidateDataStructure);
    } catch (const std::exception& e) {
        errors.push_back(e.what());
    } catch (...) {
        errors.push_back("an unknown failure");
    }
    if (!io->refused().empty()) {
        error = "it names a file that is not read: " + io->refused().front();
        return false;
    }
    if (clock->timed_out()) {
        error = "the file takes longer to read than an import may (" +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(MAX_IMPORT_TIME).count()) + " s)";
        return false;
    }
    if (!scene) {
        std::string why = importer.GetErrorString();
        if (why.empty() && !errors.empty())
            why = errors.front();
        why = without_name(first_line(why), served);
        if (why == "std::bad_alloc")
            error = "the file cannot be read: it asks for more memory than there is (is a count in it too large?)";
        else
            error = why.empty() ? "the file cannot be read" : "the file cannot be read: " + quoted(why);
        return false;
    }
    SourceMesh read;
    read.z_up = scene_is_z_up(*scene);
    AssimpRamps ramps(*scene, options.material_dir, options.color < 0);
    if (!SceneWalk(*scene, ramps, read).read(error))
        return false;
    weld_listed_points(read.points, read.corners);
    read.points_welded = true;
    read.report.loader_warnings = ramps.warnings();
    if (!warnings.empty())
        read.report.loader_warnings.push_back(without_name(one_warning(warnings, format), served));
    mesh = std::move(read);
    return true;
}

bool import_with_assimp(const std::string& bytes, const std::string& name, const ImportOptions& options,
                        ImportedModel& out, std::string& error, bool bounded)
{
    SourceMesh mesh;
    std::string format;
    bool read = bounded ? read_with_assimp_bounded(bytes, name, options, mesh, format, error)
                        : read_with_assimp(bytes, name, options, mesh, format, error);
    if (!read) {
        if (!format.empty())
            error = format + ": " + error;
        return false;
    }
    if (!convert_mesh(std::move(mesh), options, out, error)) {
        error = format + ": " + error;
        return false;
    }
    return true;
}
