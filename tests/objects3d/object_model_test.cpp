/*
 * Tests the life of an Object3D: construction on the heap or in a supplied record, storage for
 * vertices and faces, attaching arrays the caller owns, and release. Storage has to be requested
 * before arrays or texture coordinates are set, because the counts and the working arrays come
 * from it. Ownership is checked mostly through AddressSanitizer and LeakSanitizer, so several
 * tests show their full value only in a build with those enabled. The out-of-memory tests lower a
 * shared allocation limit, which must be lifted before other objects are built.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

// Lifts the allocation limit again however a test ends.
struct AllocationLimit {
  // The count is the number of object allocations that still succeed; with 0 the first one fails.
  explicit AllocationLimit(int count) { limit_object_allocations(count); }
  // A failing ASSERT returns from the test early, and this still runs then; -1 means no limit.
  ~AllocationLimit() { limit_object_allocations(-1); }
};

TEST(ObjectModel, NewObjectHasDefaultsAndRebuildsTables) {
  // Cleared first so that the check of entry 64 proves construction filled the table. A full turn
  // has 256 steps, so 64 is a quarter turn, whose sine is 1.
  SinTable.fill(0.0f);
  Object3D* obj = construct_object3d(nullptr);
  ASSERT_NE(obj, nullptr);
  EXPECT_STREQ(obj->name, "Anonymous");
  EXPECT_EQ(obj->render_mode, 2);
  EXPECT_EQ(obj->centre_x, 160);
  EXPECT_EQ(obj->centre_y, 100);
  EXPECT_EQ(obj->scale, 1.0f);
  EXPECT_EQ(obj->vertex_count, 0);
  EXPECT_EQ(get_face_count(obj), 0);
  std::uint8_t a = 9, b = 9, c = 9;
  get_angles(obj, &a, &b, &c);
  // The three bytes are added as ints, so the sum cannot wrap and is 0 only if all of them are 0.
  EXPECT_EQ(a + b + c, 0);
  EXPECT_EQ(obj->base_colour, 0);
  EXPECT_EQ(obj->fixed_colour, 0);
  EXPECT_EQ(obj->vertices, nullptr);
  EXPECT_EQ(obj->faces, nullptr);
  EXPECT_EQ(SinTable[64], 1.0f);
  destroy_object3d(obj, 1);  // LeakSanitizer checks that the record went too
}

TEST(ObjectModel, SuppliedRecordIsFilledAndKept) {
  Object3D record;
  // Values that differ from the defaults, so that a field construction leaves alone would be
  // noticed.
  record.render_mode = 77;
  record.centre_x = -5;
  {
    AllocationLimit limit(1);  // enough for the name buffer only: no record is requested
    ASSERT_EQ(construct_object3d(&record), &record);
  }
  // The rename only takes effect if the single permitted allocation went to the name buffer.
  set_object_name(&record, "Own buffer");
  EXPECT_STREQ(record.name, "Own buffer");
  EXPECT_EQ(record.render_mode, 2);
  EXPECT_EQ(record.centre_x, 160);
  ASSERT_TRUE(alloc_vertex_storage(&record, 8));
  ASSERT_TRUE(alloc_face_storage(&record, 12));
  destroy_object3d(&record, 2);
  // Bit 0 on a record the caller supplied must not hand stack memory to the heap.
  ASSERT_EQ(construct_object3d(&record), &record);
  destroy_object3d(&record, 3);
  destroy_object3d(&record, 3);  // a second destroy finds nothing left to release
  destroy_object3d(nullptr, 1);
}

TEST(ObjectModel, TextureCoordinatesTakeSixValuesPerFaceUpToTheFaceCount) {
  Object3D obj;
  construct_object3d(&obj);
  ASSERT_TRUE(alloc_face_storage(&obj, 12));
  std::vector<std::int16_t> values(6 * 20);
  // Value i + 1 at index i makes the source of a stored coordinate readable: face 11 starts at
  // index 66 and so holds 67 to 72.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i + 1);
  values[0] = 1, values[1] = 100, values[2] = 1, values[3] = 1, values[4] = 160, values[5] = 1;

  set_texture_coords(&obj, values.data(), 20);  // ASan: nothing beyond face 11 is written
  const FaceTexCoords& t0 = obj.tex_coords[0];
  // The extra parentheses keep the commas in the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((std::array<int, 6>{t0.u0, t0.v0, t0.u1, t0.v1, t0.u2, t0.v2}),
            (std::array<int, 6>{1, 100, 1, 1, 160, 1}));
  EXPECT_EQ(obj.tex_coords[11].u0, 67);
  EXPECT_EQ(obj.tex_coords[11].v2, 72);

  std::vector<std::int16_t> other(6 * 12, -3);
  set_texture_coords(&obj, other.data(), 0);
  EXPECT_EQ(obj.tex_coords[11].u0, 67);
  // Two faces use up values 0 to 11, so face 2 still starts with the earlier value from index 12,
  // which is 13.
  set_texture_coords(&obj, other.data(), 2);  // faces 2 and beyond keep theirs
  EXPECT_EQ(obj.tex_coords[1].v2, -3);
  EXPECT_EQ(obj.tex_coords[2].u0, 13);
  destroy_object3d(&obj, 2);
}

TEST(ObjectModel, CallerArraysAreReadInPlaceAndNeverReleased) {
  Object3D obj;
  construct_object3d(&obj);
  ASSERT_TRUE(alloc_vertex_storage(&obj, 8));
  ASSERT_TRUE(alloc_face_storage(&obj, 12));
  // One vertex more than the object has: only the first 8 are copied.
  std::array<Vertex3, 9> vertices{};
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // The index is unsigned, so -10 * i wraps, but the cast keeps the low 16 bits and yields the
    // intended value, such as -70 for i = 7.
    vertices[i] = Vertex3{static_cast<std::int16_t>(i), static_cast<std::int16_t>(-10 * i), 7};
  }
  std::array<Face3, 12> faces{};
  set_vertex_array(&obj, vertices.data());
  set_face_array(&obj, faces.data());
  EXPECT_EQ(obj.vertices, vertices.data());
  EXPECT_EQ(obj.faces, faces.data());
  // Attaching the array also copies the vertices into the transformed array, before any transform
  // has run.
  EXPECT_EQ(obj.transformed[7].y, -70);
  EXPECT_EQ(obj.transformed[7].z, 7);
  // The object keeps the caller's pointer, so the array has to outlive its use by the object.
  vertices[0].x = 99;  // no copy of the vertex array itself
  EXPECT_EQ(obj.vertices[0].x, 99);
  // ASan reports a release of the stack arrays; LeakSanitizer the own arrays they replaced.
  destroy_object3d(&obj, 2);
}

TEST(ObjectModel, OwnArrayHandedBackStaysValid) {
  Object3D obj;
  construct_object3d(&obj);
  ASSERT_TRUE(alloc_vertex_storage(&obj, 3));
  ASSERT_TRUE(alloc_face_storage(&obj, 1));
  obj.vertices[2] = Vertex3{1, 2, 3};
  // Attaching an array normally releases the object's own one. Here both are the same, and
  // releasing it would leave the object pointing at freed memory.
  set_vertex_array(&obj, obj.vertices);
  set_face_array(&obj, obj.faces);
  EXPECT_EQ(obj.transformed[2].z, 3);
  EXPECT_EQ(obj.vertices[2].y, 2);  // ASan: still our live array
  // A second request replaces the arrays and releases the first ones.
  ASSERT_TRUE(alloc_vertex_storage(&obj, 5));
  EXPECT_EQ(obj.vertex_count, 5);
  EXPECT_EQ(obj.vertices[4].x, 0);
  destroy_object3d(&obj, 2);
}

TEST(ObjectModel, EmptyStorageSucceeds) {
  Object3D obj;
  construct_object3d(&obj);
  // A count of zero is a valid request and must not be reported as a failed allocation.
  EXPECT_TRUE(alloc_vertex_storage(&obj, 0));
  EXPECT_TRUE(alloc_face_storage(&obj, 0));
  EXPECT_EQ(obj.vertex_count, 0);
  EXPECT_EQ(get_face_count(&obj), 0);
  destroy_object3d(&obj, 2);
}

TEST(ObjectModel, NameKeepsAtMostNineteenCharacters) {
  Object3D obj;
  construct_object3d(&obj);
  set_object_name(&obj, "Cube");
  EXPECT_STREQ(obj.name, "Cube");
  set_object_name(&obj, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  // S is the 19th letter; the rest is cut off and the string is still terminated.
  EXPECT_STREQ(obj.name, "ABCDEFGHIJKLMNOPQRS");
  destroy_object3d(&obj, 2);
}

TEST(ObjectModel, SettersStoreTheirFields) {
  Object3D obj;
  construct_object3d(&obj);
  set_render_mode(&obj, 200);
  set_angles(&obj, 1, 2, 255);
  // The setters check no ranges: a centre below the screen and a negative scale are stored as
  // given.
  set_position_and_scale(&obj, -7, 300, -2.5f);
  std::uint8_t a = 0, b = 0, c = 0;
  get_angles(&obj, &a, &b, &c);
  EXPECT_EQ(obj.render_mode, 200);
  EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{1, 2, 255}));
  EXPECT_EQ(obj.centre_x, -7);
  EXPECT_EQ(obj.centre_y, 300);
  EXPECT_EQ(obj.scale, -2.5f);
  destroy_object3d(&obj, 2);
}

TEST(ObjectModelOutOfMemory, HeapRecordUnavailableGivesNone) {
  AllocationLimit limit(0);
  EXPECT_EQ(construct_object3d(nullptr), nullptr);
}

TEST(ObjectModelOutOfMemory, NameBufferUnavailableLeavesAUsableAnonymousObject) {
  Object3D obj;
  {
    // The record is supplied, so the name buffer is the request that fails, and construction still
    // returns the record.
    AllocationLimit limit(0);
    ASSERT_EQ(construct_object3d(&obj), &obj);
  }
  EXPECT_STREQ(obj.name, "Anonymous");
  set_object_name(&obj, "Other");  // there is no buffer of its own to write to
  EXPECT_STREQ(obj.name, "Anonymous");
  ASSERT_TRUE(alloc_vertex_storage(&obj, 1));
  destroy_object3d(&obj, 2);

  Object3D second;
  construct_object3d(&second);
  // Neither the refused rename nor the destruction of the first object may change the default name
  // that later objects get.
  EXPECT_STREQ(second.name, "Anonymous");
  destroy_object3d(&second, 2);
}

TEST(ObjectModelOutOfMemory, StorageFailurePrintsOneBellAndKeepsWhatWasObtained) {
  struct Case {
    int allowed;
    bool vertices;  // else faces
    int obtained;   // arrays expected in place
  };
  // Vertex storage takes two arrays and face storage four, so these limits fail at the first, a
  // middle or the last request.
  const Case cases[] = {{0, true, 0}, {1, true, 1}, {0, false, 0}, {2, false, 2}, {3, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    Object3D obj;
    construct_object3d(&obj);
    testing::internal::CaptureStdout();
    bool ok = false;
    {
      // The limit covers only the storage call; the object already has its name buffer, and the
      // calls further down run without a limit.
      AllocationLimit limit(c.allowed);
      ok = c.vertices ? alloc_vertex_storage(&obj, 8) : alloc_face_storage(&obj, 12);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
    EXPECT_FALSE(ok);
    if (c.vertices) {
      // The count is set even though the call failed, so a nonzero count does not prove that the
      // arrays exist.
      EXPECT_EQ(obj.vertex_count, 8);
      EXPECT_EQ(obj.vertices != nullptr, c.obtained >= 1);
      EXPECT_EQ(obj.transformed, nullptr);
    } else {
      EXPECT_EQ(obj.face_count, 12);
      const void* arrays[] = {obj.faces, obj.tex_coords, obj.depths, obj.order};
      // The arrays are listed in the order they are requested: with two allowed, the faces and
      // texture coordinates exist while the depths and the order stay null.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(arrays[k] != nullptr, k < c.obtained) << k;
    }
    // The object is unusable, but what the cube scene would still do with it is harmless.
    std::array<Vertex3, 8> vertices{};
    std::array<Face3, 12> faces{};
    std::array<std::int16_t, 72> values{};
    // These calls meet null arrays beside counts of 8 or 12, so they have to test the pointers
    // before they write or read.
    set_vertex_array(&obj, vertices.data());
    set_face_array(&obj, faces.data());
    set_texture_coords(&obj, values.data(), 12);
    transform_object(&obj, 1, 2, 3);
    // Two frame buffers take 128 KiB, so they go on the heap rather than the stack.
    auto buffers = std::make_unique<std::array<FrameBuffer, 2>>();
    render_object(&obj, (*buffers)[0], (*buffers)[1]);
    destroy_object3d(&obj, 2);
  }
}

TEST(ObjectModelOutOfMemory, SuccessfulStoragePrintsNothing) {
  Object3D obj;
  construct_object3d(&obj);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(alloc_vertex_storage(&obj, 8));
  EXPECT_TRUE(alloc_face_storage(&obj, 12));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  destroy_object3d(&obj, 2);
}

}  // namespace
}  // namespace glimbor
