#pragma once

#include <QByteArray>
#include <QtGlobal>

// One SMBus transfer as the simulated bridge carried it out, for tests to inspect.
struct SimTransfer {
    enum class Kind { Write, Read };

    Kind kind = Kind::Write;
    // Target, 8-bit address form.
    quint8 address = 0;
    // Write: the bytes sent after the address. Read: the bytes the target delivered.
    QByteArray bytes;
    // Read: the number of bytes asked for.
    int requestedLength = 0;
    // Address attempts made; more than one means the target NACKed and the bridge retried.
    int attempts = 0;
    // False when the transfer ended with an error status or never ended.
    bool completed = false;
};
