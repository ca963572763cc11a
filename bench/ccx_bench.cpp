// Importing a 1000 x 1000 element static CalculiX job against the viewer
// loading what the import wrote, in one run. The job is the generator's
// plate as a deck and .frd (qdgen --ccx); ccx2qd's conversion runs through
// convert_ccx_job, the tool's own path, and the load through
// load_model_files, start-up's own path, with its echo sent to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "model/load_steps.h"
#include "model/model_store.h"
#include "ccx/ccx_convert.h"
#include "tools/qdgen.h"

namespace {

constexpr int kSide = 1000;

struct Job {
    std::string dir;
    Job()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "teldra-ccx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        PlateSpec spec;
        spec.nx = kSide;
        spec.ny = kSide;
        spec.materials = 2;
        std::string error;
        if (!write_plate_ccx_job(spec, dir + "/plate", &error)) throw std::runtime_error(error);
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

Job& job()
{
    static Job j;
    return j;
}

double convert_seconds = 0.0;

void BM_Ccx2qdConvert(benchmark::State& state)
{
    Job& j = job();
    Ccx2qdOptions options;
    options.job = j.dir + "/plate.inp";
    for (auto _ : state) {
        std::string summary, error;
        const auto t0 = std::chrono::steady_clock::now();
        if (!convert_ccx_job(options, &summary, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        convert_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["bytes_written"] = static_cast<double>(std::filesystem::file_size(j.dir + "/plate") +
                                                          std::filesystem::file_size(j.dir + "/plate.oqd"));
}

void BM_ViewerLoadConverted(benchmark::State& state)
{
    Job& j = job();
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
    if (convert_seconds > 0) state.counters["convert_to_load"] = convert_seconds / seconds;
}

}  // namespace

BENCHMARK(BM_Ccx2qdConvert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewerLoadConverted)->Unit(benchmark::kMillisecond)->Iterations(3);
