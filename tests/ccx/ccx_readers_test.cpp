// The deck and .frd readers on decks and results in memory: numbering by
// ascending id, sets, sections, supports and loads, and the messages of
// broken input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "ccx/ccx_convert.h"
#include "ccx/ccx_deck.h"
#include "ccx/ccx_frd.h"
#include "ccx/ccx_state.h"

namespace {

// Two elements, ids out of order, nodes listed in descending id order.
const std::string base_deck =
    "** two elements\n"
    "*Node, nset=ALLN\n"
    "30, 2., 1.\n"
    "20, 1., 1.\n"
    "10, 0., 1.\n"
    "3, 2., 0.\n"
    "2, 1., 0.\n"
    "1, 0., 0.\n"
    "99, 5., 5.\n"
    "*ELEMENT, ELSET=RIGHT, TYPE=CPS4\n"
    "7, 2, 3, 30, 20\n"
    "*ELEMENT, TYPE=CPS4, ELSET=LEFT\n"
    "5, 1, 2,\n"
    "  20, 10\n"
    "*NSET, NSET=EDGE, GENERATE\n"
    "1, 10, 9\n"
    "*NSET, NSET=TIP\n"
    "3, 30\n"
    "*ELSET, ELSET=BOTH\n"
    "LEFT, RIGHT\n"
    "*MATERIAL, NAME=soft\n"
    "*ELASTIC\n"
    "1000., 0.25\n"
    "*MATERIAL, NAME=HARD\n"
    "*ELASTIC, TYPE=ISO\n"
    "2000., 0.3\n"
    "*DENSITY\n"
    "2.5\n"
    "*SOLID SECTION, MATERIAL=HARD, ELSET=RIGHT\n"
    "*solid section, elset=left, material=SOFT\n"
    "1.\n"
    "*STEP\n"
    "*STATIC\n"
    "*BOUNDARY\n"
    "EDGE, 1, 2\n"
    "2, 2, 2, 0.5\n"
    "*CLOAD\n"
    "TIP, 2, -10.\n"
    "30, 2, -5.\n"
    "30, 1, 1.\n"
    "*NODE FILE\n"
    "U\n"
    "*EL FILE\n"
    "S, E\n"
    "*END STEP\n";

// Runs the reader on a deck held in memory. The deck goes in under the name dir/job.inp, so
// expected messages start with that name and the files map must be keyed by the path the reader
// asks for, such as dir/rest.inc. The default empty map makes each *INCLUDE fail.
bool read(const std::string& text, CcxDeck* deck, std::string* error, const std::map<std::string, std::string>& files = {})
{
    auto include = [&](const std::string& path, std::string* bytes, std::string* problem) {
        auto it = files.find(path);
        // The text put in problem ends up after "found " in the reader's message, so its wording
        // is part of what the include test compares.
        if (it == files.end()) {
            *problem = "no readable file " + path;
            return false;
        }
        *bytes = it->second;
        return true;
    };
    return read_ccx_deck("dir/job.inp", text, include, deck, error);
}

// Index order is ascending id, whatever the order in the deck: ids 1, 2, 3, 10, 20, 30 become
// indices 0 to 5. Element 5 lists nodes 1, 2, 20, 10 and so reads 0, 1, 4, 3; element 7 lists 2,
// 3, 30, 20 and reads 1, 2, 5, 4.
TEST(CcxDeck, NumbersNodesAndElementsByAscendingIdAndLeavesOutUnusedNodes)
{
    CcxDeck deck;
    std::string error;
    ASSERT_TRUE(read(base_deck, &deck, &error)) << error;
    EXPECT_EQ(deck.node_ids, (std::vector<int>{1, 2, 3, 10, 20, 30}));
    // Node 99 belongs to no element, so it gets no index and no place in coords; it is only
    // counted.
    EXPECT_EQ(deck.unused_nodes, 1);
    // Two numbers per node in index order, x then y, so node i is at coords[2 * i] and coords[2 *
    // i + 1].
    EXPECT_EQ(deck.coords, (std::vector<double>{0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1}));
    EXPECT_EQ(deck.element_ids, (std::vector<int>{5, 7}));
    // Element 5 came from a continued line; corners stay in deck order.
    EXPECT_EQ(deck.connectivity, (std::vector<int>{0, 1, 4, 3, 1, 2, 5, 4}));
    // HARD is used first (by element 7's section), so it is material 0.
    ASSERT_EQ(deck.materials.size(), 2u);
    EXPECT_EQ(deck.materials[0].name, "HARD");
    EXPECT_EQ(deck.materials[0].density, 2.5);
    // The deck spells this material "soft" on its *MATERIAL card and "SOFT" on the section card;
    // both must meet under one upper-case name.
    EXPECT_EQ(deck.materials[1].name, "SOFT");
    // SOFT has no *DENSITY card, and the density then stays 0. The 2.5 belongs to HARD, the
    // material whose cards precede it.
    EXPECT_EQ(deck.materials[1].density, 0.0);
    // Materials follow the order of the section cards while this list follows element ids: element
    // 5 comes first and has SOFT, which is material 1, then element 7 with HARD, material 0.
    EXPECT_EQ(deck.element_material, (std::vector<int>{1, 0}));
    EXPECT_EQ(deck.theory, 1);
}

// fixed and loaded hold one bit mask per node index, with 1 for x and 2 for y, so 3 means both
// directions. prescribed and forces hold two values per node, at 2 * index for x and 2 * index + 1
// for y. The TIP set covers nodes 3 and 30, hence loads at indices 2 and 5.
TEST(CcxDeck, SupportsAndLoadsOfTheStep)
{
    CcxDeck deck;
    std::string error;
    ASSERT_TRUE(read(base_deck, &deck, &error)) << error;
    ASSERT_EQ(deck.steps.size(), 1u);
    const CcxStep& s = deck.steps[0];
    EXPECT_EQ(s.procedure, CcxProcedure::statics);
    EXPECT_TRUE(s.writes_u && s.writes_s && s.writes_e);
    EXPECT_EQ(s.where, "dir/job.inp:32");
    // EDGE = 1 and 10 (indices 0 and 3) in x and y; node 2 (index 1) in y with 0.5.
    EXPECT_EQ(s.fixed, (std::vector<std::uint8_t>{3, 2, 0, 3, 0, 0}));
    // Slot 3 is 2 * 1 + 1: the y value of index 1, which is node 2.
    EXPECT_EQ(s.prescribed[3], 0.5);
    // Node 30 (index 5) gets -10 and -5 summed, and 1 in x.
    EXPECT_EQ(s.loaded, (std::vector<std::uint8_t>{0, 0, 2, 0, 0, 3}));
    // Index 2 is node 3, which is loaded through TIP alone; the later lines that name node 30 must
    // not reach it.
    EXPECT_EQ(s.forces[2 * 2 + 1], -10.0);
    EXPECT_EQ(s.forces[2 * 5], 1.0);
    EXPECT_EQ(s.forces[2 * 5 + 1], -15.0);
}

// Reads the deck with parts of `lines` (long runs parsed side by side, the
// numbering and the cut in parts), as large decks are read.
bool read_in_parts(const std::string& text, std::size_t lines, CcxDeck* deck, std::string* error)
{
    // ccx_side_by_side_lines is a global that the reader consults, so the old value is put back
    // before returning, whether or not the read succeeded. Without that, later tests that mean to
    // read line by line would read in parts too.
    const std::size_t saved = ccx_side_by_side_lines;
    ccx_side_by_side_lines = lines;
    const bool ok = read(text, deck, error);
    ccx_side_by_side_lines = saved;
    return ok;
}

// Everything the conversion takes from a deck is the same in both.
void expect_same_deck(const CcxDeck& parts, const CcxDeck& one)
{
    EXPECT_EQ(parts.unused_nodes, one.unused_nodes);
    EXPECT_EQ(parts.node_ids, one.node_ids);
    EXPECT_EQ(parts.coords, one.coords);
    EXPECT_EQ(parts.element_ids, one.element_ids);
    EXPECT_EQ(parts.element_family, one.element_family);
    EXPECT_EQ(parts.element_nodes, one.element_nodes);
    EXPECT_EQ(parts.connectivity, one.connectivity);
    EXPECT_EQ(parts.cut.source, one.cut.source);
    EXPECT_EQ(parts.cut.added_element, one.cut.added_element);
    EXPECT_EQ(parts.element_material, one.element_material);
    EXPECT_EQ(parts.notes, one.notes);
    // Stops here when the numbers of steps differ, because the loop below indexes both lists by
    // the same k.
    ASSERT_EQ(parts.steps.size(), one.steps.size());
    for (std::size_t k = 0; k < one.steps.size(); ++k) {
        EXPECT_EQ(parts.steps[k].fixed, one.steps[k].fixed);
        EXPECT_EQ(parts.steps[k].forces, one.steps[k].forces);
    }
}

// Long runs of node and element lines are parsed in parts side by side:
// the same deck as line by line, and a broken line is named the same way.
TEST(CcxDeck, RunsReadSideBySideGiveTheDeckOfTheLineByLineReading)
{
    // Comments, blank lines and continued element lines inside the runs,
    // and a run ended by an indented keyword.
    std::string text = base_deck;
    // These lines all have to be skipped without ending the run of node lines: a comment, an empty
    // line and a comment that starts with blanks.
    text.replace(text.find("20, 1., 1.\n"), 11, "20, 1., 1.\n** a comment\n\n  **indented comment\n");
    // Element 7 now spans two lines, so a part boundary can fall in the middle of an element.
    text.replace(text.find("7, 2, 3, 30, 20\n"), 16, "7, 2,\n 3, 30, 20\n");
    // With a blank and a tab before its asterisk, this *ELEMENT card must still end the node run
    // before it.
    text.replace(text.find("*ELEMENT, ELSET=RIGHT"), 1, " \t*");
    CcxDeck one, parts;
    std::string error;
    ASSERT_TRUE(read(text, &one, &error)) << error;
    // A value of 1 makes even the short runs of this small deck go through the reading in parts.
    ASSERT_TRUE(read_in_parts(text, 1, &parts, &error)) << error;
    expect_same_deck(parts, one);
    // One broken line for each kind of run: a node coordinate with a stray x, and an element node
    // whose last character is the letter O instead of a zero. The first character tells the loop
    // which line of the deck to swap.
    for (const char* broken : {"3, 2., 0x.\n", "7, 2,\n 3, 30, 2O\n"}) {
        std::string bad = text;
        bad.replace(bad.find(broken[0] == '3' ? "3, 2., 0.\n" : "7, 2,\n 3, 30, 20\n"), broken[0] == '3' ? 10 : 18, broken);
        CcxDeck a, b;
        std::string line_error, part_error;
        EXPECT_FALSE(read(bad, &a, &line_error));
        EXPECT_FALSE(read_in_parts(bad, 1, &b, &part_error));
        EXPECT_EQ(part_error, line_error);
        // Two empty messages would also be equal, so this makes sure that there was a message to
        // compare.
        EXPECT_NE(line_error, "");
    }
}

// A strip of 8-node quads, 6-node triangles, triangles and quads in turn,
// element ids descending, and every third node of *NODE used by none.
std::string mixed_strip(int elements)
{
    // Element e takes row e % 4, so 40 elements hold ten of each type. Ids run down from elements
    // to 1: e = 9 is element 31 and a CPS6, e = 32 is element 8 and a CPS8. The test that breaks
    // two elements relies on these pairs.
    const struct {
        const char* type;
        int nodes;
    } kinds[] = {{"CPS8", 8}, {"CPS6", 6}, {"CPS3", 3}, {"CPS4", 4}};
    std::string nodes = "*NODE\n", blocks;
    int node = 0;
    for (int e = 0; e < elements; ++e) {
        const auto& k = kinds[e % 4];
        // Each element gets a card of its own, and all the cards name the set ALL, so the single
        // section card at the end covers the whole strip.
        blocks += std::string("*ELEMENT, ELSET=ALL, TYPE=") + k.type + "\n" + std::to_string(elements - e);
        for (int c = 0; c < k.nodes; ++c) {
            // When the counter reaches a multiple of 3, that node is written to *NODE at (9, 9)
            // and the element takes the next number instead. The numbers used are therefore 1, 2,
            // 4, 5, 7, 8 and so on, and no two elements share a node.
            if (++node % 3 == 0) nodes += std::to_string(node++) + ", 9., 9.\n";
            nodes += std::to_string(node) + ", " + std::to_string(node % 7) + "., " + std::to_string(node % 5) + ".\n";
            blocks += ", " + std::to_string(node);
        }
        blocks += "\n";
    }
    return nodes + blocks +
           "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL\n"
           "*STEP\n*STATIC\n*NODE FILE\nU\n*END STEP\n";
}

// The numbering of nodes and elements and the cut go in parts on large
// decks: the same deck as in one part, and of two elements with a node that
// *NODE lacks, the one of lower id is named.
TEST(CcxDeck, NumberingAndCutInPartsGiveTheDeckOfOnePart)
{
    // Forty elements use 10 * (8 + 6 + 3 + 4) = 210 nodes, numbered up to 314, which leaves the
    // 104 multiples of 3 up to 312 unused.
    const std::string text = mixed_strip(40);
    CcxDeck one, parts;
    std::string error;
    ASSERT_TRUE(read(text, &one, &error)) << error;
    // Parts of 3 lines put many part boundaries inside the node list, so each part has to know how
    // many used nodes and elements come before its own.
    ASSERT_TRUE(read_in_parts(text, 3, &parts, &error)) << error;
    expect_same_deck(parts, one);
    EXPECT_GT(one.unused_nodes, 20);
    // A node given again at the end, out of the order of the rest: the last definition is used.
    const std::string again = text + "*NODE\n5, 1.5, 2.5\n";
    CcxDeck one_again, parts_again;
    ASSERT_TRUE(read(again, &one_again, &error)) << error;
    ASSERT_TRUE(read_in_parts(again, 3, &parts_again, &error)) << error;
    expect_same_deck(parts_again, one_again);
    ASSERT_EQ(parts_again.notes.size(), 1u);
    EXPECT_NE(parts_again.notes[0].find("node 5 given again"), std::string::npos) << parts_again.notes[0];
    // The used ids begin 1, 2, 4, 5, so node 5 has index 3 and its x is at 2 * 3. The new
    // definition replaces the coordinates but does not give the node a second index.
    EXPECT_EQ(parts_again.coords[2 * 3], 1.5);  // node 5 is the fourth used node (3 and 6 are left out)
    EXPECT_EQ(parts_again.coords[2 * 3 + 1], 2.5);
    // One added node for each of the ten 8-node quads and ten 6-node triangles. The 3-node and
    // 4-node elements are not cut and add none.
    EXPECT_EQ(one.cut.added_element.size(), 20u);
    // Four corners per viewer quad: an 8-node element gives 4 quads, a 6-node one gives 3, and a
    // triangle or a 4-node quad gives 1, which makes 90 quads and 360 entries.
    EXPECT_EQ(one.connectivity.size(), 4u * (10 * 4 + 10 * 3 + 10 + 10));

    // Elements 31 and 8 lose their first node.
    std::string bad = text;
    // Ids descend in the deck, so element 31 stands before element 8. A reader that reported the
    // first fault it met in file order would name 31, and the expected message names 8.
    for (const char* line : {"*ELEMENT, ELSET=ALL, TYPE=CPS6\n31, ", "*ELEMENT, ELSET=ALL, TYPE=CPS8\n8, "}) {
        const std::size_t at = bad.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // The first node's id starts right after the matched text and runs to the next comma; only
        // those characters become 777, an id that *NODE does not define.
        const std::size_t first = at + std::string(line).size();
        bad.replace(first, bad.find(',', first) - first, "777");
    }
    CcxDeck a, b;
    std::string line_error, part_error;
    EXPECT_FALSE(read(bad, &a, &line_error));
    EXPECT_FALSE(read_in_parts(bad, 3, &b, &part_error));
    EXPECT_EQ(line_error, part_error);
    // Cuts off the file and line in front of the message. That part is covered by the comparison
    // of the two whole messages just above.
    EXPECT_EQ(line_error.substr(line_error.find(": expected")),
              ": expected nodes defined by *NODE for element 8, found node 777");
}

TEST(CcxDeck, IncludedFilesAreReadFromTheDecksFolder)
{
    const std::size_t cut = base_deck.find("*NSET, NSET=EDGE");
    const std::string deck_text = base_deck.substr(0, cut) + "*INCLUDE, INPUT=rest.inc\n";
    CcxDeck deck;
    std::string error;
    // The card says only rest.inc, yet the map holds dir/rest.inc: the name is resolved against
    // the folder of the deck.
    ASSERT_TRUE(read(deck_text, &deck, &error, {{"dir/rest.inc", base_deck.substr(cut)}})) << error;
    EXPECT_EQ(deck.steps.size(), 1u);
    EXPECT_FALSE(read(deck_text, &deck, &error, {}));
    EXPECT_EQ(error, "dir/job.inp:15: expected a readable file for INPUT=rest.inc, found no readable file dir/rest.inc");
    // A file that includes itself stops at the nesting limit.
    EXPECT_FALSE(read("*INCLUDE, INPUT=self.inc\n", &deck, &error, {{"dir/self.inc", "*INCLUDE, INPUT=self.inc\n"}}));
    // The message names the included file, not the deck, because the card that goes one level too
    // deep stands in dir/self.inc.
    EXPECT_EQ(error, "dir/self.inc:1: expected at most 16 nested *INCLUDE files, found one more (does a file include itself?)");
}

// One edit of base_deck and the message it must cause. The first occurrence of from is replaced by
// to, so from needs enough text to hit the intended line, and an edit that adds lines moves the
// line numbers after it.
struct DeckCase {
    const char* what;
    const char* from;
    const char* to;
    // Compared as a whole, including file and line, so any rewording in the reader has to be
    // repeated here.
    const char* message;
};

// Test listings show the case's name.
void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.what; }

