/*
 * Turns numbers and rows into the text of the viewer's files, or, for a writer that has
 * sections(), stores most sections as values. Text collects in a buffer that a file writer flushes
 * at 4 MiB and a memory writer lets grow. Large tables go through write_rows_side_by_side(), which
 * formats chunks on several threads and keeps them in row order. The first failure stays in error_
 * and later writes are dropped, so callers may go on writing and look at the result once, at the
 * end. OutputSet finishes every file before it commits the first.
 */
#include "model/qd_writer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <algorithm>

#include <fmt/format.h>

#include "model/cores.h"

FileWriter::FileWriter(const std::string& path)
{
    file_.open(path, &error_);  // the writer's reason, e.g. no folder for the temporary file
}

// With memory_ set, flush() does nothing and the buffer grows without limit, so held() gives all
// the text written since the last clear(). file_ is never opened.
FileWriter::FileWriter() : memory_(true) {}

// memory_ stays false here: the text is flushed to the file in memory just as it would be to one
// on disk, and in_memory() answers false. Having sections_ is what makes the section writers store
// values.
FileWriter::FileWriter(in_memory_t, const std::string& path) : sections_(std::make_shared<QdSections>())
{
    file_.open_in_memory(path, &error_);
}

int FileWriter::take_fd()
{
    // finish() must come first, as the last text may still be in the buffer.
    return finish() ? file_.take_fd() : -1;
}

void FileWriter::append(FileWriter& part)
{
    text(std::string_view(part.buffer_.data(), part.used_));
    part.used_ = 0;
    // Swapping with an empty vector gives the memory back, which clear() does not. used_ is zeroed
    // with it so that held() never covers bytes that are gone.
    std::vector<char>().swap(part.buffer_);
}

void FileWriter::text(std::string_view s)
{
    // Text over 2 MiB skips the buffer and goes straight to the file. What is already buffered
    // must be flushed before it, or the two would change places. A memory writer has no file and
    // copies text of any size.
    if (s.size() > capacity / 2 && !memory_) {
        flush();
        if (ok()) file_.write(s, &error_);
        return;
    }
    reserve(s.size());
    std::memcpy(buffer_.data() + used_, s.data(), s.size());
    used_ += s.size();
}

RowNumber::RowNumber(std::size_t first)
{
    length_ = static_cast<int>(std::to_chars(digits_, digits_ + sizeof digits_, first).ptr - digits_);
}

void FileWriter::integer(long long v)
{
    // A long long takes at most 20 characters with its sign, so to_chars cannot run out of room.
    reserve(24);
    used_ = static_cast<std::size_t>(std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), v).ptr -
                                     buffer_.data());
}

