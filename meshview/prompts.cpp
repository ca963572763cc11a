/*
 * Asks on the console which element, material or node to highlight and stores the answer in the
 * view state. Each question is a prompt_kind that names the flag and choice it changes. run_prompt
 * sets the highlight first, then prints, waits on stdin and stores the checked number;
 * choose_highlight makes the same changes without the console.
 */
#include "meshview/prompts.h"

#include "meshview/view_state.h"
#include "model/model_store.h"

namespace {

// Far beyond any int, small enough never to overflow while digits are added.
constexpr long long saturation = 1000000000000LL;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

void discard_line(std::FILE* in)
{
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') {
    }
}

// One prompt: its colour code, its flag, its question, its choice and limit.
struct prompt_kind {
    int code;
    int* id_flag;
    const char* text;
    // Also supplies the value kept when the answer is not a number.
    int* choice;
    int limit;
    bool sets_solid;
};

void start_highlight(const prompt_kind& p)
{
    color_choice = p.code;
    // All three are cleared before the prompt's own flag is raised, so only one of them stays set.
    node_id_flag = ele_id_flag = matl_id_flag = 0;
    *p.id_flag = 1;
    before_plain_flag = 0;
    applied_force_flag = 0;
    applied_disp_flag = 0;
}

void run_prompt(const prompt_kind& p)
{
    start_highlight(p);
    std::fputs(p.text, stdout);
    std::fflush(stdout);
    *p.choice = choose_number(read_prompt_answer(stdin), p.limit, *p.choice);
    if (p.sets_solid) solid_flag = 1;
}

const prompt_kind element_kind{code_element, &ele_id_flag, "\n What is the desired element number?\n",
                               &ele_choice, 0, true};
const prompt_kind material_kind{code_material, &matl_id_flag, "\n What is the desired material number?\n",
                                &matl_choice, 0, true};
const prompt_kind node_kind{code_node, &node_id_flag, "\n What is the desired node number?\n", &node_choice, 0,
                            false};

// The constants carry a limit of 0 because the counts are known only at run time; each call fills
// in a copy.
prompt_kind with_limit(prompt_kind p, int limit)
{
    p.limit = limit;
    return p;
}

}  // namespace

prompt_answer read_prompt_answer(std::FILE* in)
{
    // An end of input seen by an earlier read must not answer this prompt too:
    // a console where the user typed the end-of-input key can be read again.
    std::clearerr(in);
    prompt_answer answer;
    int c;
    do {
        c = std::getc(in);
    } while (c != EOF && is_blank(c));
    if (c == EOF) return answer;

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(in);
    }
    // A sign must be followed directly by a digit, so "- 5" is not a number.
    if (!is_digit(c)) {
        answer.kind = answer_kind::not_number;
        // When c is already the line end, discarding again would swallow the next line.
        if (c != '\n' && c != EOF) discard_line(in);
        return answer;
    }
    long long value = 0;
    while (is_digit(c)) {
        // Growth stops at or above the saturation value, so the result stays below 10^13 while the
        // remaining digits are still consumed.
        if (value < saturation) value = value * 10 + (c - '0');
        c = std::getc(in);
    }
    if (c != '\n' && c != EOF) discard_line(in);
    answer.kind = answer_kind::number;
    answer.value = negative ? -value : value;
    return answer;
}

int choose_number(const prompt_answer& answer, int limit, int previous)
{
    if (answer.kind != answer_kind::number) return previous;
    // With 10 elements the limit is 9: 9 is kept and 10 gives 0. With a count of 0 the limit is
    // -1, and every number gives 0.
    if (answer.value > limit || answer.value < 0) return 0;
    return static_cast<int>(answer.value);
}

void element_prompt() { run_prompt(with_limit(element_kind, element_count - 1)); }
void material_prompt() { run_prompt(with_limit(material_kind, material_count - 1)); }
void node_prompt() { run_prompt(with_limit(node_kind, node_count - 1)); }

void choose_highlight(int code, int number)
{
    // Any code other than the element's or the material's is handled as a node.
    const prompt_kind& p = code == code_element ? element_kind : code == code_material ? material_kind : node_kind;
    start_highlight(p);
    *p.choice = number;
    if (p.sets_solid) solid_flag = 1;
}
