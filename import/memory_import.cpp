/*
 * Converts a recognised solver file into the viewer's files, keeps them in memory and rewords the
 * summary to match. The caller's name and summary are replaced only after both the conversion and
 * the commit have succeeded.
 */
#include "import/memory_import.h"

#include "import/format_table.h"
#include "model/file_check.h"
#include "model/qd_writer.h"

namespace {

// Each line is cut at its first ": wrote " and gets the fixed ending, so "P: wrote a.oqd" becomes
// "P: converted in memory, no file written". Other lines pass unchanged, including a last one
// without a newline.
std::string memory_summary(const std::string& summary)
{
    const std::string wrote = ": wrote ";
    std::string out;
    for (std::size_t at = 0; at < summary.size();) {
        std::size_t end = summary.find('\n', at);
        end = end == std::string::npos ? summary.size() : end + 1;
        std::string line = summary.substr(at, end - at);
        const std::size_t cut = line.find(wrote);
        if (cut != std::string::npos) line = line.substr(0, cut) + ": converted in memory, no file written\n";
        out += line;
        at = end;
    }
    return out;
}

}  // namespace

typed_import import_in_memory(std::string* name, const std::string& program, std::string* summary,
                              std::string* problem)
{
    bool agree = false;
    std::string found;
    const ImportFormat* format = named_format(*name, &agree, &found);
    if (format == nullptr) return typed_import::own_files;
    if (!agree) {
        *problem = *name + ": expected a " + format->name + " (as its extension says) or a file of the viewer, found " + found;
        return typed_import::own_files;
    }
    OutputSet files(true);
    ImportJob job;
    job.path = *name;
    job.output = default_output(*name);
    job.program = program;
    job.files = &files;
    std::string lines;
    // The short circuit keeps a failed conversion from being committed.
    if (!convert_as(*format, job, true, &lines, problem) || !files.commit_all(problem)) return typed_import::refused;
    hold_memory_files(files.take_files());
    *summary = memory_summary(lines);
    *name = job.output;
    return typed_import::imported;
}
