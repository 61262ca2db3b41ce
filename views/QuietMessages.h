#pragma once

// The programs talk to the user through the window (or, for tamsu-cli, their
// own messages) only: the toolkit's notes (no runtime directory, platform
// hints) are not printed. A fatal error still says what it was before the
// program ends. Call before the application object is made.
void installQuietMessageHandler();
