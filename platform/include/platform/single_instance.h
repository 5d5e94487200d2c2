// The single-instance lock behind named mutexes: an flock on a lock file named after the
// mutex name, in $XDG_RUNTIME_DIR (or in /tmp under the user's id). The kernel drops the
// lock when the process ends, however it ends, so a crashed copy never blocks the next
// start; the descriptor is closed on exec, so a program the game starts (a message box
// helper) never holds it.
#pragma once

namespace plat {

// True when this process now holds the lock of that name (or already held it), or when
// the check is switched off; false when another process holds it.
bool AcquireSingleInstance(const char* name);
void ReleaseSingleInstance(const char* name);

// The check is on for the sdl host and off for the headless host, so test programs that
// start the game run side by side; a test of the lock itself switches it on.
void SetSingleInstanceCheck(bool on);
bool SingleInstanceCheck();

}  // namespace plat
