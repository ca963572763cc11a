// Loading a 1000 x 1000 element plate: our readers against a plain stdio
// loader (one fscanf per token, printf for the echo) on the same two files.
// Standard output goes to /dev/null while either runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/echo_format.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "tools/qdgen.h"

namespace {

constexpr int kSide = 1000;

// The generated plate in a temporary folder, removed at exit.
struct PlateFiles {
    std::string dir, input, post, answer;
    std::uint64_t bytes = 0;
    PlateFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "teldra-bench-XXXXXX").string();
        // mkdtemp writes the final name into pattern, which is why dir is copied only after the
        // call.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        input = dir + "/plate";
        post = input + ".oqd";
        answer = dir + "/answer";
        PlateSpec spec;
        spec.nx = kSide;
        spec.ny = kSide;
        std::string error;
        if (!write_plate_model(spec, input, &error)) throw std::runtime_error(error);
        std::FILE* a = std::fopen(answer.c_str(), "w");
        // The answer is a bare name without a folder, so it finds the plate only while the plate's
        // folder is current, which Quiet sees to.
        std::fputs("plate\n", a);
        std::fclose(a);
        bytes = std::filesystem::file_size(input) + std::filesystem::file_size(post);
    }
    ~PlateFiles()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

PlateFiles& plate()
{
    // Built on the first call and then shared, so both benchmarks read the same two files and the
    // plate is generated once. Its destructor removes the folder at normal program exit.
    static PlateFiles files;
    return files;
}

// Sends stdout to /dev/null and stdin to the answer file in the plate's folder.
struct Quiet {
    int saved_out;
    std::string cwd;
    explicit Quiet(const PlateFiles& p)
    {
        cwd = std::filesystem::current_path().string();
        std::filesystem::current_path(p.dir);
        // Text still in the buffer belongs to the real output; without this flush it would go to
        // /dev/null after the switch.
        std::fflush(stdout);
        saved_out = dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        // The switch is made on descriptor 1, below stdio, so it also catches output that does not
        // pass through printf. Descriptor 1 keeps the device open after null is closed.
        dup2(null, 1);
        close(null);
    }
    void answer(const PlateFiles& p)
    {
        // A load consumes the name from standard input, so the file is opened again from its start
        // before each iteration.
        if (std::freopen(p.answer.c_str(), "r", stdin) == nullptr) std::abort();
    }
    ~Quiet()
    {
        // Flushed while descriptor 1 still leads to /dev/null, so leftover echo does not appear on
        // the restored output.
        std::fflush(stdout);
        dup2(saved_out, 1);
        close(saved_out);
        std::filesystem::current_path(cwd);
    }
};

// ---- the plain stdio loader -------------------------------------------------

struct BaselineStore {
    std::vector<double> after, before, forces, disp, matl, stress, strain;
    std::vector<int> conn, emat, xnodes, ynodes, fnodes;
};

std::uint64_t printed = 0;
// printf returns the number of characters it wrote, so the sum gives the echoed bytes without a
// look at the output, and the formatting still costs its full time.
#define ECHO(...) (printed += static_cast<std::uint64_t>(std::printf(__VA_ARGS__)))

// Reads the next node number of a list. End of file or a word that is no number gives -1, the same
// as the list's end mark, so the callers' loops stop in either case.
int list_start(std::FILE* f)
{
    int n = -1;
    if (std::fscanf(f, "%d", &n) != 1) n = -1;
    return n;
}

