/*
 * Reads a CalculiX deck into a CcxDeck in two stages. A keyword line decides how the data lines
 * after it are taken, and those lines gather raw nodes, elements, sets, materials, sections and
 * boundary events under the deck's own ids. At the end the nodes and elements are numbered first,
 * then sections and boundaries are resolved, since both look ids up in the tables that the
 * numbering builds. Long node and element blocks are parsed in parts on several cores; a block
 * with a problem goes back to the serial reading. The first failure is the one reported.
 */
#include "ccx/ccx_deck.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

#include "ccx/ccx_elements.h"
#include "ccx/ccx_state.h"
#include "model/cores.h"
#include "model/data_file.h"

// Serves twice: as the number of lines from which a block of nodes or elements is parsed in parts,
// and as the size handed to part_count and for_parts for the loops after it. The block reading
// treats 0 as 1. The results must not depend on it, because the parts are laid out to give the
// same order as a serial pass.
std::size_t ccx_side_by_side_lines = 65536;

namespace {

constexpr int include_depth_limit = 16;
// Set members that GENERATE may create in one deck; far above any plane
// model, low enough that a typing slip cannot exhaust memory.
constexpr long long set_member_limit = 50'000'000;

// A place in the input. The file is an index into file_names_, with 0 for the deck itself, and
// lines count from 1. It is kept as two numbers so that each record can carry it; the text
// "name:line" is built when a message or a step's record needs it.
struct Where {
    int file = 0;
    int line = 0;
};

// One source of lines: the deck or an included file.
struct Source {
    std::string name;
    std::string owned;  // bytes of an included file
    // Points at the caller's bytes for the deck and at `owned` for an included file. A Source is
    // therefore held by unique_ptr and filled in place: moving it could move the string's bytes
    // and leave this view behind.
    std::string_view text;
    std::size_t pos = 0;
    int line = 0;
    int file = 0;
};

// Changes the ASCII letters and leaves other bytes as they are, so the result does not depend on
// the locale. Set, material and amplitude names go through here both where they are defined and
// where they are looked up, which is what makes them match in any case.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The carriage return counts as a blank, so a deck with CRLF line ends reads like one with LF
// alone.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The fields of a line; the vector is reused by the next call, so callers
// take what they need before splitting another line.
const std::vector<std::string_view>& split_fields(std::string_view line)
{
    static thread_local std::vector<std::string_view> fields;
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                  : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    return fields;
}

// True only when the whole field is a number. from_chars takes no leading plus, hence the strip.
// On false the target may already be changed: "12abc" stores 12 and then fails because characters
// are left over, so callers must not use the value after a failure.
bool parse_int(std::string_view s, long long* v)
{
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The whole field must be consumed and the value finite, which turns away the "inf" and "nan" that
// from_chars would accept. "1.5D3" stops at the D in the first try, is copied with an e in its
// place, and the second try gives 1500.
bool parse_real(std::string_view s, double* v)
{
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || (s.front() == '-' && s.size() > 1 && s[1] == '+')) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    if (ec == std::errc() && p == s.data() + s.size()) return std::isfinite(*v);
    if (s.find_first_of("dD") == std::string_view::npos || s.size() > 64) return false;
    // Fortran's exponent letter D, which CalculiX accepts too.
    char buf[64];
    for (std::size_t i = 0; i < s.size(); ++i) buf[i] = (s[i] == 'd' || s[i] == 'D') ? 'e' : s[i];
    auto [q, ec2] = std::from_chars(buf, buf + s.size(), *v);
    return ec2 == std::errc() && q == buf + s.size() && std::isfinite(*v);
}

std::string found_word(std::string_view s) { return s.empty() ? std::string("an empty field") : quote_word(s); }

struct Keyword {
    std::string name;                                  // upper case without blanks, as ccx compares them
    std::string shown;                                 // upper case, single blanks, for messages
    std::vector<std::pair<std::string, std::string>> params;  // upper-case names, trimmed values
    // The pointer is into this Keyword and is good as long as it lives. Null means the parameter
    // is absent; a parameter written without "=" is present with an empty value, which is how
    // GENERATE is recognised. Given twice, the first one counts.
    const std::string* param(const char* key) const
    {
        for (const auto& p : params)
            if (p.first == key) return &p.second;
        return nullptr;
    }
};

// Expects the line to begin with its star, which is dropped. "*Solid  Section, elset=Web" gives
// the name SOLIDSECTION, the shown text "SOLID SECTION" and the parameter ELSET with the value
// "Web". Values keep their case here, because a file name of *INCLUDE needs it; callers raise the
// case of the others themselves.
Keyword parse_keyword(std::string_view line)
{
    Keyword k;
    const auto fields = split_fields(line.substr(1));
    if (fields.empty()) return k;
    bool blank = false;
    for (char c : upper(fields[0])) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        // The blank is written when the next letter arrives, so a run of blanks shows as one and
        // none is put at the front.
        if (blank && !k.shown.empty()) k.shown += ' ';
        blank = false;
        k.shown += c;
        k.name += c;
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::size_t eq = fields[i].find('=');
        if (eq == std::string_view::npos)
            k.params.emplace_back(upper(trim(fields[i])), std::string());
        else
            k.params.emplace_back(upper(trim(fields[i].substr(0, eq))), std::string(trim(fields[i].substr(eq + 1))));
    }
    return k;
}

// A boundary or load line, kept until the node numbering is known.
struct BoundaryEvent {
    int step = -1;  // -1: model data before the first step
    bool load = false;
    bool clear = false;  // OP=NEW: the keyword drops what earlier steps set
    std::string target;  // node id or set name as written
    int first = 0, last = 0;
    double value = 0;
    std::string amplitude;  // *CLOAD, AMPLITUDE=: scales the value at the step's end
    Where where;
};

struct Section {
    std::string elset, material;
    Where where;
};

// An element as written, with node ids of the deck and not yet positions. The ids are wide enough
// to hold a number beyond int, which then simply is not found among the defined nodes. The family
// is stored as an index in a byte to keep the record small; the slots past the family's node count
// hold 0.
struct RawElement {
    long long id;
    long long nodes[ccx_max_element_nodes];
    unsigned char family;
    Where where;
};

struct RawNode {
    long long id;
    double x, y;
    Where where;
};

// *AMPLITUDE: time, value pairs.
struct Amplitude {
    std::vector<double> times, values;
    bool total_time = false;  // TIME=TOTAL TIME: the times count from the start of the first step
    Where where;
    // Linear between the points and constant outside them; with no points the factor is 1. Times
    // 0, 1 with values 0, 10 give 2.5 at 0.25. Where a time is given twice to make a jump, the
    // earlier value holds at that very time: times 0, 1, 1, 2 with values 0, 0, 5, 5 give 0 at 1
    // and 5 just after it.
    double at(double t) const
    {
        if (times.empty()) return 1.0;
        if (t <= times.front()) return values.front();
        for (std::size_t i = 1; i < times.size(); ++i)
            if (t <= times[i]) {
                const double span = times[i] - times[i - 1];
                const double w = span > 0 ? (t - times[i - 1]) / span : 1.0;
                return values[i - 1] + w * (values[i] - values[i - 1]);
            }
        return values.back();
    }
};

enum class Data {
    none,       // data lines of a keyword without meaning here
    node,
    element,
    nset,
    elset,
    elastic,
    elastic_ortho,  // TYPE=ORTHO or ENGINEERING CONSTANTS: nine constants over two lines
    density,
    amplitude,
    statics,        // the increment line of *STATIC
    section,    // the thickness line of *SOLID SECTION
    boundary,
    cload,
    frequency,
    node_file,
    el_file,
};

// Holds the state of one reading, so an object serves for one deck: read() empties the result but
// not the nodes, sets and events gathered here. The methods return false after a failure and the
// caller passes that on, so no later step runs on half-read data.
class DeckReader {
public:
    DeckReader(const CcxIncludeReader& include, const CcxNumbered& numbered, CcxDeck* deck, std::string* error)
        : include_(include), numbered_(numbered), deck_(*deck), error_(*error)
    {
    }

    bool read(const std::string& name, std::string_view bytes)
    {
        deck_ = CcxDeck();
        deck_.name = name;
        const std::size_t slash = name.rfind('/');
        folder_ = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        auto top = std::make_unique<Source>();
        top->name = name;
        top->text = bytes;
        deck_text_ = bytes;
        // Most of a large deck is node and element lines: a first guess at their numbers saves regrowing.
        nodes_.reserve(bytes.size() / 48);
        elements_.reserve(bytes.size() / 48);
        file_names_.push_back(name);
        sources_.push_back(std::move(top));
        Where where;
        std::string_view line;
        while (next_line(&line, &where)) {
            if (line[0] == '*') {
                if (!keyword(line, where)) return false;
                // Called after each keyword line, *INCLUDE too, because the file it opens may hold
                // a long block for the keyword still in force. It either takes the block whole and
                // moves the source past it, or leaves the position alone for the loop here to read
                // line by line. It returns nothing, so a failure shows in failed_.
                read_run_side_by_side();
                if (failed_) return false;
            } else if (!data(line, where)) {
                return false;
            }
        }
        return failed_ ? false : finish();
    }

private:
    // ---- lines ---------------------------------------------------------------
    // The next line that is neither blank nor a comment, from the innermost source.
    bool next_line(std::string_view* line, Where* where)
    {
        while (!sources_.empty()) {
            Source& s = *sources_.back();
            // The position can lie one past the end, since reading a last line without a newline
            // still steps over where the newline would be; hence the test with >=. Popping the
            // finished source resumes the file that included it, right after its *INCLUDE line.
            if (s.pos >= s.text.size()) {
                sources_.pop_back();
                continue;
            }
            const std::size_t nl = s.text.find('\n', s.pos);
            const std::size_t stop = nl == std::string_view::npos ? s.text.size() : nl;
            std::string_view raw = s.text.substr(s.pos, stop - s.pos);
            s.pos = stop + 1;
            // Blank and comment lines are counted before they are skipped, so the numbers in
            // messages match those of an editor.
            ++s.line;
            raw = trim(raw);
            if (raw.empty() || (raw.size() >= 2 && raw[0] == '*' && raw[1] == '*')) continue;
            *line = raw;
            where->file = s.file;
            where->line = s.line;
            return true;
        }
        return false;
    }

