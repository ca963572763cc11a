// Importing CalculiX jobs of 1000 x 1000 elements against the viewer loading
// what the import wrote, in one run: a CPS4 job, and a CPS8 job whose
// elements the import cuts into four quads each (4M viewer elements and 4M
// nodes from 3M .frd nodes). The jobs are the generator's plate as a deck
// and .frd (qdgen --ccx, --ccx8); ccx2qd's conversion runs through
// convert_ccx_job, the tool's own path, and the load through
// load_model_files, start-up's own path, with its echo sent to /dev/null.
// Beside them, the floor of any conversion on this machine: the bytes of
// the converted files, already formatted, written anew through the same
// atomic, mapped path on every core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ccx/ccx_convert.h"
#include "model/cores.h"
#include "model/data_file.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/safe_write.h"
#include "tools/qdgen.h"

namespace {

constexpr int kSide = 1000;

// One job in a folder of its own, written on first use; only one lives at a
// time, since the CPS8 job's files take some 2 GB.
struct Job {
    std::string dir;
    explicit Job(int element_nodes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "teldra-ccx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        PlateSpec spec;
        spec.nx = kSide;
        spec.ny = kSide;
        spec.materials = 2;
        std::string error;
        if (!write_plate_ccx_job(spec, dir + "/plate", &error, element_nodes)) throw std::runtime_error(error);
        std::FILE* a = std::fopen((dir + "/answer").c_str(), "w");
        std::fputs("plate\n", a);
        std::fclose(a);
    }
    ~Job()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Job& job(int element_nodes)
{
    static std::unique_ptr<Job> current;
    static int nodes = 0;
    if (!current || nodes != element_nodes) {
        current.reset();
        current = std::make_unique<Job>(element_nodes);
        nodes = element_nodes;
    }
    return *current;
}

std::map<int, double> convert_seconds;  // by nodes per element

void BM_Ccx2qdConvert(benchmark::State& state)
{
    const int element_nodes = static_cast<int>(state.range(0));
    Job& j = job(element_nodes);
    Ccx2qdOptions options;
    options.job = j.dir + "/plate.inp";
    for (auto _ : state) {
        std::string summary, error;
        const auto t0 = std::chrono::steady_clock::now();
        if (!convert_ccx_job(options, &summary, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        convert_seconds[element_nodes] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["bytes_written"] = static_cast<double>(std::filesystem::file_size(j.dir + "/plate") +
                                                          std::filesystem::file_size(j.dir + "/plate.oqd"));
}

void BM_WriteConvertedBytes(benchmark::State& state)
{
    const int element_nodes = static_cast<int>(state.range(0));
    Job& j = job(element_nodes);
    std::vector<std::unique_ptr<DataFile>> files;
    for (const char* name : {"/plate", "/plate.ids", "/plate.oqd"}) {
        files.emplace_back(DataFile::open(j.dir + name));
        if (!files.back()) {
            state.SkipWithError("no converted files: run the conversion first");
            return;
        }
    }
    const int threads = all_cores();
    constexpr std::size_t chunk = std::size_t{1} << 20;
    for (auto _ : state) {
        for (const auto& bytes : files) {
            AtomicFile out;
            std::string error;
            if (!out.open(bytes->name() + ".again", &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            const std::size_t n = bytes->size();
            std::atomic<bool> failed{false};
            std::vector<std::jthread> writers;
            for (int t = 0; t < threads; ++t)
                writers.emplace_back([&, t] {
                    std::string problem;
                    for (std::size_t at = static_cast<std::size_t>(t) * chunk; at < n; at += static_cast<std::size_t>(threads) * chunk)
                        if (!out.write_at(at, std::string_view(bytes->begin() + at, std::min(chunk, n - at)), &problem))
                            failed = true;
                });
            writers.clear();
            out.parts_written(n, failed);
            if (!out.commit(&error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
    }
    for (const auto& bytes : files) std::filesystem::remove(bytes->name() + ".again");
}

void BM_ViewerLoadConverted(benchmark::State& state)
{
    const int element_nodes = static_cast<int>(state.range(0));
    Job& j = job(element_nodes);
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(j.dir);
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    double seconds = 0.0;
    for (auto _ : state) {
        if (std::freopen("answer", "r", stdin) == nullptr) std::abort();
        const auto t0 = std::chrono::steady_clock::now();
        load_model_files(false);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        release_store();
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::filesystem::current_path(cwd);
    if (convert_seconds[element_nodes] > 0) state.counters["convert_to_load"] = convert_seconds[element_nodes] / seconds;
}

}  // namespace

// Argument: nodes per element of the job (4: CPS4, 8: CPS8). Each job's
// conversion runs before the load of its files.
BENCHMARK(BM_Ccx2qdConvert)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteConvertedBytes)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewerLoadConverted)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ccx2qdConvert)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteConvertedBytes)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewerLoadConverted)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
