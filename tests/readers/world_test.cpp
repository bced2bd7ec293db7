#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "objects3d/object_reading.h"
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

// What a load gives: its messages and every object's name, counts and geometry.
struct Loaded {
  std::string messages;
  std::vector<std::string> objects;
};

std::string described(const Object3D& obj) {
  std::string text = std::string(obj.name != nullptr ? obj.name : "") + " " +
                     std::to_string(obj.vertex_count) + " " + std::to_string(obj.face_count) + ":";
  for (std::uint16_t v = 0; obj.vertices != nullptr && v < obj.vertex_count; ++v) {
    text += " " + std::to_string(obj.vertices[v].x) + "," + std::to_string(obj.vertices[v].y) +
            "," + std::to_string(obj.vertices[v].z);
  }
  for (std::uint16_t f = 0; obj.faces != nullptr && f < obj.face_count; ++f) {
    text += " " + std::to_string(obj.faces[f].a) + "/" + std::to_string(obj.faces[f].b) + "/" +
            std::to_string(obj.faces[f].c);
  }
  return text;
}

Loaded loaded_world(const std::string& name) {
  Loaded out;
  World world;
  out.messages = captured_stdout([&] { load_world(&world, name.c_str()); });
  for (std::int16_t i = 0; i < world.object_count; ++i)
    out.objects.push_back(described(world.objects[i]));
  release_world(&world);
  return out;
}

// The same load with every object read line by line, without the index of the file's lines.
Loaded loaded_line_by_line(const std::string& name) {
  Loaded out;
  out.messages = captured_stdout([&] {
    ModelReader reader;
    open_model_reader(&reader, name.c_str());
    const std::uint16_t count = count_keyword_lines(&reader, "Vertices");
    std::printf("Total objetos en %s=%d", name.c_str(), count);
    std::vector<Object3D> objects(std::size_t{count} + 1);
    for (Object3D& obj : objects) construct_object3d(&obj);
    ModelReader objects_reader;
    open_model_reader(&objects_reader, name.c_str());
    std::uint16_t i = 0;
    while (read_line_tokens(&reader) != 0 && i < count) {
      if (!find_keyword(&reader, "Named")) continue;
      const auto header = static_cast<std::int32_t>(reader_position(&reader));
      read_line_tokens(&reader);
      if (find_keyword(&reader, "Vertices"))
        read_object_with(&objects_reader, &objects[i++], name.c_str(), header);
    }
    for (std::uint16_t k = 0; k < count; ++k) out.objects.push_back(described(objects[k]));
    for (Object3D& obj : objects) destroy_object3d(&obj, 0);
    close_model_reader(&objects_reader, 2);
    close_model_reader(&reader, 2);
  });
  return out;
}

// Files of lines of every kind the reader tells apart, with long stretches of lines that change
// nothing (which the index passes over): the load is the line-by-line load, object for object
// and message for message.
TEST_F(WorldTest, PassingOverLinesChangesNothingOfTheLoad) {
  std::mt19937 random(22);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto number = [&] { return std::to_string(pick(9) - 2); };
  using Line = std::function<std::string()>;
  // Lines that end no scan of an object's lines.
  const std::vector<Line> quiet = {
      [] { return "Material:\"WHITE MATTE\""; },
      [] { return "x Named y"; },  // a name to the world, not to the object reader
      [] {                         // read in two parts
        std::string words;
        for (int i = 0; i < 50; ++i) words += "ab ";
        return words;
      },
      [] { return "a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6"; },
      // Slot 9 decides the axis order of a later, shorter vertex line.
      [&] { return "a b c d e f g h i " + std::to_string(pick(2)) + " k"; },
      [&] { return "Tri-mesh, Vertices: " + number() + " Faces: " + number(); },
      [&] { return "x Named y Vertices " + number(); },
      [] { return "Direct light"; },
  };
  const std::vector<Line> loud = {
      [&] { return "Named object: \"Ob" + number() + "\""; },
      [&] {
        return "Tri-mesh, Vertices: " + std::to_string(pick(5)) +
               "     Faces: " + std::to_string(pick(4));
      },
      [] { return "Vertex list:"; },
      [&] {
        return "Vertex " + number() + ":  X: " + number() + "     Y: " + number() +
               "     Z: " + number();
      },
      [] { return "Face list:"; },
      [&] {
        return "Face " + number() + ":    A:" + number() + " B:" + number() + " C:" + number() +
               " AB:1 BC:1 CA:1";
      },
      [] { return ""; },
  };
  const auto line = [&](bool calm) {
    const std::vector<Line>& kinds = calm || pick(3) == 0 ? quiet : loud;
    return kinds[static_cast<std::size_t>(pick(static_cast<int>(kinds.size())))]();
  };
  for (int file = 0; file < 80; ++file) {
    std::string text;
    const int lines = 20 + pick(200);
    const auto quiet_run = [&] {
      for (int run = 30 + pick(60); run > 0; --run) text += line(true) + "\r\n";
    };
    for (int i = 0; i < lines; ++i) {
      // Quiet lines alone, in a header, in a vertex list, in a face list.
      switch (pick(12)) {
        case 0:
          quiet_run();
          break;
        case 1:
          text += (pick(2) == 0 ? "x Named y\r\n" : "Named object: \"Q\"\r\n") + loud[1]() + "\r\n";
          quiet_run();
          break;
        case 2:
          text += loud[0]() + "\r\n" + loud[1]() + "\r\nVertex list:\r\n" + loud[3]() + "\r\n";
          quiet_run();
          break;
        case 3:
          text += loud[0]() + "\r\n" + loud[1]() + "\r\nVertex list:\r\n" + loud[3]() +
                  "\r\nFace list:\r\n" + loud[5]() + "\r\n";
          quiet_run();
          break;
        default:
          break;
      }
      text += line(false) + "\r\n";
    }
    // A line of one token ends the world's search for objects.
    if (file % 10 == 0) text += "Named\r\n" + loud[0]() + "\r\n" + loud[1]() + "\r\n";
    const std::string name = write_temp_file("mixed.asc", text);
    const Loaded indexed = loaded_world(name);
    const Loaded by_line = loaded_line_by_line(name);
    EXPECT_EQ(indexed.messages, by_line.messages) << file;
    EXPECT_EQ(indexed.objects, by_line.objects) << file;
  }
  // Name lines that the object reader does not take as such: each object reads to the end.
  std::string shape;
  for (int i = 0; i < 500; ++i) shape += "x Named y\r\nTri-mesh, Vertices: 1 Faces: 1\r\n";
  const std::string name = write_temp_file("named_inside.asc", shape);
  const Loaded indexed = loaded_world(name);
  EXPECT_EQ(indexed.objects.size(), 500u);
  EXPECT_EQ(indexed.messages, loaded_line_by_line(name).messages);
  EXPECT_EQ(indexed.objects, loaded_line_by_line(name).objects);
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
