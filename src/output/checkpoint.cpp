#include "output/checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "output/run_view.h"
#include "grid/files.h"
#include "output/run_steps.h"
#include "output/summary_writer.h"
#include "output/text_writer.h"

namespace {

// ---- the file's frame ----

constexpr char k_magic[16] = {'s', 'c', '3', 'd', ' ', 'c', 'h', 'e',
                              'c', 'k', 'p', 'o', 'i', 'n', 't', '\n'};
// magic, version, a reserved word (0), the file length. The checksum covers
// the body and then these 32 bytes (the length is filled in last), so that
// no byte of the file can change unnoticed.
constexpr std::size_t k_head_bytes = 32;
// A multiple of 8, so only the last chunk of a body can end in a byte-wise tail. A size not
// divisible by 8 would change the checksum of the same body.
constexpr std::size_t k_chunk = 1 << 20;  // of the checksum: the same on both sides

// 64-bit FNV-style checksum over 8-byte words (a byte-wise FNV-1a over tens
// of MB would cost more than the write): chunks of k_chunk bytes from the
// body's start, the short tail of the last chunk byte by byte.
std::uint64_t hash_chunk(std::uint64_t h, const char* p, std::size_t n) {
    // For n = 20 the loop takes two words, at 0 and 8, and the bytes 16 to 19 go in singly. The
    // result is passed back in as h for the next chunk, which chains the chunks.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        // Copied rather than cast, because p + i need not be aligned for a 64-bit load.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ULL;
    }
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ULL;
    return h;
}
constexpr std::uint64_t k_hash_seed = 0xcbf29ce484222325ULL;

// Digest of the measured Jc table (rel 3): a changed JcBload.txt changes
// the results as a changed entry would.
std::uint64_t table_digest(const run_view& c) {
    return hash_chunk(k_hash_seed, reinterpret_cast<const char*>(c.ops.jcb.data()),
                      c.ops.jcb.size() * sizeof(jcb_entry));
}

// The per-entity values of an edge and a cell are written as their value
// records (fields.h); a surface's as its values with the attached volume V
// after Jn and the source share us after dA, the order of the records of
// the first builds, whose checkpoints resume.
static_assert(std::is_trivially_copyable<edge_state>::value &&
                  std::is_trivially_copyable<surface_state>::value &&
                  std::is_trivially_copyable<cell_state>::value &&
                  std::is_trivially_copyable<esector_rec>::value,
              "values are copied as bytes");

// The layout words: the bytes per edge, surface and cell of the records of
// the first builds, which held the geometry and the values together (and
// the mirror images and cylindrical coordinates since dropped); a
// checkpoint's values do not depend on them, the words only tell the
// builds apart.
constexpr std::uint32_t k_layout_edge = 152, k_layout_surface = 240, k_layout_cell = 384;

template <class IO, class G, class V>
void entity_values(IO& io, G& /*geometry*/, V& v) {
    io.pod(v);
}
template <class IO, class G, class V>
void surface_values(IO& io, G& g, V& v) {
    io.pod(v.J), io.pod(v.dJ), io.pod(v.Jn), io.pod(g.V);
    io.pod(v.Aa), io.pod(v.dAa), io.pod(v.dA), io.pod(g.us);
    io.pod(v.Is), io.pod(v.dIs), io.pod(v.dAs);
}

// ---- writing ----