class CcxDeckErrors : public ::testing::TestWithParam<DeckCase> {};

// Applies one edit to a fresh copy of base_deck, so the cases do not affect each other, then
// requires the read to fail with exactly the expected message.
TEST_P(CcxDeckErrors, NameFileLineExpectedAndFound)
{
    const DeckCase& c = GetParam();
    std::string text = base_deck;
    const std::size_t at = text.find(c.from);
    // If base_deck changes and the text to replace is gone, the case stops here and shows the text
    // it looked for, rather than passing an invalid position to replace.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    CcxDeck deck;
    std::string error;
    EXPECT_FALSE(read(text, &deck, &error));
    EXPECT_EQ(error, c.message);
}

const DeckCase deck_cases[] = {
    {"unsupported_element", "ELSET=RIGHT, TYPE=CPS4", "ELSET=RIGHT, TYPE=C3D8",
     "dir/job.inp:10: expected an element type CPS3, CPS4, CPS4R, CPS6, CPS8, CPS8R (plane stress), CPE3, CPE4, CPE4R, "
     "CPE6, CPE8, CPE8R (plane strain) or CAX3, CAX4, CAX4R, CAX6, CAX8, CAX8R (axisymmetric), found TYPE=C3D8"},
    {"mixed_with_axisymmetric", "TYPE=CPS4, ELSET=LEFT", "TYPE=CAX3, ELSET=LEFT",
     "dir/job.inp:12: expected elements of one plane theory (CPS4 at dir/job.inp:10), found TYPE=CAX3"},
    {"too_few_nodes_for_the_family", "ELSET=RIGHT, TYPE=CPS4", "ELSET=RIGHT, TYPE=CPS8R",
     "dir/job.inp:11: expected element 7 and its 8 nodes (TYPE=CPS8R), found 4 nodes"},
    {"mixed_theories", "TYPE=CPS4, ELSET=LEFT", "TYPE=CPE4, ELSET=LEFT",
     "dir/job.inp:12: expected elements of one plane theory (CPS4 at dir/job.inp:10), found TYPE=CPE4"},
    {"bad_number", "20, 1., 1.", "20, 1.x, 1.",
     "dir/job.inp:4: expected the x coordinate of node 20, found \"1.x\""},
    {"z_not_zero", "20, 1., 1.", "20, 1., 1., 0.5",
     "dir/job.inp:4: expected z = 0 for node 20 of a plane model, found z = 0.5"},
    {"unknown_set_in_list", "LEFT, RIGHT", "LEFT, MIDDLE",
     "dir/job.inp:20: expected a element number or the name of a element set defined before, found \"MIDDLE\""},
    {"unknown_boundary_set", "EDGE, 1, 2", "EDGES, 1, 2",
     "dir/job.inp:35: expected a node number or the name of a node set, found \"EDGES\""},
    {"unknown_section_set", "ELSET=RIGHT\n", "ELSET=RIGT\n",
     "dir/job.inp:29: expected an element set defined by *ELSET or *ELEMENT, found ELSET=\"RIGT\""},
    {"element_without_section", "*solid section, elset=left, material=SOFT\n1.\n", "",
     "dir/job.inp:13: expected a *SOLID SECTION for element 5, found none that names a set holding it"},
    {"unknown_node", "7, 2, 3, 30, 20", "7, 2, 3, 31, 20",
     "dir/job.inp:11: expected nodes defined by *NODE for element 7, found node 31"},
    {"procedure_outside_a_step", "*STEP\n*STATIC", "*HEAT TRANSFER\n*STEP\n*STATIC",
     "dir/job.inp:32: expected *HEAT TRANSFER inside a *STEP, found *HEAT TRANSFER outside of one"},
    {"anisotropic", "*ELASTIC, TYPE=ISO", "*ELASTIC, TYPE=ANISO",
     "dir/job.inp:25: expected *ELASTIC of TYPE=ISO, ORTHO or ENGINEERING CONSTANTS, found TYPE=ANISO"},
    {"results_of_a_node_set", "*NODE FILE\n", "*NODE FILE, NSET=TIP\n",
     "dir/job.inp:41: expected *NODE FILE for every node (the viewer's files hold all nodes: remove NSET=TIP from the "
     "card), found NSET=TIP"},
    {"results_of_the_expanded_mesh", "*EL FILE\n", "*EL FILE, OUTPUT=3D\n",
     "dir/job.inp:43: expected *EL FILE of the plane mesh (remove OUTPUT=3D from the card, or write OUTPUT=2D), "
     "found OUTPUT=3D"},
    {"binary_results_of_a_node_set", "*NODE FILE\n", "*OUTPUT, FIELD\n*NODE OUTPUT, NSET=TIP\n",
     "dir/job.inp:42: expected *NODE OUTPUT for every node (the viewer's files hold all nodes: remove NSET=TIP from "
     "the card), found NSET=TIP"},
    {"unknown_amplitude", "*CLOAD\n", "*CLOAD, AMPLITUDE=RAMP\n",
     "dir/job.inp:37: expected an *AMPLITUDE defined before the *CLOAD, found AMPLITUDE=RAMP"},
    {"missing_modulus", "2000., 0.3", "2000.",
     "dir/job.inp:26: expected Poisson's ratio (a number), found none"},
    {"bad_generate", "1, 10, 9", "10, 1",
     "dir/job.inp:16: expected 1 <= first <= last and a step of 1 or more, found \"10, 1\""},
    {"unclosed_step", "*END STEP\n", "",
     "dir/job.inp:44: expected *END STEP to close the last step, found the end of the deck"},
    {"bad_dof", "TIP, 2, -10.", "TIP, 7, -10.",
     "dir/job.inp:38: expected a degree of freedom of 1 to 6, found \"7\""},
};

