#include "ModelAdaptation.h"

#include "BuiltInDesigns.h"
#include "ElemModel.h"
#include "Messages.h"

namespace {

ModelAdaptation::Result overlaid(ElemModel *design, const ModelAdaptation::Context &context)
{
    ModelAdaptation::Result r;
    if (context.overlay && context.overlay(design)) {
        r.outcome = ModelAdaptation::Outcome::Overlaid;
        return r;
    }
    r.outcome = ModelAdaptation::Outcome::OverlayFailed;
    r.message = QLatin1String(Messages::FailedReadingModelConfiguration);
    return r;
}

} // namespace

ModelAdaptation::Result ModelAdaptation::adapt(ElemModel *design, const Context &context)
{
    if (context.developerMode)
        return Result();
    if (context.loadingFromDevice)
        return overlaid(design, context);
    if (!context.connected)
        return Result();

    const QString model = design->system()->model();
    if (model.compare(QLatin1String(BuiltInDesigns::UnassignedModel), Qt::CaseInsensitive) == 0
        || model.compare(context.currentModel, Qt::CaseInsensitive) == 0)
        return overlaid(design, context);

    Result r;
    r.outcome = Outcome::WrongModel;
    r.message = Messages::cannotSaveModel(model, context.currentModel);
    return r;
}
