#pragma once

#include "HidBackend.h"
#include "SimBridge.h"
#include "SimHidBackend.h"

#include <memory>

// An open simulated device that counts how many are open, so that a test sees
// whether the link really let go of the bridge.
class TrackedDevice : public HidDevice
{
public:
    TrackedDevice(std::unique_ptr<HidDevice> inner, std::shared_ptr<int> open)
        : m_inner(std::move(inner)), m_open(std::move(open))
    {
        ++*m_open;
    }
    ~TrackedDevice() override { --*m_open; }
    int writeReport(const quint8 *data, int length) override { return m_inner->writeReport(data, length); }
    int readReport(quint8 *data, int length, int timeoutMs) override
    {
        return m_inner->readReport(data, length, timeoutMs);
    }
    int sendFeatureReport(const quint8 *data, int length) override { return m_inner->sendFeatureReport(data, length); }
    int getFeatureReport(quint8 *data, int length) override { return m_inner->getFeatureReport(data, length); }
    bool productString(QString *text) override { return m_inner->productString(text); }
    bool serialString(QString *text) override { return m_inner->serialString(text); }

private:
    std::unique_ptr<HidDevice> m_inner;
    std::shared_ptr<int> m_open;
};

// The simulated bridge as the attached device(s), counting open handles, with
// an open that can be made to fail.
class TrackingBackend : public HidBackend
{
public:
    explicit TrackingBackend(std::shared_ptr<SimBridge> bridge) : m_sim(std::make_shared<SimHidBackend>(bridge)) {}
    explicit TrackingBackend(QList<std::shared_ptr<SimBridge>> bridges)
        : m_sim(std::make_shared<SimHidBackend>(std::move(bridges)))
    {}

    int deviceCount(quint16 vendorId, quint16 productId) override { return m_sim->deviceCount(vendorId, productId); }
    bool enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices) override
    {
        return m_sim->enumerate(vendorId, productId, devices);
    }
    std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) override
    {
        if (failOpen)
            return nullptr;
        auto device = m_sim->open(index, vendorId, productId);
        if (!device)
            return nullptr;
        ++opened;
        return std::make_unique<TrackedDevice>(std::move(device), openNow);
    }

    std::shared_ptr<SimHidBackend> m_sim;
    // Handles open at this moment, and opened in all.
    std::shared_ptr<int> openNow = std::make_shared<int>(0);
    int opened = 0;
    bool failOpen = false;
};
