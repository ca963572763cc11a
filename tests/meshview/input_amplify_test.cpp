// The amplification keys "." and "," and the deformed shape they rebuild.
#include <vector>

#include "meshview/mesh_keys.h"
#include "tests/meshview/input_fixture.h"

namespace {

// Presses the keys as the mesh window does, closing steps included.
void press(const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        const key_outcome out = apply_key(static_cast<unsigned char>(*k));
        EXPECT_FALSE(out.quit || out.reload || out.reshape || out.reinit || out.capture);
        finish_key();
    }
}

struct step_case {
    char key;
    double factor;  // factor after the key
    double step;    // amplify_step after the key
};

}  // namespace

TEST_F(InputTest, AmplifySequenceAboveAndBelowOne)
{
    amplify_size = 5.0;
    const std::vector<step_case> table = {
        {'.', 6.0, 5.0}, {'.', 11.0, 5.0}, {',', 6.0, 5.0}, {',', 1.0, 5.0}, {',', 0.9, 0.1},
        {',', 0.8, 0.1}, {',', 0.7, 0.1},  {',', 0.6, 0.1}, {',', 0.5, 0.1}, {',', 0.4, 0.1},
        {',', 0.3, 0.1}, {',', 0.2, 0.1},  {',', 0.1, 0.1},
    };
    for (const step_case& c : table) {
        const char keys[2] = {c.key, 0};
        press(keys);
        EXPECT_NEAR(amplify_factor, c.factor, 1e-12) << "after '" << c.key << "' towards " << c.factor;
        EXPECT_EQ(amplify_step, c.step);
    }
    // The tenth step of 0.1 leaves the rounding residue, not zero.
    press(",");
    EXPECT_GT(amplify_factor, 1.0e-16);
    EXPECT_LT(amplify_factor, 2.0e-16);
    press(",");
    EXPECT_EQ(amplify_factor, 0.0);
    press(",,,");
    EXPECT_EQ(amplify_factor, 0.0);
}

TEST_F(InputTest, TenStepsUpFromZeroCountAsOne)
{
    amplify_size = 5.0;
    amplify_factor = 0.0;
    press("..........");
    EXPECT_LT(amplify_factor, 1.0);
    EXPECT_NEAR(amplify_factor, 1.0, 1e-15);
    press(".");
    EXPECT_NEAR(amplify_factor, 6.0, 1e-12);
    EXPECT_EQ(amplify_step, 5.0);
}

TEST_F(InputTest, AmplifyRebuildsDeformedShapeAndArrowTails)
{
    amplify_size = 2.0;
    press(".");  // 1.0 -> 3.0
    ASSERT_DOUBLE_EQ(amplify_factor, 3.0);
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(after[i], 3.0 * disp[i] + before[i]) << "entry " << i;
    // The arrow of node 2 ends at the displaced node.
    EXPECT_DOUBLE_EQ(tails[0], after[4] - 0.5);
    EXPECT_DOUBLE_EQ(tails[1], after[5] - 0.25);
}

TEST_F(InputTest, AmplifyWithoutPostFileChangesNothing)
{
    post_flag = 0;
    after_flag = 0;
    coords_after = coords_before;
    amplify_size = 5.0;
    press(".,.");
    EXPECT_EQ(amplify_factor, 1.0);
    EXPECT_EQ(amplify_step, 0.1);
    EXPECT_EQ(after_flag, 0);
    EXPECT_EQ(before[2], 1.0);
}

TEST_F(InputTest, AmplifySwitchesDeformedMeshOn)
{
    for (const char* key : {".", ","}) {
        after_flag = 0;
        press(key);
        EXPECT_EQ(after_flag, 1) << key;
    }
}
