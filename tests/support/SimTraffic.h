#pragma once

// The SMBus writes the simulated amplifier received, and frames in the same
// form, so that a test compares what was sent with what should have been.

#include "DspEncoding.h"
#include "SimBridge.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// Every SMBus write of the bridge's transcript, each as the target address
// followed by the bytes.
inline QList<QByteArray> simWrites(const SimBridge &bridge)
{
    QList<QByteArray> out;
    for (const SimTransfer &t : bridge.transcript()) {
        if (t.kind == SimTransfer::Kind::Write)
            out << QByteArray(1, char(t.address)) + t.bytes;
    }
    return out;
}

// Frames as simWrites() lists them.
inline QList<QByteArray> asWrites(const QVector<SmbusFrame> &frames)
{
    QList<QByteArray> out;
    for (const SmbusFrame &f : frames)
        out << QByteArray(1, char(f.target)) + f.bytes;
    return out;
}
