// The console prompts for the node, element and material to highlight.
#pragma once
#include <cstdio>

// What one answer on the console was.
enum class answer_kind { number, not_number, end_of_input };

struct prompt_answer {
    answer_kind kind = answer_kind::end_of_input;
    long long value = 0;  // the number, saturated far beyond any int; valid for kind number
};

// Reads one answer from `in`: blank space and line ends are skipped, then an
// optionally signed decimal number is read. The rest of the answer's line is
// discarded in every case, so the next read starts on a fresh line. Returns at
// once at end of input, without looping.
prompt_answer read_prompt_answer(std::FILE* in);

// The selection an answer gives: a number above `limit` or below 0 selects 0;
// anything that is not a number keeps `previous`.
int choose_number(const prompt_answer& answer, int limit, int previous);

// The three prompts: set the highlight's colour code and flags, print the
// question (flushing stdout), read the number from stdin into the choice.
void element_prompt();
void material_prompt();
void node_prompt();

// What a prompt does when answered with `number` (already checked against
// the counts): code_element, code_material or code_node with its choice.
void choose_highlight(int code, int number);