// The what text becomes part of the test's name, and GoogleTest accepts only unique names made of
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Table, CcxDeckErrors, ::testing::ValuesIn(deck_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// A small .frd of the two-element deck: nodes, one static set with DISP
// and STRESS (values touching each other, as ccx writes them).
std::string frd_text(const std::string& disp_tail = "", bool end = true)
{
    std::string t =
        "    1C\n"
        "    1UUSER\n"
        "    2C                             6                                     1\n"
        " -1         1 0.00000E+00 0.00000E+00 0.00000E+00\n"
        " -1         2 1.00000E+00 0.00000E+00 0.00000E+00\n"
        " -1         3 2.00000E+00 0.00000E+00 0.00000E+00\n"
        " -1        10 0.00000E+00 1.00000E+00 0.00000E+00\n"
        " -1        20 1.00000E+00 1.00000E+00 0.00000E+00\n"
        " -1        30 2.00000E+00 1.00000E+00 0.00000E+00\n"
        " -3\n"
        "    1PSTEP                         1           1           1\n"
        "  100CL  101 1.000000000           6                     0    1           1\n"
        " -4  DISP        4    1\n"
        " -5  D1          1    2    1    0\n"
        " -5  D2          1    2    2    0\n"
        " -5  D3          1    2    3    0\n"
        " -5  ALL         1    2    0    0    1ALL\n"
        " -1         1 0.00000E+00 0.00000E+00 0.00000E+00\n"
        " -1         2-1.50000E-03-2.25000E-02 0.00000E+00\n"
        " -1         3-2.00000E-03-5.00000E-02 0.00000E+00\n"
        " -1        10 0.00000E+00 0.00000E+00 0.00000E+00\n"
        " -1        20 1.50000E-03-2.25000E-02 0.00000E+00\n" +
        disp_tail +
        " -3\n";
    // Without this record the file looks cut off after the last block, which one of the error
    // cases needs.
    if (end) t += " 9999\n";
    return t;
}

// Node 30's line is kept apart so that a case can leave it out, or put a broken or foreign record
// in its place.
const std::string last_disp = " -1        30 2.00000E-03-5.00000E-02 0.00000E+00\n";

// The same results as ccx writes them for *NODE OUTPUT: text headers,
// binary records (ids as 4 bytes, coordinates as doubles, results as floats).
std::string binary_frd(int last_id = 30, float last_uy = -5e-2f)
{
    // Appends the bytes of the value as they are in memory, so the type of the argument sets the
    // size of the field: 4 bytes for an int or float and 8 for a double.
    auto put = [](std::string& t, const auto& v) { t.append(reinterpret_cast<const char*>(&v), sizeof v); };
    // Id 10 is worth having here: its lowest byte has the value of a newline, so a reader that
    // looked for line ends inside binary records would lose its place and miscount the lines after
    // them.
    const int ids[] = {1, 2, 3, 10, 20, 30};
    // The 3 at the end of the 2C header announces binary node records, where the ASCII file has a
    // 1. The set header further down ends in 2 for its float records.
    std::string t = "    1C\n    2C                             6                                     3\n";
    for (int k = 0; k < 6; ++k) {
        put(t, ids[k]);
        // The loop variable must stay a double. A node record is then 4 + 3 * 8 = 28 bytes, the
        // size that the binary_cut_off message states.
        for (double c : {0.5 * k, 1.0, 0.0}) put(t, c);
    }
    t += "    1PSTEP                         1           1           1\n"
         "  100CL  101 1.000000000           6                     0    1           2\n"
         " -4  DISP        4    1\n"
         " -5  D1          1    2    1    0\n"
         " -5  D2          1    2    2    0\n"
         " -5  D3          1    2    3    0\n"
         " -5  ALL         1    2    0    0    1ALL\n";
    const float uy[] = {0, -2.25e-2f, -5e-2f, 0, -2.25e-2f, last_uy};
    for (int k = 0; k < 6; ++k) {
        // Only the last record takes the caller's id and y value, so an error case changes one
        // record and leaves the first five as they were.
        put(t, k == 5 ? last_id : ids[k]);
        // Floats here, unlike the coordinates: a result record is 4 + 3 * 4 = 16 bytes.
        for (float v : {1e-3f * static_cast<float>(k), uy[k], 0.0f}) put(t, v);
    }
    return t + " 9999\n";
}

// Indexes the six-node job's .frd text (ASCII or binary) and reads D1 and D2
// of its DISP block into out, two per node, with the checks both forms share.
void read_disp_xy(const std::string& text, FrdFile& frd, std::vector<double>& out)
{
    std::string error;
    // An ASSERT in a helper leaves only the helper. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that they do not go on to read frd.sets[0] after a failed
    // indexing.
    ASSERT_TRUE(index_frd("job.frd", text, &frd, &error)) << error;
    EXPECT_EQ(frd.node_ids, (std::vector<int>{1, 2, 3, 10, 20, 30}));
    ASSERT_EQ(frd.sets.size(), 1u);
    const FrdBlock* disp = frd.sets[0].block("DISP");
    ASSERT_NE(disp, nullptr);
    EXPECT_EQ(disp->components, (std::vector<std::string>{"D1", "D2", "D3"}));
    const std::vector<int> ids = {1, 2, 3, 10, 20, 30};
    CcxIdIndex index(ids);
    // Filled with 7, a value that neither file holds, so an entry that the reader leaves unwritten
    // cannot pass for one of the expected zeros.
    out.assign(12, 7.0);
    // Asks for two of the three components: six nodes, two values per node, so D3 is passed over
    // and out needs exactly 12 places.
    ASSERT_TRUE(read_frd_block(frd, *disp, index, 6, {"D1", "D2"}, 2, out.data(), &error)) << error;
}

TEST(CcxFrd, IndexesSetsAndReadsTouchingValues)
{
    FrdFile frd;
    std::vector<double> out;
    ASSERT_NO_FATAL_FAILURE(read_disp_xy(frd_text(last_disp), frd, out));
    EXPECT_EQ(frd.sets[0].step, 1);
    EXPECT_EQ(frd.sets[0].kind, 0);
    EXPECT_EQ(frd.sets[0].value, 1.0);
    // Pairs of x and y in index order. Node 2's record reads "2-1.50000E-03-2.25000E-02" with
    // nothing between the id and the values, and must give -1.5e-3 and -2.25e-2 at places 2 and 3.
    EXPECT_EQ(out, (std::vector<double>{0, 0, -1.5e-3, -2.25e-2, -2e-3, -5e-2, 0, 0, 1.5e-3, -2.25e-2, 2e-3, -5e-2}));
}

TEST(CcxFrd, ReadsTheBinaryRecordsOfNodeOutput)
{
    FrdFile frd;
    std::vector<double> out;
    ASSERT_NO_FATAL_FAILURE(read_disp_xy(binary_frd(), frd, out));
    // The floats of the file, exactly.
    std::vector<double> want;
    const float uy[] = {0, -2.25e-2f, -5e-2f, 0, -2.25e-2f, -5e-2f};
    for (int k = 0; k < 6; ++k) {
        // Built with the same float arithmetic as the file and widened afterwards. Written as
        // doubles the numbers would differ in their last digits, and the comparison below is
        // exact.
        want.push_back(static_cast<double>(1e-3f * static_cast<float>(k)));
        want.push_back(static_cast<double>(uy[k]));
    }
    EXPECT_EQ(out, want);
}

// A results block long enough to be read side by side: `nodes` nodes of
// eight components, the last two on a -2 line; node k's component c is
// (k + 1) * 1e-3 + c. `repeat` gives node 1 again as the last record, with
// other values; `bad` puts a broken value into the record of node `bad`.
std::string long_frd(int nodes, bool repeat, int bad = 0)
{
    // Writes one node's record over two lines: six values after " -1" and the id, then two more
    // after " -2" and ten blanks, so that values start in the same column on both lines.
    auto record = [](std::string& t, int id, double base, bool broken) {
        char field[32];
        std::snprintf(field, sizeof field, " -1%10d", id);
        t += field;
        for (int c = 0; c < 8; ++c) {
            if (c == 6) {
                std::snprintf(field, sizeof field, "\n -2%10s", "");
                t += field;
            }
            std::snprintf(field, sizeof field, "%12.5E", base + c);
            // Position 5 lies among the decimals of the 12-character field: " 3.60000E+01" becomes
            // " 3.60x00E+01". Only the eighth value is broken, so the fault is on the record's
            // second line.
            if (broken && c == 7) field[5] = 'x';
            t += field;
        }
        t += "\n";
    };
    std::string t = "    1C\n";
    char line[96];
    std::snprintf(line, sizeof line, "    2C%24d%37d\n", nodes, 1);
    t += line;
    for (int k = 0; k < nodes; ++k) {
        // Node k + 1 lies at x = k, y = 0, which the coordinate test takes as the right places.
        std::snprintf(line, sizeof line, " -1%10d%12.5E%12.5E%12.5E\n", k + 1, 1.0 * k, 0.0, 0.0);
        t += line;
    }
    t += " -3\n"
         "    1PSTEP                         1           1           1\n";
    std::snprintf(line, sizeof line, "  100CL  101 1.000000000%12d                     0    1           1\n", nodes);
    t += line;
    t += " -4  LONG        8    1\n";
    for (int c = 0; c < 8; ++c) {
        std::snprintf(line, sizeof line, " -5  V%d          1    2%5d    0\n", c + 1, c + 1);
        t += line;
    }
    // Ids start at 1, so the default bad = 0 matches no node and breaks nothing.
    for (int k = 0; k < nodes; ++k) record(t, k + 1, (k + 1) * 1e-3, k + 1 == bad);
    if (repeat) record(t, 1, 5.0, false);
    return t + " -3\n 9999\n";
}

// Read on one thread and on four: the same values, the last of a repeated
// node, and the same message for a fault far into the block.
TEST(CcxFrd, LongBlockReadSideBySideGivesTheOnePassResult)
{
    constexpr int nodes = 30000;
    std::vector<int> ids(nodes);
    for (int k = 0; k < nodes; ++k) ids[k] = k + 1;
    CcxIdIndex index(ids);
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "node 1 given twice" : "every node once");
        const std::string text = long_frd(nodes, repeat);
        FrdFile frd;
        std::string error;
        ASSERT_TRUE(index_frd("long.frd", text, &frd, &error)) << error;
        const FrdBlock& block = frd.sets.at(0).blocks.at(0);
        // Guards the purpose of the test: the block must be larger than 1 MiB to count as long. A
        // record takes 124 bytes, so 30000 nodes give about 3.7 million. Shrinking the node count
        // or the records makes this fail instead of quietly testing a short block.
        ASSERT_GT(block.end - block.begin, std::size_t{1} << 20);
        std::vector<double> want(3 * nodes);
        for (int k = 0; k < nodes; ++k)
            for (int c : {0, 6, 7}) {
                char field[16];
                // The expected value goes through the same six-digit text as the file. Node 12345
                // has 12.345 + 6 = 18.345 for V7, and the computed sum can differ from the printed
                // and reread number in its last bits, which EXPECT_EQ would notice.
                std::snprintf(field, sizeof field, "%12.5E", (k + 1) * 1e-3 + c);
                // Components 0, 6 and 7 go to columns 0, 1 and 2 of the node's three places,
                // matching the order V1, V7, V8 in the call.
                want[3 * k + (c == 0 ? 0 : c - 5)] = std::strtod(field, nullptr);
            }
        // The repeated record has base 5, so V1, V7 and V8 are 5, 11 and 12. It stands at the far
        // end of the block from node 1's first record, and the later one in the file must win
        // however the parts finish.
        if (repeat) want[0] = 5.0, want[1] = 11.0, want[2] = 12.0;
        for (int threads : {1, 4}) {
            // Starting from -1, which no record holds, shows up a node that falls between two
            // parts and is never written.
            std::vector<double> out(3 * nodes, -1.0);
            ASSERT_TRUE(read_frd_block(frd, block, index, nodes, {"V1", "V7", "V8"}, 3, out.data(), &error, threads))
                << error;
            EXPECT_EQ(out, want) << threads << " threads";
        }
    }
    const std::string broken = long_frd(nodes, false, 29000);
    FrdFile frd;
    std::string error;
    ASSERT_TRUE(index_frd("long.frd", broken, &frd, &error)) << error;
    for (int threads : {1, 4}) {
        std::vector<double> out(3 * nodes);
        // Clears the message of the pass before, so that a read that fails without setting one
        // cannot pass on the old text.
        error.clear();
        EXPECT_FALSE(read_frd_block(frd, frd.sets.at(0).blocks.at(0), index, nodes, {"V1", "V7", "V8"}, 3, out.data(),
                                    &error, threads));
        EXPECT_EQ(error, "long.frd:" + std::to_string(2 + nodes + 1 + 3 + 8 + 2 * 29000) +
                             ": expected value 8 of 8 (V8) for node 29000, found \"3.60x00E+01\"")
            << threads << " threads";
    }
}

