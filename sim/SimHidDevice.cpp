#include "SimHidDevice.h"

#include "SimBridge.h"

SimHidDevice::SimHidDevice(std::shared_ptr<SimBridge> bridge)
    : m_bridge(std::move(bridge)), m_generation(m_bridge->generation())
{}

SimHidDevice::~SimHidDevice()
{
    m_bridge->deviceClosed();
}

int SimHidDevice::writeReport(const quint8 *data, int length)
{
    return m_bridge->receiveOutputReport(m_generation, data, length);
}

int SimHidDevice::readReport(quint8 *data, int length, int timeoutMs)
{
    // Without its virtual clock the simulated chip answers at once, so there
    // is never anything to wait for; with it the wait is simulated time.
    return m_bridge->takeInputReport(m_generation, data, length, timeoutMs);
}

int SimHidDevice::sendFeatureReport(const quint8 *data, int length)
{
    return m_bridge->receiveSetFeature(m_generation, data, length);
}

int SimHidDevice::getFeatureReport(quint8 *data, int length)
{
    return m_bridge->answerGetFeature(m_generation, data, length);
}

bool SimHidDevice::productString(QString *text)
{
    if (!m_bridge->reachable(m_generation))
        return false;
    *text = m_bridge->productString();
    return true;
}

bool SimHidDevice::serialString(QString *text)
{
    if (!m_bridge->reachable(m_generation))
        return false;
    *text = m_bridge->serialString();
    return true;
}
