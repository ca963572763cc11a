// The allocators' way out: a request that cannot be met prints the line of
// the allocation that failed, in the order the allocations are made, and
// ends the program with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "model/model_store.h"
#include "tests/support/support.h"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

// Far more records than any address space holds: calloc refuses it.
constexpr std::size_t kHuge = SIZE_MAX / 2;

// Runs the allocation in a child whose stdout goes to the file "transcript".
void allocate_in_child(const std::function<void()>& body)
{
    std::fflush(stdout);
    int fd = open("transcript", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    body();
    std::fflush(stdout);
    _exit(0);
}

struct Refusal {
    const char* what;
    std::function<void()> body;
    std::string message;
};

TEST(StoreDeathTest, FailedAllocationPrintsItsLineAndEndsWithStatusOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reports an impossible calloc instead of returning null";
#endif
    double *doubles = nullptr, *matl = nullptr, *results = nullptr, *arrows = nullptr;
    int *ints = nullptr, *pairs = nullptr;
    band_index *strain = nullptr, *stress = nullptr;
    const Refusal cases[] = {
        {"nodal doubles", [&] { qdMemory(&doubles, kHuge, &ints, 1, &matl, 1, &pairs, 1, &results, 1); },
         "failed to allocate memory for doubles\n "},
        // The material table comes second, before the integers, whatever the parameter order.
        {"materials before integers",
         [&] { qdMemory(&doubles, 8, &ints, kHuge, &matl, kHuge, &pairs, 1, &results, 1); },
         "failed to allocate memory for matl doubles\n "},
        {"integers", [&] { qdMemory(&doubles, 8, &ints, kHuge, &matl, 1, &pairs, 1, &results, 1); },
         "failed to allocate memory for integers\n "},
        {"prescribed pairs before results",
         [&] { qdMemory(&doubles, 8, &ints, 7, &matl, 1, &pairs, kHuge, &results, kHuge); },
         "failed to allocate memory for XYI integers\n "},
        {"nodal results", [&] { qdMemory(&doubles, 8, &ints, 7, &matl, 1, &pairs, 3, &results, kHuge); },
         "failed to allocate memory for SDIM doubles\n "},
        {"resize, nodal results", [&] { qdReGetMemory(&doubles, 8, &ints, 7, &matl, 1, &pairs, 3, &results, kHuge); },
         "failed to allocate memory for SDIM doubles\n "},
        // The stress bands are allocated before the strain bands.
        {"band tables", [&] { qdMemory_gr(&strain, &stress, kHuge); },
         "failed to allocate memory for stress integers\n "},
        {"resize, band tables", [&] { qdReGetMemory_gr(&strain, &stress, kHuge); },
         "failed to allocate memory for stress integers\n "},
        {"force arrows", [&] { qdMemory2_gr(&arrows, kHuge); }, "failed to allocate memory for XYF doubles\n "},
        {"resize, force arrows", [&] { qdReGetMemory2_gr(&arrows, kHuge); },
         "failed to allocate memory for XYF doubles\n "},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        EXPECT_EXIT(allocate_in_child(c.body), testing::ExitedWithCode(1), "");
        EXPECT_EQ(read_file("transcript"), c.message);
    }
}

}  // namespace
