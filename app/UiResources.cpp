#include "UiResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerUiResources()
{
    Q_INIT_RESOURCE(ui);
}

void initUiResources()
{
    static const bool registered = (registerUiResources(), true);
    Q_UNUSED(registered);
}
