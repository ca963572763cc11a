/*
 * Flattens an ImportMesh into bytes on a file descriptor and rebuilds it at the other end. The
 * layout exists only as an order of calls: send_mesh writes through Sender, and receive_mesh has
 * to read back through Receiver in the same order and with the same types, so a field added to one
 * goes at the same place in the other. Both helpers remember the first failure in ok_ and turn
 * later transfers into no-ops, which lets the two functions run on and test for errors late.
 */
#include "gmsh/mesh_wire.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <type_traits>

namespace {

// The two ends run the same program on the same machine: values go as they are in memory.
const std::uint64_t magic = 0x54454c4452414d31ull;  // checks that the stream is one of ours

class Sender {
public:
    explicit Sender(int fd) : fd_(fd) {}
    bool ok() const { return ok_; }

    void bytes(const void* data, std::size_t size) {
        const char* at = static_cast<const char*>(data);
        // write may accept only part of the data, so the loop goes on from where it stopped. EINTR
        // means that a signal came before any byte went out, and the same call is repeated.
        while (ok_ && size > 0) {
            const ssize_t put = write(fd_, at, size);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok_ = false;
            else at += put, size -= static_cast<std::size_t>(put);
        }
    }
    template <typename T>
    void value(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void text(const std::string& s) {
        value<std::uint64_t>(s.size());
        bytes(s.data(), s.size());
    }
    template <typename T>
    void list(const std::vector<T>& v) {
        value<std::uint64_t>(v.size());
        bytes(v.data(), v.size() * sizeof(T));
    }

private:
    int fd_;
    bool ok_ = true;
};

class Receiver {
public:
    explicit Receiver(int fd) : fd_(fd) {}
    bool ok() const { return ok_; }

