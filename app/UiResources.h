#pragma once

// Registers the window's built-in images (toolbar icons, visibility eyes,
// badge, swatch frame) under ":/qrc_resources/". They live in a static
// library, so they must be registered before the first image is loaded.
// Safe to call any number of times.
void initUiResources();