    std::string at(Where w) const { return file_names_[static_cast<std::size_t>(w.file)] + ":" + std::to_string(w.line); }

    // Returns false so that a caller can end with "return fail(...)". The first problem keeps its
    // message; a later call while the failure travels up changes nothing.
    bool fail(Where w, const std::string& expected, const std::string& found)
    {
        if (!failed_) error_ = at(w) + ": expected " + expected + ", found " + found;
        failed_ = true;
        return false;
    }

    // ---- keywords ------------------------------------------------------------
    bool keyword(std::string_view line, Where where)
    {
        const Keyword k = parse_keyword(line);
        const std::string& n = k.name;
        // An included file's lines continue whatever block is open, as in ccx.
        if (n == "INCLUDE") return include(k, where);
        // From here on the block before is closed. A keyword that sets no mode leaves its data
        // lines to be read past. This must come after the *INCLUDE test, or the included lines
        // would lose their block.
        mode_ = Data::none;
        if (n == "NODE") {
            mode_ = Data::node;
            set_name_ = param_upper(k, "NSET");
            // The named set is created if it is new and added to if it exists, so several *NODE
            // blocks with one NSET name build one set. The pointer is null when the block names no
            // set.
            open_set_ = set_name_.empty() ? nullptr : &nsets_[set_name_];
            return true;
        }
        if (n == "ELEMENT") return element_keyword(k, where);
        if (n == "NSET" || n == "ELSET") {
            const bool nodes = n == "NSET";
            const std::string* name = k.param(nodes ? "NSET" : "ELSET");
            if (name == nullptr || name->empty())
                return fail(where, std::string(nodes ? "NSET=" : "ELSET=") + "name on *" + n, "none");
            set_name_ = upper(*name);
            generate_ = k.param("GENERATE") != nullptr;
            mode_ = nodes ? Data::nset : Data::elset;
            (nodes ? nsets_ : elsets_)[set_name_];
            return true;
        }
        if (n == "MATERIAL") {
            const std::string* name = k.param("NAME");
            if (name == nullptr || name->empty()) return fail(where, "NAME= on *MATERIAL", "none");
            material_ = upper(*name);
            // A second definition is refused, unlike for amplitudes, where the new one replaces
            // the old. The entry starts with elastic false and turns true once the constants are
            // read, which resolve_sections checks.
            if (materials_.count(material_))
                return fail(where, "a new material name", "material " + quote_word(material_) + " defined again");
            materials_[material_] = MaterialEntry{where, false, 0, 0, 0};
            return true;
        }
        if (n == "ELASTIC" || n == "DENSITY") {
            if (material_.empty()) return fail(where, "*" + k.shown + " after a *MATERIAL", "no *MATERIAL before it");
            mode_ = n == "ELASTIC" ? Data::elastic : Data::density;
            if (n == "ELASTIC") {
                const std::string type = param_upper(k, "TYPE");
                // The spelling without a blank and the one with it are both listed because
                // parse_keyword takes blanks out of keyword names but not out of parameter values.
                if (type == "ORTHO" || type == "ENGINEERINGCONSTANTS" || type == "ENGINEERING CONSTANTS") {
                    mode_ = Data::elastic_ortho;
                    ortho_engineering_ = type != "ORTHO";
                    ortho_values_.clear();
                    deck_.notes.push_back(at(where) + ": *ELASTIC, TYPE=" + type + " of material " + material_ +
                                          ": the material table gets E1 and nu12");
                } else if (!type.empty() && type != "ISO") {
                    return fail(where, "*ELASTIC of TYPE=ISO, ORTHO or ENGINEERING CONSTANTS", "TYPE=" + type);
                }
            }
            return true;
        }
        if (n == "AMPLITUDE") {
            const std::string name = param_upper(k, "NAME");
            if (name.empty()) return fail(where, "NAME= on *AMPLITUDE", "none");
            Amplitude& a = amplitudes_[name];
            // Empties an amplitude that is defined again, so the new points are not appended to
            // the old ones. The ascending-time check would otherwise compare the first new time
            // with the last old one.
            a = Amplitude();
            a.where = where;
            a.total_time = param_upper(k, "TIME") == "TOTAL TIME" || param_upper(k, "TIME") == "TOTALTIME";
            amplitude_ = name;
            mode_ = Data::amplitude;
            return true;
        }
        if (n == "SOLIDSECTION") {
            const std::string* elset = k.param("ELSET");
            const std::string* material = k.param("MATERIAL");
            if (elset == nullptr || elset->empty()) return fail(where, "ELSET= on *SOLID SECTION", "none");
            if (material == nullptr || material->empty()) return fail(where, "MATERIAL= on *SOLID SECTION", "none");
            sections_.push_back(Section{upper(*elset), upper(*material), where});
            mode_ = Data::section;
            return true;
        }
        if (n == "STEP") {
            if (in_step_) return fail(where, "*END STEP before the next *STEP", "*STEP");
            CcxStep step;
            // Output requests carry over from step to step: a step without output cards writes
            // what the one before it wrote. The flags that note a first card are cleared below, so
            // that the step's first card can replace the inherited request.
            if (!deck_.steps.empty()) {
                step.writes_u = deck_.steps.back().writes_u;
                step.writes_s = deck_.steps.back().writes_s;
                step.writes_e = deck_.steps.back().writes_e;
            }
            step.where = at(where);
            deck_.steps.push_back(step);
            in_step_ = true;
            node_cards_ = element_cards_ = false;
            return true;
        }
        if (n == "ENDSTEP") {
            if (!in_step_) return fail(where, "*STEP before *END STEP", "*END STEP");
            // Guarantees that a finished step has a procedure, so later code can choose a step by
            // it without meeting one that has none.
            if (deck_.steps.back().procedure == CcxProcedure::none)
                return fail(where, "a procedure (*STATIC or *FREQUENCY) in the step", "*END STEP");
            in_step_ = false;
            return true;
        }
        const CcxProcedure procedure = n == "STATIC"      ? CcxProcedure::statics
                                       : n == "FREQUENCY" ? CcxProcedure::frequency
                                       : n == "BUCKLE"    ? CcxProcedure::buckle
                                       : is_other_procedure(n) ? CcxProcedure::other
                                                               : CcxProcedure::none;
        if (procedure != CcxProcedure::none) {
            if (!in_step_) return fail(where, "*" + k.shown + " inside a *STEP", "*" + k.shown + " outside of one");
            CcxStep& step = deck_.steps.back();
            if (step.procedure != CcxProcedure::none)
                return fail(where, "one procedure per step", "*" + k.shown + " after another");
            step.procedure = procedure;
            step.procedure_name = "*" + k.shown;
            if (procedure == CcxProcedure::frequency || procedure == CcxProcedure::buckle) mode_ = Data::frequency;
            if (procedure == CcxProcedure::statics) mode_ = Data::statics;
            return true;
        }
        if (n == "BOUNDARY" || n == "CLOAD") {
            const std::string* op = k.param("OP");
            mode_ = n == "BOUNDARY" ? Data::boundary : Data::cload;
            load_amplitude_ = n == "CLOAD" ? param_upper(k, "AMPLITUDE") : std::string();
            // The amplitude has to exist at this point, which lets resolve_boundaries fetch it
            // with at() and not meet a missing name.
            if (!load_amplitude_.empty() && !amplitudes_.count(load_amplitude_))
                return fail(where, "an *AMPLITUDE defined before the *CLOAD", "AMPLITUDE=" + load_amplitude_);
            // The clearing is stored as an event of its own, ahead of the card's data lines, so
            // replaying the events in order first drops the old values and then sets the new ones.
            // A card with OP=NEW and no data lines still clears.
            if (op && upper(*op) == "NEW") {
                BoundaryEvent e;
                e.step = current_step();
                e.load = n == "CLOAD";
                e.clear = true;
                e.where = where;
                events_.push_back(e);
            }
            return true;
        }
        if (n == "NODEFILE" || n == "NODEOUTPUT" || n == "ELFILE" || n == "ELEMENTOUTPUT") return output_card(k, where);
        if (!is_quiet(n))
            deck_.notes.push_back(at(where) + ": *" + k.shown + " has no counterpart in the viewer's files; read past");
        return true;
    }

    // *NODE FILE, *EL FILE and their binary twins *NODE OUTPUT, *ELEMENT
    // OUTPUT: the first cards of a step replace what the step before asked
    // for, further cards of the step add to it.
    bool output_card(const Keyword& k, Where where)
    {
        const std::string* nset = k.param("NSET");
        if (nset != nullptr)
            return fail(where, "*" + k.shown + " for every node (the viewer's files hold all nodes: remove NSET=" + *nset +
                                   " from the card)",
                        "NSET=" + *nset);
        const std::string output = param_upper(k, "OUTPUT");
        if (output == "3D")
            return fail(where, "*" + k.shown + " of the plane mesh (remove OUTPUT=3D from the card, or write OUTPUT=2D)",
                        "OUTPUT=3D");
        // The four names that come here start with N for the node cards and with E for the element
        // cards, so the first letter is enough.
        const bool nodes = k.name[0] == 'N';
        if (in_step_) {
            CcxStep& step = deck_.steps.back();
            bool& seen = nodes ? node_cards_ : element_cards_;
            if (!seen) {
                if (nodes)
                    step.writes_u = false;
                else
                    step.writes_s = step.writes_e = false;
            }
            seen = true;
        }
        mode_ = nodes ? Data::node_file : Data::el_file;
        return true;
    }

