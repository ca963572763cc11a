/*
 * Reads CalculiX result files in two stages. The indexer walks the bytes once, checks the record
 * structure and notes where the node block and the result blocks lie, without parsing coordinates
 * or result values. The block reader and the coordinate check then parse one block each from those
 * offsets, so they need a file that was indexed successfully. Both can split long blocks over
 * threads; for text, a split pass that meets anything unusual is repeated in one pass, which can
 * name the exact line.
 */
#include "ccx/ccx_frd.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "model/cores.h"
#include "model/data_file.h"

namespace {

// Text records have fixed columns: three for the record mark, then the node number, then up to six
// values of 12 characters. With a node number 10 wide, value k starts at offset 13 + 12k, so the
// second one is at 25.
constexpr int value_width = 12;
constexpr int values_per_line = 6;

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Offsets count from 0 here, while the messages count columns from 1. A short line gives a
// shortened or empty field instead of an exception from substr, and the parsers then refuse it.
std::string_view columns(std::string_view line, std::size_t from, std::size_t width)
{
    if (from >= line.size()) return {};
    return line.substr(from, width);
}

// The whole trimmed field must be the number, so "12x" fails, and so does "+12", because
// from_chars takes no plus sign. *v may have been changed even when the result is false.
bool parse_int(std::string_view s, long long* v)
{
    s = trim(s);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The table ends at 1e22 because that is the last power of ten a double holds exactly: 5^22 still
// fits in 53 bits, 5^23 does not.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The E12.5 field that ccx writes (" -1.23456E-03"), read without the
// general conversion: six digits and a power of ten up to 22 are exact
// doubles, so one multiplication or division rounds as from_chars does.
// *unit (when asked for) is the value of one unit of its last digit.
bool parse_e12(std::string_view s, double* v, double* unit = nullptr)
{
    // False here only means that the field has another form or a power out of range; *v and *unit
    // are then untouched and the caller falls back on the general parser.
    if (s.size() != 12) return false;
    const char* c = s.data();
    if ((c[0] != ' ' && c[0] != '-') || c[2] != '.' || c[8] != 'E' || (c[9] != '+' && c[9] != '-')) return false;
    long long mantissa = 0;
    for (int i : {1, 3, 4, 5, 6, 7}) {
        if (c[i] < '0' || c[i] > '9') return false;
        mantissa = mantissa * 10 + (c[i] - '0');
    }
    if (c[10] < '0' || c[10] > '9' || c[11] < '0' || c[11] > '9') return false;
    int exponent = (c[10] - '0') * 10 + (c[11] - '0');
    // The six digits were gathered as a whole number, hence the 5 taken off. "-1.23456E-03" gives
    // 123456 and exponent -8, so the value is -(123456 / 1e8) and the unit is 1e-8. Printed
    // exponents from -17 to +27 stay within the table.
    exponent = (c[9] == '-' ? -exponent : exponent) - 5;
    if (exponent > 22 || exponent < -22) return false;
    const double m = static_cast<double>(mantissa);
    // Dividing by an exact power rounds once; multiplying by 1e-8, which is itself rounded, would
    // round twice and could miss the nearest double.
    const double value = exponent >= 0 ? m * exact_powers[exponent] : m / exact_powers[-exponent];
    *v = c[0] == '-' ? -value : value;
    if (unit) *unit = exponent >= 0 ? exact_powers[exponent] : 1 / exact_powers[-exponent];
    return true;
}

// Takes the fast path first and any other notation from_chars knows after it, such as a
// three-digit exponent. from_chars also accepts "inf" and "nan", which is why the result must be
// finite.
bool parse_value(std::string_view s, double* v)
{
    if (parse_e12(s, v)) return true;
    s = trim(s);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(*v);
}

// Whitespace-separated words of a line.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string shown(std::string_view line)
{
    line = trim(line);
    return line.empty() ? std::string("an empty line") : quote_word(line);
}

// Lines of the file with their numbers.
class Lines {
public:
    explicit Lines(std::string_view bytes) : bytes_(bytes) {}
    bool next(std::string_view* line)
    {
        // A newline at the very end of the bytes does not give a further empty line, so the line
        // count is that of the text lines.
        if (pos_ >= bytes_.size()) return false;
        const void* nl = std::memchr(bytes_.data() + pos_, '\n', bytes_.size() - pos_);
        const std::size_t stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes_.data()) : bytes_.size();
        *line = bytes_.substr(pos_, stop - pos_);
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        // After a last line without a newline this is one past the end; pos() clamps it, so
        // offsets taken from it stay inside the bytes.
        pos_ = stop + 1;
        ++number_;
        return true;
    }
    int number() const { return number_; }
    std::size_t pos() const { return std::min(pos_, bytes_.size()); }
    std::size_t left() const { return bytes_.size() - pos(); }
    // The line number stays as it is, because newline bytes inside binary data are not lines.
    // Numbers after a binary block therefore count text lines only.
    void skip(std::size_t n) { pos_ = pos() + n; }  // over binary records: n <= left()

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

bool starts(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Little-endian numbers of binary records.
std::uint32_t le32(const char* p)
{
    // Put together byte by byte, so p needs no alignment and the host's byte order does not
    // matter. Four bytes must be readable at p.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

// Any size other than 4 is read as an 8-byte double; block_format sets only 4 or 8 for binary
// blocks.
double le_value(const char* p, int bytes)
{
    if (bytes == 4) return static_cast<double>(std::bit_cast<float>(le32(p)));
    const std::uint64_t bits = le32(p) | (std::uint64_t{le32(p + 4)} << 32);
    return std::bit_cast<double>(bits);
}

// Nodes of an element record by its .frd type (1 to 12).
int element_type_nodes(std::uint32_t type)
{
    // Entry 0 is a filler so that the type is the index: type 1 has 8 nodes, type 7 has 3. A
    // result of 0 tells the caller that the type is unknown, and with it the record's length.
    static const int nodes[] = {0, 8, 6, 4, 20, 15, 10, 3, 6, 4, 8, 2, 3};
    return type >= 1 && type <= 12 ? nodes[type] : 0;
}

// Parts for reading a text block side by side: one per thread when it is
// long enough to gain from it.
std::size_t text_parts(std::string_view records, int threads)
{
    // Text shorter than 1 MiB, or a single thread, gives one part, which the callers read in one
    // plain pass.
    return threads > 1 && records.size() >= (std::size_t{1} << 20) ? static_cast<std::size_t>(threads) : 1;
}

// Where text records are cut into `parts`: at the start of a -1 record (a
// -2 line continues the record before it); cut[p] to cut[p + 1] is part p.
std::vector<std::size_t> record_cuts(std::string_view records, std::size_t parts)
{
    // All cuts start at the end of the text, so the last part reaches it whatever the cuts before
    // it are.
    std::vector<std::size_t> cut(parts + 1, records.size());
    cut[0] = 0;
    for (std::size_t p = 1; p < parts; ++p) {
        // Starting no earlier than the cut before keeps the cuts ascending; with few long records
        // some parts are simply empty.
        std::size_t at = std::max(cut[p - 1], p * records.size() / parts);
        for (;;) {
            // Moves to the line after the next newline, even from a position that already is a
            // line start, and on over -2 lines. With four lines of 10 bytes and two parts the
            // search starts at 20 and cuts at 30, or at 40, the end, when the line at 30 is a -2
            // line.
            const void* nl = at < records.size() ? std::memchr(records.data() + at, '\n', records.size() - at) : nullptr;
            at = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - records.data()) + 1 : records.size();
            if (at >= records.size() || !starts(records.substr(at), " -2")) break;
        }
        cut[p] = at;
    }
    return cut;
}

// Walks the file once and fills the FrdFile, dispatching on the prefix of each record. The step,
// increment and mode from 1P records are kept as state and stamped on the result sets that follow,
// so records must be taken in file order. The FrdFile and the error string are held by reference
// and must outlive the object.
class Indexer {
public:
    Indexer(const std::string& name, std::string_view bytes, FrdFile* frd, std::string* error)
        : name_(name), lines_(bytes), frd_(*frd), error_(*error)
    {
        // Clears what an earlier file left, so the ids, sets and node line start empty. A run that
        // fails leaves the part filled so far.
        frd_ = FrdFile();
        frd_.name = name;
        frd_.bytes = bytes;
    }

    bool run()
    {
        std::string_view line;
        bool ended = false;
        while (lines_.next(&line)) {
            if (trim(line).empty()) continue;
            // Blank lines are passed over even after the end record; anything else there is an
            // error.
            if (ended) return fail("nothing after the end record 9999", shown(line));
            if (starts(line, " 9999")) {
                ended = true;
            } else if (starts(line, "    1C") || starts(line, "    1U")) {
                // model header and user lines: names and dates only
            } else if (starts(line, "    2C")) {
                if (!node_block(line)) return false;
            } else if (starts(line, "    3C")) {
                if (!element_block(line)) return false;
            } else if (starts(line, "    1P")) {
                parameter(line);
            } else if (starts(line, "  100C")) {
                if (!result_block(line)) return false;
            } else {
                return fail("a record of a CalculiX .frd (1C, 2C, 3C, 1P, 100C or 9999)", shown(line));
            }
        }
        // Stored before the checks below, so it is set even when they fail.
        frd_.lines = lines_.number();
        if (!ended)
            return fail_at(std::max(1, lines_.number()), "the end record 9999 (is the .frd cut off?)", "the end of the file");
        if (frd_.node_line == 0) return fail_at(std::max(1, lines_.number()), "a node block (2C)", "none");
        return true;
    }

private:
    bool fail_at(int line, const std::string& expected, const std::string& found)
    {
        error_ = name_ + ":" + std::to_string(line) + ": expected " + expected + ", found " + found;
        return false;
    }
    bool fail(const std::string& expected, const std::string& found) { return fail_at(lines_.number(), expected, found); }

    // The format flag at the end of a block header: 0 short, 1 long, 2
    // binary with 4-byte values, 3 binary with 8-byte values.
    bool block_format(std::string_view header, FrdBlock* block)
    {
        // The format is the header's last word, not a fixed column, because node, element and
        // result headers are laid out differently before it.
        auto w = words(header);
        long long format = -1;
        if (w.empty() || !parse_int(w.back(), &format) || format < 0 || format > 3)
            return fail("a block header ending in its format (0 to 3)", shown(header));
        block->id_width = format == 0 ? 5 : 10;
        block->value_bytes = format == 2 ? 4 : format == 3 ? 8 : 0;
        // Text blocks need no record count, as their -3 line ends them. Binary blocks have no such
        // line, so the count in the header is the only way to find their end.
        if (block->value_bytes == 0) return true;
        long long count = 0;
        if (!parse_int(columns(header, 24, 12), &count) || count < 0)
            return fail("the number of records in columns 25 to 36 of a binary block header", shown(header));
        block->records = static_cast<std::size_t>(count);
        return true;
    }

    // Binary records of `size` bytes each, `count` of them, must lie in the file.
    bool binary_room(std::size_t count, std::size_t size, const char* what)
    {
        // Divides instead of multiplying count by size, which could overflow for a huge count.
        // With 100 bytes left and records of 16, up to 6 records pass.
        if (size == 0 || count <= lines_.left() / size) return true;
        return fail(std::to_string(count) + " binary " + what + " records of " + std::to_string(size) +
                        " bytes after this header (is the .frd cut off?)",
                    "the end of the file after " + std::to_string(lines_.left()) + " bytes");
    }

    // Collects the node numbers in file order and notes the block's extent. The coordinates are
    // left for check_frd_coordinates, which needs the deck's nodes to compare them with.
    bool node_block(std::string_view header)
    {
        if (frd_.node_line != 0) return fail("one node block", "a second one");
        frd_.node_line = lines_.number();
        FrdBlock& format = frd_.node_block;
        if (!block_format(header, &format)) return false;
        format.line = frd_.node_line;
        // From here to format.end lie the records alone: without the header, and for text without
        // the closing -3 line.
        format.begin = lines_.pos();
        format.first_line = lines_.number() + 1;
        const int width = format.id_width;
        if (format.value_bytes) {
            // A node number and three coordinates: 16 bytes with 4-byte values, 28 with 8-byte
            // ones.
            const std::size_t size = 4 + 3 * static_cast<std::size_t>(format.value_bytes);
            if (!binary_room(format.records, size, "node")) return false;
            format.end = format.begin + format.records * size;
            const char* p = frd_.bytes.data() + lines_.pos();
            // Reserving after the room check keeps a wrong count in the header from asking for
            // memory the file could never fill.
            frd_.node_ids.reserve(format.records);
            for (std::size_t r = 0; r < format.records; ++r, p += size) {
                const std::uint32_t id = le32(p);
                // The number is read as unsigned, so one with the top bit set shows up as too
                // large instead of negative; the limit is the largest int.
                if (id < 1 || id > 2147483647)
                    return fail("binary node records with node numbers of 1 or more",
                                "node number " + std::to_string(id) + " in record " + std::to_string(r + 1));
                frd_.node_ids.push_back(static_cast<int>(id));
            }
            lines_.skip(format.records * size);
            return true;
        }
        std::string_view line;
        for (;;) {
            // Taken before the line is read, so that the end can be set to where the -3 line
            // starts.
            const std::size_t start = lines_.pos();
            if (!lines_.next(&line)) break;
            if (starts(line, " -3")) {
                format.end = start;
                return true;
            }
            long long id = 0;
            if (!starts(line, " -1") || !parse_int(columns(line, 3, static_cast<std::size_t>(width)), &id) || id < 1 ||
                id > 2147483647)
                return fail("a node record (-1, node number, x, y, z) or -3", shown(line));
            frd_.node_ids.push_back(static_cast<int>(id));
        }
        return fail("-3 at the end of the node block (is the .frd cut off?)", "the end of the file");
    }

    // Element records are checked for structure and passed over; nothing of them is kept, as the
    // elements come from the deck.
    bool element_block(std::string_view header)
    {
        FrdBlock format;
        if (!block_format(header, &format)) return false;
        if (!format.value_bytes) return skip_block(header, "element");
        // Each record's length follows from its type.
        for (std::size_t r = 0; r < format.records; ++r) {
            // The room is checked twice: first for the 16 bytes that hold the type, then for the
            // whole record once the type gives its length. Type 1 with 8 nodes takes 16 + 32 = 48
            // bytes.
            if (!binary_room(1, 16, "element")) return false;
            const char* p = frd_.bytes.data() + lines_.pos();
            const std::uint32_t type = le32(p + 4);
            const int nodes = element_type_nodes(type);
            if (nodes == 0)
                return fail("binary element records of types 1 to 12",
                            "type " + std::to_string(type) + " in record " + std::to_string(r + 1));
            const std::size_t size = 16 + 4 * static_cast<std::size_t>(nodes);
            if (!binary_room(1, size, "element")) return false;
            lines_.skip(size);
        }
        return true;
    }

    bool skip_block(std::string_view, const char* kind)
    {
        std::string_view line;
        while (lines_.next(&line)) {
            if (starts(line, " -3")) return true;
            if (!starts(line, " -1") && !starts(line, " -2"))
                return fail(std::string("an ") + kind + " record (-1 or -2) or -3", shown(line));
        }
        return fail(std::string("-3 at the end of the ") + kind + " block (is the .frd cut off?)", "the end of the file");
    }

    // A value holds for the result blocks after it until another record replaces it; one that
    // cannot be read leaves the previous value in force. "1PSTEP 7 2 1" sets increment 2 and step
    // 1.
    void parameter(std::string_view line)
    {
        auto w = words(line);
        long long v = 0;
        if (w.empty()) return;
        if (w[0] == "1PSTEP" && w.size() >= 4 && parse_int(w[3], &v)) step_ = static_cast<int>(v);
        if (w[0] == "1PSTEP" && w.size() >= 4 && parse_int(w[2], &v)) increment_ = static_cast<int>(v);
        if (w[0] == "1PMODE" && w.size() >= 2 && parse_int(w[1], &v)) mode_ = static_cast<int>(v);
    }

    bool result_block(std::string_view header)
    {
        // Kept now because the line number moves on while the block's records are read, and the
        // set is to point at its 100C header.
        const int header_line = lines_.number();
        double value = 0;
        long long kind = 0;
        if (!parse_value(columns(header, 12, 12), &value))
            return fail("the time or frequency in columns 13 to 24 of 100CL", shown(header));
        if (!parse_int(columns(header, 56, 2), &kind)) return fail("the analysis type in columns 57 and 58 of 100CL", shown(header));
        FrdBlock block;
        if (!block_format(header, &block)) return false;
        // The blocks of one result set repeat its 100CL record.
        const std::string key(trim(columns(header, 6, 18)));
        // A block joins the last set only when these columns, the step and the mode all agree with
        // it. Sets are thus runs of neighbouring blocks: equal values that come back after another
        // set open a new one.
        if (frd_.sets.empty() || key != set_key_ || frd_.sets.back().step != step_ || frd_.sets.back().mode != mode_) {
            FrdSet set;
            set.step = step_;
            set.increment = increment_;
            set.kind = static_cast<int>(kind);
            set.mode = mode_;
            set.value = value;
            set.line = header_line;
            frd_.sets.push_back(set);
            set_key_ = key;
        }
        std::string_view line;
        if (!lines_.next(&line)) return fail("the -4 record naming the block (is the .frd cut off?)", "the end of the file");
        auto w = words(line);
        long long count = 0;
        // The bound of 100 stops a damaged count from swallowing the rest of the file as component
        // records.
        if (w.size() < 3 || w[0] != "-4" || !parse_int(w[2], &count) || count < 1 || count > 100)
            return fail("the -4 record (name, number of components)", shown(line));
        block.name = std::string(w[1]);
        block.line = lines_.number();
        for (long long c = 0; c < count; ++c) {
            if (!lines_.next(&line)) return fail("a -5 component record (is the .frd cut off?)", "the end of the file");
            auto cw = words(line);
            if (cw.size() < 2 || cw[0] != "-5") return fail("a -5 component record", shown(line));
            // A sixth number 1 marks a component that is not stored (such as ALL).
            const bool stored = !(cw.size() >= 7 && cw[6].substr(0, 1) == "1");
            // In "-5 ALL 1 2 0 0 1 ALL" word 6 is "1", so ALL is left out. The list must match the
            // stored values one for one, because the binary record size and the number of text
            // values per node are both taken from its length.
            if (stored) block.components.emplace_back(cw[1]);
        }
        if (block.components.empty()) return fail("at least one stored component", "none");
        block.begin = lines_.pos();
        block.first_line = lines_.number() + 1;
        if (block.value_bytes) {
            // Six components in 4-byte values make records of 28 bytes; the components must be
            // known before the block's end can be computed.
            const std::size_t size = 4 + block.components.size() * static_cast<std::size_t>(block.value_bytes);
            if (!binary_room(block.records, size, (block.name + " result").c_str())) return false;
            lines_.skip(block.records * size);
            block.end = lines_.pos();
            frd_.sets.back().blocks.push_back(block);
            return true;
        }
        // Only the record marks are checked here. A number that cannot be read comes to light when
        // read_frd_block parses the block, so unused blocks cost no parsing.
        for (;;) {
            const std::size_t start = lines_.pos();
            if (!lines_.next(&line))
                return fail("-3 at the end of the " + block.name + " block (is the .frd cut off?)", "the end of the file");
            if (starts(line, " -3")) {
                block.end = start;
                break;
            }
            if (!starts(line, " -1") && !starts(line, " -2"))
                return fail("a result record (-1 or -2) or -3 in the " + block.name + " block", shown(line));
        }
        // Added only once its end is known, so a block in the list always has a full extent.
        frd_.sets.back().blocks.push_back(block);
        return true;
    }

    std::string name_;
    Lines lines_;
    FrdFile& frd_;
    std::string& error_;
    int step_ = 0, increment_ = 0, mode_ = 0;
    std::string set_key_;
};

}  // namespace

// Gives the first block of that name, or null when the set has none. The pointer is into the set's
// own list and is good only while that list is unchanged.
const FrdBlock* FrdSet::block(std::string_view name) const
{
    for (const FrdBlock& b : blocks)
        if (b.name == name) return &b;
    return nullptr;
}

bool index_frd(const std::string& name, std::string_view bytes, FrdFile* frd, std::string* error)
{
    // The indexer needs a string to write to, while the caller may pass null for error. *frd is
    // overwritten in either case.
    std::string problem;
    Indexer indexer(name, bytes, frd, &problem);
    if (indexer.run()) return true;
    if (error) *error = problem;
    return false;
}

// Stores wanted[k] of each node at out[stride * index + k], so components lie in the caller's
// order, whatever the file's order is; other places of out are left alone. The array needs stride
// * node_count values, and the ids in `nodes` must be those node_count nodes. True only when every
// node got values; after false, out may be partly written.
bool read_frd_block(const FrdFile& frd, const FrdBlock& block, const CcxIdIndex& nodes, std::size_t node_count,
                    const std::vector<std::string>& wanted, int stride, double* out, std::string* error, int threads)
{
    // Maps each stored component to its place in `wanted`, -1 for unused ones. Stored D1, D2, D3
    // with D1 and D2 wanted gives 0, 1, -1.
    std::vector<int> slot(block.components.size(), -1);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        auto it = std::find(block.components.begin(), block.components.end(), wanted[k]);
        if (it == block.components.end()) {
            if (error)
                *error = frd.name + ":" + std::to_string(block.line) + ": expected the component " + wanted[k] +
                         " in the " + block.name + " block, found none";
            return false;
        }
        slot[static_cast<std::size_t>(it - block.components.begin())] = static_cast<int>(k);
    }
    // One char per node, not vector<bool>, whose packed bits threads could not mark independently.
    std::vector<char> seen(node_count, 0);
    std::size_t seen_count = 0;
    if (block.value_bytes) {
        const std::size_t count = block.components.size(), vb = static_cast<std::size_t>(block.value_bytes);
        const std::size_t size = 4 + count * vb;
        const char* p = frd.bytes.data() + block.begin;
        for (std::size_t r = 0; r < block.records; ++r, p += size) {
            const std::uint32_t id = le32(p);
            const int index = nodes.find(id);
            if (index < 0) {
                if (error)
                    *error = frd.name + ":" + std::to_string(block.line) + ": expected nodes of the deck's elements in the binary " +
                             block.name + " block, found node " + std::to_string(id) + " in record " + std::to_string(r + 1);
                return false;
            }
            double* target = out + static_cast<std::size_t>(stride) * static_cast<std::size_t>(index);
            for (std::size_t c = 0; c < count; ++c) {
                // Unused components are skipped before the test for finite values, so a NaN in one
                // of them does not fail the block.
                if (slot[c] < 0) continue;
                const double v = le_value(p + 4 + c * vb, block.value_bytes);
                if (!std::isfinite(v)) {
                    if (error)
                        *error = frd.name + ":" + std::to_string(block.line) + ": expected a finite " + block.components[c] +
                                 " for node " + std::to_string(id) + " in the binary " + block.name + " block, found " +
                                 std::to_string(v);
                    return false;
                }
                target[slot[c]] = v;
            }
            // A node that comes twice keeps its last values but counts once, so the total can be
            // compared with node_count at the end.
            if (!seen[static_cast<std::size_t>(index)]) ++seen_count;
            seen[static_cast<std::size_t>(index)] = 1;
        }
    }
    // Empty for a binary block: the text pass below then reads nothing and succeeds, and both
    // kinds meet at the final check for missing nodes.
    const std::string_view records =
        block.value_bytes ? std::string_view() : frd.bytes.substr(block.begin, block.end - block.begin);
    const std::size_t width = static_cast<std::size_t>(block.id_width);
    const std::size_t count = block.components.size();
    // Reads the records of `part` (whole records; its first line is line
    // first_line of the file). With `seen_once`, a node met twice fails the
    // part instead of keeping its last values, so that parts read side by
    // side need no order among them.
    auto read_part = [&](std::string_view part, int first_line, bool seen_once, std::string* message) {
        Lines lines(part);
        auto problem = [&](const std::string& expected, const std::string& found) {
            if (message)
                *message = frd.name + ":" + std::to_string(first_line + lines.number() - 1) + ": expected " + expected +
                           ", found " + found;
            return false;
        };
        std::string_view line;
        while (lines.next(&line)) {
            long long id = 0;
            if (!starts(line, " -1") || !parse_int(columns(line, 3, width), &id))
                return problem("a -1 record with a node number in the " + block.name + " block", shown(line));
            const int index = nodes.find(id);
            if (index < 0)
                return problem("a node of the deck's elements in the " + block.name + " block", "node " + std::to_string(id));
            // Marked before its values are stored: side by side, one part alone writes a node's values.
            char& mark = seen[static_cast<std::size_t>(index)];
            if (seen_once) {
                // The exchange lets just one part claim a node; a second one sees the mark already
                // set and gives up before it writes. Relaxed order is enough because no other data
                // is passed through the mark. seen_count is left alone here, as the parts share it
                // without protection.
                if (std::atomic_ref<char>(mark).exchange(1, std::memory_order_relaxed)) return false;
            } else {
                if (!mark) ++seen_count;
                mark = 1;
            }
            double* target = out + static_cast<std::size_t>(stride) * static_cast<std::size_t>(index);
            std::size_t got = 0;
            for (;;) {
                // `got` runs on over the lines of a record while k starts again on each. Eight
                // components take six values from the -1 line and two from a -2 line, whose values
                // start at the same column.
                for (std::size_t k = 0; k < values_per_line && got < count; ++k, ++got) {
                    // Components the conversion does not use are only counted.
                    if (slot[got] < 0 && line.size() >= 3 + width + (k + 1) * value_width) continue;
                    // An unused component gets here only when the line is too short to hold it in
                    // full; parsing then settles whether it is really missing.
                    const std::string_view field = columns(line, 3 + width + k * value_width, value_width);
                    double v = 0;
                    if (!parse_value(field, &v))
                        return problem("value " + std::to_string(got + 1) + " of " + std::to_string(count) + " (" +
                                           block.components[got] + ") for node " + std::to_string(id),
                                       field.empty() ? std::string("the end of the line") : quote_word(trim(field)));
                    if (slot[got] >= 0) target[slot[got]] = v;
                }
                if (got == count) break;
                if (!lines.next(&line) || !starts(line, " -2"))
                    return problem("a -2 record with the further values of node " + std::to_string(id), shown(line));
            }
        }
        return true;
    };
    // A long block is cut at record starts and read side by side; anything
    // unusual in a part (a fault, a node given twice) and the block is read
    // again from its start in one pass, which keeps the last values of a
    // repeated node and names the line of a fault.
    const std::size_t parts = text_parts(records, threads);
    bool side_by_side = false;
    if (parts > 1) {
        const std::vector<std::size_t> cut = record_cuts(records, parts);
        std::vector<char> part_ok(parts, 0);
        // Each part writes its own char of part_ok, so the threads share no element. They pass no
        // message pointer and a first line of 0, because a failing part is read again below, where
        // the line is known.
        for_each_part(parts, parts, [&](std::size_t p, std::size_t, std::size_t) {
            part_ok[p] = read_part(records.substr(cut[p], cut[p + 1] - cut[p]), 0, true, nullptr);
        });
        side_by_side = std::all_of(part_ok.begin(), part_ok.end(), [](char ok) { return ok != 0; });
        if (side_by_side)
            seen_count += static_cast<std::size_t>(std::count(seen.begin(), seen.end(), char{1}));
        else
            std::fill(seen.begin(), seen.end(), 0);
    }
    if (!side_by_side && !read_part(records, block.first_line, false, error)) return false;
    if (seen_count != node_count) {
        // The counts differ, so at least one node is unmarked; the first is named by its CalculiX
        // id.
        std::size_t missing = 0;
        while (missing < node_count && seen[missing]) ++missing;
        if (error)
            *error = frd.name + ":" + std::to_string(block.line) + ": expected values of every node in the " + block.name +
                     " block, found none for node " + std::to_string(nodes.id(static_cast<int>(missing)));
        return false;
    }
    return true;
}

namespace {

// The shortest text that reads back as v.
std::string shortest(double v)
{
    // The shortest form of a double takes at most 24 characters, as in "-1.7976931348623157e+308",
    // so the buffer is large enough.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc() ? end : buf);
}

// The message for a node the .frd places elsewhere than the deck.
std::string moved_node(const FrdFile& frd, int line, int id, const double* want, const double* got, const std::string& deck,
                       const std::string& record)
{
    // The job's name without its ending is what the suggested command takes: "beam.frd" gives
    // "beam".
    std::string job = frd.name;
    if (job.size() > 4 && job.compare(job.size() - 4, 4, ".frd") == 0) job.resize(job.size() - 4);
    return frd.name + ":" + std::to_string(line) + ": expected node " + std::to_string(id) + " at x " + shortest(want[0]) +
           ", y " + shortest(want[1]) + ", where " + deck + " places it, found x " + shortest(got[0]) + ", y " +
           shortest(got[1]) + record + " (the .frd holds the results of an older version of the deck: run \"ccx -i " +
           job + "\" again)";
}

}  // namespace

// Tells whether the results belong to this deck by comparing x and y of each node record with the
// deck's, within the rounding of the file's own format. z is not compared. It visits the records
// that are there; that every node has values is for read_frd_block to check.
bool check_frd_coordinates(const FrdFile& frd, const CcxIdIndex& nodes, const double* xy, const std::string& deck,
                           std::string* error, int threads)
{
    const FrdBlock& block = frd.node_block;
    const std::size_t width = static_cast<std::size_t>(block.id_width);
    // Written as "not within" so that a NaN counts as a difference, since any comparison with it
    // is false.
    auto differs = [](double want, double got, double half) { return !(std::fabs(want - got) <= half); };
    if (block.value_bytes) {
        // Each record: a 4-byte id and x, y, z as floats or doubles.
        const std::size_t vb = static_cast<std::size_t>(block.value_bytes), size = 4 + 3 * vb;
        // A float is the double rounded to 24 bits; a double is taken to its last bits.
        const double rounding = vb == 4 ? 0x1p-24 * (1 + 1e-9) : 0x1p-51;
        // One past the last record index, so it is larger than any real find and the minimum over
        // the parts is the earliest differing record.
        const std::size_t none = block.records;
        auto first_differing = [&](std::size_t first, std::size_t last) {
            const char* p = frd.bytes.data() + block.begin + first * size;
            for (std::size_t r = first; r < last; ++r, p += size) {
                const int index = nodes.find(le32(p));
                // A node the deck lacks is returned like a moved one; the code after the search
                // tells the two apart.
                if (index < 0) return r;
                const double* want = xy + 2 * static_cast<std::size_t>(index);
                for (std::size_t c = 0; c < 2; ++c) {
                    const double got = le_value(p + 4 + c * vb, block.value_bytes);
                    if (differs(want[c], got, rounding * std::max(std::fabs(want[c]), std::fabs(got)))) return r;
                }
            }
            return none;
        };
        // Fewer than 65536 records are compared on one thread.
        const std::size_t parts = threads > 1 && block.records >= (std::size_t{1} << 16) ? static_cast<std::size_t>(threads) : 1;
        std::vector<std::size_t> found(parts, none);
        for_each_part(parts, block.records,
                      [&](std::size_t p, std::size_t first, std::size_t last) { found[p] = first_differing(first, last); });
        const std::size_t r = *std::min_element(found.begin(), found.end());
        if (r == none) return true;
        // The search returns only an index, so the record is read once more to build the message.
        const char* p = frd.bytes.data() + block.begin + r * size;
        const std::uint32_t id = le32(p);
        const int index = nodes.find(id);
        if (index < 0) {
            if (error)
                *error = frd.name + ":" + std::to_string(block.line) + ": expected a node of " + deck +
                         " in the binary node block, found node " + std::to_string(id) + " in record " + std::to_string(r + 1);
            return false;
        }
        const double got[2] = {le_value(p + 4, block.value_bytes), le_value(p + 4 + vb, block.value_bytes)};
        if (error)
            *error = moved_node(frd, block.line, static_cast<int>(id), xy + 2 * static_cast<std::size_t>(index), got, deck,
                                " in binary node record " + std::to_string(r + 1));
        return false;
    }
    // Reads the records of `part` (whole records; its first line is line
    // first_line of the file); false at the first node that differs or
    // cannot be read, with *message when given.
    auto check_part = [&](std::string_view part, int first_line, std::string* message) {
        Lines lines(part);
        auto problem = [&](const std::string& text) {
            if (message) *message = text;
            return false;
        };
        auto at = [&] { return frd.name + ":" + std::to_string(first_line + lines.number() - 1) + ": expected "; };
        std::string_view line;
        while (lines.next(&line)) {
            long long id = 0;
            parse_int(columns(line, 3, width), &id);  // the indexer took it
            const int index = nodes.find(id);
            if (index < 0) return problem(at() + "a node of " + deck + ", found node " + std::to_string(id));
            double got[2], unit[2];
            for (std::size_t c = 0; c < 2; ++c) {
                const std::string_view field = columns(line, 3 + width + c * value_width, value_width);
                // On success the unit of the last printed digit is set along with the value; the
                // fallback below has to work it out from the size of the number.
                if (parse_e12(field, &got[c], &unit[c])) continue;
                if (!parse_value(field, &got[c]))
                    return problem(at() + "the " + (c == 0 ? "x" : "y") + " coordinate of node " + std::to_string(id) +
                                   ", found " + (field.empty() ? std::string("the end of the line") : quote_word(trim(field))));
                // Not the E12.5 of ccx: six digits all the same.
                unit[c] = got[c] == 0 ? 1e-5 : std::pow(10.0, std::floor(std::log10(std::fabs(got[c]))) - 5);
            }
            // A printed 1.23457E+00 has the unit 1e-5, so 5e-6 is allowed: a deck value of
            // 1.234567 is 3e-6 away and matches, 1.23458 is 1e-5 away and does not.
            const double* want = xy + 2 * static_cast<std::size_t>(index);
            // Half a unit of the last digit printed, and a little for the rounding of got itself.
            if (differs(want[0], got[0], 0.5 * unit[0] * (1 + 1e-9)) || differs(want[1], got[1], 0.5 * unit[1] * (1 + 1e-9)))
                return problem(moved_node(frd, first_line + lines.number() - 1, static_cast<int>(id), want, got, deck, ""));
        }
        return true;
    };
    const std::string_view records = frd.bytes.substr(block.begin, block.end - block.begin);
    // Side by side, a part only tells whether it holds a fault; the first
    // one is then found and named in one pass from the start.
    const std::size_t parts = text_parts(records, threads);
    if (parts > 1) {
        // Cutting at record starts gives each part whole lines. The parts only read the
        // coordinates, so they need no marks or order among them.
        const std::vector<std::size_t> cut = record_cuts(records, parts);
        std::vector<char> part_ok(parts, 0);
        for_each_part(parts, parts, [&](std::size_t p, std::size_t, std::size_t) {
            part_ok[p] = check_part(records.substr(cut[p], cut[p + 1] - cut[p]), 0, nullptr);
        });
        if (std::all_of(part_ok.begin(), part_ok.end(), [](char ok) { return ok != 0; })) return true;
    }
    std::string message;
    // This pass decides alone when the text was not split, and finds the first fault in file order
    // when a part reported one. The message goes through a local string because error may be null.
    if (check_part(records, block.first_line, &message)) return true;
    if (error) *error = message;
    return false;
}
