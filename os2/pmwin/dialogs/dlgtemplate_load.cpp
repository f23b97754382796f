// Dialog templates from resources: kept apart from the reader, which the resource tool
// builds in without the rest of the layer.
#include <string>
#include <string_view>

#include "os2err.h"
#include "os2res.h"
#include "dlgtemplate/dlgtemplate.h"
#include "pmwin/dialogs/dialog.h"

namespace pmwin::dialogs {

// The size first, so the text is read as exactly the resource's bytes and never past them: a
// resource file anyone can build need not end its text with a zero.
APIRET LoadDlgTemplate(HMODULE hmod, uint32_t id, dlgtemplate::DlgTemplate* out, std::string* error) {
  if (id == 0) return ERROR_INVALID_PARAMETER;
  ULONG size = 0;
  PVOID data = nullptr;
  APIRET rc = DosQueryResourceSize(hmod, RT_DIALOG, id, &size);
  if (rc == NO_ERROR) rc = DosGetResource(hmod, RT_DIALOG, id, &data);
  if (rc != NO_ERROR) {
    if (error) *error = "no dialog " + std::to_string(id) + " among the resources";
    return rc;
  }
  std::string_view text(static_cast<const char*>(data), size);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);  // tvres ends it with one
  return dlgtemplate::ParseDlgTemplate(text, id, out, error);
}

}  // namespace pmwin::dialogs