    static bool is_other_procedure(const std::string& n)
    {
        static const char* const names[] = {"DYNAMIC", "MODALDYNAMIC", "STEADYSTATEDYNAMICS",
                                            "HEATTRANSFER", "COUPLEDTEMPERATURE-DISPLACEMENT",
                                            "UNCOUPLEDTEMPERATURE-DISPLACEMENT", "VISCO", "COMPLEXFREQUENCY",
                                            "GREEN", "SENSITIVITY", "ELECTROMAGNETICS", "CFD", "NOANALYSIS",
                                            "SUBSTRUCTUREGENERATE", "CRACKPROPAGATION", "FEASIBLEDIRECTION"};
        return std::find(std::begin(names), std::end(names), n) != std::end(names);
    }

    // Keywords that only steer the solver's printout or the look of its run.
    static bool is_quiet(const std::string& n)
    {
        // The names are written without blanks, in the form parse_keyword gives them. A keyword
        // missing from this list is still read past, but it adds a note to the deck.
        static const char* const names[] = {"HEADING", "NODEPRINT", "ELPRINT", "CONTACTPRINT", "CONTACTFILE",
                                            "SECTIONPRINT", "OUTPUT", "RESTART", "SUMMARY"};
        return std::find(std::begin(names), std::end(names), n) != std::end(names);
    }

    int current_step() const { return in_step_ ? static_cast<int>(deck_.steps.size()) - 1 : -1; }

    static std::string param_upper(const Keyword& k, const char* key)
    {
        const std::string* v = k.param(key);
        return v ? upper(*v) : std::string();
    }

    bool include(const Keyword& k, Where where)
    {
        const std::string* input = k.param("INPUT");
        if (input == nullptr || input->empty()) return fail(where, "INPUT=file on *INCLUDE", "none");
        if (sources_.size() >= include_depth_limit)
            return fail(where, "at most " + std::to_string(include_depth_limit) + " nested *INCLUDE files",
                        "one more (does a file include itself?)");
        // A relative name is taken from the folder of the deck, also when the *INCLUDE stands in
        // an included file. With the deck "run/job.inp", INPUT=mesh/nodes.inp opens
        // "run/mesh/nodes.inp", whatever folder the including file lies in.
        std::string path = (*input)[0] == '/' ? *input : folder_ + *input;
        auto src = std::make_unique<Source>();
        std::string problem;
        if (!include_ || !include_(path, &src->owned, &problem))
            return fail(where, "a readable file for INPUT=" + *input,
                        problem.empty() ? std::string("none") : problem);
        src->name = path;
        // Set after the reader has filled `owned`; a view taken earlier would point at the empty
        // string. The file's number is read just below before its name is pushed, which makes the
        // two agree.
        src->text = src->owned;
        src->file = static_cast<int>(file_names_.size());
        file_names_.push_back(path);
        sources_.push_back(std::move(src));
        return true;
    }

    bool element_keyword(const Keyword& k, Where where)
    {
        const std::string* type = k.param("TYPE");
        if (type == nullptr || type->empty()) return fail(where, "TYPE=CPS4 or TYPE=CPE4 on *ELEMENT", "no TYPE");
        const std::string t = upper(*type);
        const CcxFamily* family = find_ccx_family(t);
        if (family == nullptr) return fail(where, std::string("an element type ") + ccx_family_names(), "TYPE=" + t);
        // Plane stress and plane strain may not be mixed, because the deck keeps a single theory
        // for its elements. The first type and its place are remembered so the message can point
        // at the element block that settled it.
        if (!first_type_.empty() && deck_.theory != family->theory)
            return fail(where, "elements of one plane theory (" + first_type_ + " at " + type_where_ + ")", "TYPE=" + t);
        if (first_type_.empty()) {
            type_where_ = at(where);
            first_type_ = t;
        }
        // Lists each type once in the order of first appearance, so blocks of CPS4, CPS3 and CPS4
        // again give "CPS4, CPS3". The family set below also governs how many fields the block's
        // lines must have, so it has to be in place before the first data line.
        if (std::find(types_.begin(), types_.end(), t) == types_.end()) {
            types_.push_back(t);
            deck_.element_type += (deck_.element_type.empty() ? "" : ", ") + t;
        }
        deck_.theory = family->theory;
        family_ = family;
        set_name_ = param_upper(k, "ELSET");
        open_set_ = set_name_.empty() ? nullptr : &elsets_[set_name_];
        mode_ = Data::element;
        return true;
    }

    // ---- data lines ----------------------------------------------------------
    bool data(std::string_view line, Where where)
    {
        switch (mode_) {
        case Data::none:
        case Data::section:
            return true;
        case Data::node: return node_line(line, where);
        case Data::element: return element_line(line, where);
        case Data::nset: return set_line(line, where, true);
        case Data::elset: return set_line(line, where, false);
        case Data::elastic_ortho: return ortho_line(line, where);
        case Data::amplitude: return amplitude_line(line, where);
        case Data::statics: {
            // initial increment, time period, ...: the period sets the step's end time
            const auto& f = split_fields(line);
            double period = 0;
            if (f.size() >= 2 && !f[1].empty()) {
                if (!parse_real(f[1], &period) || period <= 0)
                    return fail(where, "the time period of *STATIC (a positive number)", found_word(f[1]));
                // Taken only when the second field is present; otherwise the step keeps the period
                // it was created with. The periods matter later, when resolve_boundaries adds them
                // up to evaluate load amplitudes at a step's end.
                deck_.steps.back().period = period;
            }
            mode_ = Data::none;
            return true;
        }
        case Data::elastic: {
            const auto& f = split_fields(line);
            MaterialEntry& m = materials_[material_];
            if (f.empty() || !parse_real(f[0], &m.youngs))
                return fail(where, "Young's modulus (a number)", f.empty() ? "none" : found_word(f[0]));
            if (f.size() < 2 || !parse_real(f[1], &m.poisson))
                return fail(where, "Poisson's ratio (a number)", f.size() < 2 ? "none" : found_word(f[1]));
            m.elastic = true;
            // Closes the block after its first line, so further lines, such as constants for other
            // temperatures, are read past and the first pair stands.
            mode_ = Data::none;
            return true;
        }
        case Data::density: {
            const auto& f = split_fields(line);
            if (f.empty() || !parse_real(f[0], &materials_[material_].density))
                return fail(where, "a density (a number)", f.empty() ? "none" : found_word(f[0]));
            mode_ = Data::none;
            return true;
        }
        case Data::frequency: {
            const auto& f = split_fields(line);
            long long modes = 0;
            // Sets the count for the open step. The mode is set by a procedure keyword, which
            // requires a step, so there is a step to write to. The line's other fields are not
            // looked at.
            if (f.empty() || !parse_int(f[0], &modes) || modes < 1 || modes > 999)
                return fail(where, "the number of modes (1 to 999)", f.empty() ? "none" : found_word(f[0]));
            deck_.steps.back().requested_modes = static_cast<int>(modes);
            mode_ = Data::none;
            return true;
        }
        case Data::boundary:
        case Data::cload: return boundary_line(line, where, mode_ == Data::cload);
        case Data::node_file:
        case Data::el_file:
            // A card outside a step is accepted but its labels set nothing, as there is no step to
            // hold them. Labels other than U, S and E are passed over without a message.
            if (in_step_) {
                CcxStep& step = deck_.steps.back();
                for (auto f : split_fields(line)) {
                    const std::string v = upper(f);
                    if (mode_ == Data::node_file && v == "U") step.writes_u = true;
                    if (mode_ == Data::el_file && v == "S") step.writes_s = true;
                    if (mode_ == Data::el_file && v == "E") step.writes_e = true;
                }
            }
            return true;
        }
        return true;
    }

    // The nine constants of an orthotropic *ELASTIC, eight on the first line.
    // The viewer's table holds one modulus and one ratio: E1 and nu12.
    bool ortho_line(std::string_view line, Where where)
    {
        for (auto field : split_fields(line)) {
            if (ortho_values_.size() == 9) break;  // the temperature
            double v = 0;
            if (!parse_real(field, &v))
                return fail(where, "constant " + std::to_string(ortho_values_.size() + 1) + " of 9 of *ELASTIC (a number)",
                            found_word(field));
            ortho_values_.push_back(v);
        }
        if (ortho_values_.size() < 9) return true;
        const std::vector<double>& c = ortho_values_;
        MaterialEntry& m = materials_[material_];
        if (ortho_engineering_) {
            m.youngs = c[0];
            m.poisson = c[3];
        } else {
            // E1 and nu12 from the compliance: the inverse of the normal block of the stiffness.
            const double d11 = c[0], d12 = c[1], d22 = c[2], d13 = c[3], d23 = c[4], d33 = c[5];
            const double det = d11 * (d22 * d33 - d23 * d23) - d12 * (d12 * d33 - d23 * d13) + d13 * (d12 * d23 - d22 * d13);
            const double s11 = (d22 * d33 - d23 * d23) / det, s12 = -(d12 * d33 - d13 * d23) / det;
            // The division above may have produced an infinity or a NaN; this test comes before
            // either number is used. A NaN determinant passes the first condition but makes s11
            // NaN, which the second one catches.
            if (!(det != 0) || !std::isfinite(s11) || s11 <= 0)
                return fail(where, "an orthotropic stiffness that can be inverted", "constants without a positive E1");
            m.youngs = 1.0 / s11;
            m.poisson = -s12 / s11;
        }
        m.elastic = true;
        mode_ = Data::none;
        return true;
    }