// The node block's coordinates against the deck's, on one thread and on
// four: the nodes at their places pass, and of two moved nodes the first in
// the file is named, with its line, whichever part holds it. Node k is at
// (k - 1, 0); E12.5 holds 6 digits, so 20000.04 prints as 2.00000E+04.
TEST(CcxFrd, CoordinatesCheckedSideBySideNameTheFirstMovedNode)
{
    constexpr int nodes = 30000;
    std::vector<int> ids(nodes);
    for (int k = 0; k < nodes; ++k) ids[k] = k + 1;
    CcxIdIndex index(ids);
    const std::string text = long_frd(nodes, false);
    FrdFile frd;
    std::string error;
    ASSERT_TRUE(index_frd("long.frd", text, &frd, &error)) << error;
    // The same guard on size for the node block: 50 bytes a line and 30000 lines give 1.5 million
    // bytes.
    ASSERT_GT(frd.node_block.end - frd.node_block.begin, std::size_t{1} << 20);
    std::vector<double> xy(2 * nodes, 0.0);
    for (int k = 0; k < nodes; ++k) xy[2 * k] = k;
    // Off by less than the file can show: at six digits it prints the same as 20000, so the check
    // has to accept it.
    xy[2 * 20000] = 20000.04;
    for (int threads : {1, 4}) EXPECT_TRUE(check_frd_coordinates(frd, index, xy.data(), "long.inp", &error, threads)) << error;
    // Index 25000 is a second moved node, further down the file than index 20000. Whichever thread
    // finds its fault first, the earlier node must be the one reported.
    xy[2 * 25000 + 1] = 0.5;
    // At six digits this rounds to 2.00001E+04, one step away from the file's 2.00000E+04, so it
    // now counts as moved.
    xy[2 * 20000] = 20000.06;
    for (int threads : {1, 4}) {
        error.clear();
        EXPECT_FALSE(check_frd_coordinates(frd, index, xy.data(), "long.inp", &error, threads));
        EXPECT_EQ(error, "long.frd:20003: expected node 20001 at x 20000.06, y 0, where long.inp places it, found x "
                         "20000, y 0 (the .frd holds the results of an older version of the deck: run \"ccx -i long\" "
                         "again)")
            << threads << " threads";
    }
}

