// Where the DirectInput devices get their input: the message layer hands every host key,
// mouse and focus event here as the window thread takes it from the host.
#pragma once

namespace plat::dinput {

void OnKey(int scanCode, bool down);
void OnMouseMove(int dx, int dy);
void OnMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
void OnMouseWheel(int delta);
// Foreground devices are lost and no key stays held.
void OnFocusLost();
// Back to no key held (the headless host's reset).
void ResetInput();

}  // namespace plat::dinput