// Reads the sections that both files share, starting behind the counts line: materials,
// connectivity, coordinates, prescribed displacements and forces, then the nodal stresses if
// read_stress is set. The caller chooses where the coordinates go; the other arrays are shared, so
// a second call overwrites entries of the first. The first item that does not parse ends the
// function, leaving the rest as it was.
void baseline_common(std::FILE* f, BaselineStore& s, std::vector<double>& coords, bool read_stress, int E, int N,
                     int M)
{
    char line[512];
    ECHO("number of elements:%d nodes:%d materials:%d modes:%d dof:%d \n ", E, N, M, 0, 2 * N);
    ECHO("Plane Theory :%d \n ", 1);
    // Takes the section's heading line. The white space at the end of the preceding format has
    // already skipped the line break, so this does not get an empty remainder.
    if (!std::fgets(line, sizeof line, f)) return;
    ECHO("\n");
    for (int i = 0; i < M; ++i) {
        int m = 0;
        double a, b, c;
        if (std::fscanf(f, "%d\n ", &m) != 1) return;
        ECHO("material (%3d) Emod, nu, density", m);
        if (std::fscanf(f, " %lf %lf %lf\n ", &a, &b, &c) != 3) return;
        s.matl[3 * m] = a;
        s.matl[3 * m + 1] = b;
        s.matl[3 * m + 2] = c;
        ECHO(" %9.4f %9.4f %9.4f\n ", a, b, c);
    }
    if (!std::fgets(line, sizeof line, f)) return;
    ECHO("\n");
    for (int i = 0; i < E; ++i) {
        int e = 0;
        if (std::fscanf(f, "%d ", &e) != 1) return;
        ECHO("connectivity for element (%4d) ", e);
        for (int j = 0; j < 4; ++j) {
            // Records are stored by the number they carry, not by their position in the file:
            // element 5 fills conn[20] to conn[23].
            if (std::fscanf(f, "%d", &s.conn[4 * e + j]) != 1) return;
            ECHO("%4d ", s.conn[4 * e + j]);
        }
        if (std::fscanf(f, "%d\n", &s.emat[e]) != 1) return;
        ECHO(" with matl %3d\n", s.emat[e]);
    }
    if (!std::fgets(line, sizeof line, f)) return;
    ECHO("\n");
    for (int i = 0; i < N; ++i) {
        int n = 0;
        if (std::fscanf(f, "%d ", &n) != 1) return;
        ECHO("coordinate (%d) ", n);
        ECHO("coordinates ");
        for (int c = 0; c < 2; ++c) {
            if (std::fscanf(f, "%lf ", &coords[2 * n + c]) != 1) return;
            ECHO("%9.4f ", coords[2 * n + c]);
        }
        std::fscanf(f, " ");
        ECHO("\n");
    }
    // The x list comes first, then the y list; both write into one interleaved array, so a y value
    // for node 7 lands in disp[15].
    for (int col = 0; col < 2; ++col) {
        if (!std::fgets(line, sizeof line, f)) return;
        ECHO(col == 0 ? "\n" : "\n\n");
        std::vector<int>& nodes = col == 0 ? s.xnodes : s.ynodes;
        const char* label = col == 0 ? "node (%4d) has an x prescribed displacement of: "
                                     : "node (%4d) has an y prescribed displacement of: ";
        int k = 0;
        nodes[0] = list_start(f);
        ECHO(label, nodes[0]);
        // Each turn reads a value and the number of the node after it. In the x pass, "3 0.5 8 0.0
        // -1" gives nodes 3, 8, -1 with disp[6] = 0.5 and disp[16] = 0. As k stays below N,
        // nodes[k + 1] is at most the last of the N + 1 entries.
        while (nodes[k] >= 0 && k < N) {
            double v;
            int next = -1;
            if (std::fscanf(f, "%lf\n%d", &v, &next) != 2) return;
            s.disp[2 * nodes[k] + col] = v;
            nodes[k + 1] = next;
            ECHO("%14.6e\n", v);
            ECHO(label, next);
            ++k;
        }
        std::fscanf(f, " ");
    }
    if (!std::fgets(line, sizeof line, f)) return;
    ECHO("\n\n");
    ECHO("force vector for node: ");
    int k = 0;
    s.fnodes[0] = list_start(f);
    ECHO("(%4d)", s.fnodes[0]);
    // The bound on k again leaves room for the end mark, which is stored as the last entry of
    // fnodes.
    while (s.fnodes[k] >= 0 && k < N) {
        int n = s.fnodes[k];
        if (std::fscanf(f, "%lf ", &s.forces[2 * n]) != 1) return;
        ECHO("%16.4f ", s.forces[2 * n]);
        if (std::fscanf(f, "%lf ", &s.forces[2 * n + 1]) != 1) return;
        ECHO("%16.4f ", s.forces[2 * n + 1]);
        std::fscanf(f, " ");
        ECHO("\n");
        ECHO("force vector for node: ");
        ++k;
        s.fnodes[k] = list_start(f);
        ECHO("(%4d)", s.fnodes[k]);
    }
    // Reading the end mark leaves its line break behind; it must be skipped or the next fgets
    // would return that remainder instead of a heading.
    std::fscanf(f, " ");
    if (!std::fgets(line, sizeof line, f)) return;
    ECHO("\n\n");
    if (read_stress) {
        ECHO("stress for node: ");
        int n = list_start(f);
        ECHO("(%4d)", n);
        while (n >= 0) {
            for (int c = 0; c < 3; ++c) {
                // Each node has five slots; this section fills 0 to 2, and baseline_results later
                // adds the principal values in 3 and 4.
                if (std::fscanf(f, "%lf ", &s.stress[5 * n + c]) != 1) return;
                ECHO(" %12.5e", s.stress[5 * n + c]);
            }
            std::fscanf(f, " ");
            ECHO("\n");
            ECHO("stress for node: ");
            n = list_start(f);
            ECHO("(%4d)", n);
        }
    }
    ECHO("\n\n");
    ECHO("\n\n");
}

// Reads one list of nodal results into part of each node's five slots. With first = 3 and
// components = 2, node 4 fills values[23] and values[24]. A negative node number ends the list.
void baseline_results(std::FILE* f, const char* label, std::vector<double>& values, int first, int components)
{
    char line[512];
    std::fscanf(f, " ");
    if (!std::fgets(line, sizeof line, f)) return;
    ECHO("%s", label);
    int n = list_start(f);
    ECHO("(%4d)", n);
    while (n >= 0) {
        for (int c = 0; c < components; ++c) {
            if (std::fscanf(f, "%lf ", &values[5 * n + first + c]) != 1) return;
            ECHO(" %12.5e", values[5 * n + first + c]);
        }
        std::fscanf(f, " ");
        ECHO("\n");
        ECHO("%s", label);
        n = list_start(f);
        ECHO("(%4d)", n);
    }
}

