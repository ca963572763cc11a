#include "ccx/ccx_convert.h"

#include <algorithm>
#include <cstdio>
#include <latch>
#include <memory>
#include <optional>
#include <system_error>
#include <tuple>
#include <thread>
#include <utility>

#include "import/field_map.h"
#include "model/cores.h"
#include "model/data_file.h"
#include "model/model_store.h"
#include "model/step_title.h"

namespace {

// Below this many nodes the blocks and sections are read and written one
// after the other: starting threads would cost more than they save.
constexpr std::size_t side_by_side_nodes = 20000;

// Runs the tasks, side by side when `parallel` (the first on this thread).
template <class First, class... Rest>
void run_tasks(bool parallel, First&& first, Rest&&... rest)
{
    if (!parallel) {
        first();
        (rest(), ...);
        return;
    }
    std::jthread others[] = {std::jthread(std::forward<Rest>(rest))...};
    first();
}


std::string base_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string id_range(const std::vector<int>& ids)
{
    return "ids " + std::to_string(ids.front()) + " to " + std::to_string(ids.back()) + " are indices 0 to " +
           std::to_string(ids.size() - 1);
}

// The deck's nodes and the .frd's node block must be the same nodes, at
// the same places (xy: the deck's coordinates, 2 per node).
bool same_nodes(const CcxDeck& deck, const FrdFile& frd, const CcxIdIndex& index, const double* xy, std::string* error)
{
    const std::string where = frd.name + ":" + std::to_string(frd.node_line) + ": expected ";
    const std::string what = "the " + std::to_string(deck.node_ids.size()) + " nodes that the elements of " + deck.name +
                             " use";
    if (frd.node_ids.size() != deck.node_ids.size()) {
        *error = where + what + ", found " + std::to_string(frd.node_ids.size()) +
                 " nodes (are the results of another deck?)";
        return false;
    }
    for (int id : frd.node_ids)
        if (index.find(id) < 0) {
            *error = where + what + ", found node " + std::to_string(id) + " (are the results of another deck?)";
            return false;
        }
    return check_frd_coordinates(frd, index, xy, deck.name, error, usable_cores());
}

bool convertible(CcxProcedure p)
{
    return p == CcxProcedure::statics || p == CcxProcedure::frequency || p == CcxProcedure::buckle;
}

// The step to convert, from 1; 0 with *error set when there is none.
int chosen_step(const CcxDeck& deck, int step, std::string* error)
{
    if (step > 0) {
        const CcxStep& s = deck.steps[static_cast<std::size_t>(step - 1)];
        if (convertible(s.procedure)) return step;
        *error = "--step " + std::to_string(step) + ": expected a *STATIC, *FREQUENCY or *BUCKLE step, found " +
                 s.procedure_name + " (" + s.where + ")";
        return 0;
    }
    for (int k = static_cast<int>(deck.steps.size()); k >= 1; --k)
        if (deck.steps[static_cast<std::size_t>(k - 1)].procedure == CcxProcedure::statics) return k;
    for (int k = static_cast<int>(deck.steps.size()); k >= 1; --k)
        if (convertible(deck.steps[static_cast<std::size_t>(k - 1)].procedure)) return k;
    *error = deck.name + ": expected a *STEP with *STATIC, *FREQUENCY or *BUCKLE, found only " +
             deck.steps.front().procedure_name + (deck.steps.size() > 1 ? " and other steps" : " in the step");
    return 0;
}

// The message for a step that does not write U.
std::string missing_requests(const CcxStep& s, int k)
{
    return s.where + ": expected step " + std::to_string(k) + " to write U into the .frd, found no U" +
           "; add these lines inside the step and run ccx again:\n*NODE FILE\nU\n*EL FILE\nS, E";
}

// Left unset when made: every value is written when a set is read (a block
// holds every node or the read fails), and what the step did not ask for is
// set to zero then. The first touch of fresh memory is costly: this way the
// block readers give it on every core, and nothing is written twice.
struct NodeResults {
    std::unique_ptr<double[]> displacement;  // 2 per node
    std::unique_ptr<double[]> stress;        // 5 per node: xx, yy, xy, I, II
    std::unique_ptr<double[]> strain;        // 5 per node: xx, yy, engineering xy, I, II
};

const FrdBlock* strain_block(const FrdSet& set)
{
    const FrdBlock* b = set.block("TOSTRAIN");
    return b ? b : set.block("STRAIN");
}

// Reads the blocks the step asked for into the first frd_nodes of n nodes;
// what it did not ask for is zero.
bool read_blocks(const FrdFile& frd, const FrdSet& set, int step, const CcxStep& request, std::size_t frd_nodes,
                 std::size_t n, const CcxIdIndex& index, NodeResults* r, std::string* error)
{
    const FrdBlock* disp = set.block("DISP");
    const FrdBlock* stress = request.writes_s ? set.block("STRESS") : nullptr;
    const FrdBlock* strain = request.writes_e ? strain_block(set) : nullptr;
    const char* absent = !disp                          ? "DISP"
                         : request.writes_s && !stress ? "STRESS"
                         : request.writes_e && !strain ? "TOSTRAIN (or STRAIN)"
                                                       : nullptr;
    if (absent) {
        std::string found;
        for (const FrdBlock& b : set.blocks) found += (found.empty() ? "" : ", ") + b.name;
        *error = frd.name + ":" + std::to_string(set.line) + ": expected a " + absent + " block in the results of step " +
                 std::to_string(step) + ", found " + (found.empty() ? std::string("none") : "only " + found);
        return false;
    }
    if (!r->displacement) {
        r->displacement.reset(new double[2 * n]);
        r->stress.reset(new double[5 * n]);
        r->strain.reset(new double[5 * n]);
    }
    for (const std::pair<double*, bool>& values : {std::pair(r->stress.get(), stress != nullptr), std::pair(r->strain.get(), strain != nullptr)})
        if (!values.second)
            for_parts(5 * frd_nodes, 1 << 16, [start = values.first](std::size_t first, std::size_t last) {
                std::fill(start + first, start + last, 0.0);
            });
    // The three blocks are independent: they are read side by side, each
    // on its share of the cores.
    std::string problems[3];
    bool read[3] = {true, true, true};
    const bool large = frd_nodes >= side_by_side_nodes;
    const int share = large ? std::max(1, (usable_cores() + 2) / 3) : 1;
    run_tasks(
        large,
        [&] {
            if (strain)
                read[2] = read_frd_block(frd, *strain, index, frd_nodes, {"EXX", "EYY", "EXY"}, 5, r->strain.get(),
                                         &problems[2], share);
        },
        [&] {
            read[0] = read_frd_block(frd, *disp, index, frd_nodes, {"D1", "D2"}, 2, r->displacement.get(), &problems[0],
                                     share);
        },
        [&] {
            if (stress)
                read[1] = read_frd_block(frd, *stress, index, frd_nodes, {"SXX", "SYY", "SXY"}, 5, r->stress.get(),
                                         &problems[1], share);
        });
    for (int b = 0; b < 3; ++b)
        if (!read[b]) {
            *error = problems[b];
            return false;
        }
    return true;
}

// The values of the nodes added inside cut elements, and the principal values (n viewer nodes).
void finish_set(const CcxDeck& deck, std::size_t n, NodeResults* r)
{
    const std::size_t frd_nodes = deck.node_ids.size();
    // The nodes added inside cut elements take the element's interpolation.
    interpolate_added_nodes(deck.element_nodes, deck.element_family, deck.cut, frd_nodes, r->displacement.get(), 2, 2);
    interpolate_added_nodes(deck.element_nodes, deck.element_family, deck.cut, frd_nodes, r->stress.get(), 5, 3);
    interpolate_added_nodes(deck.element_nodes, deck.element_family, deck.cut, frd_nodes, r->strain.get(), 5, 3);
    // CalculiX prints the tensor shear, as the other solvers' files hold it.
    add_principal_values(r->stress.get(), r->strain.get(), n);
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Whether a step writes result sets into the .frd.
bool writes_results(const CcxStep& s) { return s.writes_u || s.writes_s || s.writes_e; }

// The deck's step of each result set of the .frd, from 1 (0: none). ccx
// gives the sets of static and frequency steps their step's number, but
// every set of a *BUCKLE step (analysis type 4) the number 1. Those go, in
// file order, to the *BUCKLE steps that write results after the step of
// the set before: each step's sets begin with the state under its load
// (factor 0), then come its modes.
std::vector<int> set_steps(const CcxDeck& deck, const FrdFile& frd)
{
    constexpr int buckling = 4;
    const int steps = static_cast<int>(deck.steps.size());
    auto buckle_step = [&](int k) {
        return k >= 1 && k <= steps && deck.steps[static_cast<std::size_t>(k - 1)].procedure == CcxProcedure::buckle;
    };
    std::vector<int> of(frd.sets.size(), 0);
    int current = 0;  // the step of the set before
    for (std::size_t i = 0; i < frd.sets.size(); ++i) {
        const FrdSet& set = frd.sets[i];
        if (set.kind != buckling) {
            of[i] = current = set.step;
            continue;
        }
        if (i > 0 && frd.sets[i - 1].kind == buckling && set.value != 0 && buckle_step(current)) {
            of[i] = current;  // a mode of the step the state before began
            continue;
        }
        int k = current + 1;
        while (k <= steps && !(buckle_step(k) && writes_results(deck.steps[static_cast<std::size_t>(k - 1)]))) ++k;
        if (k <= steps) of[i] = current = k;
    }
    return of;
}

// The increments of a static step's sets as ccx numbers them; the sets'
// positions, from 1, when the .frd does not number them in ascending order.
std::vector<int> increment_numbers(const std::vector<const FrdSet*>& sets)
{
    std::vector<int> numbers;
    for (const FrdSet* s : sets) {
        if (s->increment < 1 || (!numbers.empty() && s->increment <= numbers.back())) {
            numbers.resize(sets.size());
            for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<int>(k) + 1;
            return numbers;
        }
        numbers.push_back(s->increment);
    }
    return numbers;
}

// "increments 3, 6 and 8"; for a long list the count, the range and the neighbours of k.
std::string increment_list(const std::vector<int>& numbers, int k)
{
    auto listed = [](const std::vector<int>& v) {
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i)
            s += (i == 0 ? "" : i + 1 == v.size() ? " and " : ", ") + std::to_string(v[i]);
        return s;
    };
    if (numbers.size() <= 10) return "increments " + listed(numbers);
    const auto above = std::upper_bound(numbers.begin(), numbers.end(), k);
    std::vector<int> near;
    if (above != numbers.begin()) near.push_back(*(above - 1));
    if (above != numbers.end()) near.push_back(*above);
    return std::to_string(numbers.size()) + " increments from " + std::to_string(numbers.front()) + " to " +
           std::to_string(numbers.back()) + "; the nearest to " + std::to_string(k) + ": " + listed(near);
}

// The step the options pick and its result sets in the .frd: a static
// step's one increment (the last unless --increment picks another), or
// every mode. False with *error set.
struct StepChoice {
    int k = 0;                        // the step, from 1
    const CcxStep* step = nullptr;
    bool modal = false, buckle = false;
    std::vector<const FrdSet*> sets;  // one per post file
    int increments = 0, increment = 0;  // of a static step, as ccx numbers them: its last, the one converted
};

bool choose_step(const CcxDeck& deck, const FrdFile& frd, int step_option, int increment_option, StepChoice* c,
                 std::string* error)
{
    if (deck.steps.empty()) {
        *error = deck.name + ": expected a *STEP with *STATIC, *FREQUENCY or *BUCKLE, found none";
        return false;
    }
    const int steps = static_cast<int>(deck.steps.size());
    if (step_option > steps) {
        *error = "--step " + std::to_string(step_option) + ": expected a step of 1 to " + std::to_string(steps) + " (" +
                 deck.name + " has " + std::to_string(steps) + (steps == 1 ? " step" : " steps") + "), found " +
                 std::to_string(step_option);
        return false;
    }
    const int k = chosen_step(deck, step_option, error);
    if (k == 0) return false;
    const CcxStep& step = deck.steps[static_cast<std::size_t>(k - 1)];
    c->k = k;
    c->step = &step;
    if (!step.writes_u) {
        *error = missing_requests(step, k);
        return false;
    }
    const bool modal = c->modal = step.procedure != CcxProcedure::statics;
    const bool buckle = c->buckle = step.procedure == CcxProcedure::buckle;
    if (modal && increment_option > 0) {
        *error = "--increment " + std::to_string(increment_option) + ": expected a *STATIC step, found " +
                 step.procedure_name + " in step " + std::to_string(k) + " (" + step.where + ")";
        return false;
    }
    std::vector<const FrdSet*>& sets = c->sets;
    const std::vector<int> steps_of_sets = set_steps(deck, frd);
    for (std::size_t i = 0; i < frd.sets.size(); ++i)
        if (steps_of_sets[i] == k) sets.push_back(&frd.sets[i]);
    // ccx writes the state under the buckling load first, then the modes.
    if (buckle && !sets.empty()) sets.erase(sets.begin());
    if (sets.empty()) {
        *error = frd.name + ":" + std::to_string(frd.lines) + ": expected results of step " + std::to_string(k) + " (" +
                 step.procedure_name + ", " + step.where + "), found none (did ccx finish the step?)";
        return false;
    }
    const int expected_kind = step.procedure == CcxProcedure::frequency ? 2 : buckle ? 4 : 0;
    for (const FrdSet* s : sets)
        if ((s->kind == expected_kind) != true) {
            *error = frd.name + ":" + std::to_string(s->line) + ": expected " +
                     (buckle ? "the modes of a *BUCKLE step"
                      : modal ? "the modes of a *FREQUENCY step"
                              : "the results of a *STATIC step") +
                     " for step " + std::to_string(k) + ", found analysis type " + std::to_string(s->kind) +
                     " (are the results of another deck?)";
            return false;
        }
    if (modal) return true;
    // A static step's results are some of its increments (*NODE FILE,
    // FREQUENCY=N writes every N-th and the last); the last unless
    // --increment picks another.
    const std::vector<int> numbers = increment_numbers(sets);
    const int increments = c->increments = numbers.back();
    c->increment = increments;
    if (increment_option > increments) {
        *error = "--increment " + std::to_string(increment_option) + ": expected an increment of 1 to " +
                 std::to_string(increments) + " (step " + std::to_string(k) + " of " + frd.name + " has " +
                 plural(static_cast<std::size_t>(increments), "increment", "increments") + "), found " +
                 std::to_string(increment_option);
        return false;
    }
    std::size_t chosen = sets.size() - 1;
    if (increment_option > 0) {
        const auto at = std::find(numbers.begin(), numbers.end(), increment_option);
        if (at == numbers.end()) {
            *error = "--increment " + std::to_string(increment_option) +
                     ": expected an increment that has results, found none for increment " +
                     std::to_string(increment_option) + " (step " + std::to_string(k) + " of " + frd.name +
                     " has results for " + increment_list(numbers, increment_option) + ")";
            return false;
        }
        chosen = static_cast<std::size_t>(at - numbers.begin());
        c->increment = increment_option;
    }
    sets.assign(1, sets[chosen]);
    return true;
}

// Lines naming the steps of another procedure than step k that have
// results in the .frd: the default converts step k only (the last static
// step, so these are the modes of *FREQUENCY and *BUCKLE steps).
std::string other_steps(const CcxDeck& deck, const FrdFile& frd, int k)
{
    const std::vector<int> of = set_steps(deck, frd);
    const CcxProcedure chosen = deck.steps[static_cast<std::size_t>(k - 1)].procedure;
    std::string s;
    for (int j = 1; j <= static_cast<int>(deck.steps.size()); ++j) {
        const CcxStep& step = deck.steps[static_cast<std::size_t>(j - 1)];
        if (step.procedure == chosen || !convertible(step.procedure)) continue;
        std::size_t sets = static_cast<std::size_t>(std::count(of.begin(), of.end(), j));
        if (step.procedure == CcxProcedure::buckle && sets > 0) --sets;  // the state under the load
        if (sets == 0) continue;
        s += "ccx2qd: step " + std::to_string(j) + " (" + step.procedure_name + ") has results too (" +
             plural(sets, "mode", "modes") + "): --step " + std::to_string(j) + " converts them\n";
    }
    return s;
}

// The first result set, read while the deck reader finishes the deck (the
// cut, the sections, the supports). Only what the conversion would read
// first is read, with the same checks before it; a check that fails leaves
// the reading to the conversion, which reports it in its own order.
struct ReadAhead {
    std::optional<CcxIdIndex> index;  // of the deck's nodes
    std::size_t nodes = 0;            // viewer nodes the results were made for
    bool read = false;                // the blocks were read; ok tells how
    bool ok = false;
    NodeResults r;
    std::string error;
    std::vector<double> deformed;  // room for the deformed shape, made here too
};

void read_ahead(const CcxDeck& deck, const FrdFile& frd, int step_option, int increment_option, std::size_t n,
                const double* xy, ReadAhead* a)
{
    a->index.emplace(deck.node_ids);
    std::string unused;
    StepChoice c;
    if (!same_nodes(deck, frd, *a->index, xy, &unused) ||
        !choose_step(deck, frd, step_option, increment_option, &c, &unused))
        return;
    a->nodes = n;
    a->ok = read_blocks(frd, *c.sets.front(), c.k, *c.step, deck.node_ids.size(), n, *a->index, &a->r, &a->error);
    a->read = true;
    if (!a->ok) return;
    reserve_in_parts(a->deformed, 2 * n);
    a->deformed.resize(2 * n);
}

// The deck's mesh as the files hold it: taken from a deck its owner gives up, else copied.
struct MeshArrays {
    HeldArray<int> connectivity, element_material;
    HeldArray<double> coords;
};

MeshArrays take_mesh(CcxDeck& deck)
{
    return {std::move(deck.connectivity), std::move(deck.element_material), std::move(deck.coords)};
}

struct Lists {
    std::vector<int> x_nodes, y_nodes, force_nodes;
    std::vector<double> x_values, y_values, force_values;
};

Lists boundary_lists(const CcxStep& s)
{
    Lists l;
    for (std::size_t k = 0; k < s.fixed.size(); ++k) {
        const int node = static_cast<int>(k);
        if (s.fixed[k] & 1) {
            l.x_nodes.push_back(node);
            l.x_values.push_back(s.prescribed[2 * k]);
        }
        if (s.fixed[k] & 2) {
            l.y_nodes.push_back(node);
            l.y_values.push_back(s.prescribed[2 * k + 1]);
        }
        if (s.loaded[k]) {
            l.force_nodes.push_back(node);
            l.force_values.push_back(s.forces[2 * k]);
            l.force_values.push_back(s.forces[2 * k + 1]);
        }
    }
    return l;
}

std::vector<double> material_table(const CcxDeck& deck)
{
    std::vector<double> props;
    for (const CcxMaterial& m : deck.materials) {
        props.push_back(m.youngs);
        props.push_back(m.poisson);
        props.push_back(m.density);
    }
    return props;
}

// JOB.ids: the CalculiX id of every viewer node and element, so that the
// numbers of the deck stay findable; a node added inside an element has none.
void write_ids(FileWriter& f, const CcxDeck& deck, std::size_t n, const std::string& job)
{
    f.text("CalculiX ids of " + job + ": viewer index, CalculiX id (- for a node added inside an element)\n");
    // Held for the viewer, which looks up only the nodes' ids: millions of lines to format and parse again saved.
    if (QdSections* s = f.sections()) {
        s->source_ids.assign(deck.node_ids.begin(), deck.node_ids.end());
        s->source_ids.resize(n, 0);
        f.finish();
        return;
    }
    f.text("nodes ");
    f.integer(static_cast<long long>(n));
    f.ch('\n');
    RowNumber node(0);
    for (std::size_t k = 0; k < n; ++k, node.next()) {
        f.row_number(node);
        if (k < deck.node_ids.size())
            f.integer(deck.node_ids[k]);
        else
            f.ch('-');
        f.ch('\n');
    }
    f.text("elements ");
    f.integer(static_cast<long long>(deck.cut.source.size()));
    f.ch('\n');
    RowNumber element(0);
    for (std::size_t e = 0; e < deck.cut.source.size(); ++e, element.next()) {
        f.row_number(element);
        f.integer(deck.element_ids[static_cast<std::size_t>(deck.cut.source[e])]);
        f.ch('\n');
    }
    f.finish();
}

// The lines of the summary that say what the viewer's mesh was made from.
std::string mesh_lines(const CcxDeck& deck)
{
    const std::size_t n = deck.node_ids.size(), added = deck.cut.added_element.size();
    const std::size_t elements = deck.element_ids.size(), viewer_elements = deck.cut.source.size();
    std::string s = "ccx2qd: " + deck.name + ": " + plural(n, "node", "nodes") + " (" + id_range(deck.node_ids) + ")";
    if (added > 0)
        s += " and " + std::to_string(added) + " added inside elements (indices " + std::to_string(n) + " to " +
             std::to_string(n + added - 1) + ")";
    s += ", " + plural(elements, "element", "elements");
    if (viewer_elements == elements)
        s += " (" + id_range(deck.element_ids) + ")";
    else
        s += " (ids " + std::to_string(deck.element_ids.front()) + " to " + std::to_string(deck.element_ids.back()) +
             ") as " + std::to_string(viewer_elements) + " viewer elements";
    s += ", " + plural(deck.materials.size(), "material", "materials") + ", " + deck.element_type + " " +
         ccx_theory_name(deck.theory) + " (plane theory " + std::to_string(deck.theory) + ")\n";
    // One line for each family that is not a four-node quad already.
    std::vector<std::size_t> count(256, 0);
    for (unsigned char f : deck.element_family) ++count[f];
    for (int f = 0; f < 256; ++f) {
        if (count[static_cast<std::size_t>(f)] == 0) continue;
        const CcxFamily& family = ccx_family(f);
        const std::string counted = "ccx2qd: " + std::to_string(count[static_cast<std::size_t>(f)]) + " " + family.type +
                                    (count[static_cast<std::size_t>(f)] == 1 ? " element" : " elements");
        if (family.nodes == 3) s += counted + ": each a quad with its last node repeated\n";
        if (family.inside)
            s += counted + ": each cut into " + std::to_string(family.quads) +
                 " quads through its midside nodes and a node added inside, valued by the element's shape functions\n";
    }
    if (deck.theory == 3)
        s += "ccx2qd: axisymmetric (x radial, y axial): the hoop stress SZZ and strain EZZ have no place in the "
             "viewer's lists and are left out\n";
    return s;
}

// The conversion, with the first result set taken from `ahead` when it was read there.
bool convert_results(const CcxDeck& deck, const MeshArrays& mesh, const FrdFile& frd, const std::string& output,
                     int step_option, int increment_option, OutputSet* files, std::string* summary, std::string* error,
                     ReadAhead* ahead)
{
    const std::size_t n = mesh.coords.size() / 2;  // the viewer's nodes (the deck gave its coordinates to `mesh`)
    std::optional<CcxIdIndex> own_index;
    const CcxIdIndex& index = ahead && ahead->index ? *ahead->index : own_index.emplace(deck.node_ids);
    // A set read ahead passed this check on the same nodes.
    if (!(ahead && ahead->read) && !same_nodes(deck, frd, index, mesh.coords.data(), error)) return false;
    StepChoice choice;
    if (!choose_step(deck, frd, step_option, increment_option, &choice, error)) return false;
    const int k = choice.k;
    const CcxStep& step = *choice.step;
    const bool modal = choice.modal, buckle = choice.buckle;
    const std::vector<const FrdSet*>& sets = choice.sets;
    const int increments = choice.increments, increment = choice.increment;

    const std::string job = base_name(output);
    const int modes = modal ? static_cast<int>(sets.size()) : 0;
    QdCounts counts;
    counts.elements = static_cast<int>(mesh.connectivity.size() / 4);
    counts.nodes = static_cast<int>(n);
    counts.materials = static_cast<int>(deck.materials.size());
    counts.modes = modes;
    counts.theory = deck.theory;
    const std::vector<double> props = material_table(deck);
    const Lists lists = boundary_lists(step);
    const char* theory = ccx_theory_name(deck.theory);

    FileWriter& input = files->add(output);
    const std::string ids_name = output + ".ids";
    FileWriter& ids = files->add(ids_name);
    const std::string input_title = "CalculiX job " + job + ": " + deck.element_type + " " + theory + ", step " +
                                    std::to_string(k) + " (" + step.procedure_name + ")";
    // The input file needs no results: it is written while the results are read.
    auto write_input = [&] {
        write_mesh_sections(input, input_title, counts, props, mesh.connectivity, mesh.element_material, mesh.coords,
                            qd_headers::coordinates);
        write_value_list(input, qd_headers::prescribed_x, lists.x_nodes, lists.x_values, 1);
        write_value_list(input, qd_headers::prescribed_y, lists.y_nodes, lists.y_values, 1);
        write_value_list(input, qd_headers::forces, lists.force_nodes, lists.force_values, 2);
        write_value_list(input, qd_headers::stresses, {}, {}, 3);
        input.finish();
        write_ids(ids, deck, n, job);
    };
    std::jthread input_writer;
    if (n >= side_by_side_nodes)
        input_writer = std::jthread(write_input);
    else
        write_input();

    std::string written = output + ", " + ids_name;
    NodeResults r;
    std::vector<double> deformed;
    if (ahead && ahead->deformed.size() == 2 * n) deformed.swap(ahead->deformed);
    const double* coords = mesh.coords.data();
    // Files kept in memory keep the arrays made for them; text is made from them at once.
    const bool keep = files->in_memory();
    const auto results = [keep](std::unique_ptr<double[]>& values) {
        return keep ? std::shared_ptr<const double[]>(std::move(values))
                    : std::shared_ptr<const double[]>(values.get(), [](const double*) {});
    };
    for (std::size_t m = 0; m < sets.size(); ++m) {
        const FrdSet& set = *sets[m];
        if (m == 0 && ahead && ahead->read && ahead->nodes == n) {
            if (!ahead->ok) {
                *error = ahead->error;
                return false;
            }
            r = std::move(ahead->r);
        } else if (!read_blocks(frd, set, k, step, deck.node_ids.size(), n, index, &r, error)) {
            return false;
        }
        finish_set(deck, n, &r);
        if (deformed.size() != 2 * n) {  // the first set, or the one before kept its own
            reserve_in_parts(deformed, 2 * n);
            deformed.resize(2 * n);
        }
        for_parts(2 * n, 1 << 16, [&](std::size_t first, std::size_t last) {
            for (std::size_t c = first; c < last; ++c) deformed[c] = coords[c] + r.displacement[c];
        });
        const int mode = modal ? static_cast<int>(m) + 1 : 0;
        const std::string name = post_file_name(output, mode);
        std::string title = "CalculiX job " + job + ", step " + std::to_string(k);
        // A mode's title ends in the form the viewer names steps by; ccx's
        // frequency is in cycles per unit of the deck's time, Hz in seconds.
        if (modal)
            title += ": " + step_title_end(buckle ? step_kind::buckling : step_kind::frequency, mode, modes, set.value);
        else
            title += (increments > 1 ? ", increment " + std::to_string(increment) + " of " + std::to_string(increments) : "") +
                     ", time " + number(set.value);
        FileWriter& post = files->add(name);
        // A million nodes are some fifteen million numbers: each section is
        // formatted in chunks on every core and written while the next are.
        const std::shared_ptr<const double[]> displacement = results(r.displacement), stress = results(r.stress),
                                              strain = results(r.strain);
        // A shape kept in memory is the file's own; text is made from one shape after the other.
        if (keep)
            write_mesh_sections(post, title, counts, props, mesh.connectivity, mesh.element_material,
                                HeldArray<double>(std::move(deformed)), qd_headers::deformed);
        else
            write_mesh_sections(post, title, counts, props, mesh.connectivity.values(), mesh.element_material.values(),
                                deformed, qd_headers::deformed);
        write_node_result_section(post, qd_headers::displacement_x, n, displacement, 2, 0, 1);
        write_node_result_section(post, qd_headers::displacement_y, n, displacement, 2, 1, 1);
        if (modal)
            write_value_list(post, qd_headers::forces, {}, {}, 2);
        else
            write_value_list(post, qd_headers::forces, lists.force_nodes, lists.force_values, 2);
        write_node_result_section(post, qd_headers::stresses, n, stress, 5, 0, 3);
        write_node_result_section(post, qd_headers::principal_stresses, n, stress, 5, 3, 2);
        write_node_result_section(post, qd_headers::strains, n, strain, 5, 0, 3);
        write_node_result_section(post, qd_headers::principal_strains, n, strain, 5, 3, 2);
        if (!post.finish()) break;  // the first failed write ends the run; commit_all reports it
    }
    written += " and " + post_file_name(output, modal ? 1 : 0);
    if (modes > 1) written += " to " + post_file_name(output, modes);

    std::string s = mesh_lines(deck);
    if (deck.unused_nodes > 0)
        s += "ccx2qd: " + std::to_string(deck.unused_nodes) + (deck.unused_nodes == 1 ? " node" : " nodes") +
             " of *NODE used by no element left out\n";
    for (const std::string& note : deck.notes) s += "ccx2qd: note: " + note + "\n";
    if (!step.writes_s || !step.writes_e) {
        const char* what = !step.writes_s && !step.writes_e ? "S or E" : !step.writes_s ? "S" : "E";
        const char* zero = !step.writes_s && !step.writes_e ? "stresses and strains are"
                           : !step.writes_s                 ? "stresses are"
                                                            : "strains are";
        s += "ccx2qd: step " + std::to_string(k) + " writes U without " + what + ": " + zero +
             " written as zeros (*EL FILE with S, E in the step gives them)\n";
    }
    s += "ccx2qd: step " + std::to_string(k) + " (" + step.procedure_name + ")";
    if (modal)
        s += ", " + plural(static_cast<std::size_t>(modes), "mode", "modes") + (buckle ? ", buckling factors " : ", frequencies ") +
             number(sets.front()->value) + " to " + number(sets.back()->value) + (buckle ? "" : " cycles/time");
    else
        s += (increments > 1 ? ", increment " + std::to_string(increment) + " of " + std::to_string(increments) : "") +
             ", time " + number(sets.front()->value);
    s += ": wrote " + written + "\n";
    if (step_option == 0) s += other_steps(deck, frd, k);
    *summary = s;
    drop_beside(std::make_pair(std::move(r), std::move(deformed)));
    return true;
}

}  // namespace

