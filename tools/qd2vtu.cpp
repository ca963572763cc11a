// qd2vtu: writes a model of the viewer (input file NAME and post file
// NAME.oqd, or NAME.mod-K.oqd) as a VTK XML unstructured grid for ParaView.
// The files are read by the viewer's own readers; their console echo is
// swallowed, and a reader's problem line becomes the tool's message.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "import/memory_import.h"
#include "model/command_line.h"
#include "model/data_file.h"
#include "model/file_check.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/qd_reader.h"
#include "model/progress.h"
#include "tools/qdgen.h"
#include "tools/vtu_writer.h"

namespace {

// Reads a model into the viewer's global store with the viewer's own readers and writes it as VTK
// files. main parses the options and lets import_in_memory tell a solver's file from the viewer's
// own, then load checks the counts, allocates the store and fills it. SwallowedEcho catches what
// the readers print in the meantime and picks out their problem line. A VtuModel then points into
// the store, write_vtu_files works from it, and commit_all decides whether the run succeeded. The
// store must therefore stay allocated until the files are committed.
const char* const usage_text =
    "usage: qd2vtu [--mode K] [--pieces N] [-o OUT] NAME\n"
    "Reads the viewer's input file NAME and post file NAME.oqd (NAME.mod-K.oqd with\n"
    "--mode K), or any solver's file qdconvert takes (converted in memory; the\n"
    "steps of a series are its modes), and writes NAME.vtu (the solver's file's\n"
    "name without its extension), a VTK XML unstructured grid for ParaView: the\n"
    "undeformed points, the displacement vector, every stress and strain component\n"
    "(\"stress XX\" ... \"strain II\", named as the viewer's panel names them; strain XY\n"
    "is the engineering shear), the material of each cell, the prescribed\n"
    "displacements (\"prescribed\": 1 x, 2 y, 3 both; \"prescribed displacement\") and\n"
    "the nodal forces (\"force\"), and the viewer's node and element numbers.\n"
    "NAME may also be the post file NAME.oqd, or NAME.mod-K.oqd for mode K.\n"
    "\n"
    "  --mode K    the K-th mode of modal data (NAME.mod-K.oqd; output NAME.mod-K.vtu)\n"
    "  --pieces N  write OUT.pvtu over N pieces OUT_0.vtu ... OUT_<N-1>.vtu, each a\n"
    "              contiguous range of elements with the nodes it uses, for\n"
    "              ParaView's parallel server (mpiexec -n N pvserver)\n"
    "  -o OUT      output name instead of NAME (or NAME.mod-K)\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

int usage(const std::string& problem) { return usage_error("qd2vtu", problem); }

// True only when the whole text is one int: "12" gives 12, while "", "12x" and an overflowing
// number fail. After "12x" *out already holds 12, so it must not be used on false. The range is
// the caller's business, as -3 passes here.
bool parse_count(const char* text, int* out)
{
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, *out);
    return ec == std::errc() && p == end && p != text;
}

