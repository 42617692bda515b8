#pragma once

#include <QTest>

// QTest::keyClicks takes Latin-1 only; this types any text, one key event per character, as a
// keyboard layout would deliver it.
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
