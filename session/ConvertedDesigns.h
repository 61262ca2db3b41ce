#pragma once

// The built-in designs converted when the program was built (a generated
// source): install() hands them to DesignLoader, so that loading one at start,
// for a new design or a revert skips the conversion stylesheet.
namespace ConvertedDesigns {
void install();
}