namespace {

// "00" to "99", two digits at a time.
constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Counts four digits per division, then the last one to four by comparison: 1234567 leaves 123
// with n = 5, and two comparisons hold, so 7. Zero counts as one digit.
int decimal_digits(std::uint64_t s)
{
    int n = 1;
    while (s >= 10000) {
        s /= 10000;
        n += 4;
    }
    return n + (s >= 10) + (s >= 100) + (s >= 1000);
}

// The n digits of s, the last at out[n - 1].
void put_digits(char* out, std::uint64_t s, int n)
{
    // Fills from the right, two digits per step: 12345 gives "45", "23", then "1". n must be the
    // exact digit count of s, since nothing here checks that p ends at out.
    char* p = out + n;
    while (s >= 100) {
        const std::size_t d = 2 * static_cast<std::size_t>(s % 100);
        s /= 100;
        *--p = two_digits[d + 1];
        *--p = two_digits[d];
    }
    // s is now below 100; a single digit must not get a leading zero from the table.
    if (s >= 10) {
        *--p = two_digits[2 * s + 1];
        *--p = two_digits[2 * s];
    } else {
        *--p = static_cast<char>('0' + s);
    }
}

// std::to_chars(first, last, v) for a finite nonzero v, from the shortest
// digits of Dragonbox (some three times faster than libstdc++'s Ryu), laid
// out alike: fixed or scientific, whichever is shorter, fixed on a tie, the
// exponent with a sign and at least two digits. Returns nullptr where it
// leaves the value to std::to_chars: fixed integers beyond 2^53, which
// to_chars writes with the exact digits of the double, not zeros.
char* shortest(char* out, double v)
{
    const bool negative = std::signbit(v);
    const auto dec = fmt::detail::dragonbox::to_decimal(std::fabs(v));
    const std::uint64_t s = dec.significand;
    const int e = dec.exponent;  // v = s * 10^e, s without trailing zeros
    const int n = decimal_digits(s);
    // For 1234.5, s = 12345, e = -1 and n = 5, so x = 3.
    const int x = n - 1 + e;  // the scientific exponent
    const int ax = x < 0 ? -x : x;
    // Length without the sign: the digits, a point if there is more than one, "e" with its sign,
    // and two or three exponent digits.
    const int scientific = n + (n > 1) + 2 + (ax >= 100 ? 3 : 2);
    // Length without the sign: an integer with e zeros added, digits around a point, or "0.", -x -
    // 1 zeros and the digits. 0.001 takes 5 characters either way and stays fixed; 100000 would
    // take 6 against 5 and becomes "1e+05".
    const int fixed = e >= 0 ? n + e : x >= 0 ? n + 1 : n + 1 - x;
    char* p = out;
    if (negative) *p++ = '-';
    if (fixed <= scientific) {
        if (e >= 0) {
            // A minus sign may already be written at out; that does no harm, as real() then
            // formats the whole value again from the same place.
            if (std::fabs(v) >= 9007199254740992.0) return nullptr;
            put_digits(p, s, n);
            std::memset(p + n, '0', static_cast<std::size_t>(e));
            return p + n + e;
        }
        if (x >= 0) {  // digits, point, digits
            // The digits go in one place to the right, then the x + 1 before the point move back
            // to open a gap for it: 1234.5 is laid down as "12345" from p + 1, "1234" moves to p,
            // and the point lands on p[4].
            put_digits(p + 1, s, n);
            std::memmove(p, p + 1, static_cast<std::size_t>(x) + 1);
            p[x + 1] = '.';
            return p + n + 1;
        }
        p[0] = '0';  // "0.", zeros, digits
        p[1] = '.';
        // 0.00123 has x = -3: two zeros follow the point and the digits start at p + 4.
        std::memset(p + 2, '0', static_cast<std::size_t>(-x - 1));
        put_digits(p + 1 - x, s, n);
        return p + 1 - x + n;
    }
    // Same trick as above: the first digit moves left and its old place takes the point, or the
    // "e" when there is only one digit.
    put_digits(p + 1, s, n);
    p[0] = p[1];
    if (n > 1) {
        p[1] = '.';
        p += n + 1;
    } else {
        p += 1;
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    // A double's exponent has at most three digits, so one digit and a pair from the table are
    // enough: 308 gives '3' and "08".
    if (ax >= 100) {
        *p++ = static_cast<char>('0' + ax / 100);
        std::memcpy(p, two_digits + 2 * (ax % 100), 2);
    } else {
        std::memcpy(p, two_digits + 2 * ax, 2);
    }
    return p + 2;
}

}  // namespace

void FileWriter::real(double v)
{
    // The longest shortest form of a double has 24 characters, such as -2.2250738585072014e-308.
    reserve(32);
    // Taken only after reserve(), which may move the buffer.
    char* const first = buffer_.data() + used_;
    char* last = nullptr;
    if (v == 0.0) {
        *first = '0';  // no "-0"
        last = first + 1;
    } else if (std::isfinite(v)) {
        last = shortest(first, v);
    }
    // Reached with last still null for infinities, NaN and the large integers that shortest()
    // declines.
    if (!last) last = std::to_chars(first, buffer_.data() + buffer_.size(), v).ptr;
    used_ = static_cast<std::size_t>(last - buffer_.data());
}

void FileWriter::bytes(const void* data, std::size_t n) { text(std::string_view(static_cast<const char*>(data), n)); }

// The buffer grows with what is written (a small file never touches
// megabytes of memory); a file's buffer stops at the capacity and is
// flushed from then on, a memory writer's grows as needed.
void FileWriter::reserve_slow(std::size_t n)
{
    // A file's buffer at full size is emptied rather than grown; only a request larger than the
    // whole buffer goes on to the resize below.
    if (!memory_ && buffer_.size() >= capacity) {
        flush();
        if (n <= buffer_.size()) return;
    }
    // Doubling from 4096 bytes keeps the number of reallocations small. For a file the size stops
    // at the capacity, unless the bytes asked for need more.
    std::size_t size = std::max({2 * buffer_.size(), used_ + n, first_size});
    if (!memory_) size = std::max(std::min(size, capacity), used_ + n);
    buffer_.resize(size);
}

void FileWriter::flush()
{
    if (memory_) return;
    // After an error the buffered text is dropped, not kept: used_ returns to 0 either way, so a
    // failed file does not pile up memory while its caller goes on writing.
    if (used_ > 0 && ok()) file_.write(std::string_view(buffer_.data(), used_), &error_);
    used_ = 0;
}

std::size_t FileWriter::begin_parts()
{
    // The buffered text must be in the file before its size is asked for, or the parts would start
    // too early and overlap it.
    flush();
    return file_.size();
}

void FileWriter::end_parts(std::size_t end, const std::string& error)
{
    file_.parts_written(end, !error.empty());
    // An error the writer already had is the earlier one and is kept.
    if (!error.empty() && error_.empty()) error_ = error;
}

bool FileWriter::finish()
{
    flush();
    // A run may hold many finished files at once; their buffers are not needed any more.
    std::vector<char>().swap(buffer_);
    return ok();
}

bool FileWriter::commit()
{
    // May be the second finish() of this file, as commit_all() calls it beforehand; the buffer is
    // then empty and nothing is written twice.
    if (!finish()) {
        file_.discard();
        return false;
    }
    return file_.commit(&error_);
}

FileWriter& OutputSet::add(const std::string& path)
{
    // Each writer is held by pointer, so the reference returned stays valid while more files are
    // added. It ends when take_files() clears the set.
    files_.push_back(memory_ ? std::make_unique<FileWriter>(FileWriter::in_memory_t{}, path) : std::make_unique<FileWriter>(path));
    return *files_.back();
}

std::vector<HeldFile> OutputSet::take_files()
{
    std::vector<HeldFile> out;
    for (auto& f : files_) {
        std::shared_ptr<QdSections> s = f->take_sections();
        if (s && s->coords.empty() && s->lists.empty() && s->source_ids.empty()) s.reset();  // a file of text only
        out.push_back({f->path(), f->take_fd(), std::move(s)});
    }
    files_.clear();
    return out;
}

std::string OutputSet::first_error() const
{
    for (const auto& f : files_)
        if (!f->ok()) return f->error();
    return {};
}

bool OutputSet::commit_all(std::string* error)
{
    bool complete = true;
    // finish() stands left of && on purpose: the other way round, the files after a failed one
    // would not be flushed.
    for (auto& f : files_) complete = f->finish() && complete;
    if (memory_) {  // nothing to rename: the files are complete where they are
        if (!complete && error) *error = first_error();
        return complete;
    }
    // Renaming starts only when every file has been written out, so a write error in the last file
    // still stops the run before the first target is touched.
    if (complete) {
        for (auto& f : files_) {
            if (f->commit()) continue;
            complete = false;
            break;
        }
    }
    if (!complete) {
        if (error) *error = first_error();
        for (auto& f : files_) f->discard();
    }
    return complete;
}

void write_title_and_counts(FileWriter& f, std::string_view title, const QdCounts& c)
{
    f.text(title);
    f.ch('\n');
    // The numbers carry no labels, so their order is their meaning.
    const int values[5] = {c.elements, c.nodes, c.materials, c.modes, c.theory};
    for (int k = 0; k < 5; ++k) {
        if (k) f.ch(' ');
        f.integer(values[k]);
    }
    f.ch('\n');
}

namespace {

void header(FileWriter& f, const char* text)
{
    f.text(text);
    f.ch('\n');
}

}  // namespace

void write_materials(FileWriter& f, const std::vector<double>& props)
{
    header(f, qd_headers::materials);
    for (std::size_t m = 0; m < props.size() / 3; ++m) {
        f.integer(static_cast<long long>(m));
        for (int k = 0; k < 3; ++k) {
            f.ch(' ');
            f.real(props[3 * m + k]);
        }
        f.ch('\n');
    }
}

void connectivity_rows(FileWriter& f, const std::vector<int>& connectivity, const std::vector<int>& element_material,
                       std::size_t begin, std::size_t end)
{
    // Rows are numbered from begin, so a chunk from the middle of the table carries the right
    // element numbers. The row text and e must advance together.
    RowNumber row(begin);
    for (std::size_t e = begin; e < end; ++e, row.next()) {
        f.row_number(row);
        for (int k = 0; k < 4; ++k) {
            f.integer(connectivity[4 * e + k]);
            f.ch(' ');
        }
        f.integer(element_material[e]);
        f.ch('\n');
    }
}

void write_connectivity(FileWriter& f, const std::vector<int>& connectivity, const std::vector<int>& element_material)
{
    header(f, qd_headers::connectivity);
    // The element count comes from element_material; connectivity must hold four nodes for each of
    // them.
    connectivity_rows(f, connectivity, element_material, 0, element_material.size());
}

void coordinate_rows(FileWriter& f, const std::vector<double>& coords, std::size_t begin, std::size_t end)
{
    RowNumber row(begin);
    for (std::size_t n = begin; n < end; ++n, row.next()) {
        f.row_number(row);
        f.real(coords[2 * n]);
        f.ch(' ');
        f.real(coords[2 * n + 1]);
        f.ch('\n');
    }
}

void write_coordinates(FileWriter& f, const char* text, const std::vector<double>& coords)
{
    header(f, text);
    coordinate_rows(f, coords, 0, coords.size() / 2);
}

void write_value_list(FileWriter& f, const char* text, const std::vector<int>& nodes, const std::vector<double>& values,
                      int width)
{
    // Copies exactly width values per node, even if the caller's array is longer, because
    // List::complete() asks for that very count. The header text and the closing -1 are left out:
    // the list knows its own length, and its place among the lists tells what it is.
    if (QdSections* s = f.sections()) {
        s->lists.push_back({nodes, 0, width, std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(width * nodes.size()))});
        return;
    }
    header(f, text);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        f.integer(nodes[k]);
        for (int c = 0; c < width; ++c) {
            f.ch(' ');
            f.real(values[static_cast<std::size_t>(width) * k + c]);
        }
        f.ch('\n');
    }
    f.text("-1\n");
}

