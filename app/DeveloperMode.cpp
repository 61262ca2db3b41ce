#include "DeveloperMode.h"

#include <cstring>

namespace DeveloperMode {

bool fromArguments(int argc, const char *const *argv)
{
    return argc > 1 && argv && argv[1] && std::strcmp(argv[1], "-DEVMODE") == 0;
}

} // namespace DeveloperMode
