#pragma once

#include <QString>

// The text of Help > "About Tamsu Quelmor": the program's version and the
// versions of the libraries this build uses (Qt both as built against and as
// running).
QString aboutText();
