#pragma once
// The client's start-up and shutdown sequence. Main thread only.

// Runs the whole program; always returns 0.
int VolanMain();