// Loads both files in the order of their sections. Since the streams are read straight through,
// the calls must follow the layout of the files; a heading or counts line that cannot be read
// aborts the run.
void baseline_load()
{
    char name[64] = "";
    ECHO("What is the name of the input file containing the \n");
    ECHO("quad structural data? \n");
    std::fflush(stdout);
    if (std::scanf("%30s", name) != 1) std::abort();
    char line[512];
    int E, N, M, K, T;
    std::FILE* typed = std::fopen(name, "r");
    if (!std::fgets(line, sizeof line, typed) || std::fscanf(typed, "%d %d %d %d %d\n ", &E, &N, &M, &K, &T) != 5)
        std::abort();
    // This first opening serves only to get the counts that size the arrays; the file is opened
    // again below and read from its start.
    std::fclose(typed);
    std::string post_name = std::string(name) + ".oqd";
    std::FILE* in = std::fopen(name, "r");
    std::FILE* post = std::fopen(post_name.c_str(), "r");
    // Moves both streams past the title and counts lines, where baseline_common begins. The
    // numbers in h are only echoed; the sizes stay those of the typed file.
    for (std::FILE* f : {in, post}) {
        int h[5];
        if (!std::fgets(line, sizeof line, f) ||
            std::fscanf(f, "%d %d %d %d %d\n ", &h[0], &h[1], &h[2], &h[3], &h[4]) != 5)
            std::abort();
        ECHO("%d %d %d %d %d\n ", h[0], h[1], h[2], h[3], h[4]);
    }
    BaselineStore s;
    std::size_t n = static_cast<std::size_t>(N);
    s.after.assign(2 * n, 0.0);
    s.before.assign(2 * n, 0.0);
    s.forces.assign(2 * n, 0.0);
    s.disp.assign(2 * n, 0.0);
    s.matl.assign(3 * static_cast<std::size_t>(M), 0.0);
    s.stress.assign(5 * n, 0.0);
    s.strain.assign(5 * n, 0.0);
    s.conn.assign(4 * static_cast<std::size_t>(E), 0);
    s.emat.assign(static_cast<std::size_t>(E), 0);
    // One entry more than there are nodes, so a list naming every node still has room for its -1.
    s.xnodes.assign(n + 1, 0);
    s.ynodes.assign(n + 1, 0);
    s.fnodes.assign(n + 1, 0);
    baseline_common(post, s, s.after, true, E, N, M);
    baseline_results(post, "principal stress for node: ", s.stress, 3, 2);
    ECHO("\n\n");
    baseline_results(post, "strain for node: ", s.strain, 0, 3);
    ECHO("\n\n");
    baseline_results(post, "principal strain for node: ", s.strain, 3, 2);
    ECHO("\n\n");
    // The input file has no stress section to read, and its coordinates go to before, so those of
    // the post file in after are kept.
    baseline_common(in, s, s.before, false, E, N, M);
    std::fclose(in);
    std::fclose(post);
    benchmark::DoNotOptimize(s.stress.data());
}

// Time of the latest baseline load, kept for the ratio in BM_LoadModelFiles; 0 means that no
// baseline has run.
double baseline_seconds = 0.0;

void BM_LoadBaselineStdio(benchmark::State& state)
{
    PlateFiles& p = plate();
    std::uint64_t echoed = 0;
    {
        Quiet quiet(p);
        for (auto _ : state) {
            quiet.answer(p);
            printed = 0;
            auto t0 = std::chrono::steady_clock::now();
            baseline_load();
            // Inside the measured span, so that echo still waiting in the buffer is counted as
            // part of the load.
            std::fflush(stdout);
            baseline_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            echoed = printed;
        }
    }
    state.counters["bytes_read"] = static_cast<double>(p.bytes);
    state.counters["bytes_echoed"] = static_cast<double>(echoed);
}

void BM_LoadModelFiles(benchmark::State& state)
{
    PlateFiles& p = plate();
    std::uint64_t echoed = 0;
    double seconds = 0.0;
    {
        Quiet quiet(p);
        for (auto _ : state) {
            quiet.answer(p);
            // echo_bytes_total keeps growing from load to load, so the bytes of one load are the
            // difference across it.
            std::uint64_t before = echo_bytes_total;
            auto t0 = std::chrono::steady_clock::now();
            load_model_files(false);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            echoed = echo_bytes_total - before;
        }
    }
    state.counters["bytes_read"] = static_cast<double>(p.bytes);
    state.counters["bytes_echoed"] = static_cast<double>(echoed);
    // Compares the last load of each kind: 0.5 s against a baseline of 2 s gives 0.25, and values
    // below 1 mean less time than the baseline. Without a baseline the counter is left out, which
    // also avoids dividing by zero.
    if (baseline_seconds > 0) state.counters["ratio_to_baseline"] = seconds / baseline_seconds;
    release_store();
}

}  // namespace

// Registered first because benchmarks run in order of registration and the next one needs
// baseline_seconds. The fixed iteration counts keep the library from choosing its own number of
// these long loads.
BENCHMARK(BM_LoadBaselineStdio)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadModelFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
