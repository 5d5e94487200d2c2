// What the message pump tells the recorder and the headless frame handler.
#pragma once

#include "host_backend.h"

namespace plat::rec {

// A look at the main window thread's queue found nothing: a frame begins.
void OnIdleLook();
// A host event about to become messages.
void OnHostEvent(const HostEvent& e);
// The host window opened: records when KELVARIN_RECORD names a file.
void StartFromEnvironment();
// Back to frame 0 with no frame handler (the headless host's reset).
void ResetFrames();

}  // namespace plat::rec
