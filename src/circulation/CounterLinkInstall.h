#pragma once

// Gives membership what it asks of the counter (open loans; later the
// renewal's settlement). Called once at start-up, before any page opens.
void InstallCounterLink();
