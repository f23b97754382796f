// The job-properties dialog of a print queue (shown through DevPostDeviceModes).
#pragma once

#include <string>
#include <vector>

#include "os2spl.h"
#include "os2win.h"

namespace pmwin::dialogs {

constexpr ULONG kJobPropertiesDialog = 0x7F10;  // the dialog frame's id

// Creates the dialog, shown, on the calling thread (which needs a message queue): one row
// per option with its label (id 200 + 2i) and a read-only spin button (id 201 + 2i) holding
// the option's choices with its value current (copies: 1 to 999), then OK and Cancel. 0 with
// `error` set when a window cannot be made.
HWND CreateJobPropertiesDialog(PCSZ queue, const std::vector<pmspl::Option>& options,
                               std::string* error);

}  // namespace pmwin::dialogs