    bool amplitude_line(std::string_view line, Where where)
    {
        Amplitude& a = amplitudes_[amplitude_];
        const auto& f = split_fields(line);
        if (f.size() % 2 != 0) return fail(where, "time, value pairs of *AMPLITUDE", quote_word(line));
        for (std::size_t i = 0; i + 1 < f.size(); i += 2) {
            double t = 0, v = 0;
            if (!parse_real(f[i], &t)) return fail(where, "a time of *AMPLITUDE (a number)", found_word(f[i]));
            if (!parse_real(f[i + 1], &v)) return fail(where, "a value of *AMPLITUDE (a number)", found_word(f[i + 1]));
            // Equal times are allowed, which is how a jump is written; a falling time is refused,
            // because the search in Amplitude::at takes the first interval whose end is not below
            // the asked time.
            if (!a.times.empty() && t < a.times.back())
                return fail(where, "the times of *AMPLITUDE in ascending order", found_word(f[i]));
            a.times.push_back(t);
            a.values.push_back(v);
        }
        return true;
    }

    // What a node or element line lacks, for the message.
    struct Problem {
        std::string expected, found;
        bool set(std::string e, std::string f)
        {
            expected = std::move(e);
            found = std::move(f);
            return false;
        }
    };

    static bool parse_node(std::string_view line, RawNode* n, Problem* p)
    {
        const auto& f = split_fields(line);
        // The upper limit is the largest int, since the ids are narrowed to int in numbering().
        // The same limit holds for element ids.
        if (f.empty() || !parse_int(f[0], &n->id) || n->id < 1 || n->id > 2147483647)
            return p->set("a node number (1 to 2147483647)", f.empty() ? "none" : found_word(f[0]));
        // As in ccx, a coordinate left out is 0.
        n->x = n->y = 0;
        if (f.size() >= 2 && !f[1].empty() && !parse_real(f[1], &n->x))
            return p->set("the x coordinate of node " + std::to_string(n->id), found_word(f[1]));
        if (f.size() >= 3 && !f[2].empty() && !parse_real(f[2], &n->y))
            return p->set("the y coordinate of node " + std::to_string(n->id), found_word(f[2]));
        // The third coordinate is read only to make sure it is zero: a plane mesh lying at another
        // height is refused and not flattened silently. A blank field counts as zero.
        if (f.size() > 3 && !f[3].empty()) {
            double z = 0;
            if (!parse_real(f[3], &z)) return p->set("the z coordinate of node " + std::to_string(n->id), found_word(f[3]));
            if (z != 0.0)
                return p->set("z = 0 for node " + std::to_string(n->id) + " of a plane model", "z = " + std::string(f[3]));
        }
        return true;
    }

    // An element line with its continuation lines joined.
    static bool parse_element(std::string_view line, const CcxFamily& family, RawElement* e, Problem* p)
    {
        const std::size_t fields = 1 + static_cast<std::size_t>(family.nodes);
        const auto& f = split_fields(line);
        if (f.empty() || !parse_int(f[0], &e->id) || e->id < 1 || e->id > 2147483647)
            return p->set("an element number (1 to 2147483647)", f.empty() ? "none" : found_word(f[0]));
        // A CPS4 line must give five fields, the id and four nodes. Too many are refused as well
        // as too few, so a line under the wrong TYPE is reported and not cut short.
        if (f.size() != fields)
            return p->set("element " + std::to_string(e->id) + " and its " + std::to_string(family.nodes) +
                              " nodes (TYPE=" + family.type + ")",
                          std::to_string(f.size() - 1) + " nodes");
        // Puts a small number in place of the family pointer; numbering() turns it back with
        // ccx_family(). The slots beyond the family's nodes are set to 0, so a record is fully
        // defined whatever its type.
        e->family = static_cast<unsigned char>(ccx_family_index(family));
        for (int k = 0; k < ccx_max_element_nodes; ++k) e->nodes[k] = 0;
        for (int k = 0; k < family.nodes; ++k)
            if (!parse_int(f[k + 1], &e->nodes[k]) || e->nodes[k] < 1)
                return p->set("a node number for node " + std::to_string(k + 1) + " of element " + std::to_string(e->id),
                              found_word(f[k + 1]));
        return true;
    }

    // An element line that ends with a comma goes on in the next line.
    static bool continued(std::string_view line, const CcxFamily& family)
    {
        // Both conditions are needed. For a CPS4, "7, 1, 2, 3," has four of five fields and goes
        // on, while "7, 1, 2, 3, 4," is complete in spite of its comma, and joining the next line
        // to it would swallow an element.
        return !line.empty() && line.back() == ',' &&
               split_fields(line).size() < 1 + static_cast<std::size_t>(family.nodes);
    }

    bool node_line(std::string_view line, Where where)
    {
        RawNode n{};
        n.where = where;
        Problem p;
        if (!parse_node(line, &n, &p)) return fail(where, p.expected, p.found);
        // The record is stored before its set membership. Repeated ids are accepted here;
        // numbering() sorts them out once the deck is read.
        nodes_.push_back(n);
        if (open_set_ && !add_member(*open_set_, n.id, where)) return false;
        return true;
    }

    bool element_line(std::string_view first, Where where)
    {
        std::string joined;
        std::string_view line = first;
        while (continued(line, *family_)) {
            Where next_where;
            std::string_view next;
            if (!next_line(&next, &next_where) || next[0] == '*')
                return fail(where, "the rest of the element on the next line", next.empty() ? "the end of the file" : found_word(next));
            if (joined.empty()) joined = first;
            joined += next;
            line = joined;
        }
        RawElement e{};
        e.where = where;
        Problem p;
        if (!parse_element(line, *family_, &e, &p)) return fail(where, p.expected, p.found);
        elements_.push_back(e);
        if (open_set_ && !add_member(*open_set_, e.id, where)) return false;
        return true;
    }

    // ---- long runs of node and element lines, side by side -------------------
    // One part of a run: its bytes, and from the first pass its records and lines.
    struct Part {
        std::size_t begin = 0, end = 0;  // bytes of the source
        std::size_t records = 0;
        int lines = 0;
        bool ok = true;
    };

    // Walks the lines of one part: blank and comment lines are skipped as
    // next_line skips them; an element's continuation stays within its part.
    // Without `to` it counts the part's records and lines; with it, it parses
    // the records into to[0 .. records), at lines counted from `where`.
    void parse_part(std::string_view text, Part& part, RawNode* to, Where where) const
    {
        std::size_t k = 0;
        int lines = 0;
        for (std::size_t pos = part.begin; pos < part.end && part.ok;) {
            const std::string_view line = trim(part_line(text, &pos, part.end));
            ++lines;
            if (line.empty() || line.substr(0, 2) == "**") continue;
            // The counting pass does not parse, so a bad line is found in the second pass. The
            // test on k keeps that pass from writing past the places reserved for this part, which
            // would overwrite the records of the next one.
            if (to != nullptr) {
                if (k == part.records) {
                    part.ok = false;  // counted otherwise: left to the line-by-line reading
                    break;
                }
                RawNode& n = to[k];
                Problem p;
                part.ok = parse_node(line, &n, &p);
                // The line number is the count of lines ahead of the part plus those walked in it,
                // the current one included. With 110 lines before the part, its third line is 113,
                // the number the serial reading would give.
                n.where = Where{where.file, where.line + lines};
            }
            ++k;
        }
        part.records = k;
        part.lines = lines;
    }

    void parse_part(std::string_view text, Part& part, RawElement* to, Where where) const
    {
        std::string joined;
        std::size_t k = 0;
        int lines = 0;
        for (std::size_t pos = part.begin; pos < part.end && part.ok;) {
            std::string_view line = trim(part_line(text, &pos, part.end));
            // Remembers where the element begins; the lines joined below move the count on, but
            // messages should name the first line.
            const int first = ++lines;
            if (line.empty() || line.substr(0, 2) == "**") continue;
            joined.clear();
            // Joining is done in the counting pass too, since the number of records depends on it.
            // An element that is still open at the part's end marks the part as not ok, which
            // sends the whole block to the serial reading.
            while (part.ok && continued(line, *family_)) {
                std::string_view next;
                do {
                    if (pos >= part.end) {
                        part.ok = false;  // the line-by-line reading names it
                        break;
                    }
                    next = trim(part_line(text, &pos, part.end));
                    ++lines;
                } while (next.empty() || next.substr(0, 2) == "**");
                if (joined.empty()) joined = line;
                joined += next;
                line = joined;
            }
            if (to != nullptr && part.ok) {
                if (k == part.records) {
                    part.ok = false;
                    break;
                }
                RawElement& e = to[k];
                Problem p;
                part.ok = parse_element(line, *family_, &e, &p);
                e.where = Where{where.file, where.line + first};
            }
            ++k;
        }
        part.records = k;
        part.lines = lines;
    }

    // Returns the line at *pos without its newline and moves *pos to the next one, at most to
    // `end`. A last line without a newline ends at `end`. The caller must have *pos below `end`.
    static std::string_view part_line(std::string_view text, std::size_t* pos, std::size_t end)
    {
        const void* nl = std::memchr(text.data() + *pos, '\n', end - *pos);
        const std::size_t stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : end;
        const std::string_view line = text.substr(*pos, stop - *pos);
        *pos = std::min(end, stop + 1);
        return line;
    }