class sink {
public:
    // Opens the temporary file and reserves the head with 32 zero bytes. They go through raw(), so
    // they count in length_ but not in the checksum. Until finish() fills them in, the file lacks
    // the magic and a source refuses it.
    explicit sink(std::string path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) fail("open");
        char head[k_head_bytes] = {};
        raw(head, sizeof head);
        buf_.reserve(k_chunk);
    }
    // The descriptor is still open here only if finish() did not get as far as closing it, for
    // example when an exception passed through. The partial file then goes too.
    ~sink() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }

    void bytes(const void* p, std::size_t n) {
        const char* s = static_cast<const char*>(p);
        while (n > 0) {
            const std::size_t take = std::min(n, k_chunk - buf_.size());
            buf_.insert(buf_.end(), s, s + take);
            s += take;
            n -= take;
            if (buf_.size() == k_chunk) flush();
        }
    }
    template <class T>
    void pod(const T& x) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        bytes(&x, sizeof x);
    }
    void text(const std::string& s) {
        pod(static_cast<std::uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    template <class T>
    void vec(const std::vector<T>& v) {
        pod(static_cast<std::uint64_t>(v.size()));
        bytes(v.data(), v.size() * sizeof(T));
    }
    // The count, then each(*this, geometry, values) of every entity.
    template <class G, class V, class Each>
    void records(const std::vector<G>& geo, const std::vector<V>& val, Each each) {
        pod(static_cast<std::uint64_t>(geo.size()));
        for (std::size_t q = 0; q < geo.size(); ++q) each(*this, geo[q], val[q]);
    }

    // The checksum, the head, fsync, and the rename over `final_path`.
    std::uint64_t finish(const std::string& final_path) {
        flush();
        char head[k_head_bytes] = {};
        std::memcpy(head, k_magic, sizeof k_magic);
        std::memcpy(head + 16, &k_checkpoint_version, 4);
        const std::uint64_t length = length_ + sizeof hash_;
        std::memcpy(head + 24, &length, 8);
        hash_ = hash_chunk(hash_, head, sizeof head);
        raw(&hash_, sizeof hash_);
        if (::pwrite(fd_, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) fail("write");
        if (::fsync(fd_) != 0) fail("sync");
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || std::rename(path_.c_str(), final_path.c_str()) != 0) {
            const int err = errno;
            ::unlink(path_.c_str());
            throw io_error("cannot write " + final_path + ": " + std::strerror(err));
        }
        return length_;
    }

private:
    void flush() {
        hash_ = hash_chunk(hash_, buf_.data(), buf_.size());
        raw(buf_.data(), buf_.size());
        buf_.clear();
    }
    void raw(const void* p, std::size_t n) {
        const char* s = static_cast<const char*>(p);
        while (n > 0) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
            // call interrupted by a signal is repeated.
            const ssize_t w = ::write(fd_, s, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) fail("write");
            s += w;
            n -= static_cast<std::size_t>(w);
            length_ += static_cast<std::uint64_t>(w);
        }
    }
    [[noreturn]] void fail(const char* what) {
        // A short write need not set errno, so an errno of 0 is reported as a full disk.
        const int err = errno ? errno : ENOSPC;
        // Cleans up here because the destructor does not run when the constructor throws.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
        throw io_error("cannot " + std::string(what) + " " + path_ + ": " + std::strerror(err));
    }

    std::string path_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::uint64_t hash_ = k_hash_seed, length_ = 0;
};

// ---- reading ----

class source {
public:
    explicit source(std::string path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT)
                refuse("there is no checkpoint to resume from (the run finished, or never "
                       "wrote one)");
            refuse(std::strerror(errno));
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) refuse("not a regular file");
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        char head[k_head_bytes] = {};
        if (size < k_head_bytes + 8 || !raw(head, sizeof head) ||
            std::memcmp(head, k_magic, sizeof k_magic) != 0)
            refuse(size < k_head_bytes + 8 ? "truncated (" + std::to_string(size) + " bytes)"
                                           : "not a checkpoint of sc3d");
        std::uint32_t version;
        std::uint64_t length;
        std::memcpy(&version, head + 16, 4);
        std::memcpy(&length, head + 24, 8);
        if (version != k_checkpoint_version)
            refuse("format version " + std::to_string(version) + ", this build reads version " +
                   std::to_string(k_checkpoint_version));
        if (length != size)
            refuse("truncated or damaged: " + std::to_string(size) + " bytes, its head says " +
                   std::to_string(length));
        body_end_ = length - 8;
        pos_ = k_head_bytes;
        std::memcpy(head_, head, sizeof head_);
    }
    ~source() {
        if (fd_ >= 0) ::close(fd_);
    }

    [[noreturn]] void refuse(const std::string& why) const {
        throw config_error("cannot resume from " + path_ + ": " + why);
    }

    void bytes(void* p, std::size_t n) {
        char* d = static_cast<char*>(p);
        while (n > 0) {
            if (at_ == buf_.size()) fill();
            const std::size_t take = std::min(n, buf_.size() - at_);
            std::memcpy(d, buf_.data() + at_, take);
            at_ += take;
            d += take;
            n -= take;
        }
    }
    template <class T>
    void pod(T& x) {
        bytes(&x, sizeof x);
    }
    void text(std::string& s) {
        std::uint32_t n;
        pod(n);
        if (n > 4096) refuse("damaged (a name of " + std::to_string(n) + " bytes)");
        s.resize(n);
        bytes(&s[0], n);
    }
    template <class T>
    void vec(std::vector<T>& v) {
        std::uint64_t n;
        pod(n);
        if (n > (body_end_ - pos_ + buf_.size()) / sizeof(T)) refuse("damaged (an array too long)");
        v.resize(static_cast<std::size_t>(n));
        bytes(v.data(), v.size() * sizeof(T));
    }
    template <class G, class V, class Each>
    void records(std::vector<G>& geo, std::vector<V>& val, Each each) {
        std::uint64_t n;
        pod(n);
        if (n != geo.size())
            refuse("it holds " + std::to_string(n) + " records where the grid has " +
                   std::to_string(geo.size()));
        for (std::size_t q = 0; q < geo.size(); ++q) each(*this, geo[q], val[q]);
    }
    // Reads the rest of the body and compares the checksum.
    void finish() {
        while (pos_ < body_end_) fill();
        at_ = buf_.size();
        std::uint64_t stored = 0;
        hash_ = hash_chunk(hash_, head_, sizeof head_);
        if (!raw(&stored, sizeof stored) || stored != hash_)
            refuse("damaged (its checksum does not match)");
    }