void node_result_rows(FileWriter& f, const double* values, int stride, int first, int width, std::size_t begin,
                      std::size_t end)
{
    RowNumber row(begin);
    for (std::size_t n = begin; n < end; ++n, row.next()) {
        f.row_number(row);
        for (int k = 0; k < width; ++k) {
            if (k) f.ch(' ');
            // With stride 5, first 3 and width 2, node 2 takes values[13] and values[14].
            f.real(values[static_cast<std::size_t>(stride) * n + first + k]);
        }
        f.ch('\n');
    }
}

void write_node_results(FileWriter& f, const char* text, std::size_t node_count, const double* values, int stride,
                        int first, int width)
{
    header(f, text);
    node_result_rows(f, values, stride, first, width, 0, node_count);
    f.text("-1\n");
}

// With more than one thread and chunk, rows is called from several threads at once, each time with
// a different part, so it may only read what it shares with the other calls.
void write_rows_side_by_side(FileWriter& f, std::size_t count, int threads, const RowFormatter& rows)
{
    constexpr std::size_t chunk = std::size_t{1} << 15;  // rows: some megabyte of text
    // Rounded up: 70000 rows make 3 chunks, the last with 4464 rows.
    const std::size_t chunks = (count + chunk - 1) / chunk;
    // Also the way for no rows at all: rows is then called once with an empty range.
    if (threads <= 1 || chunks <= 1) {
        rows(f, 0, count);
        return;
    }
    if (!f.in_memory()) {
        // Chunk c goes where chunk c - 1 ends: a thread waits only for the
        // sizes of the chunks before its own, not for their writing.
        const std::size_t base = f.begin_parts();
        std::mutex m;
        std::condition_variable placed;
        std::size_t next = 0, known = 0, end = base;  // chunks placed so far, and where they end
        std::string error;
        auto work = [&] {
            // One writer per thread, used again for each of its chunks; clear() keeps its buffer,
            // so later chunks seldom need new memory.
            FileWriter part;
            for (;;) {
                std::unique_lock<std::mutex> lock(m);
                const std::size_t c = next++;
                const bool failed = !error.empty();
                lock.unlock();
                if (c >= chunks) return;
                // After an error the remaining chunks stay empty but still pass through the
                // placing below. A chunk that dropped out would leave known behind and the threads
                // after it waiting forever.
                if (!failed) rows(part, c * chunk, std::min(count, (c + 1) * chunk));
                lock.lock();
                // Chunks are handed out in order, so the one before c is already with some thread,
                // and that thread waits only for lower numbers. The wait therefore cannot lock up.
                placed.wait(lock, [&] { return known == c; });
                const std::size_t at = end;
                // If the parts start at 100 and chunk 0 has 900000 bytes, chunk 1 goes to 900100.
                end += part.held().size();
                known = c + 1;
                placed.notify_all();
                // The lock is released before writing, so that threads write their separate ranges
                // at the same time.
                lock.unlock();
                std::string problem;
                if (!part.held().empty() && !f.write_part(at, part.held(), &problem)) {
                    lock.lock();
                    if (error.empty()) error = problem;
                    lock.unlock();
                }
                part.clear();
            }
        };
        {
            // The threads are joined when this scope closes, so end and error are final when
            // end_parts() reads them without the lock.
            std::vector<std::jthread> workers;
            for (int t = 0; t < threads; ++t) workers.emplace_back(work);
        }
        f.end_parts(end, error);
        return;
    }
    // A memory writer: chunk c is formatted into slot c % slots once chunk c - slots is appended.
    const std::size_t slots = 2 * static_cast<std::size_t>(threads);
    // Marks a slot without finished text; no chunk number reaches this value.
    constexpr std::size_t empty = static_cast<std::size_t>(-1);
    std::vector<std::unique_ptr<FileWriter>> parts;
    for (std::size_t k = 0; k < slots; ++k) parts.push_back(std::make_unique<FileWriter>());
    std::vector<std::size_t> ready(slots, empty);
    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0, written = 0;
    auto work = [&] {
        for (;;) {
            std::unique_lock<std::mutex> lock(m);
            const std::size_t c = next++;
            if (c >= chunks) return;
            // Holds until the slot has been emptied by the calling thread; formatting earlier
            // would mix two chunks in one part.
            changed.wait(lock, [&] { return c < written + slots; });
            lock.unlock();
            FileWriter& part = *parts[c % slots];
            rows(part, c * chunk, std::min(count, (c + 1) * chunk));
            lock.lock();
            ready[c % slots] = c;
            changed.notify_all();
        }
    };
    // Declared after everything the workers use, so it is destroyed, and the threads joined,
    // before the mutex, the parts and the counters go.
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::size_t c = 0; c < chunks; ++c) {
        FileWriter& part = *parts[c % slots];
        {
            std::unique_lock<std::mutex> lock(m);
            changed.wait(lock, [&] { return ready[c % slots] == c; });
        }
        // Only the calling thread touches f. The part is read and cleared without the lock because
        // no worker may use this slot until written moves past c.
        f.text(part.held());
        part.clear();
        std::lock_guard<std::mutex> lock(m);
        ready[c % slots] = empty;
        written = c + 1;
        changed.notify_all();
    }
}

