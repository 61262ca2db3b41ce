#pragma once

#include "HidDevice.h"

#include <memory>

class SimBridge;

// An open handle on the simulated bridge. It belongs to the plug-in it was
// opened in: once the bridge is unplugged (or reset) every call fails, also
// after the bridge is plugged in again. Closing it lets the simulated
// amplifier save its state file.
class SimHidDevice : public HidDevice
{
public:
    explicit SimHidDevice(std::shared_ptr<SimBridge> bridge);
    ~SimHidDevice() override;

    int writeReport(const quint8 *data, int length) override;
    int readReport(quint8 *data, int length, int timeoutMs) override;
    int sendFeatureReport(const quint8 *data, int length) override;
    int getFeatureReport(quint8 *data, int length) override;
    bool productString(QString *text) override;
    bool serialString(QString *text) override;

private:
    std::shared_ptr<SimBridge> m_bridge;
    int m_generation;
};