bool convert_ccx_results(const CcxDeck& deck, const FrdFile& frd, const std::string& output, int step_option,
                         int increment_option, OutputSet* files, std::string* summary, std::string* error)
{
    const MeshArrays mesh{deck.connectivity, deck.element_material, deck.coords};
    return convert_results(deck, mesh, frd, output, step_option, increment_option, files, summary, error, nullptr);
}

bool convert_ccx_job(const Ccx2qdOptions& options, std::string* summary, std::string* error)
{
    // JOB.inp, JOB.frd and JOB all name the job.
    std::string job = options.job;
    for (const char* suffix : {".inp", ".frd"})
        if (job.size() > 4 && job.compare(job.size() - 4, 4, suffix) == 0) {
            job.resize(job.size() - 4);
            break;
        }
    const std::string deck_path = job + ".inp";
    // A conversion has the machine to itself (the viewer's cap leaves room for drawing).
    const AllCoresForParts all_cores_for_parts;
    CcxDeck deck;
    FrdFile frd;
    const std::string frd_path = job + ".frd";
    std::unique_ptr<DataFile> frd_file;
    // The deck and the results are read side by side; the deck's message comes first.
    std::string frd_problem;
    bool indexed = false, deck_read = false;
    if (options.progress) options.progress("reading " + deck_path + " and " + frd_path);
    // Once the deck's nodes are numbered, the first result set is read while
    // the deck reader cuts the elements and resolves sections and supports.
    ReadAhead ahead;
    std::jthread early;  // joined before what it reads goes
    {
        std::latch frd_indexed(1);
        std::jthread results([&] {
            frd_file.reset(DataFile::open(frd_path));
            if (frd_file) indexed = index_frd(frd_path, std::string_view(frd_file->begin(), frd_file->size()), &frd, &frd_problem);
            frd_indexed.count_down();
        });
        auto numbered = [&](const CcxDeck& d, std::size_t viewer_nodes) {
            if (viewer_nodes < side_by_side_nodes) return;  // a small job gains nothing
            // The deck's nodes keep their place; the vector grows into room it has.
            const double* xy = d.coords.data();
            try {
                early = std::jthread([&, viewer_nodes, xy] {
                    frd_indexed.wait();
                    if (indexed) read_ahead(d, frd, options.step, options.increment, viewer_nodes, xy, &ahead);
                });
            } catch (const std::system_error&) {
                // No thread to be had: the conversion reads the set itself.
            }
        };
        deck_read = read_ccx_deck_file(deck_path, &deck, error, numbered);
        if (early.joinable()) early.join();
    }
    if (!deck_read) return false;
    if (!frd_file) {
        *error = frd_path + ": expected the results of " + deck_path + " (run \"ccx -i " + job +
                 "\" first), found no readable file";
        return false;
    }
    if (!indexed) {
        *error = frd_problem;
        return false;
    }
    OutputSet own;
    OutputSet& files = options.files ? *options.files : own;
    const std::string output = options.output.empty() ? job : options.output;
    if (options.progress) options.progress("converting and writing " + output + " and its post files");
    // The files have the deck's mesh arrays, not copies of them.
    const MeshArrays mesh = take_mesh(deck);
    const bool converted =
        convert_results(deck, mesh, frd, output, options.step, options.increment, &files, summary, error, &ahead);
    // The deck, the results and their mapping are given back beside what comes next.
    drop_beside(std::make_tuple(std::move(frd), std::move(frd_file), std::move(ahead), std::move(deck)));
    return converted && (options.files || files.commit_all(error));
}
