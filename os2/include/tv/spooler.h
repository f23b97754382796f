// This layer's own spooler service, beside the old platform's SplEnumQueue (os2spl.h):
// listing the queues of one source, so that a caller who finds its queue among the embedded
// ones never waits on a CUPS server.
#pragma once

#include "os2spl.h"

#define SPL_TV_EMBEDDED 1u  // the embedded PDF queues, listed first by SplEnumQueue
#define SPL_TV_CUPS 2u      // CUPS's destinations, after them

// SplEnumQueue at level 3 for the local computer, of the sources named in flSources only, in
// the same order and with the same two steps.
SPLERR SplTvEnumQueue(ULONG flSources, PVOID pBuf, ULONG cbBuf, PULONG pcReturned,
                      PULONG pcTotal, PULONG pcbNeeded);