// Steps of other procedures are read past; converting one is refused.
TEST(CcxSteps, OtherProceduresAreNamedWhenChosen)
{
    CcxDeck deck;
    std::string error, summary;
    ASSERT_TRUE(read(base_deck + "*STEP\n*HEAT TRANSFER\n*END STEP\n", &deck, &error)) << error;
    ASSERT_EQ(deck.steps.size(), 2u);
    FrdFile frd;
    const std::string text = frd_text(last_disp);
    ASSERT_TRUE(index_frd("job.frd", text, &frd, &error)) << error;
    OutputSet files;
    // The 2 chooses the second step. The second call below passes 0, which leaves the choice to
    // the converter, and its message then speaks of the deck and not of --step.
    EXPECT_FALSE(convert_ccx_results(deck, frd, "out", 2, 0, &files, &summary, &error));
    EXPECT_EQ(error, "--step 2: expected a *STATIC, *FREQUENCY or *BUCKLE step, found *HEAT TRANSFER (dir/job.inp:46)");
    const std::size_t step = base_deck.find("*STEP");
    // Drops the *STATIC step of base_deck, so the new deck has *HEAT TRANSFER alone. The results
    // still hold a set for step 1, but without a step of a supported procedure in the deck it is
    // not used.
    ASSERT_TRUE(read(base_deck.substr(0, step) + "*STEP\n*HEAT TRANSFER\n*END STEP\n", &deck, &error)) << error;
    EXPECT_FALSE(convert_ccx_results(deck, frd, "out", 0, 0, &files, &summary, &error));
    EXPECT_EQ(error, "dir/job.inp: expected a *STEP with *STATIC, *FREQUENCY or *BUCKLE, found only *HEAT TRANSFER in the step");
}

