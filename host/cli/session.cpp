/*
 * Turns what a command-line user typed into a loaded plug-in and changed parameters. OpenSession
 * loads the plug-in, takes its display name from the PiPL, and sends global setup, parameter setup
 * and the panel's UI update in the editor's order. SetAssignment splits name=value, resolves the
 * name with FindParamAsTyped and converts the text with SetParamValue into the parameter's
 * definition. ApplyAssignments runs these in turn and follows each with a user-changed notice, as
 * the panel does after an edit.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/cli.h"
#include "host/lib/describe.h"
#include "host/lib/pipl.h"
#include "host/lib/printable.h"

namespace cli {

// False only for an empty name or a plug-in that cannot be resolved or loaded. Setup errors are
// printed but the session still opens. The name falls back to the file's path when the PiPL gives
// none.
bool OpenSession(const std::string& name, Session* s) {
  if (name.empty()) {
    std::fprintf(stderr, "kelda-host: the plug-in's name is empty: give a path, a match name "
                         "(AE_Kelda_Warp) or a short name (warp)\n");
    return false;
  }
  std::string path, error;
  if (!host::ResolvePluginPath(name, &path, &error) ||
      !host::LoadPlugin(path, &s->plugin, &error)) {
    std::fprintf(stderr, "kelda-host: %s\n", error.c_str());
    return false;
  }
  // The instance points at the plugin member of this same Session, so the session must stay in
  // place while the instance is used.
  s->instance.plugin = &s->plugin;
  host::Pipl pipl;
  if (host::ReadPluginPipl(s->plugin, &pipl, &error)) {
    s->name = host::PrintableBytes(pipl.PascalString("name"));
    s->matchName = pipl.PascalString("eMNA");
  }
  if (s->name.empty()) s->name = s->plugin.path;
  // Parameter setup is still sent after a failed global setup, and its error is printed in the
  // same way.
  PF_Err err = host::SendGlobalSetup(s->instance);
  if (err) std::fprintf(stderr, "global setup: error %d %s\n", err, s->instance.outData.return_msg);
  err = host::SendParamsSetup(s->instance);
  if (err) std::fprintf(stderr, "parameter setup: error %d\n", err);
  if (s->instance.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE)
    std::fprintf(stderr, "host shows: %s\n", s->instance.outData.return_msg);
  // The editor sends this once the panel shows the effect.
  host::SendUpdateParamsUi(s->instance);
  return true;
}

// "#N" takes indices 1 to params.size() - 1, so "#0" is never accepted. With 5 parameters, "#1" to
// "#4" work, and a "#" that fails to read ends in the "no parameter" message. A name with several
// matches first loses the hidden ones. One left is returned, none left or several shown give an
// error, and no match at all says the plug-in has no such parameter.
int FindParamAsTyped(const Session& s, const std::string& name, std::string* error) {
  int64_t index = -1;
  if (!name.empty() && name[0] == '#') {
    if (ReadWholeNumber(name.substr(1), 1, int64_t(s.instance.params.size()) - 1, &index))
      return int(index);
  } else {
    std::vector<host::ParamMatch> matches = host::MatchParams(s.instance, name);
    if (matches.size() > 1) {
      // Of several, one the panel hides cannot be the one meant: no user sees it to mean it.
      const size_t named = matches.size();
      matches.erase(std::remove_if(matches.begin(), matches.end(),
                                   [&](const host::ParamMatch& m) {
                                     return !host::ParamShown(s.instance.params[size_t(m.index)]);
                                   }),
                    matches.end());
      if (matches.empty()) {
        *error = "\"" + name + "\" names " + std::to_string(named) +
                 " hidden controls: the panel shows none of them";
        return -1;
      }
    }
    if (matches.size() == 1) return matches[0].index;
    if (matches.size() > 1) {
      *error = "\"" + name + "\" names " + std::to_string(matches.size()) + " parameters (";
      for (size_t i = 0; i < matches.size(); ++i)
        *error += (i ? ", " : "") + matches[i].fullName;
      *error += "): give the name of the one meant";
      return -1;
    }
  }
  *error = "the plug-in has no parameter \"" + name + "\"";
  return -1;
}

namespace {

// The range of a 16.16 fixed-point value (angles in degrees, points in layer pixels).
constexpr double kFixedLeast = double(INT32_MIN) / 65536.0;
constexpr double kFixedMost = double(INT32_MAX) / 65536.0;

// `value` in 16.16 fixed point, cut towards zero; a value beyond the range is held at its end,
// with *held set.
PF_Fixed ToFixed(double value, bool* held) {
  // Values of 2^31 or more hold at INT32_MAX, and values below -2^31 hold at INT32_MIN. Anything
  // else is cut towards zero by the conversion: 1.5 gives 98304. An infinity from an overflowed
  // read holds at an end. *held is only ever set, never cleared, so the caller starts it false and
  // may share it between calls.
  const double scaled = value * 65536.0;
  if (scaled >= -double(INT32_MIN)) {
    *held = true;
    return INT32_MAX;
  }
  if (scaled < double(INT32_MIN)) {
    *held = true;
    return INT32_MIN;
  }
  return PF_Fixed(scaled);
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct CheckboxWord {
  const char* on;
  const char* off;
};
// Words are compared after Lower, so "ON" and "Yes" are taken too.
const CheckboxWord kCheckboxWords[] = {{"on", "off"}, {"true", "false"}, {"yes", "no"}, {"1", "0"}};

bool SetCheckbox(PF_ParamDef& p, const std::string& text, std::string* error) {
  const std::string word = Lower(text);
  for (const CheckboxWord& w : kCheckboxWords) {
    if (word == w.on || word == w.off) {
      p.u.bd.value = word == w.on;
      return true;
    }
  }
  *error = "a checkbox is on/off, true/false, yes/no or 1/0";
  return false;
}

// An item by its text, or by its number: "#2", or "2" where no item's text is a number (the
// item "8" of a popup of 8, 12, ... 28 is not its eighth).
bool SetPopup(PF_ParamDef& p, const std::string& text, std::string* error) {
  // Items are split at '|' and numbered from 1, and text must match an item exactly. When any item
  // reads as a number, a bare number is not taken as a position. In "8|12|28", "12" is the second
  // item, "2" is refused and "#2" picks 12. In "Low|High", "2" picks High.
  std::string items;
  bool numberedItems = false;
  int n = 1;
  // The walk ends at a null list, at an empty item such as one after a trailing '|', or after the
  // last item.
  for (const char* item = p.u.pd.namesptr; item && *item; ++n) {
    const char* bar = std::strchr(item, '|');
    const std::string label(item, bar ? size_t(bar - item) : std::strlen(item));
    if (text == label) {
      p.u.pd.value = n;
      return true;
    }
    double number = 0;
    numberedItems = numberedItems || ReadNumber(label, &number);
    items += (items.empty() ? "" : ", ") + label;
    if (!bar) break;
    item = bar + 1;
  }
  const bool marked = !text.empty() && text[0] == '#';
  int64_t number = 0;
  if ((marked || !numberedItems) &&
      ReadWholeNumber(text.substr(marked ? 1 : 0), 1, p.u.pd.num_choices, &number)) {
    p.u.pd.value = int32_t(number);
    return true;
  }
  const std::string count = std::to_string(p.u.pd.num_choices);
  *error = "a popup takes one of its items (" + items + ") or its number, " +
           (numberedItems ? "from #1 to #" + count : "from 1 to " + count);
  return false;
}

// Exactly '#' and six hex digits. Alpha is set to 255: "#ff8000" gives red 255, green 128, blue 0.
bool SetColour(PF_ParamDef& p, const std::string& text, std::string* error) {
  if (text.size() != 7 || text[0] != '#' ||
      text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
    *error = "a colour is #rrggbb, six hexadecimal digits";
    return false;
  }
  const unsigned long rgb = std::strtoul(text.c_str() + 1, nullptr, 16);
  p.u.cd.value = PF_Pixel{255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  return true;
}

}  // namespace

// Clears *note, then converts text by the parameter's type. It returns false with *error for a
// type it does not set or text it cannot read. A value held within a range is still set and
// reported in *note.
bool SetParamValue(PF_ParamDef& p, const std::string& text, std::string* note,
                   std::string* error) {
  note->clear();
  char held[160];
  switch (p.param_type) {
    case PF_Param_FLOAT_SLIDER: {
      // As the panel takes a typed number: held within the control's valid range.
      PF_FloatSliderDef& slider = p.u.fs_d;
      double value = 0;
      bool overflowed = false;
      if (!ReadNumber(text, &value, &overflowed)) {
        *error = "a float slider takes a decimal number";
        return false;
      }
      // An out-of-range value is held at the nearer end. With a valid range of 0 to 100, "150"
      // sets 100 and leaves a note, and so does an overflowed read, as an infinity.
      slider.value = value < slider.valid_min   ? slider.valid_min
                     : value > slider.valid_max ? slider.valid_max
                                                : value;
      if (slider.value != value) {
        std::snprintf(held, sizeof held, "this slider holds %g to %g: set to %g",
                      slider.valid_min, slider.valid_max, slider.value);
        *note = held;
      }
      return true;
    }
    case PF_Param_ANGLE: {
      double degrees = 0;
      bool overflowed = false, wasHeld = false;
      if (!ReadNumber(text, &degrees, &overflowed)) {
        *error = "an angle takes a number of degrees";
        return false;
      }
      p.u.ad.value = ToFixed(degrees, &wasHeld);
      if (wasHeld) {
        std::snprintf(held, sizeof held,
                      "an angle holds %.5f to %.5f degrees: set to %.5f", kFixedLeast,
                      kFixedMost, p.u.ad.value / 65536.0);
        *note = held;
      }
      return true;
    }
    case PF_Param_POINT: {
      const size_t comma = text.find(',');
      double x = 0, y = 0;
      bool overflowed = false, wasHeld = false;
      // Split at the first comma, so a second comma makes the y text unreadable. The two
      // coordinates share one held flag, so the note, showing both, follows when either was held.
      if (comma == std::string::npos || !ReadNumber(text.substr(0, comma), &x, &overflowed) ||
          !ReadNumber(text.substr(comma + 1), &y, &overflowed)) {
        *error = "a point takes x,y in layer pixels";
        return false;
      }
      p.u.td.x_value = ToFixed(x, &wasHeld);
      p.u.td.y_value = ToFixed(y, &wasHeld);
      if (wasHeld) {
        std::snprintf(held, sizeof held,
                      "a point holds %.5f to %.5f pixels each way: set to (%.5f, %.5f)",
                      kFixedLeast, kFixedMost, p.u.td.x_value / 65536.0,
                      p.u.td.y_value / 65536.0);
        *note = held;
      }
      return true;
    }
    case PF_Param_CHECKBOX:
      return SetCheckbox(p, text, error);
    case PF_Param_POPUP:
      return SetPopup(p, text, error);
    case PF_Param_COLOR:
      return SetColour(p, text, error);
    default: {
      const std::string kind = host::ParamKindName(p.param_type);
      // "an" is chosen when the kind's first letter is a lowercase vowel.
      const bool vowel = std::string("aeiou").find(kind[0]) != std::string::npos;
      *error = "the host sets no value of " + std::string(vowel ? "an " : "a ") + kind +
               " parameter";
      return false;
    }
  }
}

// Split at the first '=', so a value may itself contain '='. Returns the parameter's index, or -1
// after printing why. The starting error text is what is reported when there is no '='.
int SetAssignment(Session& s, const std::string& assignment) {
  const size_t eq = assignment.find('=');
  std::string note, error = "an assignment is <name>=<value>";
  const int index =
      eq == std::string::npos ? -1 : FindParamAsTyped(s, assignment.substr(0, eq), &error);
  // With no '=', the index is -1 and the check stops there, so the value is never read.
  if (index < 0 ||
      !SetParamValue(s.instance.params[size_t(index)], assignment.substr(eq + 1), &note, &error)) {
    std::fprintf(stderr, "kelda-host: cannot set %s: %s\n", assignment.c_str(), error.c_str());
    return -1;
  }
  if (!note.empty()) std::fprintf(stderr, "kelda-host: %s: %s\n", assignment.c_str(), note.c_str());
  return index;
}

// Stops at the first assignment that fails. The ones before it stay set and have been announced.
// Assignments run in order, so a later one to the same parameter wins.
bool ApplyAssignments(Session& s, const std::vector<std::string>& assignments) {
  for (const std::string& a : assignments) {
    const int index = SetAssignment(s, a);
    if (index < 0) return false;
    host::SendUserChangedParam(s.instance, index);
  }
  return true;
}

}  // namespace cli
