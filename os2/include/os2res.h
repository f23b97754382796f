// Resources carried by a host executable or by a resource module, and resource modules.
//
// A program that wants resources links in a table built by tools/tvres and exports its one
// symbol, TvResourceTable (CMake: ENABLE_EXPORTS, or the linker option
// -Wl,--export-dynamic-symbol=TvResourceTable). DosGetResource with module 0 finds that
// symbol in the main program itself, never in a library it loaded.
//
// A resource module is a shared object that exports the same symbol (tvres --module, or the
// CMake function tv_add_resource_module). DosLoadModule opens it and answers a handle;
// DosGetResource with that handle reads its table. The table's layout is this layer's own:
// tv/resources.h.
#pragma once

#include "os2def.h"

typedef PVOID* PPVOID;
typedef HMODULE* PHMODULE;
// The REXX API header declares the same type under the same guard.
#ifndef PFN_TYPEDEFED
typedef APIRET (*PFN)();
#define PFN_TYPEDEFED
#endif

// Resource types. The old platform's numbering; 65535 is the sub-procedure table's own.
#define RT_POINTER 1     // icon or pointer: the bytes of an ICO or PNG file
#define RT_BITMAP 2      // the bytes of a BMP or PNG file
#define RT_MENU 3
#define RT_DIALOG 4      // the text of a dialog template file (os2/dlgtemplate/dlgtemplate.h)
#define RT_STRING 5
#define RT_ACCELTABLE 8
#define RT_SUBPROCS 65535

// Module 0 is the executable of the calling process; any other module is a handle from
// DosLoadModule. A handle that names no loaded module (never given, or freed) answers
// ERROR_INVALID_HANDLE. A missing table or resource answers ERROR_INVALID_PARAMETER, and so
// does a resource whose entry is damaged (its data outside the module that carries it).
APIRET DosGetResource(HMODULE hmod, ULONG type, ULONG id, PPVOID ppb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG pcb);
// Resources live as long as the program: freeing one does nothing.
APIRET DosFreeResource(PVOID pb);

// Loads a module and answers its handle (never 0) in *phmod, which is 0 on failure.
// The name is a path when it holds '/' or '\\' or starts with a drive letter (through the
// drive mapping, as file names are): that file, or when there is none the same path with
// .so added (a trailing .dll taken as .so). Otherwise NAME.so, the case of the file's name
// forgiven, is searched in:
//   1. each absolute folder of TOLVANES_MODULE_PATH (folders separated by ':'; an entry that
//      is not absolute is never searched, as it would depend on the current directory),
//   2. the folder of the program's executable,
//   3. each folder of LD_LIBRARY_PATH.
// Empty entries of these lists are skipped. Loading runs the module's code, so a module is
// taken only from where nobody else can put one: a regular file that others may not write,
// owned by the caller or root, in a folder (links resolved) of the same kind; a searched
// folder that is not is passed over. Loading a module again answers the same handle and
// counts the load.
// Answers: ERROR_FILE_NOT_FOUND for a path that names no file, ERROR_MOD_NOT_FOUND for a
// name found nowhere, ERROR_ACCESS_DENIED for a module found only where it may not be
// taken from, ERROR_BAD_FORMAT for a file that is no loadable shared object or
// whose resource table is damaged (wrong magic or version, entries outside the module),
// ERROR_INVALID_PARAMETER for a missing or empty name. On failure the name that failed is
// copied into pszObject (cbObject bytes, cut and ended with a zero byte to fit).
APIRET DosLoadModule(PSZ pszObject, ULONG cbObject, PCSZ pszModname, PHMODULE phmod);
// Drops one load of the module; the handle stops working after the last. The code and data
// stay mapped for the rest of the process, so a resource address or a procedure that a
// thread still holds never dangles. A handle that names no loaded module (or 0):
// ERROR_INVALID_HANDLE.
APIRET DosFreeModule(HMODULE hmod);
// The address of the exported function `pszName` of the module (0: the executable).
// Ordinals do not exist for shared objects: a non-zero ordinal answers
// ERROR_INVALID_PARAMETER. A name the module does not export answers ERROR_PROC_NOT_FOUND.
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
// The handle of a module this process has loaded, found by the name DosLoadModule would be
// given; ERROR_MOD_NOT_FOUND when it is not loaded.
APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);

