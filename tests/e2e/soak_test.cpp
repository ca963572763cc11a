// A long session: 200 reloads ("g") of two models of different sizes in one
// run of the program. Its resident memory must stay flat once the first
// cycles have warmed up the allocator, and it must end normally (under a
// sanitizer build, named by TELDRA_E2E_BINARY, that also means no leak).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace std::chrono_literals;

// Resident memory of a process in kB, from /proc; 0 when unreadable.
long resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

const std::string loaded = "principal strain for node: (  -1)";

// The leaks of a LeakSanitizer report that are ours: blocks whose first two
// frames after the allocator lie in our sources or in the program itself.
// Mesa's drivers are unloaded before the report, so their own one-time
// allocations show with unknown frames and are not counted.
std::vector<std::string> our_leaks(const std::string& console)
{
    std::vector<std::string> ours;
    std::size_t at = 0;
    while ((at = console.find(" leak of ", at)) != std::string::npos) {
        const std::size_t start = console.rfind('\n', at) + 1;
        std::size_t end = console.find("\n\n", at);
        if (end == std::string::npos) end = console.size();
        const std::string block = console.substr(start, end - start);
        for (const char* frame : {"    #1 ", "    #2 "}) {
            const std::size_t f = block.find(frame);
            if (f == std::string::npos) continue;
            const std::string line = block.substr(f, block.find('\n', f) - f);
            if (line.find(e2e::source_dir()) != std::string::npos || line.find("/teldra+0x") != std::string::npos) {
                ours.push_back(block);
                break;
            }
        }
        at = end;
    }
    return ours;
}

TEST(Soak, TwoHundredReloadsOfTwoSizesKeepMemoryFlat)
{
    const int reloads = 200;
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    PlateSpec small, large;
    small.nx = 4, small.ny = 2;
    large.nx = 60, large.ny = 30, large.materials = 3;
    ASSERT_TRUE(s.write_model(small, "small") && s.write_model(large, "large")) << s.error();
    ASSERT_TRUE(s.start()) << s.error();
    ASSERT_TRUE(s.send("large\n"));
    ASSERT_TRUE(s.wait_for_output(loaded, 60s)) << s.output().substr(0, 2000);
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 30s);
    ASSERT_NE(mesh, 0u);
    ASSERT_TRUE(s.wait_drawn(mesh, 30s));

    // Memory after each load of the large model, the like compared with the like.
    std::vector<long> after_large;
    for (int i = 0; i < reloads; ++i) {
        const std::string name = i % 2 == 0 ? "small" : "large";
        std::size_t from = s.output().size();
        ASSERT_TRUE(s.key(mesh, "g")) << "reload " << i;
        ASSERT_TRUE(s.wait_for_output("quad structural data? \n", 30s, from)) << "reload " << i;
        from = s.output().size();
        ASSERT_TRUE(s.send(name + "\n"));
        ASSERT_TRUE(s.wait_for_output(loaded, 60s, from)) << "reload " << i << s.output().substr(from, 2000);
        if (name == "large") after_large.push_back(resident_kb(s.pid()));
    }
    const std::string out = s.output();
    EXPECT_EQ(out.find(" Problems with"), std::string::npos);
    ASSERT_TRUE(s.key(mesh, "Escape"));
    const std::optional<int> status = s.wait_exit(60s);
    const std::string all = s.output();
    const std::string end = all.substr(all.size() > 6000 ? all.size() - 6000 : 0);

    // A sanitizer build keeps freed memory in quarantine: there the report
    // at the exit is the check, not the resident size.
    if (std::getenv("TELDRA_E2E_BINARY") != nullptr) {
        EXPECT_EQ(all.find("ERROR: AddressSanitizer"), std::string::npos) << end;
        EXPECT_EQ(all.find("runtime error"), std::string::npos) << end;
        const std::vector<std::string> leaks = our_leaks(all);
        EXPECT_TRUE(leaks.empty()) << leaks.size() << " leaks of ours, the first:\n" << leaks.front();
        const bool library_leaks_only = all.find("ERROR: LeakSanitizer") != std::string::npos && leaks.empty();
        EXPECT_TRUE(status == 0 || (status == 1 && library_leaks_only)) << end;
        return;
    }
    EXPECT_EQ(status, 0) << "the end of the console: " << end;
    ASSERT_EQ(after_large.size(), static_cast<std::size_t>(reloads / 2));
    const long settled = after_large[9];  // after ten cycles
    const long peak = *std::max_element(after_large.begin() + 10, after_large.end());
    ASSERT_GT(settled, 0);
    EXPECT_LE(peak, settled + settled / 25) << "resident memory grew from " << settled << " kB to " << peak
                                            << " kB over " << reloads << " reloads";
    RecordProperty("resident_kb_after_10_cycles", static_cast<int>(settled));
    RecordProperty("resident_kb_peak_after", static_cast<int>(peak));
    std::printf("resident memory after the large model: cycle 10 %ld kB, peak of cycles 11-100 %ld kB, last %ld kB\n",
                settled, peak, after_large.back());
}

}  // namespace
