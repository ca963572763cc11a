// The values of one XDMF DataItem: inline (Format="XML") or in an HDF5 file
// (Format="HDF", "file.h5:/dataset", the file named relative to the .xdmf).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <libxml/tree.h>

// The HDF5 files one .xdmf names, each opened once.
class HeavyFiles {
public:
    explicit HeavyFiles(std::string xdmf_path);
    ~HeavyFiles();
    HeavyFiles(const HeavyFiles&) = delete;
    HeavyFiles& operator=(const HeavyFiles&) = delete;

    // The item's dimensions, from its Dimensions attribute (at least one,
    // each positive); false with a message naming the line.
    bool dimensions(const xmlNode* item, std::vector<std::int64_t>* dims, std::string* error) const;
    // The item's values, as many as its dimensions say, converted by the
    // library from what the file stores: every digit of a double kept.
    bool read(const xmlNode* item, std::vector<double>* values, std::string* error);
    bool read(const xmlNode* item, std::vector<std::int64_t>* values, std::string* error);

    // "FILE.xdmf:LINE" for messages.
    std::string where(const xmlNode* node) const;

private:
    template <typename T>
    bool read_any(const xmlNode* item, std::vector<T>* values, std::string* error);
    std::int64_t open_file(const std::string& name, const xmlNode* item, std::string* error);

    std::string xdmf_path_;                     // the .xdmf, for messages and relative names
    std::map<std::string, std::int64_t> files_; // HDF5 file name -> open file handle
};

// The value of an attribute of `node`, or "" when it has none.
std::string xml_attribute(const xmlNode* node, const char* name);
