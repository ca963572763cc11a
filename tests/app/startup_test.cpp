// The program's own loading sequence: which meshes a load shows first, the
// analysis that follows the files, and what a reload resets and keeps.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_state.h"
#include "app/reload.h"
#include "app/startup.h"
#include "meshview/view_state.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "tests/meshview/input_fixture.h"
#include "tests/model/model_fixtures.h"
#include "tests/support/support.h"

namespace {

using testsupport::run_with_console;
using testsupport::ScratchDir;
using testsupport::write_file;

struct files_case {
    const char* name;
    bool input, post;
    const char* typed;
    int after, before;
};

class FirstMeshes : public ::testing::TestWithParam<files_case> {};

// Without a post file only the undeformed mesh exists, without an input file
// only the deformed one; a reload starts from the same choice whatever the
// previous model showed.
TEST_P(FirstMeshes, FollowTheFilesThatExist)
{
    const files_case& c = GetParam();
    ScratchDir dir;
    if (c.input) write_file("plate", fixtures::input_file);
    if (c.post) write_file("plate.oqd", fixtures::post_file);
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "start-up");
        after_flag = 1 - c.after;
        before_flag = 1 - c.before;
        if (reload) reset_for_reload();
        const std::string out = run_with_console(std::string(c.typed) + "\n", [&] { load_model(reload); });
        EXPECT_EQ(out.find("Problems"), std::string::npos) << out;
        EXPECT_EQ(input_flag, c.input ? 1 : 0);
        EXPECT_EQ(post_flag, c.post ? 1 : 0);
        EXPECT_EQ(after_flag, c.after);
        EXPECT_EQ(before_flag, c.before);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FirstMeshes,
                         ::testing::Values(files_case{"Both", true, true, "plate", 1, 0},
                                           files_case{"InputOnly", true, false, "plate", 0, 1},
                                           files_case{"PostOnly", false, true, "plate.oqd", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, WholeLoadAddsAnalysisToTheFilesAndCountsGenerations)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    const std::string files_only = run_with_console("plate\n", [] { load_model_files(false); });
    const unsigned before = model_generation;
    const std::string whole = run_with_console("plate\n", [] { load_model(false); });
    EXPECT_EQ(model_generation, before + 1);
    EXPECT_EQ(whole.rfind(files_only, 0), 0u);
    EXPECT_EQ(whole.find("Problems"), std::string::npos) << whole;
    // The analysis ran: the model's own box, not the initial one.
    EXPECT_EQ(ortho_left, ortho_left0);
    EXPECT_NE(ortho_right, ortho_left);
}

TEST_F(InputTest, ReloadResetsLoadAndViewState)
{
    input_flag = 0;
    post_flag = 0;
    after_flag = 0;
    before_flag = 1;
    chosen_mode = 3;
    amplify_factor = 7.0;
    node_choice = ele_choice = matl_choice = -1;
    color_choice = 13;
    angle_x = 5.0;
    lit_flag = 1;
    reset_for_reload();
    EXPECT_EQ(input_flag, 1);
    EXPECT_EQ(post_flag, 1);
    EXPECT_EQ(after_flag, 1);
    EXPECT_EQ(before_flag, 0);
    EXPECT_EQ(chosen_mode, 0);
    EXPECT_EQ(amplify_factor, 1.0);
    EXPECT_EQ(node_choice, 0);
    EXPECT_EQ(ele_choice, 0);
    EXPECT_EQ(matl_choice, 0);
    // What the user chose to see survives a reload.
    EXPECT_EQ(color_choice, 13);
    EXPECT_EQ(angle_x, 5.0);
    EXPECT_EQ(lit_flag, 1);
}

// After a reload the new model is framed as "v" frames it in the mode in force.
TEST_F(InputTest, ReloadFramesTheNewModelInEitherMode)
{
    for (int perspective : {1, 0}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        perspective_flag = perspective;
        pos_x = pos_x0;
        pos_y = pos_y0;
        pos_z = pos_z0;
        frame_reloaded_model();
        EXPECT_EQ(pos_x, perspective ? pos_x0 : 0.0);
        EXPECT_EQ(pos_y, perspective ? pos_y0 : 0.0);
        EXPECT_EQ(pos_z, pos_z0);
    }
}

}  // namespace
