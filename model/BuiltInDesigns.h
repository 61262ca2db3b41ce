#pragma once

// The designs built into the program (resources/designs.qrc) and the
// amplifier models they belong to.
namespace BuiltInDesigns {

// The model name of a design made for no particular amplifier; compared
// without regard to case.
inline constexpr const char *UnassignedModel = "Unassigned";

// The built-in default designs.
inline constexpr const char *UnassignedDesign = ":/qrc_resources/tamsu-unassigned-default-config-1.3.pf3";
inline constexpr const char *Kx20Design = ":/qrc_resources/tamsu-kx20-default-config-1.3.pf3";
inline constexpr const char *Kx30Design = ":/qrc_resources/tamsu-kx30-default-config-1.3.pf3";
inline constexpr const char *Tolmar7Design = ":/qrc_resources/tamsu-tolmar7-default-config-1.3.pf3";

// An amplifier model and its default design.
struct ModelDesign {
    const char *model;
    const char *design;
};

// The models the program knows, searched in this order: the first model name
// that the bridge's product string contains wins. Any other amplifier gets
// UnassignedDesign.
inline constexpr ModelDesign ModelTable[] = {
    {"KX20", Kx20Design},
    {"KX30", Kx30Design},
    {"Tolmar7", Tolmar7Design},
};

} // namespace BuiltInDesigns
