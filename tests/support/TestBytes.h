#pragma once

#include <QByteArray>

#include <initializer_list>

// Bytes given as numbers: bytes({0x68, 0x40, 0x00}).
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// length bytes that differ from their neighbours, different for each seed.
inline QByteArray pattern(int length, int seed)
{
    QByteArray out;
    for (int i = 0; i < length; ++i)
        out.append(char((i * 13 + seed) & 0xFF));
    return out;
}
