// Helpers of the CalculiX tests that run the real ccx on decks written by
// make_deck.py and read back what ccx and ccx2qd wrote.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace ccxtest {

namespace fs = std::filesystem;
using testsupport::read_file;

inline int run(const std::string& command, std::string* out = nullptr)
{
    const std::string log = "command-output.txt";
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    if (out) *out = read_file(log);
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

inline const std::string ccx2qd = CCX2QD_BINARY;

// Writes JOB.inp (and its included files) with make_deck.py and solves it.
inline void make_and_solve(const std::string& args, const std::string& job = "job")
{
    std::string out;
    ASSERT_EQ(run("python3 " + std::string(TELDRA_SOURCE_DIR) + "/tests/ccx/make_deck.py " + args + " " + job, &out), 0)
        << out;
    ASSERT_EQ(run("ccx -i " + job, &out), 0) << out;
    ASSERT_TRUE(fs::exists(job + ".frd")) << out;
}

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

inline double field(const std::string& line, std::size_t k) { return std::strtod(line.substr(13 + 12 * k, 12).c_str(), nullptr); }

// What the test needs of an ASCII .frd: coordinates, element nodes and the
// last set's DISP, STRESS and TOSTRAIN per node id.
struct Frd {
    std::map<int, std::vector<double>> coords;
    std::map<int, std::vector<int>> elements;
    std::map<std::string, std::map<int, std::vector<double>>> blocks;
};

inline Frd read_frd(const std::string& path)
{
    Frd f;
    const std::vector<std::string> lines = lines_of(read_file(path));
    std::string block;
    int element = 0;
    for (const std::string& l : lines) {
        if (l.rfind("    2C", 0) == 0) block = "nodes";
        if (l.rfind("    3C", 0) == 0) block = "elements";
        if (l.rfind(" -4  ", 0) == 0) {
            std::istringstream in(l.substr(4));
            in >> block;
            f.blocks[block].clear();
        }
        if (l.rfind(" -1", 0) == 0) {
            const int id = std::stoi(l.substr(3, 10));
            if (block == "nodes") {
                f.coords[id] = {field(l, 0), field(l, 1)};
            } else if (block == "elements") {
                element = id;
            } else {
                std::vector<double>& v = f.blocks[block][id];
                for (std::size_t k = 0; 13 + 12 * (k + 1) <= l.size(); ++k) v.push_back(field(l, k));
            }
        }
        if (l.rfind(" -2", 0) == 0 && block == "elements") {
            std::istringstream in(l.substr(3));
            for (int n; in >> n;) f.elements[element].push_back(n);
        }
    }
    return f;
}

// The sections of a viewer file: the counts, the connectivity, the
// coordinates and each node list, by the first word of their header.
struct Qd {
    std::vector<int> counts;
    std::vector<std::vector<int>> quads;
    std::vector<std::vector<double>> coords;
    std::map<std::string, std::vector<std::vector<double>>> lists;  // by header up to its colon: "x displacements", ...
};

inline Qd read_qd(const std::string& path)
{
    Qd q;
    const std::vector<std::string> lines = lines_of(read_file(path));
    std::istringstream counts(lines.at(1));
    for (int c; counts >> c;) q.counts.push_back(c);
    std::string section;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) continue;
        if (!(std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-')) {
            section = l.substr(0, l.find(':'));
            continue;
        }
        std::istringstream in(l);
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        if (v.empty() || v[0] < 0) continue;
        if (section == "connectivity")
            q.quads.push_back({static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4])});
        else if (section == "coordinates" || section == "deformed coordinates")
            q.coords.push_back({v[1], v[2]});
        else if (section != "materials")
            q.lists[section].push_back(v);
    }
    return q;
}

// The *NODE PRINT tables of displacements in JOB.dat, in the order ccx
// printed them (each increment of a static step; a buckling step's state
// under its load, then each mode): the time of the title and id -> ux, uy.
struct DatTable {
    double time = 0;
    std::map<int, std::vector<double>> u;
};

inline std::vector<DatTable> dat_displacements(const std::string& path)
{
    std::vector<DatTable> tables;
    bool in_table = false;
    const std::string title = "displacements (vx,vy,vz) for set ";
    for (const std::string& l : lines_of(read_file(path))) {
        if (l.find(title) != std::string::npos) {
            tables.emplace_back();
            tables.back().time = std::stod(l.substr(l.find("time") + 4));
            in_table = true;
            continue;
        }
        std::istringstream in(l);
        int id;
        double ux, uy;
        if (in_table && (in >> id >> ux >> uy))
            tables.back().u[id] = {ux, uy};
        else if (l.find_first_not_of(' ') != std::string::npos)
            in_table = false;
    }
    return tables;
}

// The factors of the printout's buckling factor table, mode by mode.
inline std::vector<double> buckling_factors(const std::string& dat)
{
    std::vector<double> factors;
    bool table = false;
    for (const std::string& l : lines_of(read_file(dat))) {
        if (l.find("B U C K L I N G   F A C T O R") != std::string::npos) table = true;
        if (l.find("displacements") != std::string::npos || l.find("E I G E N V A L U E") != std::string::npos)
            table = false;
        std::istringstream in(l);
        int mode;
        double factor;
        if (table && (in >> mode >> factor)) factors.push_back(factor);
    }
    return factors;
}

// JOB.ids: viewer node index -> CalculiX id (0 for an added node), element index -> id.
struct Ids {
    std::vector<int> nodes, elements;
};

inline Ids read_ids(const std::string& path)
{
    Ids ids;
    std::vector<int>* into = nullptr;
    for (const std::string& l : lines_of(read_file(path))) {
        if (l.rfind("nodes ", 0) == 0) into = &ids.nodes;
        if (l.rfind("elements ", 0) == 0) into = &ids.elements;
        if (into == nullptr || !std::isdigit(static_cast<unsigned char>(l[0]))) continue;
        const std::string id = l.substr(l.find(' ') + 1);
        into->push_back(id == "-" ? 0 : std::stoi(id));
    }
    return ids;
}

}  // namespace ccxtest
