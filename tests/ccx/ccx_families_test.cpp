// Every plane element family through the real ccx: decks written by
// make_deck.py, solved, converted; each converted value compared with the
// .frd, the nodes added inside cut elements with the element's own shape
// functions, the cut elements' area with the strip's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/ccx/ccx_job_files.h"

namespace {

using testsupport::ScratchDir;

using namespace ccxtest;

// Has ccx solve a deck for each family, runs ccx2qd on it and holds the summary and the viewer
// files against the .frd. The way back from viewer to deck is job.ids: it gives the deck id for
// each viewer node and element, and 0 for a node the converter added. The counts taken from it
// shape the expected summary and are asserted before the loops that index by them. Values at the
// .frd's own nodes must match exactly, those at added nodes within a rounding tolerance.
struct Family {
    const char* type;
    const char* mix;  // a second family in every other column, or ""
    // 1 is plane stress, 2 plane strain, 3 axisymmetric.
    int theory;
};

// googletest finds this by argument lookup and prints a failing parameter as CPS4_CPS3 instead of
// as raw bytes.
void PrintTo(const Family& f, std::ostream* os) { *os << f.type << (*f.mix ? "_" : "") << f.mix; }

class CcxFamilies : public ::testing::TestWithParam<Family> {};

// Shape-function values at the added node: 8-node quad at its middle,
// 6-node triangle at its centroid.
std::vector<double> inside_weights(std::size_t nodes)
{
    // Corner nodes come first, then midside nodes, in the order of the element's node list. Each
    // set sums to 1 (4 * -0.25 + 4 * 0.5), so a constant field keeps its value. Any count but 8
    // gets the triangle's weights, so call this for cut elements only.
    if (nodes == 8) return {-0.25, -0.25, -0.25, -0.25, 0.5, 0.5, 0.5, 0.5};
    return {-1.0 / 9, -1.0 / 9, -1.0 / 9, 4.0 / 9, 4.0 / 9, 4.0 / 9};
}

TEST_P(CcxFamilies, ConvertsWithTheFrdValuesAndCoversTheDecksElements)
{
    const Family& family = GetParam();
    ScratchDir dir;
    // The mesh comes in through *INCLUDE inside the *NODE, *ELEMENT (nested) and *NSET blocks.
    make_and_solve(std::string("--type ") + family.type + (*family.mix ? std::string(" --mix ") + family.mix : "") +
                   " --mesh-include");
    std::string out;
    ASSERT_EQ(run(ccx2qd + " job.inp", &out), 0) << out;
    const Frd frd = read_frd("job.frd");
    const Qd input = read_qd("job"), post = read_qd("job.oqd");
    const Ids ids = read_ids("job.ids");

    // The summary: what was made from what.
    const std::size_t n = frd.coords.size(), elements = frd.elements.size();
    // A single 8-node quad would give 9 entries in ids.nodes and 4 in ids.elements: 1 node added,
    // 4 viewer elements.
    const std::size_t added = ids.nodes.size() - n, viewer = ids.elements.size();
    const char* theory = family.theory == 1 ? "plane stress" : family.theory == 2 ? "plane strain" : "axisymmetric";
    std::string want = "ccx2qd: job.inp: " + std::to_string(n) + " nodes (ids 1 to " + std::to_string(frd.coords.rbegin()->first) +
                       " are indices 0 to " + std::to_string(n - 1) + ")";
    if (added > 0)
        want += " and " + std::to_string(added) + " added inside elements (indices " + std::to_string(n) + " to " +
                std::to_string(n + added - 1) + ")";
    // Only when no element is cut do element ids map one to one to indices; otherwise the summary
    // gives the number of viewer elements instead.
    want += ", " + std::to_string(elements) + " elements (ids 1 to " + std::to_string(elements) +
            (viewer == elements ? " are indices 0 to " + std::to_string(elements - 1) + ")"
                                : ") as " + std::to_string(viewer) + " viewer elements") +
            ", 1 material, " + family.type + (*family.mix ? std::string(", ") + family.mix : "") + " " + theory +
            " (plane theory " + std::to_string(family.theory) + ")\n";
    std::map<std::string, int> per_type;
    for (const auto& [id, nodes] : frd.elements) {
        (void)id;
        // The fourth character of a type is its node count, as in CPS4R or CAX8. An element
        // belongs to the first family if both are triangles or both are quads: with CPE8R and
        // CPE6, a 6-node element counts for CPE6. This works because a mix pairs a quad family
        // with a triangle family; two quad families could not be told apart.
        const bool first = std::string(family.type)[3] == '3' || std::string(family.type)[3] == '6'
                               ? nodes.size() == 3 || nodes.size() == 6
                               : nodes.size() == 4 || nodes.size() == 8;
        ++per_type[first ? family.type : family.mix];
    }
    // In the order of the converter's table: 4-node quads, triangles, 6-node triangles, 8-node quads.
    std::vector<std::string> order;
    for (const char* t : {family.type, family.mix})
        if (*t) order.push_back(t);
    std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        // The position in "4368" is the rank, so CPE8R mixed with CPE6 is reported with CPE6
        // first.
        const auto rank = [](const std::string& t) { return std::string("4368").find(t[3]); };
        return rank(a) < rank(b);
    });
    for (const std::string& t : order) {
        const std::string count = "ccx2qd: " + std::to_string(per_type[t]) + " " + t + " elements: ";
        // Plain 4-node quads pass through as they are and get no line.
        if (t[3] == '3') want += count + "each a quad with its last node repeated\n";
        if (t[3] == '6' || t[3] == '8')
            want += count + "each cut into " + (t[3] == '6' ? "3" : "4") +
                    " quads through its midside nodes and a node added inside, valued by the element's shape functions\n";
    }
    if (family.theory == 3)
        want += "ccx2qd: axisymmetric (x radial, y axial): the hoop stress SZZ and strain EZZ have no place in the "
                "viewer's lists and are left out\n";
    want += "ccx2qd: step 1 (*STATIC), time 1: wrote job, job.ids and job.oqd\n";
    EXPECT_EQ(out, want);

    // Counts and numbering.
    ASSERT_EQ(input.counts, (std::vector<int>{static_cast<int>(viewer), static_cast<int>(n + added), 1, 0, family.theory}));
    ASSERT_EQ(input.quads.size(), viewer);
    ASSERT_EQ(input.coords.size(), n + added);
    // Holds both ways: no .frd node has id 0, and every added node comes after all of them. The
    // loops below rely on it when they take k < n as a .frd node.
    for (std::size_t k = 0; k < ids.nodes.size(); ++k) EXPECT_EQ(ids.nodes[k] == 0, k >= n) << k;

    // Every .frd node: exactly its values.
    const auto& disp = frd.blocks.at("DISP");
    const auto& stress = frd.blocks.at("STRESS");
    const auto& strain = frd.blocks.at("TOSTRAIN");
    const auto& ux = post.lists.at("x displacements");
    const auto& uy = post.lists.at("y displacements");
    const auto& s = post.lists.at("nodal stresses");
    const auto& e = post.lists.at("nodal strains");
    ASSERT_EQ(ux.size(), n + added);
    ASSERT_EQ(s.size(), n + added);
    ASSERT_EQ(e.size(), n + added);
    // Column 0 of a viewer row is not a value, so the values start at 1. The .frd columns are xx,
    // yy, zz, xy; column 2 is skipped because the viewer has no place for zz.
    for (std::size_t k = 0; k < n; ++k) {
        const int id = ids.nodes[k];
        EXPECT_EQ(input.coords[k][0], frd.coords.at(id)[0]) << id;
        EXPECT_EQ(input.coords[k][1], frd.coords.at(id)[1]) << id;
        EXPECT_EQ(ux[k][1], disp.at(id)[0]) << id;
        EXPECT_EQ(uy[k][1], disp.at(id)[1]) << id;
        EXPECT_EQ(s[k][1], stress.at(id)[0]) << id;
        EXPECT_EQ(s[k][2], stress.at(id)[1]) << id;
        EXPECT_EQ(s[k][3], stress.at(id)[3]) << id;
        EXPECT_EQ(e[k][1], strain.at(id)[0]) << id;
        EXPECT_EQ(e[k][2], strain.at(id)[1]) << id;
        // The .frd holds the tensor shear strain, the viewer file the engineering one, which is
        // twice that. Doubling a floating-point number is exact, so the comparison can be too.
        EXPECT_EQ(e[k][3], 2 * strain.at(id)[3]) << id;
    }

    // Each deck element: its viewer elements cover it, and its added node
    // holds the shape functions' values of the element's .frd values.
    std::map<int, std::vector<std::size_t>> pieces;
    // Groups the viewer elements by deck element; the size check then shows that no deck element
    // was lost.
    for (std::size_t v = 0; v < viewer; ++v) pieces[ids.elements[v]].push_back(v);
    ASSERT_EQ(pieces.size(), elements);
    double area = 0;
    for (const auto& [id, list] : pieces) {
        const std::vector<int>& nodes = frd.elements.at(id);
        std::set<int> inside;
        for (std::size_t v : list) {
            const std::vector<int>& q = input.quads[v];
            double a = 0;
            for (int c = 0; c < 4; ++c) {
                const auto& p = input.coords[static_cast<std::size_t>(q[c])];
                const auto& r = input.coords[static_cast<std::size_t>(q[(c + 1) % 4])];
                // The shoelace sum, twice the signed area. Corners (0,0), (2,0), (2,1), (0,1) give
                // 0 + 2 + 2 + 0 = 4, an area of 2. A triangle's repeated last node adds 0, so
                // triangles need no case of their own.
                a += p[0] * r[1] - r[0] * p[1];
                const int cid = ids.nodes[static_cast<std::size_t>(q[c])];
                if (cid == 0)
                    inside.insert(q[c]);
                else
                    EXPECT_NE(std::find(nodes.begin(), nodes.end(), cid), nodes.end()) << "element " << id << " node " << cid;
            }
            EXPECT_GT(a, 0) << "viewer element " << v << " of element " << id << " is not counter-clockwise";
            area += a / 2;
        }
        const bool cut = nodes.size() == 6 || nodes.size() == 8;
        EXPECT_EQ(list.size(), nodes.size() == 8 ? 4u : nodes.size() == 6 ? 3u : 1u) << id;
        // All pieces of a cut element must share one added node, which the set reduces to one
        // entry. An assertion, since the code below dereferences that entry.
        ASSERT_EQ(inside.size(), cut ? 1u : 0u) << id;
        if (!cut) continue;
        const std::size_t a = static_cast<std::size_t>(*inside.begin());
        const std::vector<double> w = inside_weights(nodes.size());
        // Returns the weighted sum and its tolerance. The tolerance follows the largest nodal
        // value, not the sum, because weights of both signs can cancel to nearly nothing; the tiny
        // constant keeps it above zero when all values are 0.
        const auto interpolate = [&](const std::map<int, std::vector<double>>& values, std::size_t c) {
            double sum = 0, scale = 0;
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                sum += w[i] * values.at(nodes[i])[c];
                scale = std::max(scale, std::fabs(values.at(nodes[i])[c]));
            }
            return std::pair<double, double>(sum, 1e-12 * scale + 1e-300);
        };
        const auto check = [&](double got, std::pair<double, double> want_and_tolerance, const char* what) {
            EXPECT_NEAR(got, want_and_tolerance.first, want_and_tolerance.second) << what << " of element " << id;
        };
        // The column passed to interpolate counts from 0 in the .frd block, so eyy is column 1
        // there and 2 in the viewer row.
        check(input.coords[a][0], interpolate(frd.coords, 0), "x");
        check(input.coords[a][1], interpolate(frd.coords, 1), "y");
        check(ux[a][1], interpolate(disp, 0), "ux");
        check(uy[a][1], interpolate(disp, 1), "uy");
        check(s[a][1], interpolate(stress, 0), "sxx");
        check(s[a][3], interpolate(stress, 3), "sxy");
        check(e[a][2], interpolate(strain, 1), "eyy");
    }
    // A missing piece would lower the total and an overlapping one raise it. This is the area in
    // the x-y plane, for the axisymmetric families too.
    EXPECT_NEAR(area, 400.0, 1e-9);

    // The supports of the included set and the load reached the input file.
    std::size_t root = 0;
    // Counts the nodes that share the first node's x, the supported edge; each of them must be
    // held in both directions.
    for (const auto& [id, c] : frd.coords) root += c[0] == frd.coords.begin()->second[0];
    EXPECT_EQ(input.lists.at("prescribed x displacements").size(), root);
    EXPECT_EQ(input.lists.at("prescribed y displacements").size(), root);
    ASSERT_EQ(input.lists.at("forces").size(), 1u);
    // The load sits on the last .frd node, index n - 1, which is not the last viewer node when
    // nodes were added.
    EXPECT_EQ(input.lists.at("forces")[0], (std::vector<double>{static_cast<double>(n - 1), 0, -100}));
}

// The last three rows mix quads with triangles of the same plane theory, which the single theory
// number of a viewer file requires.
const Family families[] = {
    {"CPS4", "", 1},   {"CPS4R", "", 1}, {"CPE4", "", 2},  {"CPE4R", "", 2},  {"CAX4", "", 3},  {"CAX4R", "", 3},
    {"CPS3", "", 1},   {"CPE3", "", 2},  {"CAX3", "", 3},  {"CPS6", "", 1},   {"CPE6", "", 2},  {"CAX6", "", 3},
    {"CPS8", "", 1},   {"CPS8R", "", 1}, {"CPE8", "", 2},  {"CPE8R", "", 2},  {"CAX8", "", 3},  {"CAX8R", "", 3},
    {"CPS4", "CPS3", 1}, {"CPE8R", "CPE6", 2}, {"CAX4R", "CAX3", 3},
};

// The mix has to be in the name: CPS4 stands in the table both alone and with CPS3, and test names
// must be unique.
INSTANTIATE_TEST_SUITE_P(Table, CcxFamilies, ::testing::ValuesIn(families), [](const auto& info) {
    return std::string(info.param.type) + (*info.param.mix ? std::string("_") + info.param.mix : "");
});

}  // namespace
