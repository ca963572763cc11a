#include "model/load_steps.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "model/data_file.h"
#include "model/file_check.h"
#include "model/model_store.h"
#include "model/qd_reader.h"
#include "model/source_ids.h"
#include "model/steps.h"

namespace {

const char counts_expected[] = "five whole numbers on the counts line (elements, nodes, materials, modes, plane theory)";

// Title line (thrown away whole) and the five counts with the white space after them.
bool read_counts_line(Scanner& s, int counts[5], const char** at, std::string* problem)
{
    s.discard_line();
    *at = s.next_token();
    for (int i = 0; i < 5; ++i) {
        // The start of the word is noted before read_int moves on, so the problem line can point
        // at the word that failed.
        const char* word = s.next_token();
        if (s.read_int(&counts[i]) != Scan::ok) {
            *problem = format_problem(s.file(), word, counts_expected, s.describe(word));
            return false;
        }
    }
    s.skip_space();
    return true;
}

// For problems that leave nothing to load: callers rely on it not returning and go on as if the
// counts were good.
[[noreturn]] void give_up(const std::string& problem)
{
    std::fputs(problem.c_str(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

// The counts of the typed file size every array; a counts line that could
// not have come from a real model is refused before anything is allocated.
bool read_typed_counts_line(DataFile& typed, int c[5], std::string* problem)
{
    Scanner s(typed);
    const char* at = nullptr;
    if (!read_counts_line(s, c, &at, problem)) return false;
    const char* names[3] = {"elements", "nodes", "materials"};
    for (int i = 0; i < 3; ++i)
        if (c[i] < 0) {
            *problem = format_problem(typed, at, std::string("a number of ") + names[i] + " of 0 or more",
                                      std::to_string(c[i]) + " " + names[i]);
            return false;
        }
    if (c[1] > INT_MAX / 2) {
        *problem = format_problem(typed, at, "a number of nodes of at most " + std::to_string(INT_MAX / 2),
                                  std::to_string(c[1]) + " nodes");
        return false;
    }
    if (c[3] == INT_MIN) {
        *problem = format_problem(typed, at, "a number of modes of -2147483647 to 2147483647", std::to_string(c[3]));
        return false;
    }
    // Every element names four nodes and a material: without any, nothing it
    // could hold would be a valid number.
    if (c[0] > 0 && (c[1] == 0 || c[2] == 0)) {
        *problem = format_problem(typed, at,
                                  "at least one node and one material for " + std::to_string(c[0]) + " elements",
                                  std::to_string(c[1]) + " nodes and " + std::to_string(c[2]) + " materials");
        return false;
    }
    // Every material record holds at least 4 numbers, every element record
    // 6 and every node record 3, each number taking at least 2 bytes (a file
    // held as its sections' values has them beside its text).
    unsigned long long need = 2ull * (4ull * static_cast<unsigned>(c[2]) + 6ull * static_cast<unsigned>(c[0]) +
                                      3ull * static_cast<unsigned>(c[1]));
    if (!typed.sections && need > typed.size()) {
        *problem = format_problem(typed, at, "counts that a file of " + std::to_string(typed.size()) + " bytes can hold",
                                  std::to_string(c[0]) + " elements, " + std::to_string(c[1]) + " nodes and " +
                                      std::to_string(c[2]) + " materials");
        return false;
    }
    return true;
}

namespace {

// The other file's title and counts, echoed only. A file whose counts line is
// not five numbers has nothing readable after it, and one whose counts are not
// those of the typed file belongs to another model: either is reported and dropped.
bool echo_header(DataFile* file, const typed_model& typed)
{
    Scanner s(*file);
    int c[5];
    const char* at = nullptr;
    std::string problem;
    if (!read_counts_line(s, c, &at, &problem)) {
        std::fputs(problem.c_str(), stdout);
        return false;
    }
    const int* t = typed.counts;
    if (c[0] != t[0] || c[1] != t[1] || c[2] != t[2]) {
        problem = format_problem(*file, at,
                                 "the counts of " + typed.name + " (" + std::to_string(t[0]) + " elements, " +
                                     std::to_string(t[1]) + " nodes, " + std::to_string(t[2]) + " materials)",
                                 std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]));
        std::fputs(problem.c_str(), stdout);
        ++reader_problem_count;
        return false;
    }
    if (console_echo && data_echo) std::printf("%d %d %d %d %d\n ", c[0], c[1], c[2], c[3], c[4]);
    return true;
}

// Takes the pointer by reference so that the caller's copy becomes null together with the delete.
void close_file(DataFile*& file)
{
    delete file;
    file = nullptr;
}

// Allocations 1 to 5 for the counts in force, zero-filled, and their layout.
void allocate_store(bool reload)
{
    const std::size_t n = static_cast<std::size_t>(node_count);
    const std::size_t m = static_cast<std::size_t>(material_count);
    if (reload) {
        if (!qdReGetMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(),
                           &material_props, m, &prescribed_block, n + 2, &nodal_result_block, 2 * n))
            std::printf(" Problems with qdReGetMemory \n");
    } else {
        if (!qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(),
                      &material_props, m, &prescribed_block, n + 2, &nodal_result_block, 2 * n))
            std::printf(" Problems with qdMemory \n");
    }
    layout_store();
}

}  // namespace

