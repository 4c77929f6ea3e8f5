// A plug-in that needs a library of its own, found beside its file through $ORIGIN
// (CMakeLists.txt beside it), and that shows, as its parameters are set up, the name the loader
// knows it by (dladdr): "loaded as <name>, with its own library".
#include <dlfcn.h>

#include <cstdio>

#include "framework/host/export.h"
#include "sdk/ae_effect.h"

extern "C" const char* KeldaLibraryBesideWords(void);

KELDA_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                               PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  if (cmd != PF_Cmd_PARAMS_SETUP) return PF_Err_NONE;
  Dl_info self{};
  const bool named = dladdr(reinterpret_cast<void*>(&EffectMain), &self) != 0 && self.dli_fname;
  std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "loaded as %s, %s",
                named ? self.dli_fname : "(no name)", KeldaLibraryBesideWords());
  out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
  out_data->num_params = 1;  // the layer alone
  return PF_Err_NONE;
}