    // After a *NODE or *ELEMENT line: when the lines up to the next keyword
    // are many, they are parsed in parts on every core. A run with a problem
    // is left to the line-by-line reading, which names the first one.
    void read_run_side_by_side()
    {
        if (sources_.empty() || (mode_ != Data::node && mode_ != Data::element)) return;
        Source& s = *sources_.back();
        const std::string_view text = s.text;
        if (s.pos >= text.size()) return;
        // The run ends at the first line whose first character past blanks is
        // a '*' not followed by another (a keyword; "**" starts a comment).
        // Only the stars of the text are looked at: memchr skips the data.
        std::size_t end = text.size();
        for (std::size_t q = s.pos; q < text.size();) {
            const void* star = std::memchr(text.data() + q, '*', text.size() - q);
            if (star == nullptr) break;
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(star) - text.data());
            // Steps back over blanks to see whether the star opens its line. A star further in, as
            // in "1, 2*3", has something else before it and does not end the block. The search
            // stops at the current position, which is itself the start of a line.
            std::size_t start = at;
            while (start > s.pos && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
            const bool first = start == s.pos || text[start - 1] == '\n';
            const bool comment = at + 1 < text.size() && text[at + 1] == '*';
            if (first && !comment) {
                end = start;
                break;
            }
            q = at + (comment ? 2 : 1);
        }
        // Lines are counted only as far as the decision needs.
        const std::size_t enough = std::max({ccx_side_by_side_lines, std::size_t{1}, static_cast<std::size_t>(usable_cores())});
        std::size_t lines = 0;
        for (std::size_t p = s.pos; p < end && lines < enough; ++lines) {
            const void* nl = std::memchr(text.data() + p, '\n', end - p);
            p = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : end;
        }
        if (lines < std::max<std::size_t>(ccx_side_by_side_lines, 1)) return;
        if (mode_ == Data::node)
            read_run(s, end, lines, nodes_);
        else
            read_run(s, end, lines, elements_);
    }