// Standard output goes into a pipe while the readers echo; only the last
// lines are kept, for the problem line of a reader that gives up.
class SwallowedEcho {
public:
    // Keeps a copy of the old stdout in saved_ and puts a pipe in its place. A thread has to drain
    // the pipe during the reading, or a reader's print would block once the pipe is full.
    SwallowedEcho()
    {
        // Sends text buffered earlier to the real stdout; otherwise it would come out in the pipe.
        std::fflush(stdout);
        int fds[2];
        saved_ = dup(1);
        // Without a pipe the echo simply stays on stdout; finish then has no thread to join and
        // finds no problem line.
        if (saved_ < 0 || pipe(fds) != 0) return;
        dup2(fds[1], 1);
        // Descriptor 1 is now the only write end. Were this one left open, the thread would never
        // see the end of the pipe.
        close(fds[1]);
        // fd is copied because fds ends with the constructor. The thread holds this, so the object
        // must stay where it is until the join.
        reader_ = std::thread([this, fd = fds[0]] {
            char buf[1 << 16];
            for (;;) {
                const ssize_t got = read(fd, buf, sizeof buf);
                if (got <= 0) break;
                tail_.append(buf, static_cast<std::size_t>(got));
                // Trimmed in bulk and not at each read: above 65536 bytes only the last 4096 stay,
                // so a tail of 66000 bytes loses its first 61904.
                if (tail_.size() > (1 << 16)) tail_.erase(0, tail_.size() - 4096);
            }
            close(fd);
        });
    }
    // Gives stdout back; returns the reader's problem line, if any.
    std::string finish()
    {
        // Must come while descriptor 1 is still the pipe, so that the last buffered lines, where a
        // problem line would be, reach the thread.
        std::fflush(stdout);
        if (saved_ >= 0) {
            // Replacing descriptor 1 closes the last write end, and that ends the thread's loop.
            // Joining before this would wait forever.
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
        }
        // From here on no other thread touches tail_, so it can be searched without a lock.
        if (reader_.joinable()) reader_.join();
        // Takes the last line holding ": expected ". In "a\nf:2: expected x\n" the match is at 5,
        // the newlines around it at 1 and 17, and the 15 characters from 2 on are returned.
        const std::size_t at = tail_.rfind(": expected ");
        if (at == std::string::npos) return {};
        const std::size_t start = tail_.rfind('\n', at);
        const std::size_t stop = tail_.find('\n', at);
        return tail_.substr(start == std::string::npos ? 0 : start + 1,
                            stop == std::string::npos ? std::string::npos : stop - (start == std::string::npos ? 0 : start + 1));
    }
    // Covers an early exit, since destroying a joinable thread ends the program. A second finish
    // is harmless: saved_ is -1 and the thread is already joined.
    ~SwallowedEcho() { finish(); }

private:
    int saved_ = -1;
    std::thread reader_;
    std::string tail_;
};

// Reads the title and counts of a file; false with the reason.
bool counts_of(DataFile& f, int c[5], std::string* error)
{
    // Rewinds first, so the result does not depend on where the file was left.
    f.pos = f.begin();
    return read_typed_counts_line(f, c, error);
}

// NAME.oqd, or NAME.mod-K.oqd without --mode, names the model as at the
// viewer's prompt: the input file NAME (and mode K).
void take_post_file_name(std::string* name, int* mode)
{
    const std::string oqd = ".oqd";
    // A name that is only ".oqd" is left alone, since cutting it would leave nothing.
    if (name->size() <= oqd.size() || name->compare(name->size() - oqd.size(), oqd.size(), oqd) != 0) return;
    name->resize(name->size() - oqd.size());
    const std::size_t mod = name->rfind(".mod-");
    int k = 0;
    // An explicit --mode wins, and the number must fill the rest of the name: beam.mod-3.oqd gives
    // beam and mode 3, while beam.mod-a.oqd gives beam.mod-a and no mode. The 5 is the length of
    // ".mod-".
    if (*mode == 0 && mod != std::string::npos && mod > 0 && parse_count(name->c_str() + mod + 5, &k) && k >= 1) {
        *mode = k;
        name->resize(mod);
    }
}

// Exit statuses of load: read, cannot be read, a --mode the data do not have.
constexpr int loaded = 0, unreadable = 1, bad_mode = 2;

