#include <gtest/gtest.h>

#include <algorithm>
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

class WorldTest : public testing::Test {
 protected:
  void TearDown() override { release_world(&world_); }
  World world_;
};

TEST_F(WorldTest, LoadsEveryObjectOfAScene) {
  // Two meshes, a light and a camera: the light's and the camera's name lines use up no object.
  const std::string name = fixture_path("scene.asc");
  bool ok = false;
  EXPECT_EQ(captured_stdout([&] { ok = load_world(&world_, name.c_str()); }),
            "Total objetos en " + name + "=2");
  EXPECT_TRUE(ok);
  ASSERT_EQ(world_.object_count, 2);
  ASSERT_NE(world_.objects, nullptr);
  const Object3D* objects = world_.objects;
  EXPECT_EQ(objects[0].vertex_count, 5);
  EXPECT_EQ(objects[0].face_count, 6);
  EXPECT_EQ(objects[1].vertex_count, 4);
  EXPECT_EQ(objects[1].face_count, 4);
  // Reading starts at the header, after the name line.
  EXPECT_STREQ(objects[0].name, "Anonymous");
  EXPECT_STREQ(objects[1].name, "Anonymous");
  // Tetra's vertex 0 is X 0.5 Y 25.25 Z 0.0; slot 9 is empty, so x and y change places.
  EXPECT_EQ(objects[1].vertices[0].x, 25);
  EXPECT_EQ(objects[1].vertices[0].y, 0);
  EXPECT_EQ(objects[1].faces[3].a, 1);
  EXPECT_EQ(objects[1].faces[3].b, 3);
  // The extra record is constructed and never loaded.
  EXPECT_STREQ(objects[2].name, "Anonymous");
  EXPECT_EQ(objects[2].vertex_count, 0);
  EXPECT_EQ(objects[2].render_mode, 2);
}

TEST_F(WorldTest, FileWithoutObjectsGivesAnEmptyWorld) {
  const std::string name =
      write_temp_file("no_objects.asc", crlf_lines({"Named object: \"Light01\"", "Direct light"}));
  bool ok = false;
  EXPECT_EQ(captured_stdout([&] { ok = load_world(&world_, name.c_str()); }),
            "Total objetos en " + name + "=0");
  EXPECT_TRUE(ok);
  EXPECT_EQ(world_.object_count, 0);
  ASSERT_NE(world_.objects, nullptr);
  EXPECT_STREQ(world_.objects[0].name, "Anonymous");
  world_rotate(&world_, 1, 2, 3);
  EXPECT_EQ(world_.rotation_da, 0);  // no object: the increments are not stored
  auto buf = std::make_unique<FrameBuffer>();
  world_render(&world_, *buf, *buf);
}

TEST_F(WorldTest, OnlyAnExactNamedStartsAnObject) {
  // The first header follows a name line in other letter case: it is counted but never read.
  const std::string name = write_temp_file(
      "named_case.asc",
      crlf_lines({"named object: \"Low\"", "Tri-mesh, Vertices: 2     Faces: 0",
                  "Vertex list:", "Named object: \"Up\"", "Tri-mesh, Vertices: 3     Faces: 0",
                  "Vertex list:", "Vertex 0: X 1 Y 2 Z 3", "Vertex 1: X 1 Y 2 Z 3",
                  "Vertex 2: X 1 Y 2 Z 3"}));
  bool ok = false;
  EXPECT_EQ(captured_stdout([&] { ok = load_world(&world_, name.c_str()); }),
            "Total objetos en " + name + "=2");
  EXPECT_TRUE(ok);
  ASSERT_EQ(world_.object_count, 2);
  EXPECT_EQ(world_.objects[0].vertex_count, 3);
  EXPECT_EQ(world_.objects[1].vertex_count, 0);
}

