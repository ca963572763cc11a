/*
 * Matches a path against a table of formats by its extension and first bytes, then hands the file
 * to the chosen format's own converter or to a reader taken from its front end. The finders return
 * pointers into the one static table, and where several formats fit, table order usually settles
 * it. convert_file adds the output set and its commit around convert_as, which for reader formats
 * reads the mesh and passes it to convert_import. read_import stops at the mesh, so it refuses
 * formats that have only a converter.
 */
#include "import/format_table.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ccx/ccx_format.h"
#include "gmsh/gmsh_probe.h"
#include "import/front_end.h"
#include "import/import_convert.h"
#include "model/cores.h"
#include "model/qd_writer.h"
#include "vtk/vtk_probe.h"
#include "xdmf/xdmf_probe.h"

namespace {

// The most a probe gets to see; a shorter file gives a shorter head.
constexpr std::size_t head_size = 4096;

// A dot counts only after the last slash: "a.b/mesh" has no extension, while "run.v2.VTU" gives
// ".vtu".
std::string extension(const std::string& path)
{
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool has_extension(const ImportFormat& f, const std::string& e)
{
    // The blanks put round both strings make the match a whole word: " .xmf " is found in " .xdmf
    // .xmf ", but " .vt " is not found in " .vtu ".
    if (e.empty()) return false;
    const std::string list = std::string(" ") + f.extensions + " ";
    return list.find(" " + e + " ") != std::string::npos;
}

std::string format_list()
{
    std::string s;
    for (const ImportFormat& f : import_formats()) s += (s.empty() ? "" : ", ") + std::string(f.name) + " (" + f.extensions + ")";
    return s;
}

}  // namespace

const std::vector<ImportFormat>& import_formats()
{
    // Built at the first call and kept to the end of the run, so pointers to its entries stay
    // valid. An entry has either a front end with a reader name or a converter, and the callers
    // branch on which one is null.
    static const std::vector<ImportFormat> table = {
        {"VTK XML unstructured grid", ".vtu", looks_like_vtu, "vtk", "vtu", nullptr},
        {"VTK XML parallel unstructured grid", ".pvtu", looks_like_pvtu, "vtk", "pvtu", nullptr},
        {"VTK collection", ".pvd", looks_like_pvd, "vtk", "pvd", nullptr},
        {"legacy VTK unstructured grid", ".vtk", looks_like_legacy_vtk, "vtk", "legacy", nullptr},
        {"Gmsh mesh with result views", ".msh", looks_like_gmsh, "gmsh", "msh", nullptr},
        {"XDMF with HDF5", ".xdmf .xmf", looks_like_xdmf, "xdmf", "xdmf", nullptr},
        {"CalculiX deck and results", ".inp", looks_like_ccx_deck, nullptr, nullptr, convert_ccx_file},
        {"CalculiX results (beside their deck)", ".frd", looks_like_frd, nullptr, nullptr, convert_ccx_file},
    };
    return table;
}

namespace {

// An empty file succeeds with an empty head, which the callers report differently from a file that
// cannot be read.
bool read_head(const std::string& path, std::string* head)
{
    // Opening a named pipe would wait for a writer; a folder has no bytes to show.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    head->assign(head_size, '\0');
    in.read(head->data(), static_cast<std::streamsize>(head->size()));
    // A file shorter than the buffer ends the read early; gcount tells how many bytes came, and
    // the zero padding after them is cut off.
    head->resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

const char* const unknown_head = "first bytes that none of the formats read begins with";

// The reader of the format, from its front end (loaded at its first use).
ImportReader reader_of(const ImportFormat& f, const std::string& path, std::string* error)
{
    const FrontEnd* front = front_end(f.front_end, path, f.name, error);
    if (front == nullptr) return nullptr;
    // Names are compared as text because the module holds its own copy of the string, at another
    // address than the table's.
    for (std::size_t i = 0; i < front->count; ++i)
        if (std::strcmp(front->readers[i].name, f.reader) == 0) return front->readers[i].read;
    *error = path + ": expected the reader " + f.reader + " of a " + f.name + " in the front end " + f.front_end +
             ", found none";
    return nullptr;
}

}  // namespace

const ImportFormat* named_format(const std::string& path, bool* agree, std::string* found)
{
    const std::string e = extension(path);
    const ImportFormat* named = nullptr;
    for (const ImportFormat& f : import_formats())
        if (has_extension(f, e)) named = named ? named : &f;
    std::string head;
    // On this return *agree and *found are left as the caller had them.
    if (!named || !read_head(path, &head)) return nullptr;
    *agree = false;
    // Each format sharing the extension is probed before the bytes are said to disagree, so the
    // result may be a later entry than `named`.
    for (const ImportFormat& f : import_formats())
        if (has_extension(f, e) && f.probe(head)) {
            *agree = true;
            return &f;
        }
    *found = head.empty() ? "an empty file" : unknown_head;
    // The first format whose probe accepts the bytes replaces the wording set above; the returned
    // format is still the one named by the extension.
    for (const ImportFormat& f : import_formats())
        if (f.probe(head)) {
            *found = std::string("the first bytes of a ") + f.name;
            break;
        }
    return named;
}

const ImportFormat* find_import_format(const std::string& path, std::string* error)
{
    std::string head;
    if (!read_head(path, &head)) {
        *error = path + ": expected a readable file, found none";
        return nullptr;
    }
    const std::string e = extension(path);
    const ImportFormat* named = nullptr;
    for (const ImportFormat& f : import_formats())
        if (has_extension(f, e)) {
            // Kept only for the error message, should no probe accept the bytes.
            named = &f;
            if (f.probe(head)) return &f;
        }
    // The extension did not settle it, so content alone decides: a legacy VTK file saved as
    // "a.vtu" is still found here.
    for (const ImportFormat& f : import_formats())
        if (f.probe(head)) return &f;
    const std::string found = head.empty() ? "an empty file" : unknown_head;
    if (named)
        *error = path + ": expected a " + named->name + " (as its extension says), found " + found;
    else
        *error = path + ": expected one of " + format_list() + ", found " + found;
    return nullptr;
}

bool read_import(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error)
{
    const ImportFormat* f = find_import_format(path, error);
    if (!f) return false;
    if (!f->front_end) {
        *error = path + ": a " + f->name + " converts through its own conversion, not into a mesh";
        return false;
    }
    const ImportReader read = reader_of(*f, path, error);
    return read && read(path, options, mesh, error);
}

bool convert_file(const ImportJob& job, std::string* summary, std::string* error)
{
    const ImportFormat* f = find_import_format(job.path, error);
    if (!f) return false;
    // A converter gets the job as it came, job.files included; the local output set serves reader
    // formats only.
    if (f->convert) return f->convert(job, summary, error);
    OutputSet files;
    ImportJob into = job;
    into.files = &files;
    // commit_all runs only when convert_as succeeded, so a failure halfway through the steps
    // commits nothing.
    return convert_as(*f, into, false, summary, error) && files.commit_all(error);
}

bool convert_as(const ImportFormat& f, const ImportJob& job, bool series_as_steps, std::string* summary,
                std::string* error)
{
    if (f.convert) return f.convert(job, summary, error);
    // Only formats with their own converter get past the line above with an increment; for the
    // others it is refused rather than ignored.
    if (job.options.increment > 0) {
        *error = job.path + ": --increment counts the increments of a CalculiX step; a " + f.name +
                 " has steps (--step K)";
        return false;
    }
    const ImportReader read = reader_of(f, job.path, error);
    if (!read) return false;
    const AllCoresForParts all_cores_for_parts;
    if (job.progress) job.progress("reading " + job.path);
    ImportOptions options = job.options;
    // The length of the series is not known before the read, so all steps are asked for first and
    // the option is settled from the mesh afterwards.
    if (series_as_steps) options.all_steps = true;
    ImportMesh mesh;
    if (!read(job.path, options, &mesh, error)) return false;
    if (mesh.source.empty()) mesh.source = job.path;
    if (mesh.format.empty()) mesh.format = f.name;
    // A single step turns all_steps off, which gives one post file without a step number; two or
    // more keep it on. The mesh's own step count stands in when the reader gave no series length.
    if (series_as_steps)
        options.all_steps = (mesh.series_steps > 0 ? mesh.series_steps : static_cast<int>(mesh.steps.size())) > 1;
    if (job.progress) job.progress("converting and writing " + job.output + " and its post files");
    return convert_import(mesh, options, job.output, job.program, job.files, summary, error);
}

std::string default_output(const std::string& path)
{
    const std::string e = extension(path);
    // Lowering the case keeps the length, so cutting that many characters fits the original
    // spelling: "run.v2.VTU" becomes "run.v2", and a path without an extension is returned whole.
    return path.substr(0, path.size() - e.size());
}
