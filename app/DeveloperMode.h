#pragma once

// Developer mode is switched on by exactly "-DEVMODE" (byte for byte, case
// matters) as the first command-line argument; later arguments are never
// looked at. It is read once at start-up and never changes afterwards.
namespace DeveloperMode {

// argv as main() receives it: argv[0] is the program, argc counts it.
bool fromArguments(int argc, const char *const *argv);

} // namespace DeveloperMode
