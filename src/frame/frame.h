// Everything an exported function needs from the frame.
#pragma once

#include "args.h"
#include "call.h"
#include "rexx.h"
#include "text.h"
#include "vars.h"
