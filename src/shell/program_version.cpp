#include "shell/program_version.h"

#include <QStringList>

QString programFileVersion()
{
    QStringList parts = QStringLiteral(QUORVEL_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(QLatin1Char('.'));
}
