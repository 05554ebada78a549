#pragma once
// Shutdown routines that run when the Qt application ends, highest order
// number first; routines of equal order run in the order they were
// registered. Orders in use: 50, 1, 0 (most), -45, -50, -100, -30000 (the
// component-model engine), -35000.

typedef void (*PPostRoutine)();

// Safe from any thread. A routine registered after an application object has
// ended runs when the next one ends.
void registerPostRoutine(PPostRoutine routine, int order);
