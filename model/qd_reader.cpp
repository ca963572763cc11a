#include "model/qd_reader.h"

#include <string>

#include "model/echo_format.h"

namespace {

constexpr std::size_t header_limit = 511;

std::string range_text(const char* kind, int count)
{
    std::string article = kind[0] == 'e' ? "an " : "a ";
    if (count <= 0) return article + kind + " number, but the model has no " + kind + "s";
    return article + kind + " number of 0 to " + std::to_string(count - 1);
}

// One pass over a file: scanner, echo and the checks every value goes through.
struct Pass {
    DataFile& file;
    Scanner scan;
    Echo echo;

    explicit Pass(DataFile& f) : file(f), scan(f) {}

    bool problem(const char* at, const std::string& expected, const std::string& found)
    {
        echo.problem(format_problem(file, at, expected, found));
        file.broken = true;
        return false;
    }

    bool header(const char* section)
    {
        const char* at = scan.here();
        std::string_view line;
        std::string what = std::string("the ") + section + " header line";
        if (scan.read_line(&line) != Scan::ok) return problem(at, what, "the end of the file");
        if (line.size() > header_limit)
            return problem(at, what + " of at most 511 characters",
                           "a line of " + std::to_string(line.size()) + " characters");
        return true;
    }

    // A record's own number or a stored reference: 0 to count - 1.
    bool index(int* v, int count, const char* kind)
    {
        const char* at = scan.next_token();
        if (scan.read_int(v) == Scan::ok && *v >= 0 && *v < count) return true;
        return problem(at, range_text(kind, count), scan.describe(at));
    }

    bool real(double* v)
    {
        const char* at = scan.next_token();
        if (scan.read_real(v) == Scan::ok) return true;
        return problem(at, "a real number", scan.describe(at));
    }

    // A list entry's node number, or a negative number that ends the list;
    // `entry` is how many entries came before.
    bool list_node(int* v, int entry)
    {
        const char* at = scan.next_token();
        Scan got = scan.read_int(v);
        if (got == Scan::ok && *v < 0) return true;
        if (got == Scan::ok && *v < node_count && entry < node_count) return true;
        if (got == Scan::ok && *v < node_count)
            return problem(at,
                           "a negative number to end the list after its " + std::to_string(node_count) +
                               " entries",
                           scan.describe(at));
        std::string what = node_count > 0 ? range_text("node", node_count) + " or a negative number to end the list"
                                          : std::string("a negative number to end the list (the model has no nodes)");
        return problem(at, what, scan.describe(at));
    }

    bool displacement_list(boundary_set b, int column, double* nodal_displacements)
    {
        static const char x_label[] = "node (";
        int* pairs = b.prescribed_nodes;
        int k = 0, n = 0;
        auto give_up = [&](int entries) {
            pairs[2 * entries + column] = -1;
            b.prescribed_counts[column] = entries;
            return false;
        };
        if (!list_node(&n, 0)) return give_up(0);
        pairs[column] = n;
        auto label = [&](int node) {
            echo.lit(x_label);
            echo.integer(node, 4);
            if (column == 0)
                echo.lit(") has an x prescribed displacement of: ");
            else
                echo.lit(") has an y prescribed displacement of: ");
        };
        label(n);
        while (n >= 0) {
            double v;
            if (!real(&v)) return give_up(k);
            nodal_displacements[2 * n + column] = v;
            echo.sci(v, 14, 6);
            echo.lit("\n");
            int next;
            if (!list_node(&next, k + 1)) return give_up(k + 1);
            pairs[2 * (k + 1) + column] = next;
            label(next);
            ++k;
            n = next;
        }
        b.prescribed_counts[column] = k;
        scan.skip_space();
        return true;
    }

    bool force_list(boundary_set b, double* nodal_forces)
    {
        int k = 0;
        auto give_up = [&](int entries) {
            b.force_nodes[entries] = -1;
            *b.force_count = entries;
            return false;
        };
        echo.lit("force vector for node: ");
        int n;
        if (!list_node(&n, 0)) return give_up(0);
        b.force_nodes[0] = n;
        echo.lit("(");
        echo.integer(n, 4);
        echo.lit(")");
        while (n >= 0) {
            for (int c = 0; c < 2; ++c) {
                double v;
                if (!real(&v)) return give_up(k);
                nodal_forces[2 * n + c] = v;
                echo.fixed(v, 16, 4);
                echo.lit(" ");
            }
            scan.skip_space();
            echo.lit("\nforce vector for node: ");
            ++k;
            if (!list_node(&n, k)) return give_up(k);
            b.force_nodes[k] = n;
            echo.lit("(");
            echo.integer(n, 4);
            echo.lit(")");
        }
        *b.force_count = k;
        scan.skip_space();
        return true;
    }

