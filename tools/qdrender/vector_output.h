// qdrender's pictures as vector graphics: the format of each file asked
// for, the colour scale as shapes and texts.
#pragma once
#include <string>

#include "meshview/vector_file.h"
#include "meshview/vector_scene.h"
#include "tools/qdrender/legend.h"
#include "tools/qdrender/render_job.h"

// The formats of -o and --plot: --format for both where given, else each
// file's extension. False with *error (one line, naming the file) for a name
// without a picture extension and no --format, or one whose extension
// names another format than --format.
bool choose_formats(render_job& job, std::string* error);

// The colour scale as the raster legend draws it, in columns x0 .. x0 + layout.width.
void add_legend(vector_scene& scene, int x0, const legend_layout& layout);
