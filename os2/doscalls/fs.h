// Inside the platform layer only: the mount table and volume labels behind the drive
// services.
#pragma once

#include <string>

#include "os2def.h"

namespace doscalls {

struct Mount {
  std::string point;   // where it is mounted
  std::string type;    // the file-system type, as the mount table names it
  std::string source;  // the device, share or word the mount table gives as its source
};

// The mount that serves `folder` (absolute, links resolved): among the mounts whose point
// holds the folder, the deepest one on the folder's own device; the topmost of mounts
// stacked on one point. False when the mount table cannot be read.
bool MountOf(const std::string& folder, Mount* mount);

// The mount table line parser, for tests: fills `mount` and the device number fields.
bool ParseMountLine(const std::string& line, Mount* mount, unsigned* major, unsigned* minor);

// True for file-system types that reach another machine.
bool IsRemoteType(const std::string& type);

// The label of a block device or image file, read with libblkid; empty when it has none.
// A device this process may not read is looked up in the system's blkid cache instead;
// ERROR_ACCESS_DENIED when that knows nothing of it, ERROR_NOT_READY when it cannot be
// opened at all.
APIRET ReadLabel(const std::string& device, std::string* label);

// The label of the file system that serves `folder`, asked of the mounted file system first
// and of its device (ReadLabel) when it cannot tell; empty for one without a device.
APIRET LabelOfFolder(const std::string& folder, std::string* label);

}  // namespace doscalls
