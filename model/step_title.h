// Where a post file stands in a series, said at the end of its title line.
//
// The converters end the title of every file of a series in one form, and
// the viewer reads it back to name the step it shows:
//
//   WHAT: step K of N              a step without a time
//   WHAT: step K of N, t = V       a time step (or load increment) at time V
//   WHAT: mode K of N, V Hz        an eigenmode at V cycles per unit of the solver's time
//   WHAT: mode K of N, factor V    a buckling mode with its load factor V
//
// WHAT is free text; the form is what follows its last ": ". V is a real
// number as the writers print it (nine significant digits).
#pragma once
#include <optional>
#include <string>
#include <string_view>

enum class step_kind { plain, time, frequency, buckling };

// The end of a title: "step 3 of 12, t = 0.75" (V given to nine digits).
std::string step_title_end(step_kind kind, int k, int n, double value = 0);

// What a title says of its step: K, N and the label the viewer shows, with
// V to six digits ("mode 2 of 6, 12.35 Hz"). Nothing when the title does
// not end in one of the forms above (1 <= K <= N).
struct titled_step {
    int k = 0, n = 0;
    std::string label;
};
std::optional<titled_step> step_of_title(std::string_view title);
