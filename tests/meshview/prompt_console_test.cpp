// The node, element and material prompts on the console.
#include <string>
#include <vector>

#include "meshview/prompts.h"
#include "tests/meshview/input_fixture.h"
#include "tests/support/support.h"

using testsupport::run_with_console;

namespace {

const std::string node_text = "\n What is the desired node number?\n";
const std::string element_text = "\n What is the desired element number?\n";
const std::string material_text = "\n What is the desired material number?\n";

// One console input with the choice held before it. The expected value equals the previous one
// when no number could be read; a number out of range gives 0 instead.
struct answer_case {
    std::string typed;
    int previous;
    int expected;
};

}  // namespace

TEST_F(InputTest, NodePromptAnswers)
{
    // Valid node numbers are 0 to 49.
    node_count = 50;
    const std::vector<answer_case> table = {
        {"7\n", -1, 7},
        {"49\n", 3, 49},         // the last node
        {"50\n", 3, 0},          // above the limit
        {"999\n", 3, 0},
        {"99999999999999999999999\n", 3, 0},  // far beyond an int
        {"-3\n", 3, 0},          // negative
        {"-99999999999999999999\n", 3, 0},
        {"  \n\n +12  \n", 3, 12},  // blank lines and a sign before the number
        {"12abc\n", 3, 12},       // the rest of the line is dropped
        {"abc\n", 3, 3},          // not a number: unchanged
        {"-\n", 3, 3},
        {"", 3, 3},               // end of input: unchanged
        {"  \n", 3, 3},
        {"42", 3, 42},            // the last line may lack its line end
    };
    for (const answer_case& c : table) {
        // Set again for each row, since the prompt leaves the old choice in place when it reads no
        // number.
        node_choice = c.previous;
        // The whole output is compared, so blank lines before an answer must not print the
        // question a second time.
        const std::string out = run_with_console(c.typed, node_prompt);
        EXPECT_EQ(out, node_text) << "typed '" << c.typed << "'";
        EXPECT_EQ(node_choice, c.expected) << "typed '" << c.typed << "'";
    }
}

TEST_F(InputTest, PromptsSetCodeAndFlags)
{
    element_count = 6;
    material_count = 2;
    node_count = 9;
    // The choice and flag are pointers to the globals, so one loop can check the three prompts
    // against their own variables.
    struct prompt_case {
        void (*prompt)();
        const std::string* text;
        int code;
        int* choice;
        int* id_flag;
        int solid_after;
    };
    const std::vector<prompt_case> table = {
        {element_prompt, &element_text, 32, &ele_choice, &ele_id_flag, 1},
        {material_prompt, &material_text, 30, &matl_choice, &matl_id_flag, 1},
        {node_prompt, &node_text, 31, &node_choice, &node_id_flag, 0},
    };
    for (const prompt_case& p : table) {
        // All three start at 1, so a sum of 1 afterwards, with the prompt's own flag still 1,
        // shows that the other two were cleared.
        node_id_flag = ele_id_flag = matl_id_flag = 1;
        before_plain_flag = applied_force_flag = applied_disp_flag = 1;
        // Starts at 0, so the element and material prompts must raise it while the node prompt
        // must leave it down.
        solid_flag = 0;
        color_choice = 1;
        // The answer 1 is in range for all three counts, the smallest being 2.
        EXPECT_EQ(run_with_console("1\n", p.prompt), *p.text);
        EXPECT_EQ(color_choice, p.code);
        EXPECT_EQ(*p.choice, 1);
        EXPECT_EQ(node_id_flag + ele_id_flag + matl_id_flag, 1);
        EXPECT_EQ(*p.id_flag, 1);
        EXPECT_EQ(before_plain_flag, 0);
        EXPECT_EQ(applied_force_flag, 0);
        EXPECT_EQ(applied_disp_flag, 0);
        EXPECT_EQ(solid_flag, p.solid_after);
    }
    // Limits come from each prompt's own count.
    run_with_console("6\n2\n9\n", [] {
        // The calls follow the order of the typed lines. Each answer equals its count, one past
        // the last valid number, so each choice drops from the 1 left by the loop to 0.
        element_prompt();
        material_prompt();
        node_prompt();
    });
    EXPECT_EQ(ele_choice, 0);
    EXPECT_EQ(matl_choice, 0);
    EXPECT_EQ(node_choice, 0);
    // One less than each count is the last number accepted.
    run_with_console("5\n1\n8\n", [] {
        element_prompt();
        material_prompt();
        node_prompt();
    });
    EXPECT_EQ(ele_choice, 5);
    EXPECT_EQ(matl_choice, 1);
    EXPECT_EQ(node_choice, 8);
}

TEST_F(InputTest, WordIsConsumedSoTheNextPromptReadsFreshInput)
{
    element_count = 10;
    ele_choice = 4;
    const std::string out = run_with_console("three\n7 8\n2\n", [] {
        element_prompt();  // "three": unchanged
        EXPECT_EQ(ele_choice, 4);
        // The 8 must go with its line; if it stayed in the input, the next prompt would answer 8
        // instead of 2.
        element_prompt();  // "7 8": one answer per line
        EXPECT_EQ(ele_choice, 7);
        element_prompt();
        EXPECT_EQ(ele_choice, 2);
    });
    EXPECT_EQ(out, element_text + element_text + element_text);
    // Even a word answer changes code and flags.
    EXPECT_EQ(color_choice, 32);
    EXPECT_EQ(solid_flag, 1);
}

TEST_F(InputTest, EndOfInputAnswersEveryLaterPromptAtOnce)
{
    node_count = 5;
    node_choice = 2;
    // A hang here would stop the test run: each prompt must return at once.
    const std::string out = run_with_console("4\n", [] {
        // This call takes the 4. The hundred after it meet the end of input and must keep 4, not
        // fall back to 0 or to the earlier 2.
        node_prompt();
        for (int i = 0; i < 100; ++i) node_prompt();
    });
    EXPECT_EQ(node_choice, 4);
    std::string expected;
    // One question for the answered prompt and one for each of the 100 that found no input.
    for (int i = 0; i < 101; ++i) expected += node_text;
    EXPECT_EQ(out, expected);
}

TEST(PromptAnswer, ChooseNumber)
{
    // The limit is the highest number accepted, not a count: 3 with limit 3 stays 3. With limit -1
    // no number fits, so 5 becomes 0.
    struct choice_case {
        answer_kind kind;
        long long value;
        int limit;
        int expected;
    };
    for (const choice_case& c : std::vector<choice_case>{{answer_kind::number, 0, 0, 0},
                                                        {answer_kind::number, 1, 0, 0},
                                                        {answer_kind::number, 5, -1, 0},  // empty model
                                                        {answer_kind::number, 3, 3, 3},
                                                        {answer_kind::number, -1, 3, 0},
                                                        {answer_kind::not_number, 2, 3, 9},
                                                        {answer_kind::end_of_input, 2, 3, 9}}) {
        prompt_answer a;
        a.kind = c.kind;
        // Set for the other kinds too: 2 would fit the limit of 3, yet the result must be the
        // previous choice, so the value counts only when the kind is a number.
        a.value = c.value;
        // The previous choice 9 lies above every limit in the table, so it cannot be mistaken for
        // an accepted number.
        EXPECT_EQ(choose_number(a, c.limit, 9), c.expected) << c.value << " limit " << c.limit;
    }
}
