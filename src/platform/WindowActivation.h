#pragma once

// Brings the window carrying the property "qvTomeKit" to the front: the main
// window maximized, the login window (property "qvFolioharbor") normal and on
// top. False when no such window is visible yet.
bool ActivateTaggedWindow();
