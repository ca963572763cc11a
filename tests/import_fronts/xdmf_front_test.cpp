// The XDMF front end on files DOLFINx wrote (make_dolfinx_models.py, one of
// them by two MPI ranks), compared with the same files read back by
// ElementTree and h5py (xdmf_reference.py), and on broken files.
#include <gtest/gtest.h>


#include "tests/import_fronts/front_checks.h"
#include "tests/import_fronts/reference_file.h"
#include "tests/support/support.h"
#include "xdmf/xdmf_reader.h"

namespace {

const std::string models = TEST_MODELS_DIR;

// Changes the first match and no other. A missing `from` is a failure, because the case would
// otherwise run on unchanged text and test nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The parameter is a base name: the .xdmf file is the input and the .ref file beside it holds the
// expected contents.
class DolfinxModels : public ::testing::TestWithParam<const char*> {};

TEST_P(DolfinxModels, EveryNodeCellAndValueIsWhatDolfinxWrote) {
    const std::string path = models + "/" + GetParam() + ".xdmf";
    ImportMesh mesh;
    std::string error;
    bool ok = false;
    // The reader runs inside the capture, so ok is set by reference and checked afterwards. A
    // successful read has to print nothing.
    const std::string printed = console_output([&] { ok = read_xdmf(path, {}, &mesh, &error); });
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(mesh.source, path);
    EXPECT_EQ(mesh.format, "XDMF");
    ASSERT_EQ(mesh.steps.size(), 3u);
    EXPECT_EQ(mesh.steps[2].time, 1.0);
    expect_matches(mesh, read_reference(models + "/" + GetParam() + ".ref"));
    // Checks the geometry independently of the reference: a node order wrong in both would pass
    // the comparison but put midsides off their edges. For linear cells it does nothing.
    expect_midsides_in_the_middle(mesh);
}

// The last argument turns each parameter into the test's name. GoogleTest accepts only letters,
// digits and underscores there, so new file names have to keep to these.
INSTANTIATE_TEST_SUITE_P(XdmfFront, DolfinxModels,
                         ::testing::Values("dolfinx_tri_p1", "dolfinx_tri_p2", "dolfinx_quad_p1", "dolfinx_quad_p2",
                                           "dolfinx_tri_p1_mpi2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// One mesh object goes through three reads, so each read has to replace what the previous one
// left; blocks, steps and notes would otherwise add up and fail the counts.
TEST(XdmfFront, ArraysWithTheirComponentsAndTheCellKindsByName) {
    ImportMesh mesh;
    std::string error;
    ASSERT_TRUE(read_xdmf(models + "/dolfinx_quad_p2.xdmf", {}, &mesh, &error)) << error;
    ASSERT_EQ(mesh.blocks.size(), 1u);
    EXPECT_EQ(mesh.blocks[0].kind, CellKind::quad9);
    EXPECT_EQ(mesh.blocks[0].source_type, "XDMF Quadrilateral_9");
    std::vector<std::string> arrays;
    // Name, location and component count go into one string, so a single comparison also pins the
    // order of the arrays.
    for (const DataArray& a : mesh.steps[0].arrays)
        arrays.push_back(a.name + (a.location == DataLocation::points ? " points " : " cells ") +
                         std::to_string(a.components));
    // DOLFINx pads plane vectors to 3 components and plane tensors to 3 x 3.
    EXPECT_EQ(arrays, (std::vector<std::string>{"u points 3", "temperature points 1", "sigma cells 9"}));
    EXPECT_TRUE(mesh.notes.empty());

    // Tags of facets, a grid of lines on the same points, beside the mesh.
    ASSERT_TRUE(read_xdmf(models + "/dolfinx_quad_p1.xdmf", {}, &mesh, &error)) << error;
    // The whole list is compared, so the facet grid has to give exactly this note and, as the next
    // check says, no block.
    EXPECT_EQ(mesh.notes, std::vector<std::string>{"grid \"left\" left out: cells of its own (tags of facets or cells)"});
    EXPECT_EQ(mesh.blocks.size(), 1u);

    ASSERT_TRUE(read_xdmf(models + "/dolfinx_cube.xdmf", {}, &mesh, &error)) << error;
    EXPECT_EQ(mesh.blocks[0].kind, CellKind::solid);
    EXPECT_EQ(mesh.blocks[0].nodes_per_cell, 4);
    ASSERT_EQ(mesh.steps.size(), 1u);
    EXPECT_FALSE(mesh.steps[0].has_time);
}

// Heavy data inline, and grids outside a series: their arrays hold for every step.
TEST(XdmfFront, InlineDataKeepsEveryDigit) {
    testsupport::ScratchDir scratch;
    // The delimiter xdmf is needed because the xpointer attribute contains a closing parenthesis
    // followed by a quote, which would end a plain raw string. The text starts right after the
    // opening parenthesis, since an XML declaration must be the first thing in a file.
    testsupport::write_file("inline.xdmf", R"xdmf(<?xml version="1.0"?>
<Xdmf Version="3.0" xmlns:xi="http://www.w3.org/2001/XInclude">
  <Domain>
    <Grid Name="mesh" GridType="Uniform">
      <Topology TopologyType="Quadrilateral" NumberOfElements="1" NodesPerElement="4">
        <DataItem Dimensions="1 4" NumberType="Int" Format="XML">0 1 2 3</DataItem>
      </Topology>
      <Geometry GeometryType="XYZ">
        <DataItem Dimensions="4 3" Format="XML">0 0 0.5  1 0 0.5  1 0.1 0.5  0 0.1 0.5</DataItem>
      </Geometry>
      <Attribute Name="id" AttributeType="Scalar" Center="Cell">
        <DataItem Dimensions="1" Format="XML">7</DataItem>
      </Attribute>
    </Grid>
    <Grid Name="T" GridType="Collection" CollectionType="Temporal">
      <Grid Name="T" GridType="Uniform">
        <xi:include xpointer="xpointer(/Xdmf/Domain/Grid[@GridType='Uniform'][1]/*[self::Topology or self::Geometry])" />
        <Time Value="2.5" />
        <Attribute Name="T" AttributeType="Scalar" Center="Node">
          <DataItem Dimensions="4 1" Format="XML">0.1 0.2 0.30000000000000004 1e-300</DataItem>
        </Attribute>
      </Grid>
    </Grid>
  </Domain>
</Xdmf>
)xdmf");
    ImportMesh mesh;
    std::string error;
    ASSERT_TRUE(read_xdmf("inline.xdmf", {}, &mesh, &error)) << error;
    EXPECT_EQ(mesh.points, (std::vector<double>{0, 0, 0.5, 1, 0, 0.5, 1, 0.1, 0.5, 0, 0.1, 0.5}));
    EXPECT_EQ(mesh.blocks[0].connectivity, (std::vector<std::int64_t>{0, 1, 2, 3}));
    ASSERT_EQ(mesh.steps.size(), 1u);
    EXPECT_TRUE(mesh.steps[0].has_time);
    EXPECT_EQ(mesh.steps[0].time, 2.5);
    // One array comes from the uniform grid outside the series and one from the step itself, the
    // outside one first.
    ASSERT_EQ(mesh.steps[0].arrays.size(), 2u);
    EXPECT_EQ(mesh.steps[0].arrays[0].name, "id");
    EXPECT_EQ(mesh.steps[0].arrays[0].values, std::vector<double>{7});
    // Exact comparison is meant: 0.30000000000000004 is a different double from 0.3, and 1e-300 is
    // below what a float can hold, so rounding or a detour through single precision shows.
    EXPECT_EQ(mesh.steps[0].arrays[1].values, (std::vector<double>{0.1, 0.2, 0.30000000000000004, 1e-300}));
}

TEST(XdmfFront, BrokenFilesGiveOneMessage) {
    testsupport::ScratchDir scratch;
    const std::string xml = file_bytes(models + "/dolfinx_quad_p2.xdmf");
    const std::string h5 = file_bytes(models + "/dolfinx_quad_p2.h5");
    // Writes the bytes as an .h5 file and points the XML's topology, geometry, u and temperature
    // references at it. Each replacement changes one match, so any other reference keeps the
    // original file name, which is not written here; a case has to be refused before such a
    // reference matters.
    auto with_h5 = [&](const std::string& name, const std::string& bytes) {
        testsupport::write_file(name + ".h5", bytes);
        return replaced(replaced(replaced(replaced(xml, "dolfinx_quad_p2.h5:/Mesh/mesh/topology",
                                                   name + ".h5:/Mesh/mesh/topology"),
                                          "dolfinx_quad_p2.h5:/Mesh/mesh/geometry", name + ".h5:/Mesh/mesh/geometry"),
                                 "dolfinx_quad_p2.h5:/Function/u/0_25", name + ".h5:/Function/u/0_25"),
                        "dolfinx_quad_p2.h5:/Function/temperature/0_25", name + ".h5:/Function/temperature/0_25");
    };
    // Each case holds a file name, its text and the whole expected message. In the cut case the
    // expected line is one more than the newlines before the cut, and the second number is the
    // line of the last DataItem opened before it. The length case declares 306 x 2 = 612 values
    // where the dataset has 305 x 2 = 610. In the node case three points allow indices 0 to 2, so
    // index 3 is refused; the message counts cells from 1 but points from 0. Several messages
    // carry fixed line numbers of the model file, which change if that file is written
    // differently.
    const std::vector<BrokenFile> cases = {
        {"empty.xdmf", "", "empty.xdmf: expected an XDMF file (XML), found an empty file"},
        {"cut.xdmf", xml.substr(0, xml.size() / 2),
         "cut.xdmf:" + std::to_string(std::count(xml.begin(), xml.begin() + xml.size() / 2, '\n') + 1) +
             ": expected well-formed XML, found: Premature end of data in tag DataItem line " +
             std::to_string(std::count(xml.begin(), xml.begin() + xml.rfind("<DataItem", xml.size() / 2), '\n') + 1)},
        {"other.xdmf", "<?xml version=\"1.0\"?>\n<VTKFile/>\n",
         "other.xdmf: expected an XML document whose root is Xdmf, found <VTKFile>"},
        {"missing.xdmf", xml,
         "missing.xdmf:7: cannot open the HDF5 file dolfinx_quad_p2.h5 that the DataItem names: No such file or "
         "directory"},
        {"short.xdmf", with_h5("short", h5.substr(0, h5.size() / 2)),
         "short.xdmf:7: expected an HDF5 file in short.h5, found a file HDF5 cannot open (truncated or of another "
         "kind)"},
        {"text.xdmf", with_h5("text", "not HDF5\n"),
         "text.xdmf:7: expected an HDF5 file in text.h5, found a file HDF5 cannot open (truncated or of another kind)"},
        {"length.xdmf", replaced(with_h5("length", h5), "Dimensions=\"305 2\"", "Dimensions=\"306 2\""),
         "length.xdmf:10: length.h5:/Mesh/mesh/geometry: expected 612 values (Dimensions), found 610"},
        {"points.xdmf", replaced(with_h5("points", h5), "Dimensions=\"305 3\"", "Dimensions=\"304 3\""),
         "points.xdmf:17: Attribute \"u\": expected values at the 305 points of the mesh, found Dimensions \"304 3\""},
        {"dataset.xdmf", replaced(with_h5("dataset", h5), "/Function/u/0_25", "/Function/u/9"),
         "dataset.xdmf:18: expected the dataset dataset.h5:/Function/u/9, found no such dataset"},
        {"xpointer.xdmf", replaced(xml, "Grid[@GridType='Uniform'][1]", "Grid[@GridType='Uniform'"),
         "xpointer.xdmf:15: expected XIncludes that resolve, found: XPointer evaluation failed: #xpointer(/Xdmf/"
         "Domain/Grid[@GridType='Uniform'/*[self::Topology or self::Geometry])"},
        {"mixed.xdmf", replaced(xml, "TopologyType=\"Quadrilateral_9\"", "TopologyType=\"Mixed\""),
         "mixed.xdmf:6: Topology: expected Triangle, Triangle_6, Quadrilateral, Quadrilateral_8 or Quadrilateral_9, "
         "found \"Mixed\""},
        {"binary.xdmf", replaced(with_h5("binary", h5), "Format=\"HDF\">binary.h5:/Function/u/0_25", "Format=\"Binary\">u.bin"),
         "binary.xdmf:18: DataItem: expected Format XML or HDF, found Binary"},
        {"moving.xdmf",
         replaced(with_h5("moving", h5),
                  "<xi:include xpointer=\"xpointer(/Xdmf/Domain/Grid[@GridType='Uniform'][1]/*[self::Topology or "
                  "self::Geometry])\" />",
                  "<Topology TopologyType=\"Triangle\"><DataItem Dimensions=\"1 3\">0 1 2</DataItem></Topology>"
                  "<Geometry GeometryType=\"XY\"><DataItem Dimensions=\"3 2\">0 0 1 0 0 1</DataItem></Geometry>"),
         "moving.xdmf:14: Grid \"u\": expected the mesh of the other steps, found a mesh of its own (a mesh that "
         "changes from step to step cannot be shown)"},
        {"number.xdmf",
         "<Xdmf><Domain><Grid><Topology TopologyType=\"Triangle\"><DataItem Dimensions=\"1 3\">0 1 x</DataItem>"
         "</Topology><Geometry GeometryType=\"XY\"><DataItem Dimensions=\"3 2\">0 0 1 0 0 1</DataItem></Geometry>"
         "</Grid></Domain></Xdmf>",
         "number.xdmf:1: DataItem: expected a whole number, found \"x\""},
        {"node.xdmf",
         "<Xdmf><Domain><Grid><Topology TopologyType=\"Triangle\"><DataItem Dimensions=\"1 3\">0 1 3</DataItem>"
         "</Topology><Geometry GeometryType=\"XY\"><DataItem Dimensions=\"3 2\">0 0 1 0 0 1</DataItem></Geometry>"
         "</Grid></Domain></Xdmf>",
         "node.xdmf:1: Topology: cell 1 refers to point 3, expected 0 to 2 (the Geometry's 3 points)"},
    };
    // The .h5 files exist by now, as with_h5 wrote them while the list was built. The reader
    // itself is passed along, to be run on the cases.
    expect_refused(read_xdmf, cases);
}

TEST(XdmfFront, KnowsItsFilesByTheirFirstBytes) {
    // Only the first 96 bytes are given, so recognition has to succeed without the rest of the
    // document.
    const std::string head = file_bytes(models + "/dolfinx_tri_p1.xdmf").substr(0, 96);
    EXPECT_TRUE(looks_like_xdmf(reinterpret_cast<const unsigned char*>(head.data()), head.size()));
    EXPECT_TRUE(looks_like_xdmf(std::string_view(head)));
    // The VTK text opens with an XML declaration just as the inline XDMF text above does, so the
    // declaration alone must not be enough. The empty string checks length 0.
    for (const std::string& other : {std::string("<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\">"),
                                    std::string("$MeshFormat\n4.1 0 8\n"), std::string()})
    {
        // Both overloads, bytes with a length and string_view, have to give the same answer.
        EXPECT_FALSE(looks_like_xdmf(reinterpret_cast<const unsigned char*>(other.data()), other.size())) << other;
        EXPECT_FALSE(looks_like_xdmf(std::string_view(other))) << other;
    }
}

}  // namespace