    // A list of node results: `components` values per node into
    // values[5n + first ...], each echoed with " %12.5e".
    bool result_list(std::string_view label, double* values, int first, int components)
    {
        echo.text(label);
        int n;
        if (!list_node(&n, 0)) return false;
        echo.lit("(");
        echo.integer(n, 4);
        echo.lit(")");
        int entries = 0;
        while (n >= 0) {
            double* at = values + 5 * static_cast<std::size_t>(n) + first;
            for (int c = 0; c < components; ++c) {
                if (!real(&at[c])) return false;
                echo.lit(" ");
                echo.sci(at[c], 12, 5);
            }
            scan.skip_space();
            echo.lit("\n");
            echo.text(label);
            ++entries;
            if (!list_node(&n, entries)) return false;
            echo.lit("(");
            echo.integer(n, 4);
            echo.lit(")");
        }
        return true;
    }
};

bool read_common(Pass& r, boundary_set b, int* connectivity, double* coords, int* element_material,
                 double* nodal_forces, double* material_props, double* nodal_stress, double* nodal_displacements)
{
    Echo& out = r.echo;
    Scanner& s = r.scan;
    out.lit("number of elements:");
    out.integer(element_count);
    out.lit(" nodes:");
    out.integer(node_count);
    out.lit(" materials:");
    out.integer(material_count);
    out.lit(" modes:");
    out.integer(mode_count);
    out.lit(" dof:");
    out.integer(dof_count);
    out.lit(" \n Plane Theory :");
    out.integer(plane_theory);
    out.lit(" \n ");

    if (!r.header("materials")) return false;
    out.lit("\n");
    for (int i = 0; i < material_count; ++i) {
        int m;
        if (!r.index(&m, material_count, "material")) return false;
        s.skip_space();
        out.lit("material (");
        out.integer(m, 3);
        out.lit(") Emod, nu, density");
        double v[3];
        for (double& x : v)
            if (!r.real(&x)) return false;
        s.skip_space();
        for (int c = 0; c < 3; ++c) {
            material_props[3 * static_cast<std::size_t>(m) + c] = v[c];
            out.lit(" ");
            out.fixed(v[c], 9, 4);
        }
        out.lit("\n ");
    }

    if (!r.header("connectivity")) return false;
    out.lit("\n");
    for (int i = 0; i < element_count; ++i) {
        int e;
        if (!r.index(&e, element_count, "element")) return false;
        out.lit("connectivity for element (");
        out.integer(e, 4);
        out.lit(") ");
        int* corners = connectivity + 4 * static_cast<std::size_t>(e);
        for (int j = 0; j < 4; ++j) {
            int node;
            if (!r.index(&node, node_count, "node")) return false;
            corners[j] = node;
            out.integer(node, 4);
            out.lit(" ");
        }
        int matl;
        if (!r.index(&matl, material_count, "material")) return false;
        element_material[e] = matl;
        s.skip_space();
        out.lit(" with matl ");
        out.integer(matl, 3);
        out.lit("\n");
    }

    if (!r.header("coordinates")) return false;
    out.lit("\n");
    for (int i = 0; i < node_count; ++i) {
        int n;
        if (!r.index(&n, node_count, "node")) return false;
        out.lit("coordinate (");
        out.integer(n);
        out.lit(") coordinates ");
        for (int c = 0; c < 2; ++c) {
            double* v = coords + 2 * static_cast<std::size_t>(n) + c;
            if (!r.real(v)) return false;
            out.fixed(*v, 9, 4);
            out.lit(" ");
        }
        s.skip_space();
        out.lit("\n");
    }

    if (!r.header("x displacements")) return false;
    out.lit("\n");
    if (!r.displacement_list(b, 0, nodal_displacements)) return false;

    if (!r.header("y displacements")) return false;
    out.lit("\n\n");
    if (!r.displacement_list(b, 1, nodal_displacements)) return false;

    if (!r.header("forces")) return false;
    out.lit("\n\n");
    if (!r.force_list(b, nodal_forces)) return false;

    if (!r.header("nodal stresses")) return false;
    out.lit("\n\n");
    if (read_nodal_stress_flag && !r.result_list("stress for node: ", nodal_stress, 0, 3)) return false;
    out.lit("\n\n\n\n");
    return true;
}

}  // namespace

int qdreader(boundary_set boundaries, int* connectivity, double* coords, int* element_material,
             double* nodal_forces, double* material_props, DataFile* stream, double* nodal_stress,
             double* nodal_displacements)
{
    if (stream == nullptr || stream->broken) return 0;
    Pass r(*stream);
    return read_common(r, boundaries, connectivity, coords, element_material, nodal_forces, material_props,
                       nodal_stress, nodal_displacements)
               ? 1
               : 0;
}

int qdreader_gr(DataFile* stream, double* nodal_strain, double* nodal_stress)
{
    // A file its first reader gave up on has no trustworthy position left.
    if (stream == nullptr || stream->broken) return 0;
    Pass r(*stream);
    r.scan.skip_space();
    if (!r.header("principal stresses")) return 0;
    if (!r.result_list("principal stress for node: ", nodal_stress, 3, 2)) return 0;
    r.scan.skip_space();
    if (!r.header("nodal strains")) return 0;
    r.echo.lit("\n\n");
    if (!r.result_list("strain for node: ", nodal_strain, 0, 3)) return 0;
    r.scan.skip_space();
    if (!r.header("principal strains")) return 0;
    r.echo.lit("\n\n");
    if (!r.result_list("principal strain for node: ", nodal_strain, 3, 2)) return 0;
    r.echo.lit("\n\n");
    return 1;
}