void write_post_results(FileWriter& f, std::size_t node_count, const std::vector<double>& stress,
                        const std::vector<double>& strain)
{
    // Each node has five values in a row: xx, yy and xy at 0 to 2, the principal pair at 3 and 4.
    // Both arrays must hold 5 * node_count values.
    write_node_results(f, qd_headers::stresses, node_count, stress.data(), 5, 0, 3);
    write_node_results(f, qd_headers::principal_stresses, node_count, stress.data(), 5, 3, 2);
    write_node_results(f, qd_headers::strains, node_count, strain.data(), 5, 0, 3);
    write_node_results(f, qd_headers::principal_strains, node_count, strain.data(), 5, 3, 2);
}

void principal_values(double xx, double yy, double xy, double& first, double& second)
{
    const double centre = 0.5 * (xx + yy);
    // Radius of Mohr's circle, never negative, hence first >= second. For xx = 5, yy = 1, xy = 1.5
    // the centre is 3 and the radius 2.5, giving 5.5 and 0.5. hypot avoids overflow in the
    // squares.
    const double radius = std::hypot(0.5 * (xx - yy), xy);
    first = centre + radius;
    second = centre - radius;
}

std::string post_file_name(const std::string& input_name, int mode)
{
    // "beam" gives "beam.oqd" for mode 0 and "beam.mod-2.oqd" for mode 2.
    if (mode == 0) return input_name + ".oqd";
    return input_name + ".mod-" + std::to_string(mode) + ".oqd";
}

