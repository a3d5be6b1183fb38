// The assimp reader in a child process of its own, bounded in time and
// memory: assimp's readers size their tables by the counts a file gives
// and some loop long on a broken file, and neither can be stopped from
// inside. What the child read comes back through a pipe; a child that
// runs out of time or memory, or dies, refuses the file.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/import/assimp_read.h"
#include "tools/import/progress.h"

namespace {

// The child's address space: a base for the library and the pipeline,
// and room in proportion to the model file.
constexpr size_t MEMORY_BASE = size_t{2} << 30;
constexpr size_t MEMORY_PER_FILE_BYTE = 16;
// The child's processor time.
constexpr unsigned MAX_SECONDS = 120;
constexpr int MIB_SHIFT = 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// What the child sends: fields one after another, numbers as 8 bytes.
class Writer {
public:
    void number(uint64_t v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void text(const std::string& s)
    {
        number(s.size());
        out_ += s;
    }
    template <typename T>
    void items(const std::vector<T>& v)
    {
        number(v.size());
        out_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

// Reads them back, never past the end.
class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    bool number(uint64_t& v) { return take(&v, sizeof v); }
    bool text(std::string& s)
    {
        uint64_t n;
        if (!number(n) || n > in_.size() - at_)
            return false;
        s.assign(in_, at_, n);
        at_ += n;
        return true;
    }
    template <typename T>
    bool items(std::vector<T>& v)
    {
        uint64_t n;
        if (!number(n) || n > (in_.size() - at_) / sizeof(T))
            return false;
        v.resize(n);
        return take(v.data(), n * sizeof(T));
    }
    bool at_end() const { return at_ == in_.size(); }

private:
    bool take(void* to, size_t n)
    {
        if (n > in_.size() - at_)
            return false;
        std::memcpy(to, in_.data() + at_, n);
        at_ += n;
        return true;
    }
    const std::string& in_;
    size_t at_ = 0;
};

std::string message_of(bool ok, const SourceMesh& mesh, const std::string& format, const std::string& error)
{
    Writer w;
    w.number(ok);
    w.text(format);
    w.text(error);
    if (!ok)
        return w.bytes();
    w.items(mesh.points);
    w.items(mesh.face_start);
    w.items(mesh.corners);
    w.items(mesh.face_ramp);
    w.number(mesh.z_up);
    w.number(mesh.points_welded);
    w.number(static_cast<uint64_t>(mesh.report.points_skipped));
    w.number(static_cast<uint64_t>(mesh.report.lines_skipped));
    w.number(mesh.report.loader_warnings.size());
    for (const std::string& s : mesh.report.loader_warnings)
        w.text(s);
    return w.bytes();
}

bool parse_message(const std::string& in, bool& ok, SourceMesh& mesh, std::string& format, std::string& error)
{
    Reader r(in);
    uint64_t flag, z_up, welded, points, lines, warnings;
    if (!r.number(flag) || !r.text(format) || !r.text(error))
        return false;
    ok = flag != 0;
    if (!ok)
        return r.at_end();
    if (!r.items(mesh.points) || !r.items(mesh.face_start) || !r.items(mesh.corners) || !r.items(mesh.face_ramp) ||
        !r.number(z_up) || !r.number(welded) || !r.number(points) || !r.number(lines) || !r.number(warnings))
        return false;
    mesh.z_up = z_up != 0;
    mesh.points_welded = welded != 0;
    mesh.report.points_skipped = static_cast<int>(std::min<uint64_t>(points, INT32_MAX));
    mesh.report.lines_skipped = static_cast<int>(std::min<uint64_t>(lines, INT32_MAX));
    for (uint64_t i = 0; i < warnings; i++) {
        std::string s;
        if (!r.text(s))
            return false;
        mesh.report.loader_warnings.push_back(std::move(s));
    }
    // The faces must be whole before convert_mesh checks their corners.
    if (mesh.face_start.size() != mesh.face_ramp.size() + 1 || mesh.face_start.front() != 0 ||
        mesh.face_start.back() != mesh.corners.size() || !std::is_sorted(mesh.face_start.begin(), mesh.face_start.end()))
        return false;
    return r.at_end();
}

void write_all(int fd, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += static_cast<size_t>(n);
    }
}

[[noreturn]] void run_child(int fd, const std::string& bytes, const std::string& name, const ImportOptions& options)
{
    if (!SANITIZED) {  // a sanitizer's shadow memory takes more address space than any limit
        rlim_t memory = MEMORY_BASE + MEMORY_PER_FILE_BYTE * bytes.size();
        struct rlimit limit = {memory, memory};
        setrlimit(RLIMIT_AS, &limit);
    }
    struct rlimit cpu = {MAX_SECONDS, MAX_SECONDS + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(2 * MAX_SECONDS);  // a child that waits rather than computes
    SourceMesh mesh;
    std::string format, error;
    bool ok = false;
    try {
        ok = read_with_assimp(bytes, name, options, mesh, format, error);
    } catch (const std::bad_alloc&) {
        error = "the file cannot be read: it needs more memory than an import may take";
    } catch (...) {
        error = "the file cannot be read";
    }
    if (!ok && error.find("more memory than there is") != std::string::npos)
        error = "the file cannot be read: it needs more memory than an import may take (" +
                std::to_string((MEMORY_BASE + MEMORY_PER_FILE_BYTE * bytes.size()) >> MIB_SHIFT) + " MiB)";
    if (options.progress)
        options.progress->finish();  // the line this process drew, which the parent's does not know of
    try {
        write_all(fd, message_of(ok, mesh, format, error));
    } catch (...) {
    }
    _exit(0);
}

}  // namespace

bool read_with_assimp_bounded(const std::string& bytes, const std::string& name, const ImportOptions& options,
                              SourceMesh& mesh, std::string& format, std::string& error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot start the reader: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        error = std::string("cannot start the reader: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        run_child(fds[1], bytes, name, options);
    }
    close(fds[1]);
    std::string message;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        error = signal == SIGXCPU || signal == SIGALRM
                    ? "the file takes longer to read than an import may (" + std::to_string(MAX_SECONDS) + " s)"
                : signal == SIGKILL ? "the reader was stopped (out of memory?) while reading the file"
                                    : std::string("the reader failed on the file (") + strsignal(signal) + ")";
        format = assimp_format_of(bytes, name);
        return false;
    }
    SourceMesh read;
    bool ok = false;
    if (!parse_message(message, ok, read, format, error)) {
        error = "the reader failed on the file (it gave back no whole answer)";
        format = assimp_format_of(bytes, name);
        return false;
    }
    if (ok)
        mesh = std::move(read);
    return ok;
}
