// The stream from the Gmsh front end's reading child: a mesh or a refusal
// comes through whole, and a stream cut short or holding a count far beyond
// its bytes ends the read with false, without reserving what the count says.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gmsh/mesh_wire.h"
#include "tests/import_fronts/front_checks.h"
#include "tests/support/support.h"

namespace {

std::string sent(bool ok, const ImportMesh& mesh, const std::string& error) {
    const int fd = open("stream", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_TRUE(send_mesh(fd, ok, mesh, error));
    close(fd);
    return file_bytes("stream");
}

bool received(const std::string& bytes, bool* ok, ImportMesh* mesh, std::string* error) {
    testsupport::write_file("stream", bytes);
    const int fd = open("stream", O_RDONLY);
    const bool got = receive_mesh(fd, ok, mesh, error);
    close(fd);
    return got;
}

ImportMesh two_quads() {
    ImportMesh mesh;
    mesh.source = "plate.msh";
    mesh.format = "Gmsh 4.1 binary";
    mesh.points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
    mesh.blocks = {{CellKind::quad4, 4, {0, 1, 4, 3, 1, 2, 5, 4}, "Gmsh type 3 (Quadrilateral 4)"},
                   {CellKind::line, 2, {0, 3}, "Gmsh type 1 (Line 2)"}};
    mesh.steps = {{0.5, true, "", 0, {{"u", DataLocation::points, 2, {0, 0, 0.1, 0, 0.2, 0, 0, -0.1, 0.1, -0.1, 0.2, -0.1}}}},
                  {1.0, true, "", 0, {{"stress", DataLocation::cells, 1, {3.5, -1e-300, 7}}}}};
    mesh.notes = {"view stress: values per element node averaged at each node"};
    return mesh;
}

TEST(MeshWire, MeshAndRefusalComeThroughWhole) {
    testsupport::ScratchDir scratch;
    const ImportMesh mesh = two_quads();
    bool ok = false;
    ImportMesh got;
    std::string error;
    ASSERT_TRUE(received(sent(true, mesh, ""), &ok, &got, &error));
    ASSERT_TRUE(ok);
    EXPECT_EQ(got.source, mesh.source);
    EXPECT_EQ(got.format, mesh.format);
    EXPECT_EQ(got.points, mesh.points);
    ASSERT_EQ(got.blocks.size(), 2u);
    for (std::size_t b = 0; b < 2; ++b) {
        EXPECT_EQ(got.blocks[b].kind, mesh.blocks[b].kind);
        EXPECT_EQ(got.blocks[b].nodes_per_cell, mesh.blocks[b].nodes_per_cell);
        EXPECT_EQ(got.blocks[b].connectivity, mesh.blocks[b].connectivity);
        EXPECT_EQ(got.blocks[b].source_type, mesh.blocks[b].source_type);
    }
    ASSERT_EQ(got.steps.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(got.steps[s].time, mesh.steps[s].time);
        EXPECT_EQ(got.steps[s].has_time, mesh.steps[s].has_time);
        ASSERT_EQ(got.steps[s].arrays.size(), 1u);
        EXPECT_EQ(got.steps[s].arrays[0].name, mesh.steps[s].arrays[0].name);
        EXPECT_EQ(got.steps[s].arrays[0].location, mesh.steps[s].arrays[0].location);
        EXPECT_EQ(got.steps[s].arrays[0].components, mesh.steps[s].arrays[0].components);
        EXPECT_EQ(got.steps[s].arrays[0].values, mesh.steps[s].arrays[0].values);
    }
    EXPECT_EQ(got.notes, mesh.notes);

    ASSERT_TRUE(received(sent(false, {}, "plate.msh: Gmsh: unknown element type 93"), &ok, &got, &error));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "plate.msh: Gmsh: unknown element type 93");
}

TEST(MeshWire, BrokenStreamsEndTheReadWithFalse) {
    testsupport::ScratchDir scratch;
    const std::string whole = sent(true, two_quads(), "");
    bool ok = false;
    std::string error;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        ImportMesh got;
        EXPECT_FALSE(received(whole.substr(0, cut), &ok, &got, &error)) << "cut at " << cut;
    }
    // Counts of a few hundred gigabytes of points, of texts and of steps in a
    // stream that ends after them: false, and no allocation of that size
    // (which would end this test with std::bad_alloc).
    const std::size_t source_count = 8 + 1;                                 // after the magic and the outcome
    const std::size_t points_count = source_count + 8 + 9 + 8 + 15;         // after "plate.msh" and the format
    const std::size_t steps_count = whole.find(std::string("Gmsh type 1 (Line 2)")) + 20;
    for (const std::size_t at : {source_count, points_count, steps_count}) {
        std::string bytes = whole.substr(0, at);
        const std::uint64_t huge = (std::uint64_t{1} << 37) - 1;
        bytes.append(reinterpret_cast<const char*>(&huge), sizeof huge);
        bytes += std::string(64, '\x01');
        ImportMesh got;
        EXPECT_FALSE(received(bytes, &ok, &got, &error)) << "count at " << at;
    }
}

}  // namespace