    template <class Record>
    void read_run(Source& s, std::size_t end, std::size_t lines, std::vector<Record>& out)
    {
        const std::string_view text = s.text;
        const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(usable_cores()), lines));
        std::vector<Part> parts(count);
        std::size_t at = s.pos;
        for (std::size_t k = 0; k < count; ++k) {
            parts[k].begin = at;
            // Cuts the block evenly by bytes, then moves each cut on to a line start. A block from
            // byte 100 to 1000 in three parts aims at 400, 700 and 1000. The maximum is there
            // because a long line may have carried the cut before beyond this aim; such a part is
            // simply empty.
            std::size_t cut = k + 1 == count ? end : std::max(at, s.pos + (end - s.pos) * (k + 1) / count);
            // Cut at a line start whose line before does not go on in it.
            while (cut < end) {
                const void* nl = std::memchr(text.data() + cut, '\n', end - cut);
                cut = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : end;
                // Looks at the line just before the cut, without its trailing blanks. If it ends
                // with a comma an element may go on in the next line, so the cut moves one line
                // further. This looks at the text alone and may move on without need, which does
                // no harm.
                std::size_t last = cut - 1;
                while (last > at && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
                if (last == at || text[last - 1] != ',') break;
            }
            parts[k].end = at = std::min(cut, end);
        }
        // Two passes over the parts, one core each: the first counts their
        // records and lines, which places each part; the second parses them
        // in place.
        auto each_part = [&](auto&& body) {
            for_parts(count, 1, [&](std::size_t first, std::size_t last) {
                for (std::size_t k = first; k < last; ++k) body(k);
            });
        };
        // The null pointer is cast to the record type to choose between the two forms of
        // parse_part; its null value asks for counting alone.
        each_part([&](std::size_t k) { parse_part(text, parts[k], static_cast<Record*>(nullptr), Where{}); });
        const std::size_t before = out.size();
        std::vector<std::size_t> at_record(count);
        std::vector<int> at_line(count);
        std::size_t total = before;
        int base = s.line;
        for (std::size_t k = 0; k < count; ++k) {
            if (!parts[k].ok) return;
            at_record[k] = total;
            at_line[k] = base;
            total += parts[k].records;
            base += parts[k].lines;
        }
        reserve_in_parts(out, total);
        out.resize(total);
        each_part([&](std::size_t k) { parse_part(text, parts[k], out.data() + at_record[k], Where{s.file, at_line[k]}); });
        for (std::size_t k = 0; k < count; ++k)
            if (!parts[k].ok || at_record[k] + parts[k].records != (k + 1 < count ? at_record[k + 1] : total)) {
                out.resize(before);
                return;
            }
        if (open_set_ && !add_members(*open_set_, out, before, total)) return;
        // The position moves only after records and set members are in place. It stops at the
        // start of the keyword line, which next_line then delivers as usual.
        s.pos = end;
        s.line = base;
    }

    // The ids of records [first, last) into a set, copied in parts: a run's
    // set is as long as the run. Past the limit, member by member, so that
    // the message names the record that crosses it.
    template <class Record>
    bool add_members(std::vector<long long>& set, const std::vector<Record>& records, std::size_t first, std::size_t last)
    {
        const std::size_t count = last - first;
        // The limit is checked for the block as a whole, and the counter is raised once, so the
        // copy below needs no check for each member and the threads do not share a counter.
        if (members_ + static_cast<long long>(count) > set_member_limit) {
            for (std::size_t i = first; i < last; ++i)
                if (!add_member(set, records[i].id, records[i].where)) return false;
            return true;
        }
        members_ += static_cast<long long>(count);
        const std::size_t at = set.size();
        reserve_in_parts(set, at + count);
        set.resize(at + count);
        for_parts(count, ccx_side_by_side_lines, [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) set[at + i] = records[first + i].id;
        });
        return true;
    }

    // Counts members over the node and element sets together, repeats included, since the aim is
    // to limit memory. The bulk form above and GENERATE test against the same counter.
    bool add_member(std::vector<long long>& set, long long id, Where where)
    {
        if (++members_ > set_member_limit)
            return fail(where, "at most " + std::to_string(set_member_limit) + " set members in the deck", "more");
        set.push_back(id);
        return true;
    }

    bool set_line(std::string_view line, Where where, bool nodes)
    {
        auto& sets = nodes ? nsets_ : elsets_;
        std::vector<long long>& set = sets[set_name_];
        const auto& f = split_fields(line);
        const char* kind = nodes ? "node" : "element";
        if (generate_) {
            long long a = 0, b = 0, step = 1;
            if (f.size() < 2 || f.size() > 3 || !parse_int(f[0], &a) || !parse_int(f[1], &b) ||
                (f.size() == 3 && !parse_int(f[2], &step)))
                return fail(where, "first, last[, step] of GENERATE", quote_word(line));
            if (a < 1 || b < a || step < 1)
                return fail(where, "1 <= first <= last and a step of 1 or more", quote_word(line));
            // The number of members is worked out before one is created, so a huge range fails at
            // once. "1, 9, 2" gives (9 - 1) / 2 + 1 = 5 members: 1, 3, 5, 7 and 9.
            if ((b - a) / step + 1 + members_ > set_member_limit)
                return fail(where, "at most " + std::to_string(set_member_limit) + " set members in the deck",
                            quote_word(line));
            for (long long id = a; id <= b; id += step)
                if (!add_member(set, id, where)) return false;
            return true;
        }
        // A field is tried as a number first and as a set name second, so a set whose name is a
        // number cannot be reached here. A name must belong to a set of the same kind that exists
        // already; naming the set being filled is refused, as it would add its own members again.
        for (auto field : f) {
            if (field.empty()) continue;
            long long id = 0;
            if (parse_int(field, &id)) {
                if (id < 1) return fail(where, std::string("a ") + kind + " number of 1 or more", found_word(field));
                if (!add_member(set, id, where)) return false;
                continue;
            }
            auto named = sets.find(upper(field));
            if (named == sets.end() || named->first == set_name_)
                return fail(where, std::string("a ") + kind + " number or the name of a " + kind + " set defined before",
                            found_word(field));
            std::vector<long long> members = named->second;
            for (long long m : members)
                if (!add_member(set, m, where)) return false;
        }
        return true;
    }

    // Stores the line with its target as text, since the nodes and sets may be defined later in
    // the deck. The two cards differ in layout: in "5, 1, 2, 0.1" under *BOUNDARY the third field
    // is the last degree of freedom, while in "5, 2, -10" under *CLOAD it is the force. Without a
    // last one, a single degree of freedom is meant.
    bool boundary_line(std::string_view line, Where where, bool load)
    {
        const auto& f = split_fields(line);
        BoundaryEvent e;
        e.step = current_step();
        e.load = load;
        e.where = where;
        if (load) e.amplitude = load_amplitude_;
        if (f.empty()) return fail(where, "a node or node set", "an empty line");
        e.target = std::string(f[0]);
        long long first = 0, last = 0;
        if (f.size() < 2 || !parse_int(f[1], &first) || first < 1 || first > 6)
            return fail(where, "a degree of freedom of 1 to 6", f.size() < 2 ? "none" : found_word(f[1]));
        last = first;
        if (load) {
            if (f.size() < 3 || !parse_real(f[2], &e.value))
                return fail(where, "the value of the force", f.size() < 3 ? "none" : found_word(f[2]));
        } else {
            if (f.size() >= 3 && !f[2].empty() && (!parse_int(f[2], &last) || last < first || last > 6))
                return fail(where, "a last degree of freedom of " + std::to_string(first) + " to 6", found_word(f[2]));
            if (f.size() >= 4 && !parse_real(f[3], &e.value))
                return fail(where, "the prescribed value (a number)", found_word(f[3]));
        }
        e.first = static_cast<int>(first);
        e.last = static_cast<int>(last);
        events_.push_back(e);
        return true;
    }

    // ---- the end: numbering and checks ---------------------------------------
    bool finish()
    {
        if (in_step_) return fail(last_where(), "*END STEP to close the last step", "the end of the deck");
        if (elements_.empty()) return fail(last_where(), "*ELEMENT with plane elements (TYPE=CPS4, CPS8, CPS3, ...)", "none in the deck");
        // The order is fixed. Numbering fills the node and element ids and the cut; the sections
        // need the element ids and the cut's sources, and the boundaries need the node ids and the
        // index of defined nodes.
        if (!numbering()) return false;
        if (!resolve_sections()) return false;
        return resolve_boundaries();
    }

    // The deck's last line, for what is missing at its end.
    Where last_where() const
    {
        Where w;
        w.line = static_cast<int>(std::count(deck_text_.begin(), deck_text_.end(), '\n'));
        if (!deck_text_.empty() && deck_text_.back() != '\n') ++w.line;
        w.line = std::max(1, w.line);
        return w;
    }

    bool numbering()
    {
        // Decks list their nodes and elements in ascending order, each once,
        // as a rule: that is checked in parts, and only a deck that breaks it
        // is put in order and searched for repeated ids.
        if (first_out_of_order(nodes_) < nodes_.size()) {
            auto node_order = [](const RawNode& a, const RawNode& b) { return a.id < b.id; };
            // If the ids already rise apart from equal neighbours, there must be repeats, as the
            // strict check above has failed, and no sorting is needed. Otherwise order_by_id sorts
            // them and tells whether an id came twice. The left side has to be tested first,
            // because the right side moves the records.
            const bool may_repeat = std::is_sorted(nodes_.begin(), nodes_.end(), node_order) || order_by_id(nodes_);
            // A node given again replaces the earlier one, as in ccx: the sort
            // keeps the file order of equal ids, so the last of each run stays.
            std::size_t kept = nodes_.empty() || !may_repeat ? nodes_.size() : 1, again = 0;
            while (kept < nodes_.size() && nodes_[kept].id != nodes_[kept - 1].id) ++kept;  // up to the first id given again
            // Closes up the list in place. Ids 1, 2, 2, 3 start with kept at 2; the second 2
            // overwrites the slot of the first and the 3 moves to the third slot, leaving three
            // nodes. The write position never passes the read position, so no record is lost
            // before it is read.
            for (std::size_t i = kept; i < nodes_.size(); ++i) {
                if (kept > 0 && nodes_[kept - 1].id == nodes_[i].id) {
                    if (again++ == 0)
                        deck_.notes.push_back(at(nodes_[i].where) + ": node " + std::to_string(nodes_[i].id) +
                                              " given again (first at " + at(nodes_[kept - 1].where) +
                                              "); the last definition is used, as ccx does");
                    nodes_[kept - 1] = nodes_[i];
                    continue;
                }
                nodes_[kept++] = nodes_[i];
            }
            nodes_.resize(kept);
            if (again > 1)
                deck_.notes.back() += " (" + std::to_string(again) + " nodes given again in all)";
        }
        if (first_out_of_order(elements_) < elements_.size()) {
            // The records stay where they are (they are large): the order is read through a table.
            auto element_order = [](const RawElement& a, const RawElement& b) { return a.id < b.id; };
            // When the ids are sorted apart from repeats, element_order_ stays empty and element()
            // reads the file order, which is then the id order. In the other case id_order fills
            // the table. Repeated elements are an error, unlike repeated nodes, so the records
            // need no closing up.
            const bool may_repeat =
                std::is_sorted(elements_.begin(), elements_.end(), element_order) || id_order(elements_, &element_order_);
            for (std::size_t i = 1; may_repeat && i < elements_.size(); ++i)
                if (element(i).id == element(i - 1).id)
                    return fail(std::max(element(i).where, element(i - 1).where, by_place), "each element defined once",
                                "element " + std::to_string(element(i).id) + " again (first at " +
                                    at(std::min(element(i).where, element(i - 1).where, by_place)) + ")");
        }
        // Covers every node that *NODE gave, including those no element uses. resolve_boundaries
        // needs this to tell a load on an unused node, which it passes over, from one on a node
        // that does not exist, which is an error.
        reserve_in_parts(defined_ids_, nodes_.size());
        defined_ids_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i) defined_ids_[i] = static_cast<int>(nodes_[i].id);
        const CcxIdIndex& all = defined_index_.emplace(defined_ids_);
        // Each element's nodes as positions in nodes_, in parts on every core;
        // each part stops at its first element with an undefined node, and the
        // lowest of those is the one named.
        const std::size_t count = elements_.size();
        std::vector<char> used(nodes_.size(), 0);
        reserve_in_parts(deck_.element_nodes, ccx_max_element_nodes * count);
        // The slots are filled twice. Here they receive positions in nodes_, unused nodes counted;
        // after the used nodes are numbered, they are rewritten to the final indices. The slots a
        // family does not use stay at -1.
        deck_.element_nodes.assign(ccx_max_element_nodes * count, -1);
        deck_.element_ids.resize(count);
        deck_.element_family.resize(count);
        const std::size_t parts = part_count(count, ccx_side_by_side_lines);
        std::vector<std::size_t> undefined(parts, count);
        std::vector<std::size_t> added(parts, 0);  // elements with a node added inside, per part
        for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                const RawElement& e = element(k);
                const CcxFamily& family = ccx_family(e.family);
                int* slots = &deck_.element_nodes[ccx_max_element_nodes * k];
                for (int c = 0; c < family.nodes; ++c) {
                    const int i = all.find(e.nodes[c]);
                    if (i < 0) {
                        undefined[p] = k;
                        return;
                    }
                    slots[c] = i;
                    // Elements of different parts share nodes, so two threads may mark the same
                    // one. They store the same value, and the atomic access makes that defined;
                    // the order does not matter, as the marks are read after the loop has
                    // finished.
                    std::atomic_ref<char>(used[static_cast<std::size_t>(i)]).store(1, std::memory_order_relaxed);
                }
                deck_.element_ids[k] = static_cast<int>(e.id);
                deck_.element_family[k] = e.family;
                if (family.inside) ++added[p];
            }
        });
        // The search is repeated for the one element found, because the threads noted its position
        // and not the node. The message can then name the first missing node in the order of the
        // element's line.
        for (std::size_t k : undefined) {
            if (k == count) continue;
            const RawElement& e = element(k);
            for (int c = 0; c < ccx_family(e.family).nodes; ++c)
                if (all.find(e.nodes[c]) < 0)
                    return fail(e.where, "nodes defined by *NODE for element " + std::to_string(e.id),
                                "node " + std::to_string(e.nodes[c]));
        }
        // The used nodes in id order, numbered in parts: each part counts its
        // used nodes, which places it, and then fills its places.
        std::vector<int> index_of;
        reserve_in_parts(index_of, nodes_.size());
        index_of.assign(nodes_.size(), -1);
        const std::size_t node_parts = part_count(nodes_.size(), ccx_side_by_side_lines);
        std::vector<std::size_t> place(node_parts + 1, 0);
        for_each_part(node_parts, nodes_.size(), [&](std::size_t p, std::size_t first, std::size_t last) {
            place[p + 1] = static_cast<std::size_t>(std::count(used.begin() + static_cast<std::ptrdiff_t>(first),
                                                               used.begin() + static_cast<std::ptrdiff_t>(last), 1));
        });
        // Turns the counts into starting places: parts with 3, 0 and 2 used nodes give 0, 3, 3, 5.
        // The last entry is the number of nodes kept, and each part below writes from its own
        // start, so the parts do not overlap.
        for (std::size_t p = 0; p < node_parts; ++p) place[p + 1] += place[p];
        const std::size_t kept_nodes = place[node_parts];
        const std::size_t inside = std::accumulate(added.begin(), added.end(), std::size_t{0});
        deck_.unused_nodes = static_cast<int>(nodes_.size() - kept_nodes);
        reserve_in_parts(deck_.node_ids, kept_nodes);
        deck_.node_ids.resize(kept_nodes);
        // Reserves for the nodes that cutting will add inside elements as well, so that the later
        // resize does not have to move the coordinates.
        reserve_in_parts(deck_.coords, 2 * (kept_nodes + inside));
        deck_.coords.resize(2 * kept_nodes);
        for_each_part(node_parts, nodes_.size(), [&](std::size_t p, std::size_t first, std::size_t last) {
            std::size_t at = place[p];
            for (std::size_t i = first; i < last; ++i) {
                if (!used[i]) continue;
                // Used nodes get consecutive indices in ascending id order, which keeps node_ids
                // sorted as CcxIdIndex requires. Unused nodes keep -1 here; no element slot points
                // at them, so that value is not carried into the elements.
                index_of[i] = static_cast<int>(at);
                deck_.node_ids[at] = static_cast<int>(nodes_[i].id);
                deck_.coords[2 * at] = nodes_[i].x;
                deck_.coords[2 * at + 1] = nodes_[i].y;
                ++at;
            }
        });
        // At this point the ids, the families and the coordinates of the kept nodes are final. The
        // element slots still hold positions in nodes_, and the cut has not been made, so a
        // callback must not read either. The count it is told includes the nodes still to be
        // added.
        if (numbered_) numbered_(deck_, kept_nodes + inside);
        for_parts(count, ccx_side_by_side_lines, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                int* slots = &deck_.element_nodes[ccx_max_element_nodes * k];
                for (int c = 0; c < ccx_family(deck_.element_family[k]).nodes; ++c)
                    slots[c] = index_of[static_cast<std::size_t>(slots[c])];
            }
        });
        const std::size_t n = deck_.node_ids.size();
        // Has to follow the renumbering above, since it works on final node indices. The added
        // nodes come after the n real ones: the coordinates grow by their number, and node_ids
        // does not, so the index of an added node has no CalculiX id.
        cut_ccx_elements(deck_.element_nodes, deck_.element_family, n, &deck_.cut);
        deck_.coords.resize(2 * (n + deck_.cut.added_element.size()));
        interpolate_added_nodes(deck_.element_nodes, deck_.element_family, deck_.cut, n, deck_.coords.data(), 2, 2);
        deck_.connectivity = std::move(deck_.cut.connectivity);
        return true;
    }

    // The first record whose id is not above the one before it, or the
    // count when the ids ascend strictly; looked for in parts.
    template <class Record>
    static std::size_t first_out_of_order(const std::vector<Record>& records)
    {
        const std::size_t parts = part_count(records.size(), ccx_side_by_side_lines);
        std::vector<std::size_t> found(parts, records.size());
        for_each_part(parts, records.size(), [&](std::size_t p, std::size_t first, std::size_t last) {
            // Starts at 1 at the earliest but reads the record before, also when that belongs to
            // the part ahead, so the joints between parts are checked too. Equal ids count as out
            // of order: 1, 2, 2, 5 gives 2. The smallest finding over the parts is the answer.
            for (std::size_t i = std::max<std::size_t>(first, 1); i < last; ++i)
                if (records[i].id <= records[i - 1].id) {
                    found[p] = i;
                    return;
                }
        });
        return *std::min_element(found.begin(), found.end());
    }

    // The positions of the records in ascending id order, equal ids in file
    // order. Dense ids (the usual case) are placed by a table, others sorted.
    // False when no id came twice (the table tells); true when one may have.
    template <class Record>
    static bool id_order(const std::vector<Record>& records, std::vector<std::size_t>* order)
    {
        // The records must not be empty, since the first id starts the ranges; the callers come
        // here only after finding two records out of order.
        const std::size_t n = records.size();
        const std::size_t parts = part_count(n, ccx_side_by_side_lines);
        std::vector<std::pair<long long, long long>> range(parts, {records.front().id, records.front().id});
        for_each_part(parts, n, [&](std::size_t p, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                range[p].first = std::min(range[p].first, records[i].id);
                range[p].second = std::max(range[p].second, records[i].id);
            }
        });
        long long low = range[0].first, high = range[0].second;
        for (const auto& [a, b] : range) {
            low = std::min(low, a);
            high = std::max(high, b);
        }
        reserve_in_parts(*order, n);
        order->resize(n);
        std::size_t* to = order->data();
        // The table is used while the ids span no more than about four times their number: for
        // 1000 records up to 5024. Beyond that it would take more memory than it is worth. This
        // branch returns true without looking for repeats, and the callers then search for them.
        if (high - low > 4 * static_cast<long long>(n) + 1024) {
            std::iota(order->begin(), order->end(), std::size_t{0});
            std::stable_sort(order->begin(), order->end(),
                             [&](std::size_t a, std::size_t b) { return records[a].id < records[b].id; });
            return true;
        }
        // Counted in parts: the counts are the same in any order of adding.
        std::vector<std::uint32_t> count(static_cast<std::size_t>(high - low) + 2, 0);
        std::vector<char> repeats(parts, 0);
        for_each_part(parts, n, [&](std::size_t p, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                // Counts are stored one place up, so the sums give each id its starting place. Ids
                // 5, 3, 4 have low 3, and after summing the table is 0, 1, 2, 3; record 0 goes to
                // place 2, record 1 to 0 and record 2 to 1, so the order is 1, 2, 0.
                std::atomic_ref<std::uint32_t> c(count[static_cast<std::size_t>(records[i].id - low) + 1]);
                // The value before the addition tells whether the id was seen already, whichever
                // thread got there first. Each part sets a flag of its own, which spares the
                // threads a shared one.
                if (c.fetch_add(1, std::memory_order_relaxed) > 0) repeats[p] = 1;
            }
        });
        const bool repeated = std::find(repeats.begin(), repeats.end(), 1) != repeats.end();
        for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
        if (repeated) {
            // Runs on one thread and in file order, because each placing moves the id's next free
            // place on. That is what keeps equal ids in the order of the file, on which the rule
            // that the last definition of a node wins depends.
            for (std::size_t i = 0; i < n; ++i) to[count[static_cast<std::size_t>(records[i].id - low)]++] = i;
        } else {
            // Each id once: every record has a place of its own, and they are placed side by side.
            for_parts(n, ccx_side_by_side_lines, [&](std::size_t first, std::size_t last) {
                for (std::size_t i = first; i < last; ++i) to[count[static_cast<std::size_t>(records[i].id - low)]] = i;
            });
        }
        return repeated;
    }

    // Puts records in ascending id order, equal ids side by side in file
    // order; the result of id_order.
    template <class Record>
    static bool order_by_id(std::vector<Record>& records)
    {
        std::vector<std::size_t> order;
        const bool repeated = id_order(records, &order);
        std::vector<Record> sorted;
        reserve_in_parts(sorted, records.size());
        sorted.resize(records.size());
        for_parts(records.size(), ccx_side_by_side_lines, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) sorted[k] = records[order[k]];
        });
        records.swap(sorted);
        return repeated;
    }

    // The k-th element in ascending id order.
    const RawElement& element(std::size_t k) const
    {
        // The index k matches deck_.element_ids and the other arrays by element before the cut, so
        // a check on those arrays can use it to find the record and its place in the file.
        return element_order_.empty() ? elements_[k] : elements_[element_order_[k]];
    }

    static bool by_place(const Where& a, const Where& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; }

    bool resolve_sections()
    {
        CcxIdIndex elements(deck_.element_ids);
        deck_.element_material.assign(deck_.element_ids.size(), -1);
        std::map<std::string, int> number;
        for (const Section& s : sections_) {
            auto set = elsets_.find(s.elset);
            if (set == elsets_.end())
                return fail(s.where, "an element set defined by *ELSET or *ELEMENT", "ELSET=" + quote_word(s.elset));
            auto m = materials_.find(s.material);
            if (m == materials_.end())
                return fail(s.where, "a material defined by *MATERIAL", "MATERIAL=" + quote_word(s.material));
            if (!m->second.elastic)
                return fail(m->second.where, "*ELASTIC for material " + quote_word(s.material), "none");
            // Materials are numbered in the order in which the sections first name them. One that
            // no section uses does not reach the deck, and one named by several sections is added
            // once.
            auto [it, added] = number.emplace(s.material, static_cast<int>(deck_.materials.size()));
            if (added) deck_.materials.push_back(CcxMaterial{s.material, m->second.youngs, m->second.poisson, m->second.density});
            for (long long id : set->second) {
                const int e = elements.find(id);
                if (e < 0)
                    return fail(s.where, "elements of the deck in set " + quote_word(s.elset), "element " + std::to_string(id));
                // A later section overrides an earlier one for an element in both sets. Elements
                // left at -1 are caught below, so the final array holds valid numbers throughout.
                deck_.element_material[static_cast<std::size_t>(e)] = it->second;
            }
        }
        for (std::size_t e = 0; e < deck_.element_material.size(); ++e)
            if (deck_.element_material[e] < 0)
                return fail(element(e).where, "a *SOLID SECTION for element " + std::to_string(element(e).id),
                            sections_.empty() ? std::string("no *SOLID SECTION in the deck")
                                              : std::string("none that names a set holding it"));
        // The viewer's elements take the material of the element they were cut from.
        std::vector<int> per_element;
        // The array changes its meaning here, from one entry for each CalculiX element to one for
        // each element after the cut. An element cut into three has its material repeated three
        // times. The check for missing sections must come before this.
        per_element.swap(deck_.element_material);
        deck_.element_material.reserve(deck_.cut.source.size());
        for (int e : deck_.cut.source) deck_.element_material.push_back(per_element[static_cast<std::size_t>(e)]);
        return true;
    }

    bool resolve_boundaries()
    {
        const std::size_t n = deck_.node_ids.size();
        CcxIdIndex nodes(deck_.node_ids);
        const CcxIdIndex& defined = *defined_index_;
        // Two bits for each node, with the arrays beside them holding two values at 2 * node +
        // direction. These are running state: a step starts from what the one before left, and a
        // copy is stored with each step.
        std::vector<std::uint8_t> fixed(n, 0), loaded(n, 0);
        std::vector<double> prescribed, forces;
        std::vector<int> load_step;  // the step whose *CLOAD lines set each force last
        reserve_in_parts(prescribed, 2 * n);
        reserve_in_parts(forces, 2 * n);
        reserve_in_parts(load_step, 2 * n);
        prescribed.resize(2 * n);
        forces.resize(2 * n);
        load_step.resize(2 * n);
        for_parts(2 * n, ccx_side_by_side_lines, [&](std::size_t first, std::size_t last) {
            std::fill(prescribed.begin() + first, prescribed.begin() + last, 0.0);
            std::fill(forces.begin() + first, forces.begin() + last, 0.0);
            // A number that matches no step, not even the -1 of model data, so the first load on a
            // direction starts its sum from zero.
            std::fill(load_step.begin() + first, load_step.begin() + last, -2);
        });
        std::size_t next = 0;
        std::vector<int> targets;
        double total_time = 0;  // at the end of the step
        for (int step = -1; step < static_cast<int>(deck_.steps.size()); ++step) {
            const double step_time = step >= 0 ? deck_.steps[static_cast<std::size_t>(step)].period : 0;
            total_time += step_time;
            for (; next < events_.size() && events_[next].step == step; ++next) {
                const BoundaryEvent& e = events_[next];
                if (e.clear) {
                    if (e.load) {
                        std::fill(loaded.begin(), loaded.end(), 0);
                        std::fill(forces.begin(), forces.end(), 0.0);
                    } else {
                        std::fill(fixed.begin(), fixed.end(), 0);
                        std::fill(prescribed.begin(), prescribed.end(), 0.0);
                    }
                    continue;
                }
                // Fills `targets` anew for this event. The vector is shared by the events to save
                // allocations, so its content is good until the next call.
                if (!target_nodes(e, nodes, defined, &targets)) return false;
                double value = e.value;
                if (!e.amplitude.empty()) {
                    const Amplitude& a = amplitudes_.at(e.amplitude);
                    // The time is that at the end of the step, counted from the start of the first
                    // step for a total-time amplitude and from the step's own start otherwise.
                    // After periods 1 and 2 the second step evaluates them at 3 and 2.
                    value *= a.at(a.total_time ? total_time : step_time);
                }
                for (int i : targets) {
                    const std::size_t k = static_cast<std::size_t>(i);
                    // Directions 3 to 6 are accepted when read but have no place in the plane
                    // model, so "5, 1, 6" fixes directions 1 and 2 here, and "5, 3" does nothing.
                    for (int dof = std::max(e.first, 1); dof <= std::min(e.last, 2); ++dof) {
                        const std::size_t c = 2 * k + static_cast<std::size_t>(dof - 1);
                        if (e.load) {
                            // Within a step the lines add up; a later step replaces the force.
                            if (load_step[c] != step) forces[c] = 0.0;
                            // Marks the force as set by this step. Loads of 10 and 5 on one
                            // direction in one step give 15; a load of 7 in the next step finds
                            // another step's number, starts from zero and gives 7.
                            load_step[c] = step;
                            forces[c] += value;
                            // The direction serves as its own bit: 1 for x, 2 for y, and 3 when
                            // both are set. This works because the loop above stops at 2.
                            loaded[k] |= static_cast<std::uint8_t>(dof);
                        } else {
                            prescribed[c] = e.value;
                            fixed[k] |= static_cast<std::uint8_t>(dof);
                        }
                    }
                }
            }
            if (step >= 0) {
                CcxStep& s = deck_.steps[static_cast<std::size_t>(step)];
                if (step + 1 < static_cast<int>(deck_.steps.size())) {
                    s.fixed = fixed;
                    s.prescribed = prescribed;
                    s.loaded = loaded;
                    s.forces = forces;
                } else {  // the last step takes them as they are
                    s.fixed = std::move(fixed);
                    s.prescribed = std::move(prescribed);
                    s.loaded = std::move(loaded);
                    s.forces = std::move(forces);
                }
            }
        }
        return true;
    }

    bool target_nodes(const BoundaryEvent& e, const CcxIdIndex& nodes, const CcxIdIndex& defined, std::vector<int>* out)
    {
        out->clear();
        long long id = 0;
        // Two questions are answered at once: the node goes into the list if an element uses it,
        // and the return value tells whether *NODE defined it at all. A false result is therefore
        // an error, while a defined but unused node is passed over.
        auto add = [&](long long node) {
            const int i = nodes.find(node);
            if (i >= 0) out->push_back(i);  // a node no element uses carries nothing the viewer shows
            return i >= 0 || defined.find(node) >= 0;
        };
        // A number is taken as a node id before the set names are tried, so a target such as "12"
        // means node 12 even if a set has that name.
        if (parse_int(e.target, &id)) {
            if (!add(id)) return fail(e.where, "a node defined by *NODE or a node set", "node " + std::to_string(id));
            return true;
        }
        auto set = nsets_.find(upper(e.target));
        if (set == nsets_.end()) return fail(e.where, "a node number or the name of a node set", found_word(e.target));
        for (long long m : set->second)
            if (!add(m)) return fail(e.where, "nodes defined by *NODE in set " + quote_word(set->first), "node " + std::to_string(m));
        return true;
    }

    struct MaterialEntry {
        Where where;
        bool elastic = false;
        double youngs = 0, poisson = 0, density = 0;
    };

    // Held by reference, like the callback, the result and the error text, so the caller's objects
    // must outlive the reader. read_ccx_deck builds the reader on its own stack, within the life
    // of its arguments.
    const CcxIncludeReader& include_;
    const CcxNumbered& numbered_;  // told when the nodes are numbered, if set
    CcxDeck& deck_;
    std::string& error_;
    bool failed_ = false;
    std::string folder_;
    std::vector<std::unique_ptr<Source>> sources_;
    std::vector<std::string> file_names_;
    Data mode_ = Data::none;
    std::string set_name_;
    std::vector<long long>* open_set_ = nullptr;  // the set of the open *NODE / *ELEMENT block (map entries stay put)
    bool generate_ = false;
    long long members_ = 0;
    std::string material_;
    std::string type_where_, first_type_;
    std::vector<std::string> types_;
    const CcxFamily* family_ = nullptr;  // of the open *ELEMENT block
    bool ortho_engineering_ = false;
    std::vector<double> ortho_values_;
    std::map<std::string, Amplitude> amplitudes_;
    std::string amplitude_, load_amplitude_;
    bool node_cards_ = false, element_cards_ = false;  // the step has had its first node / element output card
    bool in_step_ = false;
    std::string_view deck_text_;
    std::vector<RawNode> nodes_;
    std::vector<int> defined_ids_;  // the ids of nodes_ once numbered: every node of *NODE
    std::optional<CcxIdIndex> defined_index_;  // over defined_ids_
    std::vector<RawElement> elements_;
    std::vector<std::size_t> element_order_;  // positions in elements_ in id order; empty: file order is id order
    std::map<std::string, std::vector<long long>> nsets_, elsets_;
    std::map<std::string, MaterialEntry> materials_;
    std::vector<Section> sections_;
    std::vector<BoundaryEvent> events_;
};