private:
    // The next chunk of the body, hashed as the writer hashed it.
    void fill() {
        const std::uint64_t n = std::min<std::uint64_t>(k_chunk, body_end_ - pos_);
        // Without this test bytes() would loop for ever at the end of the body, taking 0 bytes
        // each time.
        if (n == 0) refuse("damaged (its state ends early)");
        buf_.resize(static_cast<std::size_t>(n));
        if (!raw(buf_.data(), buf_.size())) refuse("truncated while it was read");
        hash_ = hash_chunk(hash_, buf_.data(), buf_.size());
        pos_ += n;
        at_ = 0;
    }
    bool raw(void* p, std::size_t n) {
        char* d = static_cast<char*>(p);
        while (n > 0) {
            const ssize_t r = ::read(fd_, d, n);
            if (r < 0 && errno == EINTR) continue;
            // 0 means the end of the file, which counts as a failure because the caller still
            // needs n bytes.
            if (r <= 0) return false;
            d += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }

    std::string path_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::size_t at_ = 0;
    std::uint64_t pos_ = 0, body_end_ = 0, hash_ = k_hash_seed;
    char head_[k_head_bytes] = {};
};

// ---- the contents ----

// What identifies the run a checkpoint belongs to.
struct identity {
    // Per entity kind the bytes of its geometry and values: those of the
    // records of the first builds, which held both.
    std::uint32_t layout[4] = {k_layout_edge, k_layout_surface, k_layout_cell,
                               sizeof(esector_rec)};
    std::string digest;
    std::uint64_t table = 0;
    std::uint8_t reference = 0;
};

identity identity_of(const run_view& c) {
    identity id;
    id.digest = results_digest(c.grid);
    id.table = table_digest(c);
    id.reference = c.grid.ctx.options.reference ? 1 : 0;
    return id;
}

template <class IO, class Id>
void visit_identity(IO& io, Id& id) {
    for (auto& l : id.layout) io.pod(l);
    io.text(id.digest);
    io.pod(id.table);
    io.pod(id.reference);
}

// Must stay in step with read_head: unlike the visit_ templates, the two directions are written
// out separately.
void write_head(sink& out, const checkpoint_head& h) {
    out.pod(h.it);
    out.pod(static_cast<std::uint32_t>(h.files.size()));
    for (const auto& f : h.files) {
        out.text(f.first);
        out.pod(f.second);
    }
}

void read_head(source& in, checkpoint_head& h) {
    in.pod(h.it);
    std::uint32_t n = 0;
    in.pod(n);
    // Limits the resize below, since the count is not yet covered by a compared checksum.
    if (n > 64) in.refuse("damaged (" + std::to_string(n) + " result files)");
    h.files.resize(n);
    for (auto& f : h.files) {
        in.text(f.first);
        in.pod(f.second);
    }
}

