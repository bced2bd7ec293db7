#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "objects3d/objects3d.h"
#include "tests/readers/test_files.h"

namespace glimbor {
namespace {

using test::captured_stdout;
using test::crlf_lines;
using test::fixture_path;
using test::write_temp_file;

void expect_vertex(const Vertex3& v, int x, int y, int z, int index) {
  EXPECT_EQ(v.x, x) << "vertex " << index;
  EXPECT_EQ(v.y, y) << "vertex " << index;
  EXPECT_EQ(v.z, z) << "vertex " << index;
}

class ReadObjectTest : public testing::Test {
 protected:
  void SetUp() override { construct_object3d(&obj_); }
  void TearDown() override { destroy_object3d(&obj_, 0); }

  // The object must stay safe to transform and render whatever the reader made of it.
  void expect_usable() {
    auto buf = std::make_unique<FrameBuffer>();
    transform_object(&obj_, 5, 6, 7);
    render_object(&obj_, *buf, *buf);
  }
  Object3D obj_;
};

TEST_F(ReadObjectTest, ReadsTheCubeExport) {
  const std::string name = fixture_path("cube.asc");
  EXPECT_EQ(captured_stdout([&] { EXPECT_TRUE(read_object(&obj_, name.c_str(), 0)); }), "");
  EXPECT_STREQ(obj_.name, "Cube");
  ASSERT_EQ(obj_.vertex_count, 8);
  ASSERT_EQ(obj_.face_count, 12);
  // No earlier line has a tenth token, so slot 9 reads 0 and x and y change places.
  expect_vertex(obj_.vertices[0], -50, -50, -50, 0);
  expect_vertex(obj_.vertices[1], -50, 50, -50, 1);
  expect_vertex(obj_.vertices[3], 50, -50, -50, 3);
  expect_vertex(obj_.vertices[6], 50, 50, 50, 6);
  for (int i = 0; i < 8; ++i) {
    expect_vertex(obj_.transformed[i], obj_.vertices[i].x, obj_.vertices[i].y, obj_.vertices[i].z,
                  i);
  }
  EXPECT_EQ(obj_.faces[0].a, 0);
  EXPECT_EQ(obj_.faces[0].b, 2);
  EXPECT_EQ(obj_.faces[0].c, 1);
  EXPECT_EQ(obj_.faces[11].a, 0);
  EXPECT_EQ(obj_.faces[11].b, 7);
  EXPECT_EQ(obj_.faces[11].c, 3);
  EXPECT_EQ(captured_stdout([&] { print_object_info(&obj_); }),
            "Nombre  : Cube\nVertices: 8\nCaras   : 12\n");
}

TEST_F(ReadObjectTest, HeaderAndVertexLineRules) {
  const std::string name = write_temp_file(
      "rules.asc",
      crlf_lines({"Named object: \"ABCDEFGHIJKLMNOPQRSTUVWXY\"", "Comment Vertex",
                  "Tri-mesh, Vertices: 3     Faces: 1",
                  "Vertex list:", "Vertex 0:  X: -1.5     Y: 2.9     Z: 3.0", "a b c d e f g h i 5",
                  "Vertex 1:  X: -1.5     Y: 2.9     Z: 3.0", "Vertex 2:  X: 1 Y: 2 Z: 3",
                  "Face list:", "Face 0:    A:2 B:1 C:0 AB:1 BC:1 CA:1",
                  "Face 1:    A:1 B:1 C:1 AB:1 BC:1 CA:1"}));
  EXPECT_TRUE(read_object(&obj_, name.c_str(), 0));
  EXPECT_STREQ(obj_.name, "ABCDEFGHIJKLMNOPQRS");  // 20 by the tokenizer, 19 by the object
  // "Vertex" as the last token of a line does not end the header, so the counts are read.
  ASSERT_EQ(obj_.vertex_count, 3);
  ASSERT_EQ(obj_.face_count, 1);
  expect_vertex(obj_.vertices[0], 2, -1, 3, 0);  // slot 9 empty: axes swapped
  expect_vertex(obj_.vertices[1], -1, 2, 3, 1);  // slot 9 left at 5 by the line before
  expect_vertex(obj_.vertices[2], 1, 2, 3, 2);   // still 5: this line has only 8 tokens
  EXPECT_EQ(obj_.faces[0].a, 2);                 // the surplus face is not stored
  EXPECT_EQ(obj_.faces[0].c, 0);
}

TEST_F(ReadObjectTest, NameLineIgnoresLetterCase) {
  const std::string name = write_temp_file(
      "upper_name.asc",
      crlf_lines({"NAMED object: \"Box\"", "Tri-mesh, Vertices: 0     Faces: 0", "Vertex list:"}));
  EXPECT_TRUE(read_object(&obj_, name.c_str(), 0));
  EXPECT_STREQ(obj_.name, "Box");
}

TEST_F(ReadObjectTest, OneTokenLineEndsAList) {
  // Reading goes on after the line. The vertex list ended early, so "Face list" is the first face
  // line: its slots 3, 5 and 7 still hold the coordinates of the vertex line before it.
  const std::string name = write_temp_file(
      "one_token.asc",
      crlf_lines({"Tri-mesh, Vertices: 8     Faces: 3", "Vertex list:", "Vertex 0: X 1 Y 2 Z 3",
                  "Mapped", "Vertex 1: X 4 Y 5 Z 6", "Face list:", "Face 0: A:0 B:1 C:1",
                  "Smoothing", "Face 1: A:1 B:0 C:1"}));
  EXPECT_TRUE(read_object(&obj_, name.c_str(), 0));
  expect_vertex(obj_.vertices[0], 2, 1, 3, 0);
  expect_vertex(obj_.vertices[1], 0, 0, 0, 1);
  const Face3 expected[] = {{4, 5, 6}, {0, 1, 1}, {0, 0, 0}};
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(obj_.faces[f].a, expected[f].a) << f;
    EXPECT_EQ(obj_.faces[f].b, expected[f].b) << f;
    EXPECT_EQ(obj_.faces[f].c, expected[f].c) << f;
  }
}

TEST_F(ReadObjectTest, ListsShorterThanTheCountsLeaveZeros) {
  const std::string name = write_temp_file(
      "short_lists.asc",
      crlf_lines({"Tri-mesh, Vertices: 3     Faces: 2", "Vertex list:", "Vertex 0:  X: 4 Y: 5 Z: 6",
                  "Face list:", "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1"}));
  EXPECT_TRUE(read_object(&obj_, name.c_str(), 0));
  ASSERT_EQ(obj_.vertex_count, 3);
  ASSERT_EQ(obj_.face_count, 2);
  expect_vertex(obj_.vertices[0], 5, 4, 6, 0);
  expect_vertex(obj_.vertices[2], 0, 0, 0, 2);
  EXPECT_EQ(obj_.faces[1].a, 0);
  expect_usable();
  // Lists of the shortest lines an entry can take fill their counts exactly.
  const std::string shortest = write_temp_file(
      "shortest.asc", crlf_lines({"Tri-mesh, Vertices: 2     Faces: 1", "Vertex list:", "Vertex 0",
                                  "Vertex 1", "Face 0"}));
  EXPECT_TRUE(read_object(&obj_, shortest.c_str(), 0));
  EXPECT_EQ(obj_.vertex_count, 2);
  EXPECT_EQ(obj_.face_count, 1);
}

TEST_F(ReadObjectTest, RefusesGeometryThatPointsOutsideItsArrays) {
  struct Case {
    const char* leaf;
    std::string text;
    const char* message;  // before the name
    const char* after;    // after the name
  };
  const Case cases[] = {
      {"corner_high.asc",
       crlf_lines({"Tri-mesh, Vertices: 3     Faces: 2", "Vertex list:", "Vertex 0: X 1 Y 1 Z 1",
                   "Face list:", "Face 0: A:0 B:1 C:2", "Face 1: A:0 B:3 C:2"}),
       "Cara 1 fuera de rango en ", "\n"},
      {"corner_negative.asc",
       crlf_lines({"Tri-mesh, Vertices: 3     Faces: 1", "Vertex list:", "Vertex 0: X 1 Y 1 Z 1",
                   "Vertex 1: X 1 Y 1 Z 1", "Vertex 2: X 1 Y 1 Z 1",
                   "Face list:", "Face 0: A:-1 B:1 C:2"}),
       "Cara 0 fuera de rango en ", "\n"},
      // Faces the file does not give read 0, 0, 0: no vertex 0 to point at.
      {"no_vertices.asc",
       crlf_lines({"Tri-mesh, Vertices: 0     Faces: 2",
                   "Vertex list:", "Face list:", "Face 0: A:0 B:0 C:0", "Face 1: A:0 B:0 C:0"}),
       "Cara 0 fuera de rango en ", "\n"},
      // Counts that the lines after the header cannot hold, one line an entry.
      {"unlisted.asc", crlf_lines({"x Vertices 2 Faces 0"}), "Cabecera no valida en ",
       " (Vertices 2, Faces 0)\n"},
      {"too_few_lines.asc",
       crlf_lines({"Tri-mesh, Vertices: 32767     Faces: 32767",
                   "Vertex list:", "Vertex 0: X 1 Y 2 Z 3", "Face list:", "Face 0: A:0 B:0 C:0"}),
       "Cabecera no valida en ", " (Vertices 32767, Faces 32767)\n"},
      {"count_negative.asc", crlf_lines({"Tri-mesh, Vertices: -3     Faces: 1"}),
       "Cabecera no valida en ", " (Vertices -3, Faces 1)\n"},
      {"count_huge.asc", crlf_lines({"Tri-mesh, Vertices: 8     Faces: 40000"}),
       "Cabecera no valida en ", " (Vertices 8, Faces -25536)\n"},
  };
  for (const Case& c : cases) {
    // The object had geometry before; a refused file leaves it with none.
    ASSERT_TRUE(read_object(&obj_, fixture_path("cube.asc").c_str(), 0));
    const std::string name = write_temp_file(c.leaf, c.text);
    bool ok = true;
    EXPECT_EQ(captured_stdout([&] { ok = read_object(&obj_, name.c_str(), 0); }),
              c.message + name + c.after)
        << c.leaf;
    EXPECT_FALSE(ok) << c.leaf;
    if (std::string(c.message).rfind("Cara", 0) == 0) {
      EXPECT_EQ(obj_.vertex_count, 0) << c.leaf;
      EXPECT_EQ(obj_.face_count, 0) << c.leaf;
    }
    expect_usable();
  }
}

TEST_F(ReadObjectTest, MissingFileKeepsTheObject) {
  ASSERT_TRUE(read_object(&obj_, fixture_path("cube.asc").c_str(), 0));
  const std::string name = testing::TempDir() + "no_such_object.asc";
  bool ok = true;
  EXPECT_EQ(captured_stdout([&] { ok = read_object(&obj_, name.c_str(), 0); }),
            "No encuentro " + name + "\nError al abrir " + name + "\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(obj_.vertex_count, 8);
  EXPECT_EQ(obj_.face_count, 12);
}

TEST_F(ReadObjectTest, ReadingAgainReplacesOwnArraysAndKeepsACallersArray) {
  Vertex3 callers[8] = {};
  callers[0] = Vertex3{1, 2, 3};
  ASSERT_TRUE(alloc_vertex_storage(&obj_, 8));
  set_vertex_array(&obj_, callers);
  ASSERT_TRUE(read_object(&obj_, fixture_path("cube.asc").c_str(), 0));
  EXPECT_NE(obj_.vertices, callers);
  expect_vertex(callers[0], 1, 2, 3, 0);
  const std::string name = write_temp_file(
      "again.asc", crlf_lines({"Tri-mesh, Vertices: 3     Faces: 1", "Vertex list:",
                               "Vertex 0: X 1 Y 2 Z 3", "Face list:", "Face 0: A:0 B:1 C:2"}));
  ASSERT_TRUE(read_object(&obj_, name.c_str(), 0));
  EXPECT_EQ(obj_.vertex_count, 3);
  EXPECT_EQ(obj_.face_count, 1);
  EXPECT_STREQ(obj_.name, "Cube");  // no name line in the second file
}

TEST_F(ReadObjectTest, OutOfMemoryKeepsTheHeaderCounts) {
  const std::string name = fixture_path("cube.asc");
  // Heap requests allowed: none; the vertex array only; both vertex arrays and the faces.
  for (const int allowed : {0, 1, 3}) {
    SCOPED_TRACE(allowed);
    limit_object_allocations(allowed);
    bool ok = true;
    const std::string printed = captured_stdout([&] { ok = read_object(&obj_, name.c_str(), 0); });
    limit_object_allocations(-1);
    EXPECT_FALSE(ok);
    EXPECT_THAT(printed, testing::EndsWith("No hay memoria para cargar " + name + "\n"));
    EXPECT_STREQ(obj_.name, "Cube");
    EXPECT_EQ(obj_.vertex_count, 8);
    EXPECT_EQ(obj_.face_count, 12);
    expect_usable();  // ASan: nothing reads the arrays that are missing
  }
}

}  // namespace
}  // namespace glimbor
