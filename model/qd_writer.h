// Writing the viewer's input and post files, and any other large output of
// the tools: buffered, formatted as std::to_chars formats (doubles from the
// shortest digits of fmt's Dragonbox), and written whole or not at all.
//
// A FileWriter fills a temporary file beside its target. An OutputSet holds
// every file of one run and renames them over their targets only when all of
// them are complete, so a failure (full disk, a bad value found late) leaves
// none of them behind and no old file changed.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/qd_sections.h"
#include "model/safe_write.h"

// The decimal text of a row number, counted up in place from one row to the
// next: far cheaper than formatting every row's number afresh.
class RowNumber {
public:
    explicit RowNumber(std::size_t first);
    void next()
    {
        int k = length_ - 1;
        while (k >= 0 && digits_[k] == '9') digits_[k--] = '0';
        if (k >= 0) {
            ++digits_[k];
        } else {  // 99...9 becomes 100...0
            digits_[0] = '1';
            digits_[length_++] = '0';
        }
    }

private:
    friend class FileWriter;
    char digits_[24] = {};
    int length_ = 0;
};

class FileWriter {
public:
    explicit FileWriter(const std::string& path);
    // A writer that keeps everything in memory, for parts of a file that are
    // formatted in parallel and then appended in order.
    FileWriter();
    // A whole file made in memory only under the name `path` (a model
    // converted for the viewer, read from there instead of from disk): the
    // text of what is written as text (title and counts, JOB.ids), and the
    // sections of the viewer's files as their values (sections()).
    struct in_memory_t {};
    FileWriter(in_memory_t, const std::string& path);
    // Where the section writers below put their values instead of text; null for a writer of text.
    QdSections* sections() { return sections_.get(); }
    std::shared_ptr<QdSections> take_sections() { return std::move(sections_); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return file_.path(); }

    void text(std::string_view s);
    void ch(char c)
    {
        reserve(1);
        buffer_[used_++] = c;
    }
    void integer(long long v);
    // The row number's text followed by a blank.
    void row_number(const RowNumber& n)
    {
        reserve(sizeof n.digits_ + 1);
        std::memcpy(buffer_.data() + used_, n.digits_, sizeof n.digits_);
        used_ += static_cast<std::size_t>(n.length_);
        buffer_[used_++] = ' ';
    }
    // Shortest text that reads back as exactly v, byte for byte what
    // std::to_chars(first, last, v) writes ("0" for both zeros).
    void real(double v);
    void bytes(const void* data, std::size_t n);
    // Appends all that a memory writer holds, and empties it.
    void append(FileWriter& part);
    // A memory writer's text so far, and emptying it while keeping its buffer.
    std::string_view held() const { return {buffer_.data(), used_}; }
    void clear() { used_ = 0; }

    // Several threads writing their parts of one file at known offsets
    // (write_rows_side_by_side): begin_parts() writes out what is buffered
    // and gives the offset where the parts start; write_part() is safe on
    // threads at once for disjoint ranges; end_parts() takes the end of the
    // parts, and the first error of any part, as the file's own.
    std::size_t begin_parts();
    bool write_part(std::size_t offset, std::string_view bytes, std::string* error)
    {
        return file_.write_at(offset, bytes, error);
    }
    void end_parts(std::size_t end, const std::string& error);
    bool in_memory() const { return memory_; }
    // A whole file in memory, complete: its descriptor, now the caller's (-1 after a failed write).
    int take_fd();

    // Writes out what is buffered; the target is not touched yet.
    bool finish();
    // Renames the complete temporary file over the target.
    bool commit();
    // Drops the temporary file.
    void discard() { file_.discard(); }

private:
    static constexpr std::size_t capacity = std::size_t{1} << 22;
    static constexpr std::size_t first_size = std::size_t{1} << 12;
    void reserve(std::size_t n)
    {
        if (used_ + n > buffer_.size()) reserve_slow(n);
    }
    void reserve_slow(std::size_t n);
    void flush();

    AtomicFile file_;
    bool memory_ = false;
    std::shared_ptr<QdSections> sections_;  // a file held in memory: its sections' values
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::string error_;
};

// All files of one run: commit_all() renames them only when every one is complete.
// A set made in_memory keeps its files in memory; take_files() hands them out.
class OutputSet {
public:
    OutputSet() = default;
    explicit OutputSet(bool in_memory) : memory_(in_memory) {}
    FileWriter& add(const std::string& path);
    bool in_memory() const { return memory_; }
    // The files of a set kept in memory, each its name, its descriptor
    // (the caller's to close) and its sections' values (null for a file
    // with none); the set is empty afterwards.
    std::vector<HeldFile> take_files();
    // True when every file is written and in place; otherwise none is, and
    // *error says why.
    bool commit_all(std::string* error);
    // The first problem of any file so far (empty while all is well).
    std::string first_error() const;

private:
    std::vector<std::unique_ptr<FileWriter>> files_;
    bool memory_ = false;  // the files stay in memory: nothing is written to disk
};

