// The one way out of the program.
#pragma once

// Ends the process at once with exit code 0 (every way out of the program); nothing after it
// runs. Alone in its file, so that a test program can link its own in place of it.
void EndProcess();
