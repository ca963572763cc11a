// Hand-written input and post files of a two-element plate, and what the
// readers echo for them.
#pragma once
#include <string>

namespace fixtures {

// 2 elements, 6 nodes, 2 materials; records out of order, a blank line
// before the x displacements, one nodal stress.
inline const std::string input_file =
    "two element test plate\n"            // 1
    "2 6 2 0 1\n"                         // 2
    "materials\n"                         // 3
    "1\n"                                 // 4
    " 1000.5 0.25 2.0\n"                  // 5
    "0\n"                                 // 6
    " 200000 0.3 7.85\n"                  // 7
    "connectivity\n"                      // 8
    "1 1 2 5 4 1\n"                       // 9
    "0 0 1 4 3 0\n"                       // 10
    "coordinates\n"                       // 11
    "0 0.0 0.0\n"                         // 12
    "1 1.0 0.0\n"                         // 13
    "2 2.0 0.0\n"                         // 14
    "3 0.0 1.0\n"                         // 15
    "4 1.0 1.0\n"                         // 16
    "5 2.0 1.0\n"                         // 17
    "\n"                                  // 18
    "x displacements\n"                   // 19
    "0 0.0\n"                             // 20
    "3 0.0\n"                             // 21
    "-1\n"                                // 22
    "y displacements\n"                   // 23
    "0 0.0\n"                             // 24
    "-1\n"                                // 25
    "forces\n"                            // 26
    "5 0.0 -100.0\n"                      // 27
    "-1\n"                                // 28
    "nodal stresses\n"                    // 29
    "2 1.5 -2.5 0.125\n"                  // 30
    "-1\n";                               // 31

// Records are echoed in the order of the file, so material 1 and element 1 come before their 0s
// here although the values land at their own numbers. The -1 that ends a list is echoed like an
// entry without values: the x list with nodes 0 and 3 gives three lines, the last for node (  -1).
// The text stops before the nodal stresses because that part depends on read_nodal_stress_flag.
// Tests compare the echo byte for byte, so trailing blanks and the single space that follows some
// line ends belong to it.
inline const std::string input_echo_head =
    "number of elements:2 nodes:6 materials:2 modes:0 dof:12 \n Plane Theory :1 \n "
    "\n"
    "material (  1) Emod, nu, density 1000.5000    0.2500    2.0000\n "
    "material (  0) Emod, nu, density 200000.0000    0.3000    7.8500\n "
    "\n"
    "connectivity for element (   1)    1    2    5    4  with matl   1\n"
    "connectivity for element (   0)    0    1    4    3  with matl   0\n"
    "\n"
    "coordinate (0) coordinates    0.0000    0.0000 \n"
    "coordinate (1) coordinates    1.0000    0.0000 \n"
    "coordinate (2) coordinates    2.0000    0.0000 \n"
    "coordinate (3) coordinates    0.0000    1.0000 \n"
    "coordinate (4) coordinates    1.0000    1.0000 \n"
    "coordinate (5) coordinates    2.0000    1.0000 \n"
    "\n"
    "node (   0) has an x prescribed displacement of:   0.000000e+00\n"
    "node (   3) has an x prescribed displacement of:   0.000000e+00\n"
    "node (  -1) has an x prescribed displacement of: "
    "\n\n"
    "node (   0) has an y prescribed displacement of:   0.000000e+00\n"
    "node (  -1) has an y prescribed displacement of: "
    "\n\n"
    "force vector for node: (   5)          0.0000        -100.0000 \n"
    "force vector for node: (  -1)"
    "\n\n";

// The input echo with the nodal stress list read, and with it skipped.
inline const std::string input_echo_with_stress =
    input_echo_head + "stress for node: (   2)  1.50000e+00 -2.50000e+00  1.25000e-01\nstress for node: (  -1)\n\n\n\n";
// With the flag clear the two stress lines disappear, but the four line ends that close the
// section stay, so the variants differ in nothing else. The load tests expect this one when a post
// file is in use, even a post file that breaks off halfway. Both variants are built from
// input_echo_head during start-up and must stay below it, because these inline variables are
// initialised in the order in which they are defined.
inline const std::string input_echo_without_stress = input_echo_head + "\n\n\n\n";

// The post file of the same plate: displacements at some nodes only, an
// empty principal strain list.
inline const std::string post_file =
    "post of two element test plate\n"
    "2 6 2 0 1\n"
    "materials\n"
    "0 200000 0.3 7.85\n"
    "1 1000.5 0.25 2.0\n"
    "connectivity\n"
    "0 0 1 4 3 0\n"
    "1 1 2 5 4 1\n"
    "coordinates\n"
    "0 0.0 0.0\n"
    "1 1.001 -0.002\n"
    "2 2.002 -0.005\n"
    "3 0.0 1.0\n"
    "4 1.001 0.998\n"
    "5 2.002 0.995\n"
    "x displacements\n"
    "1 1.0e-3\n"
    "2 2.0e-3\n"
    "4 1.0e-3\n"
    "5 2.0e-3\n"
    "-1\n"
    "y displacements\n"
    "1 -2.0e-3\n"
    "2 -5.0e-3\n"
    "4 -2.0e-3\n"
    "5 -5.0e-3\n"
    "-1\n"
    "forces\n"
    "5 0 -100\n"
    "-1\n"
    "nodal stresses\n"
    "0 120.5 -3.25 7.125\n"
    "5 -0.5 0 1e-7\n"
    "-1\n"
    "principal stresses\n"
    "0 121.0 -3.75\n"
    "-1\n"
    "\n"
    "nodal strains\n"
    "2 6.0e-4 -1.8e-4 0.0\n"
    "-1\n"
    "principal strains\n"
    "-1\n";

// Here the records stand in number order, so the materials and elements come out the other way
// round from the input echo. Nodes 0 and 3 are in neither displacement list and therefore get no
// line. Unlike the input file's, this stress list is echoed in the load tests too. Those tests
// also cut this text after "coordinate (2) coordinates " and replace "modes:0 dof:12" in it, so a
// change to either phrase has to be carried over there.
inline const std::string post_echo =
    "number of elements:2 nodes:6 materials:2 modes:0 dof:12 \n Plane Theory :1 \n "
    "\n"
    "material (  0) Emod, nu, density 200000.0000    0.3000    7.8500\n "
    "material (  1) Emod, nu, density 1000.5000    0.2500    2.0000\n "
    "\n"
    "connectivity for element (   0)    0    1    4    3  with matl   0\n"
    "connectivity for element (   1)    1    2    5    4  with matl   1\n"
    "\n"
    "coordinate (0) coordinates    0.0000    0.0000 \n"
    "coordinate (1) coordinates    1.0010   -0.0020 \n"
    "coordinate (2) coordinates    2.0020   -0.0050 \n"
    "coordinate (3) coordinates    0.0000    1.0000 \n"
    "coordinate (4) coordinates    1.0010    0.9980 \n"
    "coordinate (5) coordinates    2.0020    0.9950 \n"
    "\n"
    "node (   1) has an x prescribed displacement of:   1.000000e-03\n"
    "node (   2) has an x prescribed displacement of:   2.000000e-03\n"
    "node (   4) has an x prescribed displacement of:   1.000000e-03\n"
    "node (   5) has an x prescribed displacement of:   2.000000e-03\n"
    "node (  -1) has an x prescribed displacement of: "
    "\n\n"
    "node (   1) has an y prescribed displacement of:  -2.000000e-03\n"
    "node (   2) has an y prescribed displacement of:  -5.000000e-03\n"
    "node (   4) has an y prescribed displacement of:  -2.000000e-03\n"
    "node (   5) has an y prescribed displacement of:  -5.000000e-03\n"
    "node (  -1) has an y prescribed displacement of: "
    "\n\n"
    "force vector for node: (   5)          0.0000        -100.0000 \n"
    "force vector for node: (  -1)"
    "\n\n"
    "stress for node: (   0)  1.20500e+02 -3.25000e+00  7.12500e+00\n"
    "stress for node: (   5) -5.00000e-01  0.00000e+00  1.00000e-07\n"
    "stress for node: (  -1)"
    "\n\n\n\n";

// qdreader_gr writes this part, and it follows post_echo with nothing in between when both readers
// run on one file. Principal lists carry two values per node, the strain list three. The empty
// principal strain list still gives its terminator line, and the blank line before the nodal
// strains header in the file leaves no trace here.
inline const std::string post_results_echo =
    "principal stress for node: (   0)  1.21000e+02 -3.75000e+00\n"
    "principal stress for node: (  -1)"
    "\n\n"
    "strain for node: (   2)  6.00000e-04 -1.80000e-04  0.00000e+00\n"
    "strain for node: (  -1)"
    "\n\n"
    "principal strain for node: (  -1)"
    "\n\n";

}  // namespace fixtures