struct FrdCase {
    const char* what;
    // A std::string and not a character pointer, because the binary cases contain zero bytes that
    // would end a C string early.
    std::string text;
    const char* message;
};

void PrintTo(const FrdCase& c, std::ostream* os) { *os << c.what; }

class CcxFrdErrors : public ::testing::TestWithParam<FrdCase> {};

// Runs indexing and then reading of the first block, since a fault may show in either stage: a
// foreign line has to stop the indexing, while a bad value matters once the block's values are
// parsed. Either way the case ends with one message to compare.
TEST_P(CcxFrdErrors, NameFileLineExpectedAndFound)
{
    const FrdCase& c = GetParam();
    FrdFile frd;
    std::string error;
    bool ok = index_frd("job.frd", c.text, &frd, &error);
    if (ok) {
        const std::vector<int> ids = {1, 2, 3, 10, 20, 30};
        CcxIdIndex index(ids);
        std::vector<double> out(12);
        // Uses at() so that a file that indexes without any set or block throws and fails the
        // case, instead of reading past the end of an empty list.
        ok = read_frd_block(frd, frd.sets.at(0).blocks.at(0), index, 6, {"D1", "D2"}, 2, out.data(), &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.message);
}

const FrdCase frd_cases[] = {
    {"cut_off_in_a_block", frd_text(last_disp).substr(0, frd_text(last_disp).find(" -1        20 1.5")),
     "job.frd:21: expected -3 at the end of the DISP block (is the .frd cut off?), found the end of the file"},
    {"cut_off_before_the_end", frd_text(last_disp, false),
     "job.frd:24: expected the end record 9999 (is the .frd cut off?), found the end of the file"},
    {"bad_number", frd_text(" -1        30 2.00000E-03-5.0000xE-02 0.00000E+00\n"),
     "job.frd:23: expected value 2 of 3 (D2) for node 30, found \"-5.0000xE-02\""},
    {"node_missing", frd_text(""),
     "job.frd:13: expected values of every node in the DISP block, found none for node 30"},
    {"unknown_node", frd_text(" -1        31 2.00000E-03-5.00000E-02 0.00000E+00\n"),
     "job.frd:23: expected a node of the deck's elements in the DISP block, found node 31"},
    {"short_record", frd_text(" -1        30 2.00000E-03\n"),
     "job.frd:23: expected value 2 of 3 (D2) for node 30, found the end of the line"},
    {"foreign_line", "    1C\nhello\n", "job.frd:2: expected a record of a CalculiX .frd (1C, 2C, 3C, 1P, 100C or 9999), found \"hello\""},
    {"binary_cut_off", "    1C\n    2C                             6                                     3\n0123456789",
     "job.frd:2: expected 6 binary node records of 28 bytes after this header (is the .frd cut off?), found the end "
     "of the file after 10 bytes"},
    {"binary_unknown_node", binary_frd(31),
     "job.frd:5: expected nodes of the deck's elements in the binary DISP block, found node 31 in record 6"},
    {"binary_not_a_number", binary_frd(30, NAN),
     "job.frd:5: expected a finite D2 for node 30 in the binary DISP block, found nan"},
};

// Names each test after its case, under the same GoogleTest naming rules as the deck table.
INSTANTIATE_TEST_SUITE_P(Table, CcxFrdErrors, ::testing::ValuesIn(frd_cases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