// Serves as the include reader for decks read from disk. It copies the bytes, since the file is
// closed on return while the Source goes on using them.
bool read_whole_file(const std::string& path, std::string* bytes, std::string* error)
{
    std::unique_ptr<DataFile> f(DataFile::open(path));
    if (!f) {
        if (error) *error = "no readable file " + path;
        return false;
    }
    bytes->assign(f->begin(), f->size());
    return true;
}

}  // namespace

// The ids must ascend, each once; numbering() sees to that for nodes and elements. If they span at
// most four times their number plus 1024, a table gives the position directly, otherwise the
// lookup is a binary search. The three ids 10, 12 and 500 span 491, within 1036, so they get a
// table.
CcxIdIndex::CcxIdIndex(const std::vector<int>& sorted_ids) : ids_(sorted_ids)
{
    if (ids_.empty()) return;
    const long long span = static_cast<long long>(ids_.back()) - ids_.front() + 1;
    if (span <= 4 * static_cast<long long>(ids_.size()) + 1024) {
        lowest_ = ids_.front();
        reserve_in_parts(table_, static_cast<std::size_t>(span));
        table_.resize(static_cast<std::size_t>(span));
        int* table = table_.data();
        for_parts(table_.size(), ccx_side_by_side_lines, [&](std::size_t first, std::size_t last) {
            // Marks the gaps, so an id that lies between the lowest and the highest but is not in
            // the list is reported as missing.
            std::fill(table + first, table + last, -1);
        });
        // The ids ascend, each once: parts write places of their own.
        for_parts(ids_.size(), ccx_side_by_side_lines, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) table[ids_[i] - lowest_] = static_cast<int>(i);
        });
    }
}