TEST_F(WorldTest, MissingFileIsReported) {
  const std::string name = testing::TempDir() + "no_such_world.asc";
  bool ok = true;
  EXPECT_EQ(captured_stdout([&] { ok = load_world(&world_, name.c_str()); }),
            "No encuentro " + name + "\nNo puedo cargar el mundo " + name + "\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(world_.objects, nullptr);
}

TEST_F(WorldTest, MoreObjectsThanTheCountCanHoldAreRefused) {
  // 32768 headers do not fit the signed 16-bit object count.
  std::string text;
  for (int i = 0; i < 32768; ++i) text += "a Vertices 1\r\n";
  const std::string name = write_temp_file("too_many.asc", text);
  bool ok = true;
  EXPECT_EQ(captured_stdout([&] { ok = load_world(&world_, name.c_str()); }),
            "Total objetos en " + name + "=32768No puedo soportar los 32768 objetos de " + name);
  EXPECT_FALSE(ok);
  EXPECT_EQ(world_.objects, nullptr);
  auto buf = std::make_unique<FrameBuffer>();
  world_set_render_mode(&world_, 1);
  world_rotate(&world_, 1, 1, 1);
  world_transform_object(&world_, 0, 1, 1, 1);
  world_render(&world_, *buf, *buf);
}

TEST_F(WorldTest, ABadObjectDoesNotStopTheLoading) {
  const std::string name = write_temp_file(
      "bad_object.asc",
      crlf_lines({"Named object: \"Bad\"", "Tri-mesh, Vertices: 1     Faces: 1",
                  "Vertex list:", "Vertex 0: X 1 Y 2 Z 3", "Face list:", "Face 0: A:0 B:0 C:7", "",
                  "Named object: \"Good\"", "Tri-mesh, Vertices: 3     Faces: 1",
                  "Vertex list:", "Vertex 0: X 1 Y 2 Z 3", "Face list:", "Face 0: A:0 B:1 C:2"}));
  bool ok = false;
  EXPECT_EQ(captured_stdout([&] { ok = load_world(&world_, name.c_str()); }),
            "Total objetos en " + name + "=2Cara 0 fuera de rango en " + name + "\n");
  EXPECT_TRUE(ok);
  ASSERT_EQ(world_.object_count, 2);
  EXPECT_EQ(world_.objects[0].face_count, 0);
  EXPECT_EQ(world_.objects[1].face_count, 1);
  auto buf = std::make_unique<FrameBuffer>();
  world_rotate(&world_, 10, 20, 30);
  world_render(&world_, *buf, *buf);
}

TEST_F(WorldTest, AListShorterThanItsCountEndsAtTheNextObject) {
  // "Short" lists one of its two faces: the next object's face list is not taken for the other,
  // and a header whose counts its object cannot hold is refused at the next object's name line.
  const std::string name =
      write_temp_file("short_list.asc",
                      crlf_lines({"Named object: \"Short\"", "Tri-mesh, Vertices: 3     Faces: 2",
                                  "Vertex list:", "Vertex 0: X 1 Y 2 Z 3", "Vertex 1: X 1 Y 2 Z 3",
                                  "Vertex 2: X 1 Y 2 Z 3", "Face list:", "Face 0: A:0 B:1 C:2",
                                  "Named object: \"Claims\"", "Tri-mesh, Vertices: 4     Faces: 4",
                                  "Named object: \"Next\"", "Tri-mesh, Vertices: 3     Faces: 1",
                                  "Vertex list:", "Vertex 0: X 7 Y 8 Z 9", "Vertex 1: X 7 Y 8 Z 9",
                                  "Vertex 2: X 7 Y 8 Z 9", "Face list:", "Face 0: A:2 B:2 C:1"}));
  std::string printed;
  printed = captured_stdout([&] { ASSERT_TRUE(load_world(&world_, name.c_str())); });
  EXPECT_EQ(printed, "Total objetos en " + name + "=3Cabecera no valida en " + name +
                         " (Vertices 4, Faces 4)\n");
  ASSERT_EQ(world_.object_count, 3);
  const Object3D* objects = world_.objects;
  ASSERT_EQ(objects[0].face_count, 2);
  EXPECT_EQ(objects[0].faces[0].c, 2);
  EXPECT_EQ(objects[0].faces[1].a, 0);
  EXPECT_EQ(objects[0].faces[1].b, 0);
  EXPECT_EQ(objects[0].faces[1].c, 0);
  EXPECT_EQ(objects[1].vertex_count, 0);
  EXPECT_EQ(objects[1].vertices, nullptr);
  ASSERT_EQ(objects[2].face_count, 1);
  EXPECT_EQ(objects[2].faces[0].a, 2);
  EXPECT_EQ(objects[2].vertices[0].x, 8);
}

TEST_F(WorldTest, OperationsApplyToEveryLoadedObject) {
  const std::string name = fixture_path("scene.asc");
  captured_stdout([&] { ASSERT_TRUE(load_world(&world_, name.c_str())); });
  Object3D* objects = world_.objects;

  world_set_render_mode(&world_, 0);
  EXPECT_EQ(objects[0].render_mode, 0);
  EXPECT_EQ(objects[1].render_mode, 0);
  EXPECT_EQ(objects[2].render_mode, 2);

  // Turning by nothing keeps the angles and recomputes the transformed vertices.
  objects[1].transformed[0] = Vertex3{999, 999, 999};
  world_rotate(&world_, 0, 0, 0);
  EXPECT_EQ(objects[1].transformed[0].x, objects[1].vertices[0].x);
  EXPECT_EQ(objects[1].transformed[0].y, objects[1].vertices[0].y);
  EXPECT_EQ(objects[1].angle_a, 0);

  world_rotate(&world_, 250, 3, 64);
  world_rotate(&world_, 10, 3, 0);
  EXPECT_EQ(world_.rotation_da, 10);
  EXPECT_EQ(world_.rotation_db, 3);
  EXPECT_EQ(world_.rotation_dc, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(objects[i].angle_a, 4);
    EXPECT_EQ(objects[i].angle_b, 6);
    EXPECT_EQ(objects[i].angle_c, 64);
  }
  EXPECT_EQ(objects[2].angle_a, 0);
  // Same angles, same vertices, same transform as an object turned on its own.
  Object3D alone;
  construct_object3d(&alone);
  captured_stdout([&] { ASSERT_TRUE(read_object(&alone, name.c_str(), 0)); });
  set_angles(&alone, 4, 6, 64);
  transform_object(&alone, 0, 0, 0);
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(objects[0].transformed[v].x, alone.transformed[v].x);
    EXPECT_EQ(objects[0].transformed[v].y, alone.transformed[v].y);
    EXPECT_EQ(objects[0].transformed[v].z, alone.transformed[v].z);
  }
  destroy_object3d(&alone, 0);

  world_transform_object(&world_, 2, 1, 1, 1);  // index = count: nothing
  EXPECT_EQ(objects[2].angle_a, 0);
  world_transform_object(&world_, 1, 1, 1, 1);
  EXPECT_EQ(objects[1].angle_a, 5);
  EXPECT_EQ(objects[0].angle_a, 4);

  auto buf = std::make_unique<FrameBuffer>();
  buf->fill(0);
  world_render(&world_, *buf, *buf);
  EXPECT_GT(std::count(buf->begin(), buf->begin() + 64000, 15), 50);  // wireframe lines

  // Loading again replaces the objects.
  captured_stdout([&] { ASSERT_TRUE(load_world(&world_, fixture_path("cube.asc").c_str())); });
  EXPECT_EQ(world_.object_count, 1);
  EXPECT_EQ(world_.objects[0].face_count, 12);
}

}  // namespace
}  // namespace glimbor
