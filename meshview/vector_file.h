// Pictures as files: the formats a picture can be written in, found from a
// file's extension or named on a command line, and the writing of a
// vector_scene as PDF, SVG or EPS.
#pragma once
#include <string>
#include <string_view>

#include "meshview/vector_scene.h"

enum class picture_format { png, pdf, svg, eps };

// Font of every text in the pictures: DejaVu Sans Mono (fixed-pitch like the viewer's stroke font).
extern const char* const picture_font_path;

// The format of a file by its extension (.png, .pdf, .svg, .eps, any case);
// false when it has none of these.
bool format_of_path(std::string_view path, picture_format* format);
// The format named "png", "pdf", "svg" or "eps"; false for any other name.
bool format_named(std::string_view name, picture_format* format);
const char* format_name(picture_format format);  // "png", "pdf", ...
const char* format_extension(picture_format format);  // ".png", ".pdf", ...

// Writes the scene as a vector picture of one page, scene.width x scene.height
// pixels (one point each in PDF and EPS), to `path`, whole or not at all.
// Texts are set in picture_font_path: embedded in PDF and EPS, as <text> in
// SVG. False with *error saying what failed.
bool write_vector_picture(const vector_scene& scene, picture_format format, const std::string& path,
                          std::string* error);