// The sections of the viewer's files. Entry k of a list is nodes[k] followed
// by values[width * k] ... values[width * k + width - 1].
struct QdCounts {
    int elements = 0, nodes = 0, materials = 0, modes = 0, theory = 1;
};

void write_title_and_counts(FileWriter& f, std::string_view title, const QdCounts& counts);
void write_materials(FileWriter& f, const std::vector<double>& props);  // 3 per material
void write_connectivity(FileWriter& f, const std::vector<int>& connectivity, const std::vector<int>& element_material);
void write_coordinates(FileWriter& f, const char* header, const std::vector<double>& coords);
void write_value_list(FileWriter& f, const char* header, const std::vector<int>& nodes,
                      const std::vector<double>& values, int width);
// A list of every node n with values[stride * n + first ...].
void write_node_results(FileWriter& f, const char* header, std::size_t node_count, const double* values, int stride,
                        int first, int width);

// The rows [begin, end) of those sections, without header or terminator.
void connectivity_rows(FileWriter& f, const std::vector<int>& connectivity, const std::vector<int>& element_material,
                       std::size_t begin, std::size_t end);
void coordinate_rows(FileWriter& f, const std::vector<double>& coords, std::size_t begin, std::size_t end);
void node_result_rows(FileWriter& f, const double* values, int stride, int first, int width, std::size_t begin,
                      std::size_t end);

// Writes rows 0 to count - 1 into f in order, formatted by rows(part, begin,
// end) in chunks on `threads` threads side by side (one thread: directly).
// A large file is formatted at the speed of all cores, in a few megabytes
// of memory; each thread writes its chunks into the file itself, at the
// offset the chunks before them end, since filling the page cache costs
// about as much as the formatting (the write is spread over the cores too).
using RowFormatter = std::function<void(FileWriter& part, std::size_t begin, std::size_t end)>;
void write_rows_side_by_side(FileWriter& f, std::size_t count, int threads, const RowFormatter& rows);

// Section headers shared by every writer of the viewer's files.
namespace qd_headers {
inline constexpr const char* materials = "materials: number, Emod, nu, density";
inline constexpr const char* connectivity = "connectivity: element, four nodes counter-clockwise, material";
inline constexpr const char* coordinates = "coordinates: node, x, y";
inline constexpr const char* deformed = "deformed coordinates: node, x, y";
inline constexpr const char* prescribed_x = "prescribed x displacements: node, value (ends with -1)";
inline constexpr const char* prescribed_y = "prescribed y displacements: node, value (ends with -1)";
inline constexpr const char* displacement_x = "x displacements: node, value (ends with -1)";
inline constexpr const char* displacement_y = "y displacements: node, value (ends with -1)";
inline constexpr const char* forces = "forces: node, force x, force y (ends with -1)";
inline constexpr const char* stresses = "nodal stresses: node, xx, yy, xy (ends with -1)";
inline constexpr const char* principal_stresses = "principal stresses: node, I, II (ends with -1)";
inline constexpr const char* strains = "nodal strains: node, xx, yy, xy (ends with -1)";
inline constexpr const char* principal_strains = "principal strains: node, I, II (ends with -1)";
}  // namespace qd_headers

// The result sections of a post file after its forces: nodal stresses,
// principal stresses, strains, principal strains (5 values per node each).
void write_post_results(FileWriter& f, std::size_t node_count, const std::vector<double>& stress,
                        const std::vector<double>& strain);

// Name of the post file of a mode: NAME.oqd for mode 0, NAME.mod-K.oqd else
// (the name the viewer builds from the input file's name and the mode asked).
std::string post_file_name(const std::string& input_name, int mode);

// Threads that format the sections of a mesh of `nodes` nodes side by side:
// one per core for a large mesh, 1 (formatted directly) for a small one.
int format_threads(std::size_t nodes);

// The title, counts, materials, connectivity and coordinates of an input or
// post file, each large section formatted side by side.
void write_mesh_sections(FileWriter& f, std::string_view title, const QdCounts& counts, const std::vector<double>& props,
                         const std::vector<int>& connectivity, const std::vector<int>& element_material,
                         const std::vector<double>& coords, const char* coordinate_header);
// The same from arrays a writer in memory keeps as they are, shared with
// the caller and the model's other files, instead of copies of them.
void write_mesh_sections(FileWriter& f, std::string_view title, const QdCounts& counts, const std::vector<double>& props,
                         const HeldArray<int>& connectivity, const HeldArray<int>& element_material,
                         const HeldArray<double>& coords, const char* coordinate_header);
// A list of every one of n nodes with values[stride * node + first ...],
// header and terminator included, formatted side by side.
void write_node_result_section(FileWriter& f, const char* header, std::size_t n, const double* values, int stride,
                               int first, int width);
// The same from an array of n * stride values that a writer in memory keeps,
// strided as it is, instead of a copy.
void write_node_result_section(FileWriter& f, const char* header, std::size_t n,
                               const std::shared_ptr<const double[]>& values, int stride, int first, int width);

// Principal values I >= II of the symmetric 2 x 2 tensor (xx, yy; xy).
void principal_values(double xx, double yy, double xy, double& first, double& second);
