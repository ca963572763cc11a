/*
 * Turns a key press and two clicks into a line over the mesh, samples it and writes the CSV.
 * line_stage moves from none through first end and second end to set, and line_generation ties
 * that state to the model it began with, so line_active and line_choosing turn false once
 * model_generation moves on. Samples and grids are kept here and rebuilt on demand when the inputs
 * they were made from differ.
 */
#include "meshview/line_tool.h"

#include <cstdio>

#include "meshview/view_state.h"
#include "model/model_store.h"
#include "model/safe_write.h"

void (*line_changed)() = nullptr;

namespace {

// Flushed at once, so a prompt shows before the click it asks for even when stdout is buffered.
void say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void say_end(const char* which, double x, double y)
{
    std::printf(" %s  x %13.6e  y %13.6e\n", which, x, y);
    std::fflush(stdout);
}

void notify()
{
    if (line_changed != nullptr) line_changed();
}

// The grid over one set of coordinates, kept while they stay the same.
struct grid_slot {
    const double* xy = nullptr;
    unsigned model = 0, shape = 0;
    bool built = false;
    element_grid grid;
};

// What the kept samples were taken from. Coordinates are compared by address only, so a change
// made in place is noticed through the model and shape counters.
struct sampled_key {
    line_segment line;
    int points = 0;
    const double* xy = nullptr;
    unsigned model = 0, shape = 0;
    bool operator==(const sampled_key& o) const
    {
        return line.x0 == o.line.x0 && line.y0 == o.line.y0 && line.x1 == o.line.x1 && line.y1 == o.line.y1 &&
               points == o.points && xy == o.xy && model == o.model && shape == o.shape;
    }
};

grid_slot grids[2];  // the deformed and the undeformed mesh
sampled_key kept_key;
std::vector<line_sample> kept_samples;
unsigned samplings = 0;

// The shape counter that moves the coordinates xy: only the deformed mesh changes with the amplification.
unsigned shape_of(const double* xy) { return xy == coords_after && post_flag == 1 ? shape_generation : 0u; }

// Each mesh has its own slot, so switching between the two views does not rebuild a grid that is
// still current.
const element_grid& grid_for(const double* xy)
{
    grid_slot& slot = grids[xy == coords_after && post_flag == 1 ? 0 : 1];
    if (!slot.built || slot.xy != xy || slot.model != model_generation || slot.shape != shape_of(xy)) {
        build_element_grid(connectivity, element_count, node_count, xy, slot.grid);
        slot.xy = xy, slot.model = model_generation, slot.shape = shape_of(xy), slot.built = true;
    }
    return slot.grid;
}

}  // namespace

void line_key()
{
    // A line left from an earlier model fails this test and the next, so the key then starts a new
    // choice directly.
    if (line_stage == line_set && line_generation == model_generation) {
        line_stage = line_none;
        say("\n Line removed\n");
        notify();
        return;
    }
    if (line_choosing()) {
        line_cancel();
        return;
    }
    line_stage = line_first_end;
    line_generation = model_generation;
    say("\n Line: click its first end on the mesh (Esc cancels)\n");
}

bool line_choosing()
{
    return (line_stage == line_first_end || line_stage == line_second_end) && line_generation == model_generation;
}

bool line_cancel()
{
    if (!line_choosing()) return false;
    line_stage = line_none;
    say(" Line cancelled\n");
    return true;
}

bool line_active() { return line_stage == line_set && line_generation == model_generation; }

void line_click(double wx, double wy)
{
    if (!line_choosing() || !frame_matrices.valid) return;
    double x = 0.0, y = 0.0;
    // A failed click leaves the stage as it is, so the same end is asked for again.
    if (!unproject_to_plane(frame_matrices, wx, wy, x, y)) {
        say(" That point is not on the model's plane; click again\n");
        return;
    }
    if (line_stage == line_first_end) {
        line_ends.x0 = x, line_ends.y0 = y;
        line_stage = line_second_end;
        say_end("First end ", x, y);
        say(" Line: click its second end\n");
        return;
    }
    line_ends.x1 = x, line_ends.y1 = y;
    say_end("Second end", x, y);
    // Must come before the samples are requested: current_line_samples returns an empty list in
    // any other stage, and the line would be dropped as missing the mesh.
    line_stage = line_set;
    if (!line_meets_mesh(current_line_samples())) {
        line_stage = line_none;
        say(" The line does not cross the mesh; press L to choose another\n");
        return;
    }
    std::string error;
    // A failed write is only reported; the line stays set and line_changed is still called.
    if (write_line_csv("Line.csv", &error))
        std::printf("%s\n", line_csv_written_text().c_str());
    else
        std::printf(" Could not save Line.csv: %s \n", error.c_str());
    std::fflush(stdout);
    notify();
}

const double* line_coords()
{
    if (post_flag == 1 && after_flag == 1 && before_flag == 0) return coords_after;
    return coords_before;
}

// The test of post_flag keeps the answer false outside that mode even if both pointers are equal,
// for instance both null.
bool line_samples_deformed() { return line_coords() == coords_after && post_flag == 1; }

std::string line_mesh_text()
{
    if (!line_samples_deformed()) return "undeformed mesh";
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", amplify_factor);
    return std::string("deformed mesh, amplification ") + factor;
}

std::string line_csv_written_text()
{
    return " Line.csv: " + std::to_string(line_points) + " points along the line, " + line_mesh_text();
}

// The reference stays valid, but its contents are replaced when a later call finds another key.
// Without a set line or the arrays it refers to a static empty list.
const std::vector<line_sample>& current_line_samples()
{
    static const std::vector<line_sample> none;
    const double* xy = line_coords();
    if (line_stage != line_set || xy == nullptr || connectivity == nullptr) return none;
    sampled_key key{line_ends, line_points, xy, model_generation, shape_of(xy)};
    // The count of samplings also tells the first call, when kept_key holds only defaults.
    if (samplings == 0 || !(key == kept_key)) {
        kept_samples = sample_line(grid_for(xy), connectivity, node_count, line_ends, line_points);
        kept_key = key;
        ++samplings;
    }
    return kept_samples;
}

unsigned line_sampling_count() { return samplings; }

// Stale samples are taken again first; with no line set the text is just the header row.
bool write_line_csv(const std::string& path, std::string* error)
{
    return write_file_atomically(path, line_csv(current_line_samples(), nodal_strain, nodal_stress, nodal_displacements),
                                 error);
}
