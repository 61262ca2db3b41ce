#include "SimClock.h"

#include <QThread>

qint64 SimClock::frameStartAtOrAfter(qint64 t)
{
    return (t + UsbFrameNs - 1) / UsbFrameNs * UsbFrameNs;
}

qint64 SimClock::sendOutputReport()
{
    m_now = qMax(frameStartAtOrAfter(m_now), m_outFree);
    m_outFree = m_now + UsbFrameNs;
    ++m_counters.outputReports;
    followPace();
    return m_now;
}

void SimClock::controlTransfer()
{
    m_now = frameStartAtOrAfter(m_now) + UsbFrameNs;
    ++m_counters.featureReports;
    followPace();
}

qint64 SimClock::inputDeliveryTime(qint64 producedAt)
{
    // The first frame that starts strictly after the report exists.
    const qint64 next = (producedAt / UsbFrameNs + 1) * UsbFrameNs;
    const qint64 at = qMax(next, m_inFree);
    m_inFree = at + UsbFrameNs;
    return at;
}

void SimClock::receiveInputReport(qint64 deliveredAt)
{
    m_now = qMax(m_now, deliveredAt);
    ++m_counters.inputReports;
    followPace();
}

void SimClock::setBitRate(quint32 bitsPerSecond)
{
    if (bitsPerSecond > 0)
        m_bitNs = qMax<qint64>(1, (1000000000LL + bitsPerSecond / 2) / bitsPerSecond);
}

qint64 SimClock::startTransfer(qint64 requestedAt)
{
    m_bus = qMax(requestedAt, m_busFree);
    ++m_counters.transfers;
    return m_bus;
}

void SimClock::busBits(int bits)
{
    const qint64 ns = qint64(bits) * m_bitNs;
    m_bus += ns;
    m_counters.busNs += ns;
}

void SimClock::refusedAddress()
{
    busBits(StartStopBits + BitsPerByte);
    ++m_counters.addressRefusals;
}

void SimClock::endTransfer()
{
    m_busFree = m_bus;
}

void SimClock::followPace()
{
    if (m_pace <= 0.0)
        return;
    if (!m_wall.isValid()) {
        m_wall.start();
        m_paceSimulated = m_now;
        m_paceReal = 0;
        return;
    }
    const qint64 real = m_wall.nsecsElapsed();
    const qint64 due = m_paceReal + qint64(double(m_now - m_paceSimulated) * m_pace);
    if (due > real) {
        QThread::usleep(quint64((due - real) / 1000));
    } else if (real - due > 50 * NsPerMs) {
        // The host was busy or idle: start again from here, rather than
        // let later transfers go unpaced to catch up.
        m_paceSimulated = m_now;
        m_paceReal = real;
    }
}
