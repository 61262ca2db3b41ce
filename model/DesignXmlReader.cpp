#include "DesignXmlReader.h"

#include "ElemCrossover.h"
#include "ElemDelay.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "ElemMixer2.h"
#include "ElemModel.h"
#include "ElemMultiplier.h"
#include "ElemMuteCtrl.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "ElemPolaritySwitch.h"
#include "ElemVolumeCtrl.h"
#include "ProjectText.h"

namespace {

ElemBlock *createOrdinary(const QStringRef &name, ElemContainer *container)
{
    if (name == QLatin1String("mixer2"))
        return new ElemMixer2(container->mixer2s());
    if (name == QLatin1String("crossover"))
        return new ElemCrossover(container->crossovers());
    if (name == QLatin1String("mux2way"))
        return new ElemMux2Way(container->mux2ways());
    if (name == QLatin1String("volumectrl"))
        return new ElemVolumeCtrl(container->volumectrls());
    if (name == QLatin1String("filterbank"))
        return new ElemFilterBank(container->filterbanks());
    if (name == QLatin1String("delay"))
        return new ElemDelay(container->delays());
    if (name == QLatin1String("polarityswitch"))
        return new ElemPolaritySwitch(container->polarityswitches());
    if (name == QLatin1String("multiplier"))
        return new ElemMultiplier(container->multipliers());
    if (name == QLatin1String("limiter"))
        return new ElemLimiter(container->limiters());
    if (name == QLatin1String("mutectrl"))
        return new ElemMuteCtrl(container->mutectrls());
    return nullptr;
}

} // namespace

bool DesignXmlReader::read(const QByteArray &bytes, ElemModel *model)
{
    m_xml.clear();
    m_xml.addData(bytes);
    // Declarations, comments, processing instructions and text before the
    // first element do not count.
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() == QXmlStreamReader::StartElement)
            break;
    }
    if (!m_xml.isStartElement() || m_xml.name() != QLatin1String("project")) {
        m_xml.raiseError(QStringLiteral("ERROR: Not a 'project' file"));
        return false;
    }
    while (nextChild())
        readProjectChild(model);
    return true;
}

QString DesignXmlReader::readText()
{
    return m_xml.readElementText(QXmlStreamReader::SkipChildElements);
}

template <typename Target>
void DesignXmlReader::readParameters(Target *target, int slot)
{
    while (nextChild()) {
        const QString tag = m_xml.name().toString();
        const QString text = readText();
        target->readParameter(QStringRef(&tag), text, slot);
    }
}

bool DesignXmlReader::readOrdinaryElement(ElemContainer *container)
{
    ElemBlock *elem = createOrdinary(m_xml.name(), container);
    if (!elem)
        return false;
    const QXmlStreamAttributes attrs = m_xml.attributes();
    if (attrs.hasAttribute(QLatin1String("name")))
        elem->setName(attrs.value(QLatin1String("name")).toString());

    if (auto *bank = dynamic_cast<ElemFilterBank *>(elem)) {
        // The bank's attributes must be in place before its stages copy them.
        bank->limits().readAttributes(attrs);
        readFilterBank(bank);
    } else {
        readBlockChildren(elem);
    }
    if (auto *xover = dynamic_cast<ElemCrossover *>(elem))
        xover->rebuildSections();
    container->addElem(elem);
    return true;
}

void DesignXmlReader::readBlockChildren(Elem *e)
{
    auto *elem = static_cast<ElemBlock *>(e);
    auto *limiter = dynamic_cast<ElemLimiter *>(elem);
    while (nextChild()) {
        if (isNamed("i2c_addr"))
            elem->setI2cAddr(static_cast<uint8_t>(ProjectText::toHex(readText(), 8)));
        else if (isNamed("dsp_addr") && elem->hasDspAddr())
            elem->setDspAddr(static_cast<uint16_t>(ProjectText::toHex(readText(), 16)));
        else if (isNamed("dsp_data_addr") && limiter)
            limiter->setDspDataAddr(static_cast<uint16_t>(ProjectText::toHex(readText(), 16)));
        else if (isNamed("user_parameters"))
            readParameters(elem, SavedSlot);
        else if (isNamed("factory_defaults"))
            readParameters(elem, FactorySlot);
        else
            skip();
    }
}

void DesignXmlReader::readFilterBank(ElemFilterBank *bank)
{
    while (nextChild()) {
        if (isNamed("dsp_addr")) {
            bank->setDspAddr(static_cast<uint16_t>(ProjectText::toHex(readText(), 16)));
        } else if (isNamed("filter")) {
            auto *stage = new ElemFilter(bank);
            stage->limits().readAttributes(m_xml.attributes());
            while (nextChild()) {
                if (isNamed("i2c_addr"))
                    stage->setI2cAddr(static_cast<uint8_t>(ProjectText::toHex(readText(), 8)));
                else if (isNamed("user_parameters"))
                    readParameters(stage, SavedSlot);
                else if (isNamed("factory_defaults"))
                    readParameters(stage, FactorySlot);
                else
                    skip();
            }
            stage->buildBiquad();
            bank->appendFilter(stage);
        } else {
            skip();
        }
    }
}

void DesignXmlReader::readOptions(ElemOptiongroup *group, bool takeSelection)
{
    while (nextChild()) {
        if (isNamed("option")) {
            auto *option = new ElemOption(group);
            while (nextChild()) {
                if (!readOrdinaryElement(option))
                    skip();
            }
            group->appendOption(option);
        } else if (takeSelection && (isNamed("user_parameters") || isNamed("factory_defaults"))) {
            const int slot = isNamed("user_parameters") ? SavedSlot : FactorySlot;
            while (nextChild()) {
                if (isNamed("selection"))
                    group->setSelection(slot, ProjectText::toInt(readText()));
                else
                    skip();
            }
        } else {
            skip();
        }
    }
}
