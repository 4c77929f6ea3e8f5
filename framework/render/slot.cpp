/*
 * Defines the slot statics, checks at compile time that every table row lies at its numbered
 * entry, resolves the table by name, and searches the current context's extension list for whole
 * words.
 */
#include "framework/render/slot.h"

#include <cstring>

GlContextSlot AeContextSlot;
GlContextSlot GpuContextSlots[GpuSlotCount];

// Each row lands in the entry its number gives.
#define KELDA_GL_CHECK_ENTRY(number, type, name)                          \
  static_assert(offsetof(GlFunctionTable, name) == number * sizeof(void*), \
                #name " is entry " #number);
KELDA_GL_FUNCTIONS(KELDA_GL_CHECK_ENTRY)
#undef KELDA_GL_CHECK_ENTRY

void LoadGlFunctionTable(GlContextSlot* slot) {
  GlFunctionTable& t = slot->functions;
  // PROC is a generic function pointer; void (*)() converts to any other without a warning.
#define KELDA_GL_RESOLVE(number, type, name) \
  t.name = reinterpret_cast<type>(reinterpret_cast<void (*)()>(wglGetProcAddress(#name)));
  KELDA_GL_FUNCTIONS(KELDA_GL_RESOLVE)
#undef KELDA_GL_RESOLVE
}

int HasGlExtension(const char* name) {
  if (!name || !*name || std::strchr(name, ' ')) return 0;
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!list) return 0;
  const size_t length = std::strlen(name);
  for (const char* start = list;;) {
    const char* found = std::strstr(start, name);
    if (!found) return 0;
    // A hit counts only between a space or the list's ends, so a name inside a longer one, e.g.
    // GL_foo in GL_foo_bar, is passed over and the search resumes after it.
    const bool wordStart = found == start || found[-1] == ' ';
    const char after = found[length];
    if (wordStart && (after == ' ' || after == 0)) return 1;
    start = found + length;
  }
}