// Checks everything the counts can tell before allocating, then reads the post file and, when
// there is one, the input file. The input file is optional. c holds the counts of the post file
// and ci those of the input file: elements, nodes, materials and modes, in that order.
int load(const std::string& input_name, const std::string& post_name, int mode, std::string* error)
{
    std::unique_ptr<DataFile> post(open_side_file(post_name));
    std::unique_ptr<DataFile> input(open_side_file(input_name));
    int c[5], ci[5];
    // ci is filled only when there is an input file, so every later use of it is guarded by input.
    if (input && !counts_of(*input, ci, error)) return unreadable;
    if (!post && mode > 0 && input) {
        *error = mode_problem(input_name, mode, std::abs(ci[3]));
        // An empty reply means the mode number itself is no problem; the missing post file is then
        // reported below as unreadable.
        if (!error->empty()) {
            *error = "--mode " + std::to_string(mode) + ": " + *error;
            return bad_mode;
        }
    }
    if (!post) {
        if (mode == 0 && input && ci[3] != 0)
            *error = input_name + " holds modal data (" + std::to_string(std::abs(ci[3])) + " modes): choose one with --mode K";
        else
            *error = post_name + ": expected the post file, found no readable file";
        return unreadable;
    }
    if (!counts_of(*post, c, error)) return unreadable;
    // Both files are read into arrays sized from one set of counts, so they must agree on
    // elements, nodes and materials.
    if (input && (ci[0] != c[0] || ci[1] != c[1] || ci[2] != c[2])) {
        *error = input_name + ":2: expected the counts of " + post_name + " (" + std::to_string(c[0]) + " elements, " +
                 std::to_string(c[1]) + " nodes, " + std::to_string(c[2]) + " materials), found " +
                 std::to_string(ci[0]) + ", " + std::to_string(ci[1]) + ", " + std::to_string(ci[2]);
        return unreadable;
    }
    if (mode == 0 && (c[3] != 0 || (input && ci[3] != 0))) {
        *error = input_name + " holds modal data (" + std::to_string(c[3] != 0 ? std::abs(c[3]) : std::abs(ci[3])) +
                 " modes): choose one with --mode K";
        return unreadable;
    }
    // Later steps rely on at least one element: main lowers the number of pieces to element_count,
    // which must not become 0.
    if (c[0] == 0) {
        *error = post_name + ":2: expected a model with elements, found 0 elements";
        return unreadable;
    }
    // Has to come first: node_count and material_count, used for the sizes below, are read only
    // after it.
    set_counts(c);
    const std::size_t n = static_cast<std::size_t>(node_count);
    qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(), &material_props,
             static_cast<std::size_t>(material_count), &prescribed_block, n + 2, &nodal_result_block, 2 * n);
    // main looks at input_flag later to decide whether the prescribed lists describe supports.
    input_flag = input ? 1 : 0;
    post_flag = 1;
    layout_store();
    // The echo of what is read is not wanted here: with it off the readers format
    // nothing, and only a problem line reaches the swallowed stdout.
    console_echo = 0;
    // Started only now, so the returns above leave stdout untouched.
    SwallowedEcho echo;
    // Raised for the post file's pass alone and lowered before the input file is read.
    read_nodal_stress_flag = 1;
    bool ok = qdreader(current_boundary_set(), connectivity, coords_after, element_material, nodal_forces,
                       material_props, post.get(), nodal_stress, nodal_displacements) == 1;
    read_nodal_stress_flag = 0;
    // Continues with the same open post file for the strains, and only if the first pass
    // succeeded.
    ok = ok && qdreader_gr(post.get(), nodal_strain, nodal_stress) == 1;
    // Same arrays as the first pass except for the coordinates, which go to coords_before. Being
    // second, whatever this pass writes into the shared arrays is what stays.
    if (ok && input)
        ok = qdreader(current_boundary_set(), connectivity, coords_before, element_material, nodal_forces,
                      material_props, input.get(), nodal_stress, nodal_displacements) == 1;
    // Called on success and failure alike, so stdout is back before anything else is reported.
    const std::string problem = echo.finish();
    if (!ok) {
        *error = problem.empty() ? "cannot read " + post_name : problem;
        return unreadable;
    }
    // Without an input file the undeformed points are worked out, two values per node: a deformed
    // x of 10.5 with a displacement of 0.5 gives 10.
    if (!input)
        for (std::size_t i = 0; i < 2 * n; ++i) coords_before[i] = coords_after[i] - nodal_displacements[i];
    return loaded;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string name, output;
    int mode = 0, pieces = 1;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (const int status = common_option(arg, "qd2vtu", usage_text); status >= 0)
            return status;
        if (arg == "--mode" || arg == "--pieces") {
            // The pointer also selects the upper limit and the message. mode stays 0 unless --mode
            // is given, and as the option takes 1 or more, 0 can stand for "no mode".
            int* target = arg == "--mode" ? &mode : &pieces;
            if (a + 1 >= argc || !parse_count(argv[a + 1], target) || *target < 1 ||
                (target == &pieces && *target > 4096) || (target == &mode && *target > 999))
                return usage(std::string(arg) + (target == &mode ? " expects a mode of 1 to 999" : " expects 1 to 4096 pieces") +
                             (a + 1 < argc ? std::string(", found '") + argv[a + 1] + "'" : std::string()));
            ++a;
            continue;
        }
        if (arg == "-o") {
            if (a + 1 >= argc || argv[a + 1][0] == '\0') return usage("-o needs a name");
            output = argv[++a];
            continue;
        }
        if (is_option(arg)) return usage(unknown_option(arg));
        if (!name.empty()) return usage("only one NAME may be given");
        name = arg;
    }
    if (name.empty()) return usage("no NAME given");
    // The name as typed, kept for the overwrite check because the calls below may change name.
    const std::string given = name;
    std::string error, summary, foreign;
    // Held by pointer so that reset can end the display before a message is printed.
    auto progress = std::make_unique<Progress>("qd2vtu");
    progress->step("reading " + name);
    const typed_import how = import_in_memory(&name, "qd2vtu", &summary, &foreign);
    if (how == typed_import::refused) {
        progress.reset();
        std::fprintf(stderr, "qd2vtu: %s\n", foreign.c_str());
        return 1;
    }
    // Only for the viewer's own files; after an import the name is used as import_in_memory left
    // it.
    if (how == typed_import::own_files) take_post_file_name(&name, &mode);
    const std::string post_name = plate_post_name(name, mode);
    if (how == typed_import::own_files) progress->step("reading " + name + " and " + post_name);
    if (const int status = load(name, post_name, mode, &error); status != loaded) {
        if (!foreign.empty()) error = foreign;  // no file of the viewer either
        progress.reset();
        // A mode the data do not have counts as a usage problem; other failures return load's
        // status, 1.
        if (status == bad_mode) return usage(error);
        std::fprintf(stderr, "qd2vtu: %s\n", error.c_str());
        return status;
    }
    // The 4 is the length of ".oqd", so beam.mod-3.oqd gives beam.mod-3.
    if (output.empty()) output = mode == 0 ? name : post_name.substr(0, post_name.size() - 4);
    // A solver's .vtu converted under its own name would be written over.
    const bool piece = given.size() > output.size() + 5 && given.compare(0, output.size() + 1, output + "_") == 0 &&
                       given.compare(given.size() - 4, 4, ".vtu") == 0;
    if (given == output + ".vtu" || given == output + ".pvtu" || (pieces > 1 && piece)) {
        progress.reset();
        std::fprintf(stderr, "qd2vtu: %s: expected an output name other than the file read, found %s (give one with -o OUT)\n",
                     given.c_str(), given.c_str());
        return 1;
    }
    // No piece is left without elements: 3 elements with --pieces 8 give 3 pieces.
    if (pieces > element_count) pieces = element_count;
    // One byte per node, with bit 1 for x and bit 2 for y, so a node in both lists ends up with 3.
    // prescribed_nodes interleaves the two lists, entry k of a column being at 2 * k + column.
    std::vector<unsigned char> prescribed(static_cast<std::size_t>(node_count), 0);
    // Without the input file the lists hold the computed displacements, not supports.
    for (int column = 0; column < 2 && input_flag; ++column)
        for (int k = 0; k < prescribed_counts[column]; ++k)
            prescribed[static_cast<std::size_t>(prescribed_nodes[2 * k + column])] |= static_cast<unsigned char>(1 << column);
    // Holds pointers and no copies: the store and the prescribed vector must outlive
    // write_vtu_files.
    VtuModel m;
    m.element_count = element_count;
    m.node_count = node_count;
    m.coords = coords_before;
    m.displacement = nodal_displacements;
    m.stress = nodal_stress;
    m.strain = nodal_strain;
    m.connectivity = connectivity;
    m.element_material = element_material;
    m.forces = nodal_forces;
    m.prescribed = prescribed.data();
    OutputSet files;
    progress->step("writing " + output + (pieces > 1 ? ".pvtu and its pieces" : ".vtu"));
    write_vtu_files(m, output, pieces, &files);
    // Success is judged here and not after the writing, so the closing message appears only when
    // commit_all returns true.
    const bool committed = files.commit_all(&error);
    progress.reset();
    if (!committed) {
        std::fprintf(stderr, "qd2vtu: %s\n", error.c_str());
        return 1;
    }
    // The strings built here live until printf returns, so their c_str pointers stay valid during
    // the call.
    std::printf("qd2vtu: %d elements, %d nodes: wrote %s\n", element_count, node_count,
                pieces > 1 ? (output + ".pvtu and " + std::to_string(pieces) + " pieces " + output + "_0.vtu ...").c_str()
                           : (output + ".vtu").c_str());
    // Comes after the message, which still prints the store's element and node counts.
    release_store();
    return 0;
}
