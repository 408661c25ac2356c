#pragma once
// Pieces of a program's application code that the suite's programs share: the exit step
// that frees the program's two resource libraries, and the "Check your computer spec"
// command.
#include "win32/windows.h"

// Frees each library that was loaded and clears its handle.
void FreeResourceLibraries(HINSTANCE& first, HINSTANCE& second);
// Runs the system information program when there is one.
void CheckComputerSpec();
