#include "model/qd_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model/cores.h"
#include "model/echo_format.h"
#include "model/qd_sections.h"


namespace {

constexpr std::size_t header_limit = 511;

std::string range_text(const char* kind, int count)
{
    std::string article = kind[0] == 'e' ? "an " : "a ";
    if (count <= 0) return article + kind + " number, but the model has no " + kind + "s";
    return article + kind + " number of 0 to " + std::to_string(count - 1);
}

// One pass over a file: scanner, echo and the checks every value goes through.
struct Pass {
    DataFile& file;
    Scanner scan;
    Echo echo;

    // A worker's pass over part of a section: own position, echo in memory,
    // and a problem only ends its part (the serial reader reports it).
    bool quiet = false;

    explicit Pass(DataFile& f) : file(f), scan(f) {}
    Pass(DataFile& f, const char* from) : file(f), scan(f, from), echo(Echo::in_memory), quiet(true) {}

    bool problem(const char* at, const std::string& expected, const std::string& found)
    {
        if (quiet) return false;
        echo.problem(format_problem(file, at, expected, found));
        file.broken = true;
        return false;
    }

    bool header(const char* section)
    {
        const char* at = scan.here();
        std::string_view line;
        std::string what = std::string("the ") + section + " header line";
        if (scan.read_line(&line) != Scan::ok) return problem(at, what, "the end of the file");
        if (line.size() > header_limit)
            return problem(at, what + " of at most 511 characters",
                           "a line of " + std::to_string(line.size()) + " characters");
        return true;
    }

    // A record's own number or a stored reference: 0 to count - 1.
    bool index(int* v, int count, const char* kind)
    {
        const char* at = scan.next_token();
        if (scan.read_int(v) == Scan::ok && *v >= 0 && *v < count) return true;
        return problem(at, range_text(kind, count), scan.describe(at));
    }

    bool real(double* v)
    {
        const char* at = scan.next_token();
        if (scan.read_real(v) == Scan::ok) return true;
        return problem(at, "a real number", scan.describe(at));
    }

    // A list entry's node number, or a negative number that ends the list;
    // `entry` is how many entries came before.
    bool list_node(int* v, int entry)
    {
        const char* at = scan.next_token();
        Scan got = scan.read_int(v);
        if (got == Scan::ok && *v < 0) return true;
        if (got == Scan::ok && *v < node_count && entry < node_count) return true;
        if (got == Scan::ok && *v < node_count)
            return problem(at,
                           "a negative number to end the list after its " + std::to_string(node_count) +
                               " entries",
                           scan.describe(at));
        std::string what = node_count > 0 ? range_text("node", node_count) + " or a negative number to end the list"
                                          : std::string("a negative number to end the list (the model has no nodes)");
        return problem(at, what, scan.describe(at));
    }