    void bytes(void* data, std::size_t size) {
        char* at = static_cast<char*>(data);
        // A pipe hands over what it holds, often less than asked, hence the loop. A read of 0
        // means that the writing end is closed: too early here, since bytes are still due.
        while (ok_ && size > 0) {
            const ssize_t got = read(fd_, at, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok_ = false;
            else at += got, size -= static_cast<std::size_t>(got);
        }
    }
    template <typename T>
    T value() {
        // Zeroed first, so that a read that gets nothing gives 0 and not stray memory.
        T v{};
        bytes(&v, sizeof v);
        return v;
    }
    // A count of `size`-byte items; the stream must still hold them, which
    // the reads that follow find out: a count beyond any memory stops here.
    std::size_t count(std::size_t size) {
        const auto n = value<std::uint64_t>();
        // Dividing the limit of 2^40 bytes by the item size avoids the overflow that n * size
        // could run into. For 8-byte items the largest count let through is 2^37.
        if (size > 0 && n > (std::uint64_t{1} << 40) / size) ok_ = false;
        return ok_ ? static_cast<std::size_t>(n) : 0;
    }
    std::string text() {
        std::string s;
        fill(&s, count(1));
        return s;
    }
    template <typename T>
    void list(std::vector<T>* v) {
        fill(v, count(sizeof(T)));
    }
    // `n` records, each read by `one`, stopping at the first that breaks:
    // memory grows with what the stream holds, not with what its counts say.
    template <typename T, typename Read>
    bool records(std::vector<T>* v, Read one) {
        v->clear();
        // Records vary in length, so their count is checked as if each took one byte.
        for (std::size_t k = 0, n = count(1); ok_ && k < n; ++k)
            if (!one(v->emplace_back())) return false;
        return ok_;
    }

private:
    // Reads `n` items in slices of at most 1 MiB, for the same reason.
    template <typename Container>
    void fill(Container* v, std::size_t n) {
        using T = typename Container::value_type;
        // For doubles a slice is 131072 items: 300000 of them arrive as 131072, 131072 and 37856.
        // After a failure the container keeps the unfilled tail of its last slice, so callers must
        // look at ok() before they use it.
        const std::size_t slice = (std::size_t{1} << 20) / sizeof(T);
        v->clear();
        while (ok_ && v->size() < n) {
            const std::size_t at = v->size();
            v->resize(at + std::min(slice, n - at));
            bytes(v->data() + at, (v->size() - at) * sizeof(T));
        }
    }

    int fd_;
    bool ok_ = true;
};

}  // namespace

bool send_mesh(int fd, bool ok, const ImportMesh& mesh, const std::string& error) {
    Sender out(fd);
    out.value(magic);
    out.value<std::uint8_t>(ok ? 1 : 0);
    // A failure ends after its message, with no closing magic; receive_mesh returns at the same
    // point.
    if (!ok) {
        out.text(error);
        return out.ok();
    }
    out.text(mesh.source);
    out.text(mesh.format);
    out.list(mesh.points);
    out.value<std::uint64_t>(mesh.blocks.size());
    for (const CellBlock& block : mesh.blocks) {
        out.value(static_cast<std::uint8_t>(block.kind));
        out.value(block.nodes_per_cell);
        out.list(block.connectivity);
        out.text(block.source_type);
    }
    out.value<std::uint64_t>(mesh.steps.size());
    for (const ImportStep& step : mesh.steps) {
        out.value(step.time);
        out.value<std::uint8_t>(step.has_time ? 1 : 0);
        out.text(step.label);
        out.value<std::uint64_t>(step.arrays.size());
        for (const DataArray& array : step.arrays) {
            out.text(array.name);
            out.value(static_cast<std::uint8_t>(array.location));
            out.value(array.components);
            out.list(array.values);
        }
    }
    out.value<std::uint64_t>(mesh.notes.size());
    for (const std::string& note : mesh.notes) out.text(note);
    // Sent again as an end mark: if the two ends disagree on a field, the reader is out of step by
    // now and finds other bytes here.
    out.value(magic);
    return out.ok();
}

bool receive_mesh(int fd, bool* ok, ImportMesh* mesh, std::string* error) {
    Receiver in(fd);
    if (in.value<std::uint64_t>() != magic) return false;
    *ok = in.value<std::uint8_t>() != 0;
    if (!*ok) {
        *error = in.text();
        return in.ok();
    }
    mesh->source = in.text();
    mesh->format = in.text();
    in.list(&mesh->points);
    // The && keeps the order of the stream and skips the later lists once one has failed. The
    // lambdas return false only for a byte outside its enum; a stream that breaks inside a record
    // is caught by the ok_ test in records.
    const bool read = in.records(&mesh->blocks, [&](CellBlock& block) {
        const auto kind = in.value<std::uint8_t>();
        // Checked before the cast. A kind placed after solid in the enum would be refused here
        // until this bound moves.
        if (kind > static_cast<std::uint8_t>(CellKind::solid)) return false;
        block.kind = static_cast<CellKind>(kind);
        block.nodes_per_cell = in.value<int>();
        in.list(&block.connectivity);
        block.source_type = in.text();
        return true;
    }) && in.records(&mesh->steps, [&](ImportStep& step) {
        step.time = in.value<double>();
        step.has_time = in.value<std::uint8_t>() != 0;
        step.label = in.text();
        return in.records(&step.arrays, [&](DataArray& array) {
            array.name = in.text();
            const auto location = in.value<std::uint8_t>();
            if (location > static_cast<std::uint8_t>(DataLocation::cells)) return false;
            array.location = static_cast<DataLocation>(location);
            array.components = in.value<int>();
            in.list(&array.values);
            return true;
        });
    }) && in.records(&mesh->notes, [&](std::string& note) {
        note = in.text();
        return true;
    });
    if (!read) return false;
    // When this is false, *ok may already be true and *mesh partly filled, so callers must test
    // the return value first.
    return in.value<std::uint64_t>() == magic && in.ok();
}
