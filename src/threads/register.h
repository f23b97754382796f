// Registering the package on a sub-procedure thread.
#pragma once

namespace tv {

// Registers every function of the package, the loader included, for the calling thread.
void RegisterOnThisThread();

}  // namespace tv
