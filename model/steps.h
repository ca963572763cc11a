// The steps of the loaded model: the modes of the viewer's modal files now,
// a solver's series (time steps, load increments, its modes) later. One
// series at a time; the viewer shows one of its steps in the store.
#pragma once
#include <memory>
#include <string>

// A source of steps, numbered 1 to count().
struct step_series {
    virtual ~step_series() = default;
    virtual int count() const = 0;
    // What the window title and the panel say of step k: "mode 2 of 3",
    // "step 3 of 12, t = 0.75", "mode 2 of 6, 12.35 Hz".
    virtual std::string label(int k) const = 0;
    // Fills the store with step k exactly as a load of that step alone does,
    // writing nothing on the console but the readers' problem lines. False,
    // with one line that says why, when step k's files cannot be opened or do
    // not fit the model in the store, which is then untouched.
    virtual bool load(int k) = 0;
};

extern std::unique_ptr<step_series> model_steps;  // series of the loaded model; null: a single picture
extern int shown_step;                            // step of model_steps in the store (1 to count), 0 = none of them (a static post file)

extern std::string model_input_name;  // NAME of the input file of the latest load

// After a load: the series of the model just loaded. Modal data opened by
// the input file's name, with mode k chosen, step through NAME.mod-1.oqd ..
// NAME.mod-N.oqd from k (from before the first with the static post file,
// k = 0); anything else has none.
void find_model_steps();

// The label of the shown step, or "" when none is shown.
std::string shown_step_label();

// The viewer's own modal files as a series: NAME.mod-K.oqd with NAME's
// input file, as the mode question would load them. A step is named by its
// file's title where that ends as model/step_title.h says (the converters'
// series), else "mode K of N".
std::unique_ptr<step_series> modal_file_steps(const std::string& input_name, int modes);