typed_import (*import_typed_name)(std::string* name, std::string* problem) = nullptr;

typed_refusal ask_typed_model(typed_model* typed, std::string* problem)
{
    if (console_echo) {
        std::printf("What is the name of the input file containing the \n");
        std::printf("quad structural data? \n");
    }
    if (!read_console_word(&typed->name)) return typed_refusal::no_name;
    // The name typed is looked for on disk even while the model shown is
    // one held in memory; that model keeps its files should nothing load.
    const bool held = memory_files_in_force();
    set_memory_files_in_force(false);
    std::string foreign;
    const typed_import import = import_typed_name ? import_typed_name(&typed->name, &foreign) : typed_import::own_files;
    if (!foreign.empty() && foreign.back() != '\n') foreign += '\n';
    typed->imported = import == typed_import::imported;
    typed_refusal refusal = typed_refusal::none;
    if (import == typed_import::refused) {
        *problem = foreign;
        refusal = typed_refusal::not_imported;
    } else if ((typed->file = open_data_file(typed->name)) == nullptr) {
        refusal = typed_refusal::cannot_open;
    } else if (!read_typed_counts_line(*typed->file, typed->counts, problem)) {
        close_file(typed->file);
        refusal = typed_refusal::bad_counts;
    }
    // A name that looks like a solver's file, and is no file of the viewer either, is said as the former.
    if (refusal != typed_refusal::none && refusal != typed_refusal::not_imported && !foreign.empty()) {
        *problem = foreign;
        refusal = typed_refusal::not_imported;
    }
    if (refusal != typed_refusal::none && !typed->imported) set_memory_files_in_force(held);
    return refusal;
}

bool open_held_step(int step, typed_model* typed)
{
    const std::string& name = held_series_name();
    if (name.empty() || step < 1 || step > mode_count) return false;
    set_memory_files_in_force(true);
    typed->name = name;
    typed->imported = true;
    typed->file = open_data_file(name);
    std::string problem;
    if (typed->file == nullptr || !read_typed_counts_line(*typed->file, typed->counts, &problem)) {
        close_file(typed->file);
        return false;
    }
    console_answers = {std::to_string(step)};
    return true;
}

int load_model_files(bool reload)
{
    typed_model typed;
    std::string problem;
    switch (ask_typed_model(&typed, &problem)) {
    case typed_refusal::none: break;
    case typed_refusal::no_name:
    case typed_refusal::cannot_open:
        problem = "Can't find file " + std::string(typed.name.size() < 30 ? 30 - typed.name.size() : 0, ' ') +
                  typed.name + "\n";
        [[fallthrough]];
    case typed_refusal::bad_counts:
    case typed_refusal::not_imported: give_up(problem);
    }
    return load_typed_files(reload, typed);
}

