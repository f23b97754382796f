// The REXX API as the package uses it: Regina's own rexxsaa.h, with the parts we need.
#pragma once

#define INCL_RXSHV
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#define INCL_RXMACRO
#define INCL_RXARI
#include "os2def.h"
#include <rexxsaa.h>
