/*
 * Drives the viewer from file bytes to finished picture and checks what comes out at each stage.
 * Files are read into a ViewInput, a ViewScene loads that input, and frame() draws into the screen
 * buffer; after wait_retrace() the tests that check colours read the RGB copy that the fixture's
 * display callback keeps. Messages are part of the contract, so the tests capture standard output
 * and standard error and compare them exactly in many cases. The tests built on the fixture share
 * one installed machine per test, while the input and picture tests use plain TEST and do without
 * it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "host/common/options.h"
#include "host/viewer/view_input.h"
#include "host/viewer/view_look.h"
#include "host/viewer/view_scene.h"
#include "host/viewer/viewer.h"
#include "tests/readers/test_files.h"

namespace glimbor::host {
namespace {

using test::captured_stdout;
using test::fixture_path;
using test::write_temp_file;

// Gives each test its own machine and a copy of the last frame shown. The machine is reached
// through a pointer handed to install_machine, so it must be installed before a scene draws and
// withdrawn before this object dies.
class ViewTest : public testing::Test {
 protected:
  // The display callback captures this and converts every frame it receives into rgb_, the buffer
  // that presented() reads.
  void SetUp() override {
    install_machine(&machine_);
    set_video_mode(pc::kModeGraphics320x200);
    machine_.set_display([this](const pc::Frame& frame) { frame_to_rgb(frame, rgb_); });
  }
  // Clears the callback first, because it holds this, and then withdraws the pointer to machine_,
  // which would otherwise outlive the member it points to.
  void TearDown() override {
    machine_.set_display(nullptr);
    install_machine(nullptr);
  }
  // Rows are stored top to bottom with three bytes a pixel: at 320 pixels a row, (161, 99) starts
  // at byte (99 * 320 + 161) * 3 = 95523. Nothing checks the range, so callers must stay inside
  // the frame.
  std::array<std::uint8_t, 3> presented(int x, int y) const {
    const std::size_t at = static_cast<std::size_t>(y * kFrameWidth + x) * 3;
    return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
  }
  // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and cannot stand in a function
  // that returns one. After a failed read the test goes on with whatever input holds.
  static ViewInput fixture(const std::string& leaf) {
    ViewInput input;
    std::string error;
    EXPECT_TRUE(read_view_input(fixture_path(leaf), input, error)) << error;
    return input;
  }
  // Goes through a real temporary file, so that made-up bytes take the same reading path as the
  // fixtures. The leaf ends the file's name and thus supplies its extension.
  static ViewInput input_of(const std::string& leaf, const std::string& bytes) {
    ViewInput input;
    std::string error;
    EXPECT_TRUE(read_view_input(write_temp_file(leaf, bytes), input, error)) << error;
    return input;
  }
  // A file that cannot be opened gives an empty string, not an error.
  static std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  pc::Machine machine_{pc::TimeKind::virtual_};
  // Zeroed at the start, so until the first frame arrives each pixel reads as black.
  FrameRgb rgb_{};
};

TEST_F(ViewTest, ImageIsShownCentredThroughTheDac) {
  // A 2 x 2 image of colours 1 ... 4 whose palette entries hold 6-bit components.
  std::string bytes = {'\x19', '\x91', 2, 0, 2, 0};
  // These zeros fill the header up to byte 32; the 768 palette bytes follow, and the pixels start
  // at byte 800.
  bytes.append(26, '\0');
  // The first 15 bytes are the three components of colours 0 to 4. The modulus keeps them within 6
  // bits: byte 7 is 63, byte 8 is 72 % 64 = 8.
  for (int i = 0; i < 768; ++i) bytes += static_cast<char>(i < 15 ? (i * 9) % 64 : 0);
  bytes += std::string{1, 2, 3, 4};
  ViewScene scene;
  std::string error;
  ASSERT_TRUE(scene.load(input_of("view.bin", bytes), 2, error)) << error;
  EXPECT_TRUE(scene.is_image());  // by its magic, whatever its name
  scene.frame();
  wait_retrace();
  // Computes the expected 8-bit colour by repeating the top two of the six bits at the bottom, so
  // that 63 becomes 255 and not 252. Colour 1 has the components 27, 36 and 45, which widen to
  // 109, 146 and 182.
  auto widened = [](int colour) {
    std::array<std::uint8_t, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
      const int six = (colour * 3 + c) * 9 % 64;
      rgb[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((six << 2) | (six >> 4));
    }
    return rgb;
  };
  // Centring puts the left column at (320 - 2) / 2 = 159 and the top row at (200 - 2) / 2 = 99, so
  // k = 3 looks at (160, 100) and expects colour 4.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(presented(159 + k % 2, 99 + k / 2), widened(k + 1)) << k;
  // Around the image the screen holds colour 0 of the image's palette.
  EXPECT_EQ(presented(0, 0), widened(0));
  // The pixel just right of the image, where a row copied too wide would show. Colour 0 widens to
  // 0, 36, 73, which differs from the black that rgb_ starts with.
  EXPECT_EQ(presented(161, 99), widened(0));
}

// Checks the size by arithmetic on the loaded objects, and the drawing and turning by comparing
// two frames in a row.
TEST_F(ViewTest, ModelObjectsAreFittedAndTurned) {
  ViewScene scene;
  std::string error;
  captured_stdout([&] { ASSERT_TRUE(scene.load(fixture("scene.asc"), 1, error)) << error; });
  EXPECT_FALSE(scene.is_image());
  ASSERT_EQ(scene.world().object_count, 2);
  // Every mode fits the model to its own size and scales it back to the same picture.
  for (std::uint8_t mode = 0; mode < 5; ++mode) {
    scene.set_mode(mode);
    double radius = 0;
    for (int i = 0; i < 2; ++i) {
      const Object3D& obj = scene.world().objects[i];
      EXPECT_EQ(obj.render_mode, mode);
      for (int v = 0; v < obj.vertex_count; ++v) {
        const Vertex3& p = obj.vertices[v];
        // Dividing by scale turns model units into screen pixels. The largest distance over both
        // objects counts, so the scene as a whole must reach 90 pixels, within the 100 rows above
        // or below the middle.
        radius = std::max(radius, std::hypot(p.x, p.y, p.z) / obj.scale);
      }
    }
    EXPECT_NEAR(radius, 90.0, 1.0) << int{mode};
  }
  scene.set_mode(1);
  std::vector<std::uint8_t> before(64000);
  scene.frame();
  // The copy is needed because the next frame() draws over the screen; 64000 is 320 * 200, one
  // byte a pixel.
  std::copy(ScreenPointer->begin(), ScreenPointer->begin() + 64000, before.begin());
  EXPECT_GT(std::count_if(before.begin(), before.end(), [](auto p) { return p != 0; }), 2000);
  scene.frame();
  // Two frames in a row must differ, or the picture is standing still.
  EXPECT_FALSE(std::equal(before.begin(), before.end(), ScreenPointer->begin()));
}

// Which faces the renderer draws, each tried alone at the object's present turn; and which face
// the viewer: their outward normal (pointing away from the convex object's centre, whatever the
// winding) points to larger depths, which the painter's order draws last, that is nearer.
struct FaceSides {
  // Both hold indices into the object's faces, so the two sets can be compared directly.
  std::set<int> drawn, facing;
};
// Works on the transformed vertices, so a frame() must have run since the last change to the
// scene. The drawn set comes from the renderer itself and the facing set from geometry alone,
// which makes each a check on the other.
FaceSides face_sides(const Object3D& obj) {
  FaceSides sides;
  // The mean of the vertices lies inside a convex object, which is what lets it tell outward from
  // inward below.
  double centre[3] = {0, 0, 0};
  for (int v = 0; v < obj.vertex_count; ++v) {
    centre[0] += obj.transformed[v].x / double{1.0 * obj.vertex_count};
    centre[1] += obj.transformed[v].y / double{1.0 * obj.vertex_count};
    centre[2] += obj.transformed[v].z / double{1.0 * obj.vertex_count};
  }
  for (int f = 0; f < obj.face_count; ++f) {
    Object3D one;
    construct_object3d(&one);
    alloc_vertex_storage(&one, obj.vertex_count);
    alloc_face_storage(&one, 1);
    // All vertices are copied, not just three, because the face keeps its indices into the full
    // list.
    std::copy(obj.transformed, obj.transformed + obj.vertex_count, one.transformed);
    one.faces[0] = obj.faces[f];
    // A single fixed colour on a buffer of zeros makes the face's pixels countable: any 1 in the
    // buffer came from this face.
    set_render_mode(&one, 4);
    one.fixed_colour = 1;
    set_position_and_scale(&one, obj.centre_x, obj.centre_y, obj.scale);
    auto buf = std::make_unique<FrameBuffer>();
    buf->fill(0);
    render_object(&one, *buf, *buf);
    // A face that covers no pixel counts as not drawn, whatever the reason.
    if (std::count(buf->begin(), buf->end(), 1) > 0) sides.drawn.insert(f);
    // Each trial object has storage of its own, released before the next face is tried.
    destroy_object3d(&one, 0);

    const Vertex3& a = obj.transformed[obj.faces[f].a];
    const Vertex3& b = obj.transformed[obj.faces[f].b];
    const Vertex3& c = obj.transformed[obj.faces[f].c];
    // u and w are the edges from corner a to b and to c; their cross product n is perpendicular to
    // the face, but its direction depends on the winding.
    const double u[3] = {double{1.0 * (b.x - a.x)}, double{1.0 * (b.y - a.y)},
                         double{1.0 * (b.z - a.z)}};
    const double w[3] = {double{1.0 * (c.x - a.x)}, double{1.0 * (c.y - a.y)},
                         double{1.0 * (c.z - a.z)}};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    const double out[3] = {(a.x + b.x + c.x) / 3.0 - centre[0], (a.y + b.y + c.y) / 3.0 - centre[1],
                           (a.z + b.z + c.z) / 3.0 - centre[2]};
    // The sign of the dot product with the vector from the centre to the middle of the face
    // corrects for the winding. With n = (0, 0, -5) and out = (0, 0, 10) the product is -50, so
    // outward is -1 and outward * n[2] = 5 marks the face as facing.
    const double outward = n[0] * out[0] + n[1] * out[1] + n[2] * out[2] > 0 ? 1 : -1;
    // Faces seen edge-on could go either way; the turns below avoid them.
    if (outward * n[2] > 0) sides.facing.insert(f);
  }
  return sides;
}

// A sphere as modelling programs export it: faces counter-clockwise seen from outside.
std::string exported_sphere() {
  constexpr int kRings = 8, kSegments = 12;
  constexpr double kPi = 3.14159265358979323846;
  std::vector<std::array<double, 3>> v;
  for (int r = 0; r <= kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      // t runs from pole to pole and p around the axis. Both end rings collapse to a point but
      // still hold 12 vertices each, which keeps the numbering regular: 9 * 12 = 108 vertices.
      const double t = kPi * r / kRings, p = 2 * kPi * s / kSegments;
      v.push_back(
          {80 * std::sin(t) * std::cos(p), 80 * std::sin(t) * std::sin(p), 80 * std::cos(t)});
    }
  }
  std::vector<std::array<int, 3>> f;
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      // The modulus closes the ring: for r = 1 and s = 11, a is 23 and b wraps round to 12, with c
      // = 35 and d = 24 on the next ring.
      const int a = r * kSegments + s, b = r * kSegments + (s + 1) % kSegments;
      const int c = a + kSegments, d = b + kSegments;
      // At the first ring a and b are the same pole, and at the last one c and d are, so the
      // triangle holding both would have no area. Leaving those out gives 2 * 7 * 12 = 168 faces.
      if (r > 0) f.push_back({a, c, b});
      if (r < kRings - 1) f.push_back({b, c, d});
    }
  }
  // The counts are taken from the vectors, so the header always agrees with the lists that follow.
  std::string text = "Named object: \"Sphere\"\r\nTri-mesh, Vertices: " + std::to_string(v.size()) +
                     "     Faces: " + std::to_string(f.size()) + "\r\nVertex list:\r\n";
  char line[128];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(line, sizeof line, "Vertex %zu:  X: %.2f     Y: %.2f     Z: %.2f\r\n", i, v[i][0],
                  v[i][1], v[i][2]);
    text += line;
  }
  text += "Face list:\r\n";
  for (std::size_t i = 0; i < f.size(); ++i) {
    std::snprintf(line, sizeof line, "Face %zu:    A:%d B:%d C:%d AB:1 BC:1 CA:1\r\n", i, f[i][0],
                  f[i][1], f[i][2]);
    text += line;
  }
  return text;
}

// Compares the faces the renderer draws with those that geometry says face the viewer. All three
// objects are convex, as face_sides needs.
TEST_F(ViewTest, TheFacesTowardTheViewerAreDrawn) {
  // The cube, the fixture scene's pyramid (object 0) and an exported sphere.
  const std::pair<ViewInput, int> models[] = {{fixture("cube.asc"), 0},
                                              {fixture("scene.asc"), 0},
                                              {input_of("sphere.asc", exported_sphere()), 0}};
  for (const auto& [input, object] : models) {
    SCOPED_TRACE(input.path);
    ViewScene scene;
    std::string error;
    captured_stdout([&] { ASSERT_TRUE(scene.load(input, 4, error)) << error; });
    // Turns over the first quarter turn, where the library's own depths go wrong.
    for (int turn = 0; turn < 48; ++turn) {
      scene.frame();
      // The scene turns on each pass, but the costly face-by-face check runs only at turns 0, 8,
      // 16, 24, 32 and 40.
      if (turn % 8 != 0) continue;
      const FaceSides sides = face_sides(scene.world().objects[object]);
      EXPECT_FALSE(sides.drawn.empty());
      EXPECT_EQ(sides.drawn, sides.facing) << "turn " << turn;
    }
    // As the reader gives them, the faces run the other way round: only the far side is drawn.
    scene.set_winding_reversed(false);
    // The frame must be drawn again after the switch, so that face_sides sees the object as the
    // new setting leaves it.
    scene.frame();
    const FaceSides sides = face_sides(scene.world().objects[object]);
    EXPECT_FALSE(sides.drawn.empty());
    // Asks only that no drawn face is a facing one; far faces that cover no pixel may be missing
    // from the drawn set.
    for (int f : sides.drawn) EXPECT_EQ(sides.facing.count(f), 0u) << "face " << f;
  }
}

TEST_F(ViewTest, UnixLineEndsReadLikeDosLineEnds) {
  ViewInput dos;
  std::string error;
  ASSERT_TRUE(read_view_input(fixture_path("cube.asc"), dos, error)) << error;
  std::string unix_text;
  for (char c : dos.bytes) {
    if (c != '\r') unix_text += c;
  }
  unix_text.pop_back();  // and no line end after the last line
  ViewScene from_dos, from_unix;
  // ASSERT_TRUE is allowed here because the lambda returns nothing; a failure leaves the lambda,
  // not the test.
  captured_stdout([&] {
    ASSERT_TRUE(from_dos.load(dos, 2, error)) << error;
    ASSERT_TRUE(from_unix.load(input_of("unix.asc", unix_text), 2, error)) << error;
  });
  const Object3D& a = from_dos.world().objects[0];
  const Object3D& b = from_unix.world().objects[0];
  // The counts are asserted before the loops below, which use 8 and 12 as fixed bounds on the
  // arrays.
  ASSERT_EQ(b.vertex_count, 8);
  ASSERT_EQ(b.face_count, 12);
  for (int v = 0; v < 8; ++v) {
    EXPECT_EQ(b.vertices[v].x, a.vertices[v].x) << v;
    EXPECT_EQ(b.vertices[v].y, a.vertices[v].y) << v;
    EXPECT_EQ(b.vertices[v].z, a.vertices[v].z) << v;
  }
  for (int f = 0; f < 12; ++f) {
    EXPECT_EQ(b.faces[f].a, a.faces[f].a) << f;
    EXPECT_EQ(b.faces[f].b, a.faces[f].b) << f;
    EXPECT_EQ(b.faces[f].c, a.faces[f].c) << f;
  }
}

TEST_F(ViewTest, RefusedFilesSayWhyOnLinesOfTheirOwn) {
  // Only the first magic byte is wrong, 18 where 25 is expected. The message prints the bytes as
  // signed, so 0x91 appears as 145 - 256 = -111.
  std::string bad_image = {'\x12', '\x91', 2, 0, 2, 0};
  bad_image.append(800, '\0');
  // One refused file, with the error handed to the caller and the text printed on the way. The two
  // are checked apart because the viewer adds its own explanation to the reader's words.
  struct Case {
    const char* leaf;
    std::string bytes;
    std::string error;    // after "PATH"
    std::string printed;  // the readers' lines, PATH for the path
  };
  const Case cases[] = {
      {"claims.asc",
       test::crlf_lines({"Named object: \"Big\"", "Tri-mesh, Vertices: 3000     Faces: 3000",
                         "Vertex list:", "Vertex 0: X 1 Y 2 Z 3"}),
       "nothing to draw in PATH (Cabecera no valida en PATH (Vertices 3000, Faces 3000))",
       "Total objetos en PATH=1\nCabecera no valida en PATH (Vertices 3000, Faces 3000)\n"},
      {"corner.asc",
       test::crlf_lines({"Named object: \"Bad\"", "Tri-mesh, Vertices: 1     Faces: 1",
                         "Vertex list:", "Vertex 0: X 1 Y 2 Z 3",
                         "Face list:", "Face 0: A:0 B:0 C:7"}),
       "nothing to draw in PATH (Cara 0 fuera de rango en PATH)",
       "Total objetos en PATH=1\nCara 0 fuera de rango en PATH\n"},
      {"none.asc", "nothing here\n", "no objects in PATH", "Total objetos en PATH=0\n"},
      // Named as an image: the image reader says what is wrong with it.
      {"bad.cel", bad_image,
       "cannot read the image PATH (Error loading PATH (18,-111) at position 0): it does not "
       "start with an Animator image's magic bytes 19 91",
       "Error loading PATH (18,-111) at position 0\n"},
      // The library's own texts stay; the viewer says what they mean here.
      {"cut.cel", std::string{'\x19', '\x91', 2},
       "cannot read the image PATH (Error loading PATH (25,-111) at position 0): the file ends "
       "inside its 6-byte header, after 3 bytes",
       "Error loading PATH (25,-111) at position 0\n"},
      {"empty.cel", std::string{'\x19', '\x91', 0, 0, 0, 0} + std::string(800, '\0'),
       "cannot read the image PATH (Not enought memory for loading PATH): the image is 0 x 0 "
       "pixels: there is nothing to show",
       "Not enought memory for loading PATH\n"},
      {"old_mac.asc",
       "Named object: \"T\"\rTri-mesh, Vertices: 1 Faces: 1\rVertex list:\rVertex 0: X 1 Y 2 Z 3\r",
       "nothing to draw in PATH: its lines end in CR alone, which the reader does not take for "
       "line ends",
       "Total objetos en PATH=1\n"},
  };
  auto with_path = [](std::string text, const std::string& path) {
    // The search resumes at the spot just replaced, so the path itself must not contain the word
    // PATH.
    for (std::size_t at = text.find("PATH"); at != std::string::npos; at = text.find("PATH", at))
      text.replace(at, 4, path);
    return text;
  };
  for (const Case& c : cases) {
    const ViewInput input = input_of(c.leaf, c.bytes);
    ViewScene scene;
    std::string error;
    // Starts as true, so that the check for false below proves that load() ran and refused the
    // file.
    bool ok = true;
    EXPECT_EQ(captured_stdout([&] { ok = scene.load(input, 2, error); }),
              with_path(c.printed, input.path))
        << c.leaf;
    EXPECT_FALSE(ok) << c.leaf;
    EXPECT_EQ(error, with_path(c.error, input.path)) << c.leaf;
  }
}

// The reader counts a file's objects in 16 bits: 65537 objects read as 1, and the viewer says so.
TEST_F(ViewTest, AnObjectCountBeyondSixteenBitsIsTold) {
  std::string bytes;
  // The smallest drawable object, one triangle in 178 bytes. Repeated 65537 times it makes under
  // 12 million bytes, well below the viewer's size limit.
  const std::string object =
      test::crlf_lines({"Named object: \"T\"", "Tri-mesh, Vertices: 3 Faces: 1",
                        "Vertex list:", "Vertex 0: X: 0 Y: 0 Z: 0", "Vertex 1: X: 10 Y: 0 Z: 0",
                        "Vertex 2: X: 0 Y: 10 Z: 0", "Face list:", "Face 0: A:0 B:1 C:2"});
  for (int i = 0; i < 65537; ++i) bytes += object;
  const ViewInput input = input_of("many.asc", bytes);
  ViewScene scene;
  std::string error;
  // The viewer's warning goes to standard error and the reader's lines to standard output, so both
  // are captured, and the latter are dropped.
  testing::internal::CaptureStderr();
  captured_stdout([&] { EXPECT_TRUE(scene.load(input, 2, error)) << error; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "glimbor-view: warning: " + input.path +
                " has 65537 objects; the reader counts them in 16 bits and takes only 1 of them\n");
  EXPECT_EQ(scene.world().object_count, 1);
}

// A file beyond the limit is refused with a message before anything of it is read.
TEST(ViewInputs, AFileTooLargeIsRefused) {
  const std::string path = write_temp_file("huge.asc", "");
  // Sets the length to one byte past the limit without writing that much data.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxViewFileBytes) + 1), 0);
  ViewInput input;
  std::string error;
  EXPECT_FALSE(read_view_input(path, input, error));
  EXPECT_EQ(error, "cannot read " + path + ": the file has " +
                       std::to_string(kMaxViewFileBytes + 1) +
                       " bytes; the viewer reads files of up to 64 MiB");
  EXPECT_TRUE(input.bytes.empty());
  std::remove(path.c_str());
}

// Missing pixels are tolerated where a broken header is not: the header and palette fill 800
// bytes, then the file stops, and load() still succeeds.
TEST_F(ViewTest, AnImageCutShortIsShownWithAWarning) {
  std::string bytes = {'\x19', '\x91', 4, 0, 4, 0};
  bytes.append(794, '\0');
  bytes += std::string(10, '\x05');  // 10 of 16 pixels
  const ViewInput input = input_of("short.cel", bytes);
  ViewScene scene;
  std::string error;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(scene.load(input, 2, error)) << error;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "glimbor-view: warning: " + input.path + " is cut short: 10 of its 16 pixels\n");
}

// Lets the storage requests fail at each possible point in turn. Either load() refuses with the
// out-of-memory text, or it succeeds and the objects without storage are empty.
TEST_F(ViewTest, ObjectsWhoseStorageFailedAreLeftOut) {
  const ViewInput input = fixture("scene.asc");
  // Every number of heap requests up to what the whole scene takes: ASan sees every read.
  for (int allowed = 0; allowed < 40; ++allowed) {
    SCOPED_TRACE(allowed);
    ViewScene scene;
    std::string error;
    bool ok = false;
    limit_object_allocations(allowed);
    testing::internal::CaptureStderr();
    captured_stdout([&] { ok = scene.load(input, 3, error); });
    // The text is not needed, but this call ends the capture; a second CaptureStderr() while one
    // is open is an error in GoogleTest.
    testing::internal::GetCapturedStderr();
    // Lifts the limit before the early continue below, so that neither frame() nor a later test
    // runs under it.
    limit_object_allocations(-1);
    if (!ok) {
      EXPECT_THAT(error, testing::HasSubstr("No hay memoria para cargar"));
      continue;
    }
    for (int i = 0; i < scene.world().object_count; ++i) {
      const Object3D& obj = scene.world().objects[i];
      // One missing array is enough to require both counts to be 0, so that loops bounded by the
      // counts never touch a null pointer.
      if (obj.vertices == nullptr || obj.faces == nullptr || obj.transformed == nullptr) {
        EXPECT_EQ(obj.vertex_count, 0);
        EXPECT_EQ(obj.face_count, 0);
      }
    }
    // Drawing what is left must work even when some objects are empty.
    scene.frame();
  }
}

TEST_F(ViewTest, TheFileIsReadOnceAndOnlyARegularFile) {
  const std::string path = write_temp_file("once.asc", read_all(fixture_path("cube.asc")));
  ViewInput input;
  std::string error;
  ASSERT_TRUE(read_view_input(path, input, error)) << error;
  // With the file deleted, load() can succeed only from the bytes already held in the input.
  ASSERT_EQ(std::remove(path.c_str()), 0);  // gone before the readers run
  ViewScene scene;
  captured_stdout([&] { EXPECT_TRUE(scene.load(input, 2, error)) << error; });
  EXPECT_EQ(scene.world().objects[0].face_count, 12);

  const std::string fifo = testing::TempDir() + "view_fifo_" + std::to_string(::getpid());
  // Opening a FIFO for reading normally blocks until a writer appears, and here none does, so a
  // reader that did not check the file type first could hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(read_view_input(fifo, input, error));
  EXPECT_EQ(error, "cannot read " + fifo + ": not a regular file");
  ViewOptions options;
  const char* argv[] = {"glimbor-view", "--png", "x.png", fifo.c_str()};
  std::ostringstream out, err;
  // An engaged optional carries the exit status with which the program should end.
  EXPECT_EQ(parse_view_options(4, argv, options, out, err), std::optional<int>(kExitUsage));
  EXPECT_THAT(err.str(), testing::HasSubstr(fifo + ": not a regular file"));
  std::remove(fifo.c_str());

  // The picture may not replace the file shown, by any name.
  const std::string model = write_temp_file("own.asc", read_all(fixture_path("cube.asc")));
  const std::string other_name = testing::TempDir() + "own_link_" + std::to_string(::getpid());
  ASSERT_EQ(::symlink(model.c_str(), other_name.c_str()), 0);
  // The second name is a symbolic link, which a plain comparison of the two paths would not catch.
  for (const std::string& png : {model, other_name}) {
    const char* args[] = {"glimbor-view", "--png", png.c_str(), model.c_str()};
    std::ostringstream o, e;
    EXPECT_EQ(parse_view_options(4, args, options, o, e), std::optional<int>(kExitUsage));
    EXPECT_EQ(e.str(), "--png " + png + " names the file to show, " + model + "\n");
  }
  // The refused runs must leave the model's contents untouched.
  EXPECT_EQ(read_all(model), read_all(fixture_path("cube.asc")));
  std::remove(other_name.c_str());
  std::remove(model.c_str());
}

TEST_F(ViewTest, EachModeShowsTheShapeAndTheOverlayNamesIt) {
  // A sphere of many small faces: small areas must still spread over the flat shades, the depths
  // over the Gouraud shades, and the texture must not break up into a few flickering colours.
  ViewScene scene;
  std::string error;
  captured_stdout([&] {
    ASSERT_TRUE(scene.load(input_of("sphere.asc", exported_sphere()), 1, error)) << error;
  });
  // What one rendered frame looks like, in numbers. Percentiles are used so that a few stray
  // bright or dark pixels cannot widen the spread.
  struct Look {
    std::size_t pixels = 0;
    int spread = 0;  // between the 5th and the 95th percentile of the object's luminance
    std::size_t colours = 0;
  };
  auto look = [this] {
    std::vector<int> lights;
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int y = 40; y < kFrameHeight; ++y) {  // below the overlay
      for (int x = 0; x < kFrameWidth; ++x) {
        const auto p = presented(x, y);
        // An integer luminance with weights 3, 6 and 1 out of 10, so white gives 255. A result of
        // 0 is taken as background, which also drops colours so dark that the division rounds them
        // down to 0.
        const int l = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
        if (l == 0) continue;
        lights.push_back(l);
        colours.insert(p);
      }
    }
    std::sort(lights.begin(), lights.end());
    Look out;
    out.pixels = lights.size();
    if (!lights.empty()) {
      // Needs the sorted list. With 10000 pixels it subtracts entry 500 from entry 9500; with a
      // single pixel both indices are 0 and the spread is 0.
      out.spread = lights[lights.size() * 95 / 100] - lights[lights.size() * 5 / 100];
    }
    out.colours = colours.size();
    return out;
  };
  // The least spread and the least number of distinct colours that a mode must reach.
  struct Expected {
    std::uint8_t mode;
    int spread;
    std::size_t colours;
  };
  for (const Expected e : {Expected{1, 80, 12}, Expected{2, 60, 30}, Expected{3, 80, 16}}) {
    scene.set_mode(e.mode);
    for (int i = 0; i < 25; ++i) scene.frame();
    wait_retrace();
    const Look l = look();
    // Asserted first, since spread and colours mean little when hardly anything was drawn.
    ASSERT_GT(l.pixels, 10000u) << "mode " << int{e.mode};
    EXPECT_GE(l.spread, e.spread) << "mode " << int{e.mode};
    EXPECT_GE(l.colours, e.colours) << "mode " << int{e.mode};
  }
  // The overlay: the file's name, its counts and the mode, in the text colour.
  int text_pixels = 0;
  // Counts palette indices in the screen buffer, not RGB values, and stays above row 40, where
  // look() starts.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      if ((*ScreenPointer)[static_cast<std::size_t>(y * kFrameWidth + x)] == kTextColour) {
        ++text_pixels;
      }
    }
  }
  EXPECT_GT(text_pixels, 300);
}

// Existing CR LF pairs are not doubled, a last line without an end gets one, a lone CR at the end
// is completed, and empty input stays empty.
TEST(ViewInputs, LineEndsBecomeCrLf) {
  const std::pair<std::string, std::string> cases[] = {{"a\nb\n", "a\r\nb\r\n"},
                                                       {"a\r\nb", "a\r\nb\r\n"},
                                                       {"a\r\n", "a\r\n"},
                                                       {"", ""},
                                                       {"a\r", "a\r\n"}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(with_dos_line_ends(std::vector<char>(in.begin(), in.end())), out) << in;
  }
}

TEST(ViewPicture, FourByThreeKeepsPixelsSharp) {
  FrameRgb rgb{};
  // Left half white, right half black: the edge lands at 3 x 160 and stays one pixel wide.
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth / 2; ++x) {
      for (int c = 0; c < 3; ++c)
        rgb[static_cast<std::size_t>((y * kFrameWidth + x) * 3 + c)] = 255;
    }
  }
  // 960 is three times the frame's width, and 960 * 3 / 4 gives the 720 rows; the rows therefore
  // grow by 3.6, not by a whole number.
  const std::vector<std::uint8_t> out = four_by_three(rgb, 960);
  ASSERT_EQ(out.size(), 960u * 720u * 3u);
  for (int y : {0, 359, 719}) {
    const std::size_t row = static_cast<std::size_t>(y) * 960 * 3;
    // The edge lies between columns 479 and 480. Columns 478 and 481 must be pure, which leaves
    // one column on each side free to be blended.
    EXPECT_EQ(out[row + 478 * 3], 255) << y;
    EXPECT_EQ(out[row + 481 * 3], 0) << y;
    EXPECT_EQ(out[row], 255);
    EXPECT_EQ(out[row + 959 * 3], 0);
  }
}

TEST(ViewPicture, HeadlessRunWritesAPng) {
  ViewOptions options;
  options.file = fixture_path("scene.asc");
  options.png = testing::TempDir() + "view_frame.png";
  options.frames = 3;
  // Starts at a value that neither check below accepts, so an unset status cannot pass.
  int status = -1;
  captured_stdout([&] { status = run_view_png(options); });
  EXPECT_EQ(status, 0);
  std::ifstream in(options.png, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  // A PNG file starts with the byte 0x89, and the letters follow as bytes 1 to 3.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  // To standard output: the picture alone there, the reader's messages on standard error.
  options.png = "-";
  testing::internal::CaptureStderr();
  const std::string png = captured_stdout([&] { status = run_view_png(options); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Exact equality also proves that the reader's line is the sole text on standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Total objetos en " + options.file + "=2\n");
  // A file that is neither a model nor an image fails with status 1.
  options.png = testing::TempDir() + "view_frame.png";
  options.file = write_temp_file("view_none.asc", "x\r\n");
  captured_stdout([&] { status = run_view_png(options); });
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace glimbor::host
