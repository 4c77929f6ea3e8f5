/*
 * Turns a parameter definition into one line of text for the command-line host. ParamKindName
 * names the type, DescribeParam formats the value by type and lays out the columns, and Formatted
 * does each printf into a string sized to fit.
 */
#include "host/lib/describe.h"

#include <cstdarg>
#include <cstdio>

namespace host {
namespace {

// printf into a string of whatever length it takes: a popup's items are listed whole.
__attribute__((format(printf, 1, 2))) std::string Formatted(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  // The first vsnprintf consumes `arguments`, so a copy is taken beforehand for the second pass.
  std::va_list again;
  va_copy(again, arguments);
  // Measures only: with a null buffer and size 0 nothing is written, and the result is the length
  // without the NUL, or negative on failure.
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A negative or zero length yields an empty string, and the second pass is skipped.
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  // size + 1 lets vsnprintf put its NUL in the terminator slot std::string keeps past the last
  // character, so all `length` characters fit.
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace

const char* ParamKindName(PF_ParamType type) {
  switch (type) {
    case PF_Param_LAYER: return "layer";
    case PF_Param_SLIDER: return "slider";
    case PF_Param_FIX_SLIDER: return "fixed slider";
    case PF_Param_ANGLE: return "angle";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "colour";
    case PF_Param_POINT: return "point";
    case PF_Param_POPUP: return "popup";
    case PF_Param_CUSTOM: return "custom";
    case PF_Param_NO_DATA: return "no data";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    case PF_Param_ARBITRARY_DATA: return "arbitrary data";
    case PF_Param_PATH: return "path";
    case PF_Param_GROUP_START: return "group start";
    case PF_Param_GROUP_END: return "group end";
    case PF_Param_BUTTON: return "button";
    case PF_Param_POINT_3D: return "point 3D";
  }
  return "unknown";
}

std::string DescribeParam(int index, const PF_ParamDef& p) {
  std::string value;
  switch (p.param_type) {
    case PF_Param_FLOAT_SLIDER:
      value = Formatted("%g [%g..%g] precision %d%s", p.u.fs_d.value, p.u.fs_d.valid_min,
                        p.u.fs_d.valid_max, p.u.fs_d.precision,
                        p.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT ? " %" : "");
      break;
    case PF_Param_ANGLE:
      // Angle and point values are read as 16.16 fixed point: a raw 5898240 prints as 90 deg.
      value = Formatted("%g deg", p.u.ad.value / 65536.0);
      break;
    case PF_Param_CHECKBOX:
      value = p.u.bd.value ? "on" : "off";
      break;
    case PF_Param_POPUP:
      value = Formatted("%d of \"%s\"", p.u.pd.value, p.u.pd.namesptr ? p.u.pd.namesptr : "");
      break;
    case PF_Param_POINT:
      value = Formatted("(%g, %g)", p.u.td.x_value / 65536.0, p.u.td.y_value / 65536.0);
      break;
    case PF_Param_COLOR:
      value = Formatted("argb(%d, %d, %d, %d)", p.u.cd.value.alpha, p.u.cd.value.red,
                        p.u.cd.value.green, p.u.cd.value.blue);
      break;
    case PF_Param_BUTTON:
      value = Formatted("[%s]", p.u.button_d.namesptr ? p.u.button_d.namesptr : "");
      break;
    case PF_Param_ARBITRARY_DATA:
      value = Formatted("id %d", p.u.arb_d.id);
      break;
    // Other types leave the value column empty.
    default:
      break;
  }
  // The label is quoted before padding, so its 28-character column counts the quotes, and a longer
  // field pushes later columns right rather than being cut.
  return Formatted("%3d  id %-3d %-14s %-28s %-40s flags 0x%X ui 0x%X%s", index, p.uu.id,
                   ParamKindName(p.param_type), ("\"" + std::string(p.name) + "\"").c_str(),
                   value.c_str(), p.flags, p.ui_flags,
                   p.ui_flags & PF_PUI_INVISIBLE ? " (hidden)" : "");
}

}  // namespace host
