#pragma once

#include <QString>

#include <functional>

class ElemModel;

// How a newly read design is fitted to the amplifier before it becomes the
// current design. While an amplifier is connected, a design for it (or an
// "Unassigned" one) takes the amplifier model's identity, settings version
// and option groups from the model's default design; a design for another
// model is refused, so that it never reaches that amplifier. Developer mode
// loads every design as it is.
class ModelAdaptation
{
public:
    struct Context {
        bool developerMode = false;
        // The design was read back from the amplifier (or is the one just
        // saved into it): it always takes the overlay.
        bool loadingFromDevice = false;
        bool connected = false;
        // The model identifier of the design shown now.
        QString currentModel;
        // Lays the connected model's default design over a design; false
        // when that text does not read.
        std::function<bool(ElemModel *)> overlay;
    };

    enum class Outcome { Unchanged, Overlaid, OverlayFailed, WrongModel };

    struct Result {
        Outcome outcome = Outcome::Unchanged;
        // Empty unless the design is refused.
        QString message;
        bool ok() const { return outcome == Outcome::Unchanged || outcome == Outcome::Overlaid; }
    };

    static Result adapt(ElemModel *design, const Context &context);
};
