#pragma once

#include "ElemContainer.h"
#include "ElemOptiongroup.h"
#include "ElemSystem.h"

#include <QByteArray>
#include <memory>

// The root of a design: the ten element groups, the system settings and the
// option group. A design is replaced as a whole by every load; it is never
// patched in place by one.
class ElemModel : public ElemContainer
{
public:
    ElemModel();
    ~ElemModel() override;

    int elemKind() const override { return KindModel; }
    int fieldCount() const override { return 1; }

    ElemSystem *system() const { return m_system.get(); }
    ElemOptiongroup *optiongroup() const { return m_optiongroup.get(); }

    // How delays are presented, in the order of the window's unit list. A
    // view preference, never written to a document. Any other code reads as
    // milliseconds, so the type holds every int.
    enum DelayUnit : int { Inches = 0, Centimetres = 1, Milliseconds = 2 };
    DelayUnit delayUnit() const { return m_delayUnit; }
    void setDelayUnit(DelayUnit unit) { m_delayUnit = unit; }

    // The system, the groups in model order, then the option group.
    void commitAll();
    void restoreAllFactory();
    void restoreAllSaved();

    // The whole project document.
    QString toXml() const override;
    // The document as the 8-bit text that files and the amplifier store (the
    // writer escapes everything beyond ASCII, so nothing is lost here).
    QByteArray toXmlBytes() const { return toXml().toLatin1(); }

private:
    std::unique_ptr<ElemSystem> m_system;
    std::unique_ptr<ElemOptiongroup> m_optiongroup;
    DelayUnit m_delayUnit = Inches;
};