int format_threads(std::size_t nodes)
{
    // Below this many nodes starting threads would cost more than they save.
    constexpr std::size_t side_by_side_nodes = 20000;
    return nodes >= side_by_side_nodes ? all_cores() : 1;
}

namespace {

void format_mesh_sections(FileWriter& f, const std::vector<double>& props, const std::vector<int>& connectivity,
                          const std::vector<int>& element_material, const std::vector<double>& coords,
                          const char* coordinate_header)
{
    // The node count decides for both tables, the elements included.
    const int threads = format_threads(coords.size() / 2);
    write_materials(f, props);
    header(f, qd_headers::connectivity);
    write_rows_side_by_side(f, element_material.size(), threads, [&](FileWriter& part, std::size_t a, std::size_t b) {
        connectivity_rows(part, connectivity, element_material, a, b);
    });
    header(f, coordinate_header);
    write_rows_side_by_side(f, coords.size() / 2, threads,
                            [&](FileWriter& part, std::size_t a, std::size_t b) { coordinate_rows(part, coords, a, b); });
}

}  // namespace

void write_mesh_sections(FileWriter& f, std::string_view title, const QdCounts& counts, const std::vector<double>& props,
                         const std::vector<int>& connectivity, const std::vector<int>& element_material,
                         const std::vector<double>& coords, const char* coordinate_header)
{
    // The caller's vectors are only borrowed, while sections outlive this call, so they are copied
    // once and passed to the overload that shares arrays.
    if (f.sections()) {
        write_mesh_sections(f, title, counts, props, HeldArray<int>(copy_in_parts(connectivity)),
                            HeldArray<int>(copy_in_parts(element_material)), HeldArray<double>(copy_in_parts(coords)),
                            coordinate_header);
        return;
    }
    write_title_and_counts(f, title, counts);
    format_mesh_sections(f, props, connectivity, element_material, coords, coordinate_header);
}

