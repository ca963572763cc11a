// A model whose coordinates reach the limit of a double: the program says
// on the console why the mesh cannot be drawn, and everything else works.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

using namespace std::chrono_literals;

namespace {

// One element with corners at +-1.7e308, results of both signs as large.
const std::string huge_model =
    "one element at the limit of a double\n"
    "1 4 1 0 1\n"
    "materials\n"
    "0 200000 0.3 7.85\n"
    "connectivity\n"
    "0 0 1 2 3 0\n"
    "coordinates\n"
    "0 -1.7e308 -1.7e308\n"
    "1 1.7e308 -1.7e308\n"
    "2 1.7e308 1.7e308\n"
    "3 -1.7e308 1.7e308\n"
    "x displacements\n"
    "0 0.0\n"
    "-1\n"
    "y displacements\n"
    "0 0.0\n"
    "-1\n"
    "forces\n"
    "2 1e308 -1e308\n"
    "-1\n"
    "nodal stresses\n"
    "0 -1.7e308 1e300 0\n"
    "2 1.7e308 -1e300 1\n"
    "-1\n";

TEST(ExtremeModel, SaysWhyTheMeshIsNotShownAndCarriesOn)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.write_file("huge", huge_model));
    ASSERT_TRUE(s.start()) << s.error();
    ASSERT_TRUE(s.send("huge\n"));
    ASSERT_TRUE(s.wait_for_output("The mesh coordinates reach 1.700000e+308, beyond the 1e+37 the display can draw: "
                                  "the mesh cannot be shown, the results can\n",
                                  30s))
        << s.output();
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 30s);
    ASSERT_NE(mesh, 0u) << s.output();
    ASSERT_NE(s.wait_for_window("TELDRA Control Panel", 30s), 0u);
    ASSERT_TRUE(s.wait_drawn(mesh, 20s));
    // Stress xx, then the view parameters re-read: all numbers, the bands recomputed.
    ASSERT_TRUE(s.key(mesh, "exclam"));
    const std::size_t from = s.output().size();
    ASSERT_TRUE(s.key(mesh, "h"));
    ASSERT_TRUE(s.wait_for_output("Amplification size\n ", 10s, from));
    s.wait_output_quiet();
    const std::string echo = s.output().substr(from);
    EXPECT_EQ(echo.find("inf"), std::string::npos) << echo;
    EXPECT_EQ(echo.find("nan"), std::string::npos) << echo;
    EXPECT_NE(echo.find("stress xx                0         2  -1.700000e+308  1.700000e+308\n"), std::string::npos)
        << echo;
    ASSERT_TRUE(s.key(mesh, "y"));
    ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3, 20s));
    EXPECT_EQ(s.output().find(" Problems with"), std::string::npos) << s.output();
    ASSERT_TRUE(s.key(mesh, "Escape"));
    EXPECT_EQ(s.wait_exit(20s), 0);
}

}  // namespace
