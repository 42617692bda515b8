#pragma once

// Whether Caps Lock is on right now, as the keyboard's indicator shows it. Read from the window
// system on X11 and Windows; on platforms that do not tell (Wayland, offscreen) it is false.
bool capsLockOn();
