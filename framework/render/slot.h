// The per-context GL state of a plug-in: one effect-API slot and GpuSlotCount GPU slots, each
// with its context, its extension entry points and the programs of its passes. Process-wide
// statics of each plug-in library, zero at load, kept until global setdown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/render/gl.h"
#include "framework/render/slot_count.h"

// The CUDA driver's handle of a registered graphics resource (declared as the driver declares
// it, so that the GPU path can include the driver's header beside this one).
typedef struct CUgraphicsResource_st* CUgraphicsResource;

// Two GL 1.3 entries whose pointer types Mesa's gl.h leaves out of glext.h.
typedef void(APIENTRY* MultiTexCoord2fFunction)(GLenum target, GLfloat s, GLfloat t);
typedef void(APIENTRY* ClientActiveTextureFunction)(GLenum texture);

// The 130 extension and GL 1.2+ entry points, resolved by name in each slot's own context.
// Entry numbers are the table's positions; LoadGlFunctionTable fills every row.
#define KELDA_GL_FUNCTIONS(X) \
  X(  0, PFNGLGETBUFFERPARAMETERIVPROC,                   glGetBufferParameteriv) \
  X(  1, PFNGLBINDRENDERBUFFEREXTPROC,                    glBindRenderbufferEXT) \
  X(  2, PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC,              glCheckFramebufferStatusEXT) \
  X(  3, PFNGLDELETEFRAMEBUFFERSEXTPROC,                  glDeleteFramebuffersEXT) \
  X(  4, PFNGLDELETERENDERBUFFERSEXTPROC,                 glDeleteRenderbuffersEXT) \
  X(  5, PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC,             glFramebufferRenderbufferEXT) \
  X(  6, PFNGLFRAMEBUFFERTEXTURE1DEXTPROC,                glFramebufferTexture1DEXT) \
  X(  7, PFNGLFRAMEBUFFERTEXTURE2DEXTPROC,                glFramebufferTexture2DEXT) \
  X(  8, PFNGLFRAMEBUFFERTEXTURE3DEXTPROC,                glFramebufferTexture3DEXT) \
  X(  9, PFNGLGENFRAMEBUFFERSEXTPROC,                     glGenFramebuffersEXT) \
  X( 10, PFNGLGENRENDERBUFFERSEXTPROC,                    glGenRenderbuffersEXT) \
  X( 11, PFNGLGENERATEMIPMAPEXTPROC,                      glGenerateMipmapEXT) \
  X( 12, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT) \
  X( 13, PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC,          glGetRenderbufferParameterivEXT) \
  X( 14, PFNGLISFRAMEBUFFEREXTPROC,                       glIsFramebufferEXT) \
  X( 15, PFNGLISRENDERBUFFEREXTPROC,                      glIsRenderbufferEXT) \
  X( 16, PFNGLRENDERBUFFERSTORAGEEXTPROC,                 glRenderbufferStorageEXT) \
  X( 17, PFNGLATTACHSHADERPROC,                           glAttachShader) \
  X( 18, PFNGLBINDATTRIBLOCATIONPROC,                     glBindAttribLocation) \
  X( 19, PFNGLBLENDEQUATIONSEPARATEPROC,                  glBlendEquationSeparate) \
  X( 20, PFNGLCOMPILESHADERPROC,                          glCompileShader) \
  X( 21, PFNGLCREATEPROGRAMPROC,                          glCreateProgram) \
  X( 22, PFNGLCREATESHADERPROC,                           glCreateShader) \
  X( 23, PFNGLDELETEPROGRAMPROC,                          glDeleteProgram) \
  X( 24, PFNGLDELETESHADERPROC,                           glDeleteShader) \
  X( 25, PFNGLDETACHSHADERPROC,                           glDetachShader) \
  X( 26, PFNGLDISABLEVERTEXATTRIBARRAYPROC,               glDisableVertexAttribArray) \
  X( 27, PFNGLDRAWBUFFERSPROC,                            glDrawBuffers) \
  X( 28, PFNGLENABLEVERTEXATTRIBARRAYPROC,                glEnableVertexAttribArray) \
  X( 29, PFNGLGETACTIVEATTRIBPROC,                        glGetActiveAttrib) \
  X( 30, PFNGLGETACTIVEUNIFORMPROC,                       glGetActiveUniform) \
  X( 31, PFNGLGETATTACHEDSHADERSPROC,                     glGetAttachedShaders) \
  X( 32, PFNGLGETATTRIBLOCATIONPROC,                      glGetAttribLocation) \
  X( 33, PFNGLGETPROGRAMINFOLOGPROC,                      glGetProgramInfoLog) \
  X( 34, PFNGLGETPROGRAMIVPROC,                           glGetProgramiv) \
  X( 35, PFNGLGETSHADERINFOLOGPROC,                       glGetShaderInfoLog) \
  X( 36, PFNGLGETSHADERSOURCEPROC,                        glGetShaderSource) \
  X( 37, PFNGLGETSHADERIVPROC,                            glGetShaderiv) \
  X( 38, PFNGLGETUNIFORMLOCATIONPROC,                     glGetUniformLocation) \
  X( 39, PFNGLGETUNIFORMFVPROC,                           glGetUniformfv) \
  X( 40, PFNGLGETUNIFORMIVPROC,                           glGetUniformiv) \
  X( 41, PFNGLGETVERTEXATTRIBPOINTERVPROC,                glGetVertexAttribPointerv) \
  X( 42, PFNGLGETVERTEXATTRIBDVPROC,                      glGetVertexAttribdv) \
  X( 43, PFNGLGETVERTEXATTRIBFVPROC,                      glGetVertexAttribfv) \
  X( 44, PFNGLGETVERTEXATTRIBIVPROC,                      glGetVertexAttribiv) \
  X( 45, PFNGLISPROGRAMPROC,                              glIsProgram) \
  X( 46, PFNGLISSHADERPROC,                               glIsShader) \
  X( 47, PFNGLLINKPROGRAMPROC,                            glLinkProgram) \
  X( 48, PFNGLSHADERSOURCEPROC,                           glShaderSource) \
  X( 49, PFNGLSTENCILFUNCSEPARATEPROC,                    glStencilFuncSeparate) \
  X( 50, PFNGLSTENCILMASKSEPARATEPROC,                    glStencilMaskSeparate) \
  X( 51, PFNGLSTENCILOPSEPARATEPROC,                      glStencilOpSeparate) \
  X( 52, PFNGLUNIFORM1FPROC,                              glUniform1f) \
  X( 53, PFNGLUNIFORM1FVPROC,                             glUniform1fv) \
  X( 54, PFNGLUNIFORM1IPROC,                              glUniform1i) \
  X( 55, PFNGLUNIFORM1IVPROC,                             glUniform1iv) \
  X( 56, PFNGLUNIFORM2FPROC,                              glUniform2f) \
  X( 57, PFNGLUNIFORM2FVPROC,                             glUniform2fv) \
  X( 58, PFNGLUNIFORM2IPROC,                              glUniform2i) \
  X( 59, PFNGLUNIFORM2IVPROC,                             glUniform2iv) \
  X( 60, PFNGLUNIFORM3FPROC,                              glUniform3f) \
  X( 61, PFNGLBLENDFUNCSEPARATEPROC,                      glBlendFuncSeparate) \
  X( 62, PFNGLUNIFORM3FVPROC,                             glUniform3fv) \
  X( 63, PFNGLUNIFORM3IPROC,                              glUniform3i) \
  X( 64, PFNGLUNIFORM3IVPROC,                             glUniform3iv) \
  X( 65, PFNGLUNIFORM4FPROC,                              glUniform4f) \
  X( 66, PFNGLUNIFORM4FVPROC,                             glUniform4fv) \
  X( 67, PFNGLUNIFORM4IPROC,                              glUniform4i) \
  X( 68, PFNGLUNIFORM4IVPROC,                             glUniform4iv) \
  X( 69, PFNGLUNIFORMMATRIX2FVPROC,                       glUniformMatrix2fv) \
  X( 70, PFNGLUNIFORMMATRIX3FVPROC,                       glUniformMatrix3fv) \
  X( 71, PFNGLUNIFORMMATRIX4FVPROC,                       glUniformMatrix4fv) \
  X( 72, PFNGLUSEPROGRAMPROC,                             glUseProgram) \
  X( 73, PFNGLVALIDATEPROGRAMPROC,                        glValidateProgram) \
  X( 74, PFNGLVERTEXATTRIB1DPROC,                         glVertexAttrib1d) \
  X( 75, PFNGLVERTEXATTRIB1DVPROC,                        glVertexAttrib1dv) \
  X( 76, PFNGLVERTEXATTRIB1FPROC,                         glVertexAttrib1f) \
  X( 77, PFNGLVERTEXATTRIB1FVPROC,                        glVertexAttrib1fv) \
  X( 78, PFNGLVERTEXATTRIB1SPROC,                         glVertexAttrib1s) \
  X( 79, PFNGLVERTEXATTRIB1SVPROC,                        glVertexAttrib1sv) \
  X( 80, PFNGLVERTEXATTRIB2DPROC,                         glVertexAttrib2d) \
  X( 81, PFNGLVERTEXATTRIB2DVPROC,                        glVertexAttrib2dv) \
  X( 82, PFNGLVERTEXATTRIB2FPROC,                         glVertexAttrib2f) \
  X( 83, PFNGLVERTEXATTRIB2FVPROC,                        glVertexAttrib2fv) \
  X( 84, PFNGLVERTEXATTRIB2SPROC,                         glVertexAttrib2s) \
  X( 85, PFNGLVERTEXATTRIB2SVPROC,                        glVertexAttrib2sv) \
  X( 86, PFNGLVERTEXATTRIB3DPROC,                         glVertexAttrib3d) \
  X( 87, PFNGLVERTEXATTRIB3DVPROC,                        glVertexAttrib3dv) \
  X( 88, PFNGLVERTEXATTRIB3FPROC,                         glVertexAttrib3f) \
  X( 89, PFNGLVERTEXATTRIB3FVPROC,                        glVertexAttrib3fv) \
  X( 90, PFNGLVERTEXATTRIB3SPROC,                         glVertexAttrib3s) \
  X( 91, PFNGLVERTEXATTRIB3SVPROC,                        glVertexAttrib3sv) \
  X( 92, PFNGLVERTEXATTRIB4NBVPROC,                       glVertexAttrib4Nbv) \
  X( 93, PFNGLVERTEXATTRIB4NIVPROC,                       glVertexAttrib4Niv) \
  X( 94, PFNGLVERTEXATTRIB4NSVPROC,                       glVertexAttrib4Nsv) \
  X( 95, PFNGLVERTEXATTRIB4NUBPROC,                       glVertexAttrib4Nub) \
  X( 96, PFNGLVERTEXATTRIB4NUBVPROC,                      glVertexAttrib4Nubv) \
  X( 97, PFNGLVERTEXATTRIB4NUIVPROC,                      glVertexAttrib4Nuiv) \
  X( 98, PFNGLVERTEXATTRIB4NUSVPROC,                      glVertexAttrib4Nusv) \
  X( 99, PFNGLVERTEXATTRIB4BVPROC,                        glVertexAttrib4bv) \
  X(100, PFNGLVERTEXATTRIB4DPROC,                         glVertexAttrib4d) \
  X(101, PFNGLVERTEXATTRIB4DVPROC,                        glVertexAttrib4dv) \
  X(102, PFNGLVERTEXATTRIB4FPROC,                         glVertexAttrib4f) \
  X(103, PFNGLVERTEXATTRIB4FVPROC,                        glVertexAttrib4fv) \
  X(104, PFNGLVERTEXATTRIB4IVPROC,                        glVertexAttrib4iv) \
  X(105, PFNGLVERTEXATTRIB4SPROC,                         glVertexAttrib4s) \
  X(106, PFNGLVERTEXATTRIB4SVPROC,                        glVertexAttrib4sv) \
  X(107, PFNGLVERTEXATTRIB4UBVPROC,                       glVertexAttrib4ubv) \
  X(108, PFNGLVERTEXATTRIB4UIVPROC,                       glVertexAttrib4uiv) \
  X(109, PFNGLVERTEXATTRIB4USVPROC,                       glVertexAttrib4usv) \
  X(110, PFNGLVERTEXATTRIBPOINTERPROC,                    glVertexAttribPointer) \
  X(111, PFNGLACTIVETEXTUREPROC,                          glActiveTexture) \
  X(112, MultiTexCoord2fFunction,                         glMultiTexCoord2f) \
  X(113, PFNGLGENBUFFERSPROC,                             glGenBuffers) \
  X(114, PFNGLBINDBUFFERPROC,                             glBindBuffer) \
  X(115, PFNGLBUFFERDATAPROC,                             glBufferData) \
  X(116, PFNGLDRAWRANGEELEMENTSPROC,                      glDrawRangeElements) \
  X(117, PFNGLDELETEBUFFERSPROC,                          glDeleteBuffers) \
  X(118, PFNGLBLITFRAMEBUFFEREXTPROC,                     glBlitFramebufferEXT) \
  X(119, ClientActiveTextureFunction,                     glClientActiveTexture) \
  X(120, PFNGLBLENDEQUATIONPROC,                          glBlendEquation) \
  X(121, PFNGLBINDFRAMEBUFFEREXTPROC,                     glBindFramebufferEXT) \
  X(122, PFNGLMAPBUFFERPROC,                              glMapBuffer) \
  X(123, PFNGLUNMAPBUFFERPROC,                            glUnmapBuffer) \
  X(124, PFNGLGETQUERYOBJECTUIVPROC,                      glGetQueryObjectuiv) \
  X(125, PFNGLDELETEQUERIESPROC,                          glDeleteQueries) \
  X(126, PFNGLENDQUERYPROC,                               glEndQuery) \
  X(127, PFNGLBEGINQUERYPROC,                             glBeginQuery) \
  X(128, PFNGLGENQUERIESPROC,                             glGenQueries) \
  X(129, PFNGLGETQUERYOBJECTIVPROC,                       glGetQueryObjectiv)