void write_mesh_sections(FileWriter& f, std::string_view title, const QdCounts& counts, const std::vector<double>& props,
                         const HeldArray<int>& connectivity, const HeldArray<int>& element_material,
                         const HeldArray<double>& coords, const char* coordinate_header)
{
    // Title and counts are written as text in either case; only what follows becomes values.
    write_title_and_counts(f, title, counts);
    if (QdSections* s = f.sections()) {
        // props is copied, the three arrays are shared: files given the same HeldArray hold the
        // very same mesh, which HeldArray::same() can tell.
        s->props = props;
        s->connectivity = connectivity;
        s->element_material = element_material;
        s->coords = coords;
        return;
    }
    format_mesh_sections(f, props, connectivity.values(), element_material.values(), coords.values(), coordinate_header);
}

void write_node_result_section(FileWriter& f, const char* text, std::size_t n, const double* values, int stride,
                               int first, int width)
{
    // The header text is not stored, so callers must add the lists in the file's order.
    if (QdSections* s = f.sections()) {
        QdSections::List& list = s->lists.emplace_back();
        list.every_node = n;
        list.width = width;
        reserve_in_parts(list.values, n * static_cast<std::size_t>(width));
        list.values.resize(n * static_cast<std::size_t>(width));
        // Packs the strided values tightly: with stride 5, first 3 and width 2, node 2's values 13
        // and 14 go to places 4 and 5. The vector has its full size beforehand and each k fills
        // its own places, so the ranges never write to the same one.
        for_parts(n, 1 << 16, [&](std::size_t a, std::size_t b) {
            for (std::size_t k = a; k < b; ++k)
                for (int c = 0; c < width; ++c)
                    list.values[k * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] =
                        values[static_cast<std::size_t>(stride) * k + static_cast<std::size_t>(first + c)];
        });
        return;
    }
    header(f, text);
    write_rows_side_by_side(f, n, format_threads(n), [&](FileWriter& part, std::size_t a, std::size_t b) {
        node_result_rows(part, values, stride, first, width, a, b);
    });
    f.text("-1\n");
}

void write_node_result_section(FileWriter& f, const char* text, std::size_t n,
                               const std::shared_ptr<const double[]>& values, int stride, int first, int width)
{
    QdSections* s = f.sections();
    // A text writer formats the values now and needs the array only during this call.
    if (s == nullptr) {
        write_node_result_section(f, text, n, values.get(), stride, first, width);
        return;
    }
    QdSections::List& list = s->lists.emplace_back();
    list.every_node = n;
    list.width = width;
    // Shares ownership of the whole array but points at the first wanted value, so the array lives
    // as long as the list and entry k starts at stride * k.
    list.held = std::shared_ptr<const double>(values, values.get() + first);
    list.stride = static_cast<std::size_t>(stride);
    const std::size_t count = n * static_cast<std::size_t>(stride);
    // Counted from the shifted pointer. For 100 nodes, stride 5, first 3 and width 2 this is 497,
    // just what complete() asks for: 99 * 5 + 2. The comparison keeps the unsigned difference from
    // wrapping when n is 0.
    list.held_count = count > static_cast<std::size_t>(first) ? count - static_cast<std::size_t>(first) : 0;
}
