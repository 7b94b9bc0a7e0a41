#pragma once

#include <QByteArray>

#include <initializer_list>

// A board string from its byte values.
inline QByteArray Bytes(std::initializer_list<int> codes)
{
    QByteArray s;
    for (int c : codes)
        s.append(char(c));
    return s;
}
