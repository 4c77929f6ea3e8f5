// HasGlExtension: whole-word matches in the context's GL_EXTENSIONS.
#include "compat_gl_control.h"
#include "tests/render/gl_fixture.h"

namespace {

// One table row: the GL_EXTENSIONS string to install, the name to look up, and the 0 or 1 that
// HasGlExtension must return for that pair.
struct ExtensionCase {
  const char* list;
  const char* name;
  int expected;
};

// The rows cover a name that is only the prefix of a longer one, stray characters before or after
// it, the first and last positions in the list, and an empty list or an empty name.
const ExtensionCase kCases[] = {
    // The second occurrence counts when the first is the start of a longer name.
    {"GL_ARB_texture_float_linear GL_ARB_texture_float", "GL_ARB_texture_float", 1},
    {"GL_ARB_texture_float_linear", "GL_ARB_texture_float", 0},
    {"GL_A GL_ARB_texture_rg GL_B", "GL_ARB_texture_rg", 1},
    {"GL_EXT_a GL_EXT_b", "GL_EXT_b", 1},
    {"XGL_ARB_texture_rg", "GL_ARB_texture_rg", 0},
    {"GL_ARB_texture_rgX GL_ARB_texture_rg_", "GL_ARB_texture_rg", 0},
    {"GL_ARB_texture_float ", "GL_ARB_texture_float ", 0},  // a name with a space never matches
    {"GL_ARB_texture_float", "", 0},
    {"", "GL_ARB_texture_float", 0},
};

class ExtensionTest : public GlTest, public testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionTest, MatchesWholeNamesOnly) {
  // This replaces the context's extension string before each lookup, so every row sees only its
  // own list.
  CompatGlSetString(COMPAT_GL_EXTENSIONS, GetParam().list);
  EXPECT_EQ(HasGlExtension(GetParam().name), GetParam().expected)
      << "\"" << GetParam().name << "\" in \"" << GetParam().list << "\"";
}

INSTANTIATE_TEST_SUITE_P(Lists, ExtensionTest, testing::ValuesIn(kCases));

TEST_F(GlTest, DriverListsTheFourRequiredExtensions) {
  for (const char* name : {"GL_EXT_framebuffer_object", "GL_ARB_texture_rg",
                           "GL_ARB_texture_float", "GL_ARB_half_float_pixel"})
    EXPECT_EQ(HasGlExtension(name), 1) << name;
  // Hiding one listed extension must leave its neighbours still found.
  CompatGlHideExtension("GL_ARB_texture_rg");
  EXPECT_EQ(HasGlExtension("GL_ARB_texture_rg"), 0);
  EXPECT_EQ(HasGlExtension("GL_ARB_texture_float"), 1);
}

}  // namespace
