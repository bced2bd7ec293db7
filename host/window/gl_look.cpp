/*
 * Draws a frame through a shader in an OpenGL context separate from the renderer's. create()
 * builds the context, the program and an empty texture once; after that each draw() uploads the
 * new pixels into that texture and runs the shader over the picture's rectangle, and present()
 * swaps the result onto the window. Failures in create() are reported through its error string and
 * a null result.
 */
#include "host/window/gl_look.h"

#include <SDL.h>
// Has to be defined before SDL_opengl.h is included: it makes the header declare the newer
// functions, such as glCreateShader, as directly callable.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <vector>

#include "host/common/monitor_look_shader.h"

namespace glimbor::host {

namespace {
constexpr int kGlMajor = 3;
constexpr int kGlMinor = 3;
constexpr const char* kVersion = "#version 330 core";

// The shader of the kind given, compiled; 0 with the compiler's log in error.
GLuint compile(GLenum kind, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, zero-filled, so that data() is a valid empty string even when the driver
  // reports a log of length 0.
  std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  error = std::string("the look's shader does not compile: ") + log.data();
  glDeleteShader(shader);
  return 0;
}
}  // namespace

std::unique_ptr<GlLook> GlLook::create(SDL_Window* window, bool vsync, std::string& error) {
  std::unique_ptr<GlLook> look(new GlLook);
  // Set before anything can fail: each early return below destroys look, and the destructor needs
  // the window to make the context current.
  look->window_ = window;
  // A core context of our own; the attributes go back to what the renderer set.
  int major = 0;
  int minor = 0;
  int profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GLContext before = SDL_GL_GetCurrentContext();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  look->context_ = SDL_GL_CreateContext(window);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
  if (look->context_ == nullptr) {
    error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    if (before != nullptr) SDL_GL_MakeCurrent(window, before);
    return nullptr;
  }
  // The swap interval belongs to the current context, which is the new one since its creation.
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  const GLuint vertex = compile(GL_VERTEX_SHADER, monitor_look_vertex_shader(kVersion), error);
  const GLuint fragment =
      vertex == 0 ? 0 : compile(GL_FRAGMENT_SHADER, monitor_look_fragment_shader(kVersion), error);
  // Catches both failures: when the vertex shader fails, the fragment shader is never compiled and
  // error keeps the vertex log.
  if (fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    return nullptr;
  }
  look->program_ = glCreateProgram();
  glAttachShader(look->program_, vertex);
  glAttachShader(look->program_, fragment);
  glLinkProgram(look->program_);
  // Attached shaders are only marked for deletion here; they go when the program does.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(look->program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    error = "the look's shader does not link";
    return nullptr;
  }
  look->frame_uniform_ = glGetUniformLocation(look->program_, "frame");
  look->picture_uniform_ = glGetUniformLocation(look->program_, "picture");
  // The core profile draws nothing without a vertex array bound, even though no attributes are
  // used.
  glGenVertexArrays(1, &look->vertex_array_);
  glGenTextures(1, &look->texture_);
  glBindTexture(GL_TEXTURE_2D, look->texture_);
  // The default minifying filter expects mipmaps, and with only level 0 supplied the texture would
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kFrameWidth, kFrameHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
               nullptr);
  return look;
}

GlLook::~GlLook() {
  if (context_ == nullptr) return;
  SDL_GL_MakeCurrent(window_, context_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
  if (program_ != 0) glDeleteProgram(program_);
  SDL_GL_DeleteContext(context_);
}

void GlLook::draw(const FrameRgb& rgb, int output_width, int output_height, const Rect& r) {
  SDL_GL_MakeCurrent(window_, context_);
  glViewport(0, 0, output_width, output_height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, GL_RGB, GL_UNSIGNED_BYTE,
                  rgb.data());
  // The picture's rectangle, from the drawable's lower left as OpenGL counts.
  const int bottom = output_height - r.y - r.height;
  glViewport(r.x, bottom, r.width, r.height);
  glUseProgram(program_);
  // A sampler takes the number of a texture unit, here 0 for GL_TEXTURE0, not the texture's name.
  glUniform1i(frame_uniform_, 0);
  glUniform4f(picture_uniform_, static_cast<float>(r.x), static_cast<float>(bottom),
              static_cast<float>(r.width), static_cast<float>(r.height));
  glBindVertexArray(vertex_array_);
  // No vertex data is fed in, so the vertex shader has to place the three corners itself.
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlLook::present() {
  SDL_GL_SwapWindow(window_);
}

}  // namespace glimbor::host
