/*
 * Turns the numbers described by an XDMF DataItem node into a flat vector, whether they stand
 * inline in the XML or in an HDF5 dataset. The two read overloads share one template, which takes
 * the expected count from Dimensions, then parses the node's text or splits it into file and
 * dataset names. HDF5 files are opened on first use and stay in files_ until the HeavyFiles object
 * is destroyed, so later items naming the same file reuse the handle. Failures return false, or -1
 * from open_file, with a message that starts with the XDMF path and the node's line.
 */
#include "xdmf/xdmf_data.h"

#include <hdf5.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

std::string trimmed(const std::string& text) {
    const char* blank = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// libxml2 returns an allocated copy, which is freed here once the string holds its own; a null
// result becomes an empty string.
std::string content(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

std::string plural(std::int64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// One number of an inline item: the whole token, in the type asked for.
bool parse_number(const char* token, double* value) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    *value = std::strtod(token, &end);
    return end != token && *end == '\0' && errno != ERANGE;
}

bool parse_number(const char* token, std::int64_t* value) {
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(token, &end, 10);
    *value = parsed;
    // The whole token must be consumed: "12" passes, while "12.0" stops at the point and fails, as
    // does a value beyond 64 bits.
    return end != token && *end == '\0' && errno != ERANGE;
}

}  // namespace

// A missing attribute and an empty one both come back as "", so callers cannot tell them apart.
std::string xml_attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

HeavyFiles::HeavyFiles(std::string xdmf_path) : xdmf_path_(std::move(xdmf_path)) {}

HeavyFiles::~HeavyFiles() {
    for (const auto& [name, file] : files_) H5Fclose(file);
}

std::string HeavyFiles::where(const xmlNode* node) const {
    return xdmf_path_ + ":" + std::to_string(xmlGetLineNo(node));
}

// On success dims holds at least one entry and each is 1 or more; read_any relies on that when it
// divides by them.
bool HeavyFiles::dimensions(const xmlNode* item, std::vector<std::int64_t>* dims, std::string* error) const {
    const std::string text = xml_attribute(item, "Dimensions");
    dims->clear();
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
        // The last token has no blank after it, so npos is cut to the text's length. For "4 3" the
        // tokens span 0 to 1 and 2 to 3.
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        std::int64_t n = 0;
        if (!parse_number(text.substr(at, end - at).c_str(), &n) || n < 1) {
            *error = where(item) + ": DataItem: expected Dimensions of positive whole numbers, found \"" + text + "\"";
            return false;
        }
        dims->push_back(n);
        at = end;
    }
    if (dims->empty()) {
        *error = where(item) + ": DataItem: expected a Dimensions attribute, found none";
        return false;
    }
    return true;
}

// The returned handle belongs to files_ and callers must not close it. The key is the name as the
// item writes it, not the resolved path, and failed opens are not remembered.
std::int64_t HeavyFiles::open_file(const std::string& name, const xmlNode* item, std::string* error) {
    if (auto found = files_.find(name); found != files_.end()) return found->second;
    std::string full = name;
    if (!name.empty() && name[0] != '/') {
        const std::size_t slash = xdmf_path_.rfind('/');
        // Relative names are resolved against the XDMF file's directory: "out/run.xdmf" with
        // "run.h5" gives "out/run.h5". Without a slash in the XDMF path the name stays relative to
        // the working directory.
        if (slash != std::string::npos) full = xdmf_path_.substr(0, slash + 1) + name;
    }
    if (access(full.c_str(), R_OK) != 0) {
        *error = where(item) + ": cannot open the HDF5 file " + full + " that the DataItem names: " + std::strerror(errno);
        return -1;
    }
    const hid_t file = H5Fopen(full.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0) {
        *error = where(item) + ": expected an HDF5 file in " + full + ", found a file HDF5 cannot open (truncated or of another kind)";
        return -1;
    }
    files_[name] = file;
    return file;
}

