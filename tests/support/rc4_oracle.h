#pragma once

#include <QByteArray>

#include <utility>

// Textbook RC4, one continuous keystream from the key schedule: a test oracle that shares no
// code with the cipher classes.
inline QByteArray textbookRc4(const QByteArray &key, QByteArray data)
{
    quint8 s[256];
    for (int n = 0; n < 256; ++n)
        s[n] = quint8(n);
    quint8 j = 0;
    for (int n = 0; n < 256; ++n) {
        j = quint8(j + s[n] + quint8(key[n % key.size()]));
        std::swap(s[n], s[j]);
    }
    quint8 i = 0;
    j = 0;
    for (char &c : data) {
        i = quint8(i + 1);
        j = quint8(j + s[i]);
        std::swap(s[i], s[j]);
        c = char(quint8(c) ^ s[quint8(s[i] + s[j])]);
    }
    return data;
}

// RC4 as the stored formats use it, written the plain way: the permutation carries over from
// call to call while i and j restart at zero on every call.
class CallwiseRc4Oracle
{
public:
    explicit CallwiseRc4Oracle(const QByteArray &key)
    {
        for (int n = 0; n < 256; ++n)
            m_s[n] = quint8(n);
        quint8 j = 0;
        for (int n = 0; n < 256; ++n) {
            j = quint8(j + m_s[n] + quint8(key[n % key.size()]));
            std::swap(m_s[n], m_s[j]);
        }
    }

    QByteArray call(QByteArray data)
    {
        quint8 i = 0, j = 0;
        for (char &c : data) {
            i = quint8(i + 1);
            j = quint8(j + m_s[i]);
            std::swap(m_s[i], m_s[j]);
            c = char(quint8(c) ^ m_s[quint8(m_s[i] + m_s[j])]);
        }
        return data;
    }

private:
    quint8 m_s[256];
};
