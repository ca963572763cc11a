// Model generator: input and post files of a rectangular cantilever plate.
//
// The plate spans x0 .. x0 + length and y0 .. y0 + height, meshed by nx * ny
// four-node quads. Its left edge (x = x0) is clamped, its right edge carries
// a downward end load `load` spread as a parabolic shear traction. Results
// come from the closed-form plane-stress solution of that cantilever (unit
// thickness, homogeneous material):
//
//   s = x - x0, eta = y - (y0 + height/2), c = height/2, I = 2c^3/3
//   sxx = P (L - s) eta / I,  syy = 0,  sxy = -P (c^2 - eta^2) / (2 I)
//   u = P (L s - s^2/2) eta / (E I) - nu P eta^3/(6 E I) + P eta^3/(6 G I) - P c^2 eta/(2 G I)
//   v = -nu P (L - s) eta^2/(2 E I) - P (L s^2/2 - s^3/6) / (E I)
//
// fixed so that the centre of the clamped edge neither moves nor turns. The
// strains are the exact derivatives of u and v; "strain xy" is the
// engineering shear strain du/dy + dv/dx; principal values come from the
// stress and strain tensors (principal I the larger).
//
// With linear_xx the static results are instead a stretch that grows along
// the plate: strain xx = g s and stress xx = E g s with g = 0.001 / length,
// u = g s^2 / 2, every other component zero (principal I = xx, II = 0).
//
// Mode k (1..modes) of modal data is the assumed cantilever bending shape
// v = A (1 - cos((2k - 1) pi s / (2L))), u = -eta dv/ds, with its exact
// strains and the plane-stress stresses of those strains.
//
// Numbering: node (i, j) (column i of 0..nx, row j of 0..ny) is j (nx + 1) + i;
// element (i, j) is j nx + i with corners (i,j), (i+1,j), (i+1,j+1), (i,j+1)
// (counter-clockwise). Element column i has material i * materials / nx
// (bands along x); all materials share Young's modulus and Poisson's ratio,
// as the solution assumes, and differ in density.
//
// Every real is written in its shortest round-trip form, so the values of
// build_plate / plate_results below are exactly what a reader gets back.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PlateSpec {
    int nx = 10, ny = 5;                 // elements along x and y
    double length = 10.0, height = 5.0;  // plate size
    double x0 = 0.0, y0 = 0.0;           // lower-left corner
    int materials = 1;                   // materials in bands of elements along x
    int modes = 0;                       // > 0: modal data: header mode count, NAME.mod-1.oqd .. NAME.mod-K.oqd
    double load = 1000.0;                // end load of the cantilever (downward when positive)
    bool write_input = true;             // write NAME
    bool write_post = true;              // write NAME.oqd (and the mode files when modes > 0)

    double youngs = 200000.0;            // Young's modulus of every material
    double poisson = 0.3;                // Poisson's ratio of every material
    double density = 7.85;               // density of material 0; material m has density + m
    int theory = 1;                      // plane theory code of the counts line
    std::optional<int> header_modes;     // mode count written in the headers (default: modes)
    bool input_stresses = false;         // input file lists the nodal stresses (else an empty list)
    bool linear_xx = false;              // static results: strain and stress xx linear in x, the rest zero
    std::string title;                   // title line (default: a description of the plate)
};

// Node results of one load case: per node x, y displacement (2 per node),
// and stress and strain xx, yy, xy, principal I, principal II (5 per node).
struct PlateResults {
    std::vector<double> displacement;  // 2N
    std::vector<double> stress;        // 5N
    std::vector<double> strain;        // 5N
};

// The model half: what the input file holds.
struct PlateModel {
    int element_count = 0, node_count = 0, material_count = 0;
    std::vector<double> materials;      // 3 per material: modulus, Poisson's ratio, density
    std::vector<int> connectivity;      // 4 per element, counter-clockwise
    std::vector<int> element_material;  // 1 per element
    std::vector<double> coords;         // 2 per node, undeformed
    std::vector<int> clamped_nodes;     // nodes of the left edge, bottom to top: prescribed x and y
    std::vector<double> prescribed_x;   // x displacement of each clamped node (the exact solution's)
    std::vector<double> prescribed_y;   // y displacement of each clamped node
    std::vector<int> load_nodes;        // nodes of the right edge, bottom to top
    std::vector<double> load_forces;    // 2 per load node: force x (0) and y; they sum to -load
};

// Checks a plate description; returns an empty string when it can be generated, else why not.
std::string check_plate_spec(const PlateSpec& spec);

// The mesh, materials, supports and loads of the plate.
PlateModel build_plate(const PlateSpec& spec);

// Results at every node: mode 0 is the static end-load case, mode k >= 1 the
// k-th mode shape.
PlateResults plate_results(const PlateSpec& spec, int mode = 0);

// Name of the post file of a mode: NAME.oqd for mode 0, NAME.mod-K.oqd else.
std::string plate_post_name(const std::string& input_name, int mode);

// Writes the files of the plate (input file input_name, post file
// input_name.oqd and, with modes > 0, input_name.mod-1.oqd ... .mod-K.oqd).
// Returns false with a message in *error when the description is bad or a file
// cannot be written.
bool write_plate_model(const PlateSpec& spec, const std::string& input_name, std::string* error = nullptr);

namespace qdgen {
using ::build_plate;
using ::check_plate_spec;
using ::plate_post_name;
using ::plate_results;
using ::PlateModel;
using ::PlateResults;
using ::PlateSpec;
using ::write_plate_model;
}  // namespace qdgen

// Writes the plate as a finished CalculiX job: the deck JOB.inp (node and
// element ids = index + 1, CPS4, one element set and section per material,
// the clamped edge as *BOUNDARY values, the end load as *CLOAD) and the ASCII
// results JOB.frd of its static step, with this generator's closed-form
// results in CalculiX's layout (E12.5 values; EXY the tensor shear). For
// benchmarks and tests of the importer; the deck is never given to ccx.
// With element_nodes 8 the elements are CPS8, each over two by two elements of
// a plate twice as fine (node id = that plate's node index + 1; the nodes in
// the elements' middles are left out).
bool write_plate_ccx_job(const PlateSpec& spec, const std::string& job, std::string* error = nullptr,
                         int element_nodes = 4);