// Returns the position in the sorted ids, or -1. The argument is wider than the stored ids and
// compared at that width, so a number beyond int from an element line or a set is not found, and
// is not cut down to some other id.
int CcxIdIndex::find(long long id) const
{
    if (!table_.empty()) {
        const long long k = id - lowest_;
        return k >= 0 && k < static_cast<long long>(table_.size()) ? table_[static_cast<std::size_t>(k)] : -1;
    }
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id, [](int a, long long b) { return a < b; });
    return it != ids_.end() && *it == id ? static_cast<int>(it - ids_.begin()) : -1;
}

// Gathers the message in a string of its own, so *error is written only on failure and may be
// null. After a failure *deck holds whatever was read up to then and should not be used.
bool read_ccx_deck(const std::string& name, std::string_view bytes, const CcxIncludeReader& include, CcxDeck* deck,
                   std::string* error, const CcxNumbered& numbered)
{
    std::string problem;
    DeckReader reader(include, numbered, deck, &problem);
    if (reader.read(name, bytes)) return true;
    if (error) *error = problem;
    return false;
}

bool read_ccx_deck_file(const std::string& path, CcxDeck* deck, std::string* error, const CcxNumbered& numbered)
{
    std::unique_ptr<DataFile> f(DataFile::open(path));
    if (!f) {
        if (error) *error = path + ": expected a CalculiX deck, found no readable file";
        return false;
    }
    // The file object has to stay open until the call returns, as the reader works on views of its
    // bytes. The path also serves as the deck's name, from which the folder for *INCLUDE files is
    // taken.
    return read_ccx_deck(path, std::string_view(f->begin(), f->size()), read_whole_file, deck, error, numbered);
}