// The file keeps a slot of six arrays (i0, i1, j0, j1, k0, k1 of nsall
// sectors) from the builds that rewrote shared range arrays for every sector
// group. The sector boxes are now fixed at set-up (sector_layout) and no
// state: a checkpoint keeps the slot, filled as those builds left it at the
// end of a step, so that its bytes stay the same; a resumed run reads it and
// sets it aside, so that a checkpoint of such a build resumes too. Each load
// of a group wrote the boxes of its sectors over the first entries: at set-up
// groups 0 to ngroups - 1, then in every sweep each group g, followed in
// mirror mode by the dA rebuild's load of group g + 1.
std::array<std::vector<int>, 6> range_arrays(const run_view& c) {
    std::array<std::vector<int>, 6> r;
    for (std::vector<int>& v : r) v.assign(static_cast<std::size_t>(std::max(c.grid.nsall, 0)), 0);
    auto load = [&](int g) {
        if (g >= c.sectors.groups()) return;
        for (int s = 0; s < c.sectors.sectors(g) && s < c.grid.nsall; ++s) {
            const cell_range& b = c.sectors.box(g, s);
            const int v[6] = {b.i0, b.i1, b.j0, b.j1, b.k0, b.k1};
            for (std::size_t a = 0; a < 6; ++a) r[a][static_cast<std::size_t>(s)] = v[a];
        }
    };
    const bool mirror = c.grid.sw.symmetry == sector_symmetry::mirror;
    for (int g = 0; g < c.grid.ngroups; ++g) load(g);
    for (int g = 0; g < c.grid.ngroups; ++g) {
        load(g);
        if (mirror) load((g + 1) % 3);
    }
    return r;
}

// Every value of the run state, in file order; the same list reads and
// writes. `Parts` is run_view (its parts read-only) or run_parts.
template <class IO, class Parts>
void visit_state(IO& io, Parts& c) {
    // step_state (not the wall times: a resumed run reports its own)
    auto& s = c.now;
    io.pod(s.it), io.pod(s.iter), io.pod(s.iterations);
    io.pod(s.t), io.pod(s.tp), io.pod(s.dt), io.pod(s.T2), io.pod(s.dt2);
    io.pod(s.thetaBa), io.pod(s.Bamax), io.pod(s.Bat);
    io.pod(s.Ba), io.pod(s.Bap), io.pod(s.dBa), io.pod(s.Is), io.pod(s.Isp), io.pod(s.dIs);
    io.pod(s.minJc), io.pod(s.htp[0]), io.pod(s.htn[0]), io.pod(s.htp[1]), io.pod(s.htn[1]);
    io.pod(s.htp[2]), io.pod(s.htn[2]), io.pod(s.Ba_on);
    io.vec(s.Bmx), io.vec(s.Bmy), io.vec(s.Bmz), io.vec(c.grid.B_Jp), io.vec(c.grid.Bp);
    io.vec(s.avJx), io.vec(s.avJy), io.vec(s.avJz), io.vec(s.avBx), io.vec(s.avBy);
    io.vec(s.avBz), io.vec(s.avTx), io.vec(s.avTy), io.vec(s.avTz);
    io.vec(s.mag_cells), io.pod(s.fp_row), io.pod(s.Itotal);
    io.pod(s.edges_changed), io.pod(s.jcb_warned), io.pod(s.l_warned);
    // loss_state
    auto& l = c.losses;
    io.pod(l.Ph), io.pod(l.Px), io.pod(l.Pxp), io.pod(l.Pl), io.pod(l.Ps), io.pod(l.Plp);
    io.pod(l.Psp), io.pod(l.Php), io.pod(l.Qt), io.pod(l.Qs), io.pod(l.Ql), io.pod(l.Qm);
    io.pod(l.Qm2), io.pod(l.mp), io.pod(l.Mv), io.pod(l.Mea), io.pod(l.Mpeak);
    io.vec(l.fp_Ee), io.vec(l.fp_DeltaV);
    io.pod(l.Pi), io.pod(l.Qi), io.pod(l.Ism), io.pod(l.Vs), io.pod(l.Pv), io.pod(l.Qv);
    io.vec(l.loss_ind), io.vec(l.col_V), io.vec(l.col_w);
    // six arrays of sector ranges, read and set aside (see range_arrays)
    for (std::vector<int>& v : range_arrays(as_view(c))) io.vec(v);
    // the per-entity state
    auto plain = [](IO& o, auto& g, auto& v) { entity_values(o, g, v); };
    auto surface = [](IO& o, auto& g, auto& v) { surface_values(o, g, v); };
    auto& grid = c.grid;
    for (int a = 0; a < 3; ++a) io.records(grid.edges[a], grid.fld.edges[a], plain);
    for (int a = 0; a < 3; ++a) io.records(grid.surfaces[a], grid.fld.surfaces[a], surface);
    io.records(grid.cells, grid.fld.cells, plain);
    io.vec(c.ops.esectors);
}

// The head of the run's checkpoint at step c.now.it. The file names are those
// in the data folder, so that the run resumes whatever path reaches it.
checkpoint_head head_of(const run_view& c) {
    checkpoint_head h;
    h.it = c.now.it;
    for (const std::string& name : appended_result_files(c)) {
        const std::string p = c.grid.ctx.data_path(name);
        struct stat st;
        if (::stat(p.c_str(), &st) != 0)
            throw io_error("cannot checkpoint " + p + ": " + std::strerror(errno));
        h.files.emplace_back(name, static_cast<std::uint64_t>(st.st_size));
    }
    return h;
}

