/*
 * Connects the in-memory conversion of solver files to the viewer's loading, both for a name typed
 * and for a later step of a series already held.
 */
#include "app/import_load.h"

#include <cstdio>

#include "app/startup.h"
#include "import/memory_import.h"
#include "model/model_store.h"

typed_import import_solver_file(std::string* name, std::string* problem)
{
    std::string summary;
    const typed_import outcome = import_in_memory(name, "teldra", &summary, problem);
    if (outcome == typed_import::imported && console_echo && data_echo) std::fputs(summary.c_str(), stdout);
    return outcome;
}

void open_solver_files_directly() { import_typed_name = import_solver_file; }

int load_imported_step(int step)
{
    typed_model typed;
    if (!open_held_step(step, &typed)) return 0;
    // The former value is put back after the load, so a console that was already silent stays
    // silent.
    const int echo = console_echo;
    console_echo = 0;
    load_typed_model(typed);
    console_echo = echo;
    return 1;
}