// After a failure the contents of values are not to be used: an inline item may have filled part
// of it, and other errors may leave the old contents.
template <typename T>
bool HeavyFiles::read_any(const xmlNode* item, std::vector<T>* values, std::string* error) {
    std::vector<std::int64_t> dims;
    if (!dimensions(item, &dims, error)) return false;
    std::int64_t count = 1;
    for (std::int64_t d : dims) {
        // Tested before multiplying, since signed overflow is undefined. Dimensions "4 3" gives a
        // count of 12.
        if (count > std::numeric_limits<std::int64_t>::max() / d) {
            *error = where(item) + ": DataItem: Dimensions too large";
            return false;
        }
        count *= d;
    }
    const std::string format = xml_attribute(item, "Format");
    const std::string item_type = xml_attribute(item, "ItemType");
    if (!item_type.empty() && item_type != "Uniform") {
        *error = where(item) + ": DataItem: expected ItemType Uniform, found " + item_type;
        return false;
    }
    const std::string text = trimmed(content(item));
    if (format.empty() || format == "XML") {
        // Inline numbers, separated by white space.
        values->clear();
        // The reservation is capped at 1,048,576 entries so that a huge Dimensions does not claim
        // memory before any numbers are seen; the vector still grows past that.
        values->reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
        std::size_t at = 0;
        while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
            const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
            const std::string token = text.substr(at, end - at);
            T value{};
            if (!parse_number(token.c_str(), &value)) {
                *error = where(item) + ": DataItem: expected " +
                         (std::is_integral_v<T> ? "a whole number" : "a number") + ", found \"" + token.substr(0, 40) + "\"";
                return false;
            }
            // Checked before the push, so parsing stops at the first surplus number.
            if (static_cast<std::int64_t>(values->size()) == count) {
                *error = where(item) + ": DataItem: expected " + plural(count, "value") + " (Dimensions), found more";
                return false;
            }
            values->push_back(value);
            at = end;
        }
        if (static_cast<std::int64_t>(values->size()) != count) {
            *error = where(item) + ": DataItem: expected " + plural(count, "value") + " (Dimensions), found " +
                     std::to_string(values->size());
            return false;
        }
        return true;
    }
    if (format != "HDF") {
        *error = where(item) + ": DataItem: expected Format XML or HDF, found " + format;
        return false;
    }
    // The first colon splits the text: "run.h5:/mesh/xyz" gives file "run.h5" and dataset
    // "/mesh/xyz". The text was trimmed earlier, so surrounding line breaks do not end up in
    // either name.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        *error = where(item) + ": DataItem: expected FILE.h5:/DATASET, found \"" + text.substr(0, 200) + "\"";
        return false;
    }
    const std::string file_name = text.substr(0, colon), dataset_name = text.substr(colon + 1);
    const hid_t file = open_file(file_name, item, error);
    if (file < 0) return false;
    const std::string named = file_name + ":" + dataset_name;
    // Zero means no such link and a negative value means the lookup itself failed; both are
    // reported as a missing dataset.
    if (H5Lexists(file, dataset_name.c_str(), H5P_DEFAULT) <= 0) {
        *error = where(item) + ": expected the dataset " + named + ", found no such dataset";
        return false;
    }
    const hid_t dataset = H5Dopen2(file, dataset_name.c_str(), H5P_DEFAULT);
    if (dataset < 0) {
        *error = where(item) + ": expected the dataset " + named + ", found something else of that name";
        return false;
    }
    const hid_t space = H5Dget_space(dataset);
    const hid_t type = H5Dget_type(dataset);
    const H5T_class_t type_class = H5Tget_class(type);
    // Only the total is compared, not the shape, so a flat dataset of 12 values satisfies
    // Dimensions "4 3".
    const hssize_t stored = H5Sget_simple_extent_npoints(space);
    // From here on errors set the message and fall through instead of returning, so that the three
    // handles below are closed on each path.
    bool ok = false;
    if (type_class != H5T_INTEGER && type_class != H5T_FLOAT) {
        *error = where(item) + ": " + named + ": expected numbers, found another kind of data";
    } else if (stored != count) {
        *error = where(item) + ": " + named + ": expected " + plural(count, "value") + " (Dimensions), found " +
                 std::to_string(stored);
    } else {
        values->resize(static_cast<std::size_t>(count));
        // The memory type must match T, because H5Dread writes straight into the vector's buffer;
        // HDF5 converts from the stored width and byte order.
        const hid_t memory = std::is_integral_v<T> ? H5T_NATIVE_INT64 : H5T_NATIVE_DOUBLE;
        ok = H5Dread(dataset, memory, H5S_ALL, H5S_ALL, H5P_DEFAULT, values->data()) >= 0;
        if (!ok)
            *error = where(item) + ": " + named + ": HDF5 could not read the values (truncated file?)";
    }
    H5Tclose(type);
    H5Sclose(space);
    H5Dclose(dataset);
    return ok;
}

bool HeavyFiles::read(const xmlNode* item, std::vector<double>* values, std::string* error) {
    return read_any(item, values, error);
}

bool HeavyFiles::read(const xmlNode* item, std::vector<std::int64_t>* values, std::string* error) {
    return read_any(item, values, error);
}