// Reads the identity and head of `in` and checks them against `c`.
checkpoint_head read_and_check_head(source& in, const run_view& c) {
    const identity now = identity_of(c);
    identity was;
    visit_identity(in, was);
    if (!std::equal(std::begin(was.layout), std::end(was.layout), std::begin(now.layout)))
        in.refuse("written by a build with another record layout");
    if (was.digest != now.digest)
        in.refuse("the configuration changed since it was written (digest " + was.digest +
                  ", now " + now.digest + ")");
    if (was.table != now.table) in.refuse("the Jc table (JcBload.txt) changed since it was written");
    if (was.reference != now.reference)
        in.refuse(was.reference ? "it was written with --reference: resume with --reference"
                                : "it was written without --reference: resume without it");
    checkpoint_head h;
    read_head(in, h);
    if (h.it < run_first_step(c) || h.it >= c.grid.step)
        in.refuse("damaged (step " + std::to_string(h.it) + " of a run of steps " +
                  std::to_string(run_first_step(c)) + " to " + std::to_string(c.grid.step) + ")");
    const std::vector<std::string> names = appended_result_files(c);
    bool same = names.size() == h.files.size();
    for (std::size_t i = 0; same && i < names.size(); ++i) same = h.files[i].first == names[i];
    if (!same) in.refuse("damaged (its result files are not those of this configuration)");
    for (auto& f : h.files) f.first = c.grid.ctx.data_path(f.first);
    return h;
}

}  // namespace

std::string checkpoint_path(const run_view& c) { return c.grid.ctx.data_path("checkpoint.bin"); }

std::uint64_t write_checkpoint(const run_view& c) {
    const std::string path = checkpoint_path(c);
    checkpoint_head h = head_of(c);
    identity id = identity_of(c);
    sink out(path + ".tmp");
    visit_identity(out, id);
    write_head(out, h);
    visit_state(out, c);
    int warnings = c.grid.ctx.con.warnings();
    out.pod(warnings);
    const std::uint64_t bytes = out.finish(path);
    // The rename is in the folder: sync it, so that the new name survives a
    // power cut (a failure here leaves a valid file under one of the names).
    const int dir = ::open(c.grid.ctx.data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return bytes;
}

checkpoint_head check_checkpoint(const run_view& c) {
    source in(checkpoint_path(c));
    checkpoint_head h = read_and_check_head(in, c);
    in.finish();
    require_lengths(h.files);
    return h;
}

void load_checkpoint(const run_parts& parts) {
    const run_view c = as_view(parts);
    source in(checkpoint_path(c));
    read_and_check_head(in, c);
    run_parts into = parts;
    visit_state(in, into);
    int warnings = 0;
    in.pod(warnings);
    in.finish();
    c.grid.ctx.con.set_warnings(warnings);
}

void checkpoint_writer::begin_run(const run_view& c, bool resumed) {
    written_it_ = resumed ? c.now.it : -1;
    written_at_ = std::chrono::steady_clock::now();
    // A fresh run has emptied the files an earlier checkpoint would resume.
    if (!resumed) remove_files(c);
}

void checkpoint_writer::write_step(const step_view& s) {
    if (every_ <= 0 || s.it >= s.last_step) return;
    if (s.steps_done() % every_ != 0) return;
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - written_at_;
    if (since.count() >= min_seconds_) write(s.run);  // the parts of the state it holds
}

void checkpoint_writer::end_run(const run_view& c) {
    // A finished run has nothing to resume; its checkpoint is large.
    remove_files(c);
}

void checkpoint_writer::remove_files(const run_view& c) {
    // (The temporary file is left only by a run killed while it wrote one.)
    std::remove(checkpoint_path(c).c_str());
    std::remove((checkpoint_path(c) + ".tmp").c_str());
}

void checkpoint_writer::stop_run(const run_view& c, bool step_written, const std::string&) {
    if (step_written && written_it_ != c.now.it) write(c);
}

void checkpoint_writer::write(const run_view& c) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t bytes = write_checkpoint(c);
    written_it_ = c.now.it;
    written_at_ = std::chrono::steady_clock::now();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    c.grid.ctx.con.detail() << "Checkpoint of step " << c.now.it << ": " << bytes << " bytes in "
                            << ms << " ms\n";
}
