#pragma once

#include "ElemContainer.h"

// One alternative configuration of the box EQ and limiter chain: the ten
// element groups and nothing else.
class ElemOption : public ElemContainer
{
public:
    using ElemContainer::ElemContainer;

    int elemKind() const override { return KindOption; }
    int fieldCount() const override { return 1; }

    QString toXml() const override;
};
