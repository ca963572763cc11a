/*
 * Fits CalculiX jobs into the import layer: two tests on the first bytes of a file, and an adapter
 * that turns the layer's job into ccx2qd's options, runs that conversion and renames the program
 * in its summary.
 */
#include "ccx/ccx_format.h"

#include "ccx/ccx_convert.h"

bool looks_like_ccx_deck(std::string_view head)
{
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && head[first] == '*';
}

bool looks_like_frd(std::string_view head) { return head.substr(0, 6) == "    1C"; }

bool convert_ccx_file(const ImportJob& job, std::string* summary, std::string* error)
{
    const ImportOptions& o = job.options;
    // The first option that is set is the one named; nothing is converted then.
    const char* other = o.all_steps                ? "--all-steps (a modal step gives every mode's post file)"
                        : !o.displacement.empty() ? "--displacement"
                        : !o.stress.empty()       ? "--stress"
                        : !o.strain.empty()       ? "--strain"
                                                  : nullptr;
    if (other) {
        *error = job.path + ": a CalculiX job takes --step and --increment, found " + other;
        return false;
    }
    Ccx2qdOptions options;
    options.job = job.path;
    // The deck is the job's main file, so "beam.frd" becomes "beam.inp"; a path that is only
    // ".frd" stays as it is.
    if (options.job.size() > 4 && options.job.compare(options.job.size() - 4, 4, ".frd") == 0)
        options.job.replace(options.job.size() - 4, 4, ".inp");
    options.output = job.output;
    options.step = o.step;
    options.increment = o.increment;
    options.progress = job.progress;
    options.files = job.files;
    std::string lines;
    if (!convert_ccx_job(options, &lines, error)) return false;
    // The conversion's lines name ccx2qd; here they name the program run.
    const std::string own = "ccx2qd: ";
    // Each line keeps its newline, and a last line without one is copied too. Only the prefix at a
    // line's start is exchanged; other lines pass unchanged.
    summary->clear();
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find('\n', at);
        end = end == std::string::npos ? lines.size() : end + 1;
        const std::string line = lines.substr(at, end - at);
        *summary += line.compare(0, own.size(), own) == 0 ? job.program + ": " + line.substr(own.size()) : line;
        at = end;
    }
    return true;
}
