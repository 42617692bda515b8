#pragma once

#include <QStringList>

// One entry per command; args[0] is the command's name.
struct CliCommand
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &args);
    bool laysOutText = false; // needs fonts, so the GUI side of Qt
};

int runInfo(const QStringList &args);
int runDocDecrypt(const QStringList &args);
int runDocEncrypt(const QStringList &args);
int runFileEncrypt(const QStringList &args);
int runFileDecrypt(const QStringList &args);
int runFileInfo(const QStringList &args);
int runDocOpen(const QStringList &args);
int runDocConvert(const QStringList &args);
int runGenPassword(const QStringList &args);
int runDocMap(const QStringList &args);
int runDocPrint(const QStringList &args);
int runAgeKeygen(const QStringList &args);