struct GlFunctionTable {
#define KELDA_GL_MEMBER(number, type, name) type name;
  KELDA_GL_FUNCTIONS(KELDA_GL_MEMBER)
#undef KELDA_GL_MEMBER
};

constexpr int GlFunctionCount = 130;
static_assert(sizeof(GlFunctionTable) == GlFunctionCount * sizeof(void*),
              "one pointer per entry point");

// One pass's program in one slot.
struct ShaderProgramRecord {
  uint32_t program;
  uint32_t vertexShader;
  uint32_t fragmentShader;
  // Receives the info-log length, then each compile status, then the link status: 1 after a
  // successful build.
  int32_t status;
  char log[260];  // info log of the last shader read, at most 250 bytes with its NUL
};

constexpr int SlotRecordCount = 16;

struct GlContextSlot {
  uint32_t initialised;   // 1 once first use has completed
  uint32_t renderbuffer;  // never created by the engine, only deleted with the framebuffer
  // A depth renderbuffer a chain keeps across frames (depth_buffer.h), of depthWidth x
  // depthHeight; deleted at the slot's teardown. 0: none made.
  uint32_t depthBuffer;
  int32_t depthWidth, depthHeight;
  uint32_t framebuffer;   // made at the start of every frame, deleted at its end
  ShaderProgramRecord records[SlotRecordCount];
  uint32_t probeTexture;  // 64 x 64, attached to each new framebuffer to test completeness
  uint32_t stagingBuffer;
  uint32_t interopBufferA;
  uint32_t interopBufferB;
  CUgraphicsResource cudaResourceA;
  CUgraphicsResource cudaResourceB;
  uint32_t registeredSizeA;
  uint32_t registeredSizeB;
  HGLRC interopShareContext;  // 0: GPU frames move by host copies
  HDC hostDc;                 // the host's offscreen device context; 0: a window per frame
  HDC dc;                     // device context of the window that carries the context now
  HGLRC legacyContext;        // GPU own-window first use only, until the 2.1 context is current
  HGLRC context;
  HWND creationWindow;  // made at first use on an own window, kept until teardown
  HWND frameWindow;     // made for one frame, or for the teardown
  HINSTANCE instance;
  // What the context can hold, read at first use: no side of a frame may exceed these.
  int32_t maxTextureSize;
  int32_t maxRenderbufferSize;
  int32_t maxViewportWidth;
  int32_t maxViewportHeight;
  GlFunctionTable functions;
};

// Slot arrays. A pass or framework function receives the base of one of them and an index.
extern GlContextSlot AeContextSlot;
extern GlContextSlot GpuContextSlots[GpuSlotCount];

// Resolves the 130 names with wglGetProcAddress in the slot's new context, which must be current.
// A name that does not resolve leaves a null entry.
void LoadGlFunctionTable(GlContextSlot* slot);

// 1 when the current context lists `name` as a whole word of its GL_EXTENSIONS, else 0; a name
// that is empty or holds a space never matches.
int HasGlExtension(const char* name);
