// Registering the package on a sub-procedure thread.
#pragma once

namespace tv {

// Registers every function of the package, the loader included, for the calling thread.
void RegisterOnThisThread();
// Looks the functions up once, on the calling thread, so new threads need not.
void PrepareRegistration();

}  // namespace tv
