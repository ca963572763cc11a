// A post file the program cannot use (another model's, or cut short) is
// reported and then shown as no post file: the very pixels of both windows
// that the input file alone gives, before and after the mesh keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/plate_view.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// What a run shows: the mesh window's captures after each group of keys, the
// panel's picture, and the console.
struct Shown {
    std::vector<Image> mesh;
    Image panel;
    std::string console;
};

// Runs teldra on "plate" in a folder that `prepare` fills, and records what it shows.
Shown run_plate(const std::function<bool(Session&)>& prepare)
{
    Shown shown;
    MeshRun run;
    if (!run.s.ok() || !prepare(run.s)) return shown;
    if (!run.start({}, "plate")) return shown;
    // The start-up view, then both meshes, the deformed one alone, and stress xx.
    for (const std::vector<std::string>& keys :
         std::vector<std::vector<std::string>>{{}, {"a", "b"}, {"b"}, {"exclam"}, {"period", "period"}})
        shown.mesh.push_back(run.capture(keys));
    shown.panel = run.s.grab(run.panel);
    shown.console = run.s.output();
    run.s.key(run.mesh, "Escape");
    if (run.s.wait_exit() != 0) shown.console += "\n[the run did not end with status 0]";
    return shown;
}

PlateSpec plate_spec()
{
    PlateSpec spec;
    spec.nx = 6, spec.ny = 3;
    return spec;
}

TEST(UnusablePost, IsShownAsNoPostFile)
{
    const auto plate_without_post = [](Session& s) {
        if (!s.write_model(plate_spec(), "plate")) return false;
        std::filesystem::remove(s.path("plate.oqd"));
        return true;
    };
    const Shown missing = run_plate(plate_without_post);
    ASSERT_EQ(missing.mesh.size(), 5u);
    for (const Image& img : missing.mesh) ASSERT_FALSE(img.empty());
    EXPECT_NE(missing.console.find("There is no post file"), std::string::npos);

    PlateSpec other;
    other.nx = 10, other.ny = 5;
    struct broken {
        const char* what;
        std::function<bool(Session&)> prepare;
        std::string said;
    };
    const std::vector<broken> cases = {
        {"another model's post file",
         [&](Session& s) {
             if (!s.write_model(other, "other") || !s.write_model(plate_spec(), "plate")) return false;
             return s.write_file("plate.oqd", s.read_file("other.oqd"));
         },
         "plate.oqd:2: expected the counts of plate (18 elements, 28 nodes, 1 materials), found 50, 66, 1\n"},
        {"a post file cut short",
         [&](Session& s) {
             if (!s.write_model(plate_spec(), "plate")) return false;
             const std::string post = s.read_file("plate.oqd");
             return s.write_file("plate.oqd", post.substr(0, post.find("principal strains")));
         },
         "expected the principal strains header line, found the end of the file\n Problems with qdreader_gr \n"},
    };
    for (const broken& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown shown = run_plate(c.prepare);
        ASSERT_EQ(shown.mesh.size(), 5u) << shown.console;
        EXPECT_NE(shown.console.find(c.said), std::string::npos) << shown.console;
        EXPECT_EQ(shown.console.find(" Problems with qdreader \n"), std::string::npos) << "only the reader that failed";
        for (std::size_t i = 0; i < shown.mesh.size(); ++i)
            EXPECT_TRUE(shown.mesh[i].rgb == missing.mesh[i].rgb) << "mesh capture " << i;
        EXPECT_TRUE(shown.panel.rgb == missing.panel.rgb) << "the panel";
    }
}

}  // namespace