int load_typed_files(bool reload, typed_model& typed)
{
    // A model converted in memory has no records of the user's files to echo: its summary was said instead.
    const int echo = data_echo;
    if (typed.imported)
        data_echo = 0;
    else
        release_memory_files();
    input_flag = 1;
    post_flag = 1;
    chosen_mode = 0;
    set_counts(typed.counts);
    keep_data_file(typed.file);
    typed.file = nullptr;

    std::string input_name;
    DataFile* input_file = nullptr;
    DataFile* post_file = nullptr;
    if (!filecheck(&input_name, typed.name, &input_file, &post_file, ".oqd"))
        std::printf(" Problems with filecheck \n");

    // A terminal takes long to show a large echo: say how to skip it first.
    if (console_echo && data_echo && isatty(STDOUT_FILENO)) {
        const std::uint64_t bytes = (input_flag ? input_file->size() : 0) + (post_flag ? post_file->size() : 0);
        const std::string hint = large_echo_hint(bytes);
        if (!hint.empty()) std::printf("%s\n", hint.c_str());
    }
    if (input_flag && !echo_header(input_file, typed)) {
        input_flag = 0;
        close_file(input_file);
    }
    if (post_flag && !echo_header(post_file, typed)) {
        post_flag = 0;
        close_file(post_file);
    }

    const std::size_t n = static_cast<std::size_t>(node_count);
    const std::size_t e = static_cast<std::size_t>(element_count);
    allocate_store(reload);
    if (reload) {
        if (!qdReGetMemory_gr(&element_strain_bands, &element_stress_bands, e))
            std::printf(" Problems with qdReGetMemory_gr \n");
    } else {
        if (!qdMemory_gr(&element_strain_bands, &element_stress_bands, e))
            std::printf(" Problems with qdMemory_gr \n");
    }

    read_nodal_stress_flag = 1;
    if (post_flag) {
        bool read = qdreader(current_boundary_set(), connectivity, coords_after, element_material, nodal_forces,
                             material_props, post_file, nodal_stress, nodal_displacements) == 1;
        if (!read) std::printf(" Problems with qdreader \n");
        read_nodal_stress_flag = 0;
        if (!qdreader_gr(post_file, nodal_strain, nodal_stress)) {
            std::printf(" Problems with qdreader_gr \n");
            read = false;
        }
        close_file(post_file);
        // What was read of it belongs to no model: the store starts again
        // from zeros, as if there had been no post file.
        if (!read) {
            post_flag = 0;
            read_nodal_stress_flag = 1;
            allocate_store(true);
        }
    }
    // Only a typed post file that cannot be used, without an input file, leaves nothing.
    if (input_flag == 0 && post_flag == 0) {
        std::printf("Nothing to show: %s cannot be used and there is no input file %s%s\n", typed.name.c_str(),
                    input_name.c_str(), reload ? "; g loads another model" : "");
        if (!reload) give_up("");
    }
    if (input_flag) {
        if (!qdreader(current_boundary_set(), connectivity, coords_before, element_material, nodal_forces,
                      material_props, input_file, nodal_stress, nodal_displacements))
            std::printf(" Problems with qdreader \n");
        close_file(input_file);
    }
    if (input_flag == 0) {
        for (std::size_t i = 0; i < 2 * n; ++i) coords_before[i] = coords_after[i] - nodal_displacements[i];
    }

    const std::size_t arrows = 2 * static_cast<std::size_t>(*force_count);
    if (reload) {
        if (!qdReGetMemory2_gr(&force_arrow_block, arrows)) std::printf(" Problems with qdReGetMemory2_gr \n");
    } else {
        if (!qdMemory2_gr(&force_arrow_block, arrows)) std::printf(" Problems with qdMemory2_gr \n");
    }
    layout_force_arrows();
    read_source_ids(input_name);
    model_input_name = input_name;
    if (typed.imported) keep_memory_files_for_steps(typed.name);  // what the steps of a series need, no more
    data_echo = echo;
    std::fflush(stdout);
    return 1;
}

std::string large_echo_hint(std::uint64_t file_bytes)
{
    if (file_bytes < large_echo_bytes) return {};
    // Adding half a megabyte rounds to the nearest: 4600000 bytes are shown as 5 MB, 4400000 as 4
    // MB.
    const std::uint64_t mb = (file_bytes + 500000) / 1000000;
    return "The files hold " + std::to_string(mb) + " MB to echo here; teldra --quiet loads them without the echo.";
}

void set_counts(const int counts[5])
{
    element_count = counts[0];
    node_count = counts[1];
    material_count = counts[2];
    // Relies on read_typed_counts_line having refused INT_MIN; the doubling of node_count below
    // relies on its upper limit in the same way.
    mode_count = counts[3] < 0 ? -counts[3] : counts[3];
    plane_theory = counts[4];
    dof_count = 2 * node_count;
}