    bool force_list(boundary_set b, double* nodal_forces)
    {
        int k = 0;
        auto give_up = [&](int entries) {
            b.force_nodes[entries] = -1;
            *b.force_count = entries;
            return false;
        };
        echo.lit("force vector for node: ");
        int n;
        if (!list_node(&n, 0)) return give_up(0);
        b.force_nodes[0] = n;
        echo.lit("(");
        echo.integer(n, 4);
        echo.lit(")");
        while (n >= 0) {
            for (int c = 0; c < 2; ++c) {
                double v;
                if (!real(&v)) return give_up(k);
                nodal_forces[2 * n + c] = v;
                echo.fixed(v, 16, 4);
                echo.lit(" ");
            }
            scan.skip_space();
            echo.lit("\nforce vector for node: ");
            ++k;
            if (!list_node(&n, k)) return give_up(k);
            b.force_nodes[k] = n;
            echo.lit("(");
            echo.integer(n, 4);
            echo.lit(")");
        }
        *b.force_count = k;
        scan.skip_space();
        return true;
    }

};

// ---- Long sections, read side by side --------------------------------------
//
// A million-element model has ten sections of a million records each. Such
// a section is cut at line starts into blocks of about a megabyte, which
// the workers (one per core, the reader's own thread among them) take in
// file order; each block is read with the same record functions as the
// serial reader, into a list of its own and an echo in memory. Blocks are
// then taken in file order for as long as each starts exactly where the one
// before stopped: their echo is written and their values stored as the
// serial reader would have, and the serial reader goes on from where the
// last one stopped. It thus reads whatever the workers could not (a problem,
// records that span lines, the end of the section) and gives the same echo,
// store and messages in every case.

// Where a record of a block ended: the next token, and the echo so far.
struct Mark {
    const char* stop;
    std::size_t echo;
};

// A worker's reading of one block, kept for the next block once written.
template <class Record>
struct Slot {
    Pass pass;
    std::vector<Record> records;
    std::vector<Mark> marks;  // one per complete record
    explicit Slot(DataFile& f) : pass(f, f.begin()) {}
};

template <class Record>
struct Block {
    const char* first = nullptr;  // its first token
    bool cut = false;             // stopped before its end: a problem, or the end of a list
    std::unique_ptr<Slot<Record>> slot;
    std::atomic<bool> ready{false};
};

enum class Step { record, end_of_list, problem };

const char* after_line(const char* p, const char* end)
{
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return nl != nullptr ? static_cast<const char*>(nl) + 1 : end;
}

// Reads up to `most` records from the scanner's position side by side and
// stores the ones the serial reader would also have read; returns how many.
// read(pass, records) reads one record; store(records, count, first index)
// puts them where the serial reader would. A list (`list` set) ends at its
// first negative node number, which is left to the serial reader.
template <class Record, class Read, class Store>
std::size_t read_side_by_side(Pass& r, std::size_t most, bool list, Read read, Store store)
{
    const int workers = usable_cores();
    if (workers < 2 || most < 2) return 0;
    const char* start = r.scan.next_token();
    const char* end = r.file.end();
    // The size of the section, from its first lines; a short one, or a list
    // that ends among the first few, is left to the serial reader.
    const char* p = start;
    std::size_t sampled = 0;
    for (; sampled < 256 && p != end; ++sampled) {
        while (p != end && Scanner::is_space(static_cast<unsigned char>(*p))) ++p;
        if (list && sampled < 16 && p != end && *p == '-') return 0;
        p = after_line(p, end);
    }
    if (sampled == 0) return 0;
    const double line = static_cast<double>(p - start) / static_cast<double>(sampled);
    if (line * static_cast<double>(most) < static_cast<double>(section_min_bytes)) return 0;

    // Block k runs from the line start after start + k * block_bytes; the
    // blocks reach to the file's end, but none is begun past a block that
    // stopped early, and the writing stops at `most` records.
    const std::size_t block_bytes = std::max<std::size_t>(section_block_bytes, 1);
    const std::size_t count = (static_cast<std::size_t>(end - start) + block_bytes - 1) / block_bytes;
    auto bound = [&](std::size_t k) { return k == 0 ? start : k >= count ? end : after_line(start + k * block_bytes - 1, end); };
    std::vector<Block<Record>> blocks(count);
    std::atomic<std::size_t> next{0}, last{count};  // next block to begin; none begins after `last`
    std::mutex spare_lock;
    std::vector<std::unique_ptr<Slot<Record>>> spare;

    auto read_block = [&](std::size_t k) {
        Block<Record>& b = blocks[k];
        {
            std::lock_guard<std::mutex> hold(spare_lock);
            if (!spare.empty()) {
                b.slot = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!b.slot) b.slot = std::make_unique<Slot<Record>>(r.file);
        Slot<Record>& s = *b.slot;
        const char* to = bound(k + 1);
        s.pass.scan.seek(bound(k));
        s.pass.echo.clear();
        s.records.clear();
        s.marks.clear();
        b.first = s.pass.scan.next_token();
        while (s.pass.scan.here() < to && s.pass.scan.here() != end) {
            if (read(s.pass, s.records) != Step::record) {
                b.cut = true;
                break;
            }
            s.marks.push_back({s.pass.scan.next_token(), s.pass.echo.contents().size()});
        }
        if (b.cut) {
            std::size_t l = last.load();
            while (k < l && !last.compare_exchange_weak(l, k)) {}
        }
        b.ready.store(true, std::memory_order_release);
    };
    auto take_block = [&]() -> bool {
        const std::size_t k = next.fetch_add(1);
        if (k >= count || k > last.load()) return false;
        read_block(k);
        return true;
    };

    // Writing, in file order, as the blocks become ready. Once the writing
    // stops, no further block is begun.
    std::size_t taken = 0, written = 0;
    const char* expected = start;
    bool done = false;
    auto stop_writing = [&] {
        done = true;
        last.store(0);
    };
    auto write_ready = [&](bool wait) {
        while (!done && written < count) {
            Block<Record>& b = blocks[written];
            if (!b.ready.load(std::memory_order_acquire)) {
                if (written > last.load()) return stop_writing();  // never begun: the one before stopped early
                if (!wait) return;
                std::this_thread::yield();
                continue;
            }
            if (b.first != expected) return stop_writing();
            Slot<Record>& s = *b.slot;
            const std::size_t complete = s.marks.size();
            const std::size_t take = std::min(complete, most - taken);
            if (take > 0) {
                const Mark& m = s.marks[take - 1];
                r.echo.text(s.pass.echo.contents().substr(0, m.echo));
                store(s.records, take, taken);
                taken += take;
                expected = m.stop;
                r.file.reading_at(expected);
            }
            {
                std::lock_guard<std::mutex> hold(spare_lock);
                spare.push_back(std::move(b.slot));
            }
            ++written;
            if (b.cut || take < complete || taken == most) return stop_writing();
        }
        if (written == count) stop_writing();
    };
    {
        std::vector<std::jthread> others;
        for (int j = 1; j < workers && section_threads; ++j) {
            try {
                others.emplace_back([&] {
                    while (take_block()) {}
                });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the blocks left are read here
            }
        }
        if (!section_threads)
            while (take_block()) {}
        while (take_block()) write_ready(false);
        write_ready(true);
    }
    r.scan.seek(expected);
    return taken;
}

// One list entry after its node number: the value(s) and their echo.
void displacement_label(Echo& echo, int column, int node)
{
    echo.lit("node (");
    echo.integer(node, 4);
    if (column == 0)
        echo.lit(") has an x prescribed displacement of: ");
    else
        echo.lit(") has an y prescribed displacement of: ");
}

bool displacement_value(Pass& r, double* v)
{
    if (!r.real(v)) return false;
    r.echo.sci(*v, 14, 6);
    r.echo.lit("\n");
    return true;
}

void node_in_brackets(Echo& echo, int node)
{
    echo.lit("(");
    echo.integer(node, 4);
    echo.lit(")");
}

bool result_values(Pass& r, std::string_view label, double* at, int components)
{
    for (int c = 0; c < components; ++c) {
        if (!r.real(&at[c])) return false;
        r.echo.lit(" ");
        r.echo.sci(at[c], 12, 5);
    }
    r.scan.skip_space();
    r.echo.lit("\n");
    r.echo.text(label);
    return true;
}

// A worker's list entry: the node number (a negative one ends the part,
// left unread), then the rest as the serial reader reads it.
template <class Record, class Rest>
Step list_entry(Pass& w, std::vector<Record>& records, Rest rest)
{
    const char* at = w.scan.next_token();
    int n;
    if (!w.list_node(&n, 0)) return Step::problem;
    if (n < 0) {
        w.scan.seek(at);
        return Step::end_of_list;
    }
    Record& rec = records.emplace_back();
    rec.node = n;
    return rest(rec) ? Step::record : Step::problem;
}

struct DisplacementRecord {
    int node;
    double value;
};

bool displacement_list(Pass& r, boundary_set b, int column, double* nodal_displacements)
{
    int* pairs = b.prescribed_nodes;
    auto give_up = [&](int entries) {
        pairs[2 * entries + column] = -1;
        b.prescribed_counts[column] = entries;
        return false;
    };
    const std::size_t fast = read_side_by_side<DisplacementRecord>(
        r, static_cast<std::size_t>(node_count), true,
        [column](Pass& w, std::vector<DisplacementRecord>& records) {
            return list_entry(w, records, [&](DisplacementRecord& rec) {
                displacement_label(w.echo, column, rec.node);
                return displacement_value(w, &rec.value);
            });
        },
        [&](const std::vector<DisplacementRecord>& records, std::size_t count, std::size_t first) {
            for (std::size_t i = 0; i < count; ++i) {
                pairs[2 * (first + i) + column] = records[i].node;
                nodal_displacements[2 * static_cast<std::size_t>(records[i].node) + column] = records[i].value;
            }
        });
    int k = static_cast<int>(fast);
    for (;;) {
        int n;
        if (!r.list_node(&n, k)) return give_up(k);
        pairs[2 * k + column] = n;
        displacement_label(r.echo, column, n);
        if (n < 0) break;
        double v;
        if (!displacement_value(r, &v)) return give_up(k);
        nodal_displacements[2 * n + column] = v;
        ++k;
    }
    b.prescribed_counts[column] = k;
    r.scan.skip_space();
    return true;
}

struct ResultRecord {
    int node;
    double values[3];
};

// A list of node results: `components` values per node into
// values[5n + first ...], each echoed with " %12.5e".
bool result_list(Pass& r, std::string_view label, double* values, int first, int components)
{
    r.echo.text(label);
    const std::size_t fast = read_side_by_side<ResultRecord>(
        r, static_cast<std::size_t>(node_count), true,
        [label, components](Pass& w, std::vector<ResultRecord>& records) {
            return list_entry(w, records, [&](ResultRecord& rec) {
                node_in_brackets(w.echo, rec.node);
                return result_values(w, label, rec.values, components);
            });
        },
        [&](const std::vector<ResultRecord>& records, std::size_t count, std::size_t) {
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(values + 5 * static_cast<std::size_t>(records[i].node) + first, records[i].values,
                            sizeof(double) * static_cast<std::size_t>(components));
        });
    int entries = static_cast<int>(fast);
    for (;;) {
        int n;
        if (!r.list_node(&n, entries)) return false;
        node_in_brackets(r.echo, n);
        if (n < 0) return true;
        if (!result_values(r, label, values + 5 * static_cast<std::size_t>(n) + first, components)) return false;
        ++entries;
    }
}

// An element record: its number, four corner nodes and its material.
// `corners` and `material` give where the values go once the number is known.
template <class Corners, class Material>
bool element_record(Pass& r, Corners corners, Material material)
{
    int e;
    if (!r.index(&e, element_count, "element")) return false;
    r.echo.lit("connectivity for element (");
    r.echo.integer(e, 4);
    r.echo.lit(") ");
    int* c = corners(e);
    for (int j = 0; j < 4; ++j) {
        int node;
        if (!r.index(&node, node_count, "node")) return false;
        c[j] = node;
        r.echo.integer(node, 4);
        r.echo.lit(" ");
    }
    int matl;
    if (!r.index(&matl, material_count, "material")) return false;
    *material(e) = matl;
    r.scan.skip_space();
    r.echo.lit(" with matl ");
    r.echo.integer(matl, 3);
    r.echo.lit("\n");
    return true;
}

// A node record: its number and two coordinates, into where(n).
template <class Where>
bool coordinate_record(Pass& r, Where where)
{
    int n;
    if (!r.index(&n, node_count, "node")) return false;
    r.echo.lit("coordinate (");
    r.echo.integer(n);
    r.echo.lit(") coordinates ");
    double* v = where(n);
    for (int c = 0; c < 2; ++c) {
        if (!r.real(v + c)) return false;
        r.echo.fixed(v[c], 9, 4);
        r.echo.lit(" ");
    }
    r.scan.skip_space();
    r.echo.lit("\n");
    return true;
}

struct ElementRecord {
    int element;
    int corners[4];
    int material;
};

struct CoordinateRecord {
    int node;
    double xy[2];
};

bool read_common(Pass& r, boundary_set b, int* connectivity, double* coords, int* element_material,
                 double* nodal_forces, double* material_props, double* nodal_stress, double* nodal_displacements)
{
    Echo& out = r.echo;
    Scanner& s = r.scan;
    char summary[200];
    std::snprintf(summary, sizeof summary, "number of elements:%d nodes:%d materials:%d modes:%d dof:%d \n Plane Theory :%d \n",
                  element_count, node_count, material_count, mode_count, dof_count, plane_theory);
    // Without the echo of the records (--quiet) the counts stay, as the same two lines.
    if (console_echo && !data_echo) std::printf(" %s", summary);
    out.text(summary);
    out.lit(" ");

    if (!r.header("materials")) return false;
    out.lit("\n");
    for (int i = 0; i < material_count; ++i) {
        int m;
        if (!r.index(&m, material_count, "material")) return false;
        s.skip_space();
        out.lit("material (");
        out.integer(m, 3);
        out.lit(") Emod, nu, density");
        double v[3];
        for (double& x : v)
            if (!r.real(&x)) return false;
        s.skip_space();
        for (int c = 0; c < 3; ++c) {
            material_props[3 * static_cast<std::size_t>(m) + c] = v[c];
            out.lit(" ");
            out.fixed(v[c], 9, 4);
        }
        out.lit("\n ");
    }

    if (!r.header("connectivity")) return false;
    out.lit("\n");
    const std::size_t fast_elements = read_side_by_side<ElementRecord>(
        r, static_cast<std::size_t>(element_count), false,
        [](Pass& w, std::vector<ElementRecord>& records) {
            ElementRecord& rec = records.emplace_back();
            const bool ok = element_record(
                w,
                [&](int e) {
                    rec.element = e;
                    return rec.corners;
                },
                [&](int) { return &rec.material; });
            return ok ? Step::record : Step::problem;
        },
        [&](const std::vector<ElementRecord>& records, std::size_t count, std::size_t) {
            for (std::size_t i = 0; i < count; ++i) {
                const ElementRecord& rec = records[i];
                std::memcpy(connectivity + 4 * static_cast<std::size_t>(rec.element), rec.corners, sizeof rec.corners);
                element_material[rec.element] = rec.material;
            }
        });
    for (std::size_t i = fast_elements; i < static_cast<std::size_t>(element_count); ++i)
        if (!element_record(
                r, [&](int e) { return connectivity + 4 * static_cast<std::size_t>(e); },
                [&](int e) { return element_material + e; }))
            return false;

    if (!r.header("coordinates")) return false;
    out.lit("\n");
    const std::size_t fast_nodes = read_side_by_side<CoordinateRecord>(
        r, static_cast<std::size_t>(node_count), false,
        [](Pass& w, std::vector<CoordinateRecord>& records) {
            CoordinateRecord& rec = records.emplace_back();
            const bool ok = coordinate_record(w, [&](int n) {
                rec.node = n;
                return rec.xy;
            });
            return ok ? Step::record : Step::problem;
        },
        [&](const std::vector<CoordinateRecord>& records, std::size_t count, std::size_t) {
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(coords + 2 * static_cast<std::size_t>(records[i].node), records[i].xy, sizeof records[i].xy);
        });
    for (std::size_t i = fast_nodes; i < static_cast<std::size_t>(node_count); ++i)
        if (!coordinate_record(r, [&](int n) { return coords + 2 * static_cast<std::size_t>(n); })) return false;

    if (!r.header("x displacements")) return false;
    out.lit("\n");
    if (!displacement_list(r, b, 0, nodal_displacements)) return false;

    if (!r.header("y displacements")) return false;
    out.lit("\n\n");
    if (!displacement_list(r, b, 1, nodal_displacements)) return false;

    if (!r.header("forces")) return false;
    out.lit("\n\n");
    if (!r.force_list(b, nodal_forces)) return false;

    if (!r.header("nodal stresses")) return false;
    out.lit("\n\n");
    if (read_nodal_stress_flag && !result_list(r, "stress for node: ", nodal_stress, 0, 3)) return false;
    out.lit("\n\n\n\n");
    return true;
}

}  // namespace

int qdreader(boundary_set boundaries, int* connectivity, double* coords, int* element_material,
             double* nodal_forces, double* material_props, DataFile* stream, double* nodal_stress,
             double* nodal_displacements)
{
    if (stream == nullptr || stream->broken) return 0;
    if (stream->sections)
        return read_held_common(*stream->sections, stream->name(), boundaries, connectivity, coords, element_material,
                                nodal_forces, material_props, nodal_stress, nodal_displacements);
    forget_held_mesh();  // the text's mesh goes where a held one may have been
    Pass r(*stream);
    return read_common(r, boundaries, connectivity, coords, element_material, nodal_forces, material_props,
                       nodal_stress, nodal_displacements)
               ? 1
               : 0;
}

int qdreader_gr(DataFile* stream, double* nodal_strain, double* nodal_stress)
{
    // A file its first reader gave up on has no trustworthy position left.
    if (stream == nullptr || stream->broken) return 0;
    if (stream->sections) return read_held_results(*stream->sections, stream->name(), nodal_strain, nodal_stress);
    Pass r(*stream);
    r.scan.skip_space();
    if (!r.header("principal stresses")) return 0;
    if (!result_list(r, "principal stress for node: ", nodal_stress, 3, 2)) return 0;
    r.scan.skip_space();
    if (!r.header("nodal strains")) return 0;
    r.echo.lit("\n\n");
    if (!result_list(r, "strain for node: ", nodal_strain, 0, 3)) return 0;
    r.scan.skip_space();
    if (!r.header("principal strains")) return 0;
    r.echo.lit("\n\n");
    if (!result_list(r, "principal strain for node: ", nodal_strain, 3, 2)) return 0;
    r.echo.lit("\n\n");
    return 1;
}
