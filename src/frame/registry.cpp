#include "registry.h"

#include <cstring>

#include "rexx.h"

namespace tv {

// Every function of the package, in registration order, ended by a null entry. Each name is
// both the REXX function name and the library's export name.
const char* const kFunctionTable[] = {
    "RxBootDrive",
    "RxRead",
    "RxWrite",
    "RxVolumeLabel",
    "RxSort",
    "RxVarDump",
    "RxStemCopy",
    "Tolvane",
    "RxSwitchTo",
    "RxQuerySwitchList",
    "RxListBoxFromFile",
    "RxListBoxFromStem",
    "RxQueryDriveType",
    "RxSearchPath",
    "RxGetItemFromListBox",
    "RxSetSpinButtonRangeWithIncrement",
    "RxSetSpinButtonCharRange",
    "RxSetSpinButtonRangeFromStem",
    "RxGetItemFromListBoxAtIndex",
    "RxSetGlobal",
    "RxGetGlobal",
    "RxNap",
    "RxGetListBoxCount",
    "RxListBoxToFile",
    "RxListBoxToStem",
    "RxAddItemAtIndex",
    "RxMorphButtonToIcon",
    "RxSearchItem",
    "RxSetAccelTable",
    "RxQueryAccelTable",
    "RxQueryWindow",
    "RxQueryClassName",
    "RxLineCount",
    "RxMaximize",
    "RxMinimize",
    "RxRestore",
    "RxThread",
    "RxKillThread",
    "RxResumeThread",
    "RxSuspendThread",
    "RxSetThreadClass",
    "RxChangeThreadPriority",
    "RxSetIcon",
    "RxDrawBitmap",
    "RxQueryClipboardText",
    "RxSetClipboardText",
    "RxAppendClipboardText",
    "RxScrollListBox",
    "RxListBoxItemHandle",
    "RxGetEXEName",
    "RxQueueList",
    "RxQueueSetDefault",
    "RxQueueJobProperties",
    "RxQueueWriteStem",
    "RxQueueWriteWindow",
    "RxEventCreate",
    "RxEventDestroy",
    "RxEventWaitFor",
    "RxEventOccurred",
    "RxEventReset",
    "RxEventQuery",
    "RxResourceCreate",
    "RxResourceDestroy",
    "RxResourceRequest",
    "RxResourceRelease",
    "RxResourceQuery",
    "RxWindowSetFocus",
    "RxWindowSetOwner",
    "RxFileExists",
    "RxWindowQueryText",
    "RxKillProcess",
    "RxSetFileHandles",
    "RxAddFileHandles",
    "RxMatchWildCard",
    nullptr,
};

const size_t kFunctionCount = sizeof kFunctionTable / sizeof kFunctionTable[0] - 1;


void RegisterAll() {
  for (const char* const* name = kFunctionTable; *name; ++name) {
    // The loader is already registered, since it is the one being called.
    if (std::strcmp(*name, kLoaderName) == 0) continue;
    // A refused registration (already registered, say) is passed over.
    RexxRegisterFunctionDll(*name, kLibraryName, *name);
  }
}

void DeregisterAll() {
  for (const char* const* name = kFunctionTable; *name; ++name) RexxDeregisterFunction(*name);
}

}  // namespace tv
