#pragma once

// Hands Qt's accessibility the interfaces of our own controls (speed
// buttons, the status bar, the up-down control), which Qt's own would show
// as unnamed objects without their state. Each control calls it as it is
// made, before anything asks for its interface; it installs once.
void InstallControlsAccessibility();
