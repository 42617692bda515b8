#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <optional>

class QLocalServer;
class QLocalSocket;

// What crosses the socket between two starts of the program: a list of paths and nothing else.
// Request: "QVP1", a 32-bit big-endian count, then per path a 32-bit big-endian length and that
// many UTF-8 bytes. Reply: one byte per path, '1' taken or '0' refused. Counts and lengths are
// bounded so a stranger's bytes cannot make the receiver hold much.
namespace PathMessage {
inline constexpr int MaxPaths = 256;
inline constexpr int MaxPathBytes = 16 * 1024;

QByteArray encode(const QStringList &paths);

struct Decoded
{
    enum class Status
    {
        NeedMore,
        Complete,
        Invalid,
    };
    Status status = Status::NeedMore;
    QStringList paths;
};
// Reads a request from the bytes received so far.
Decoded decode(const QByteArray &bytes);
} // namespace PathMessage

// One running program per user and desktop session: the first start listens on a local socket in
// the user's runtime folder, a later start hands its paths to it and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The time a later start waits for the running program before it starts as its own.
    static constexpr int HandOverTimeoutMs = 2000;

    // serverPath: the socket's full path; empty for the default one (see defaultServerPath).
    explicit SingleInstance(const QString &serverPath = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket in the runtime folder, named after the user and the display; empty when the
    // runtime folder is missing or open to other users.
    static QString defaultServerPath();

    // Hands the paths to a running program. The answer per path (true: taken) when it was
    // reached and answered in time; nothing when this start must run as its own.
    std::optional<QList<bool>> handOver(const QStringList &paths, int timeoutMs = HandOverTimeoutMs) const;

    // Starts listening; a socket left by a killed program is replaced, a live one is not.
    bool listen();
    bool isListening() const;
    QString serverPath() const { return m_path; }

    // A path is taken when it is absolute and names an existing regular file.
    static bool acceptablePath(const QString &path);

signals:
    // The taken paths of one request, in the order they were sent (possibly none: a bare start).
    void pathsReceived(const QStringList &paths);

private:
    void acceptConnection();
    void readRequest(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};

// The program's own start arguments: the switch that keeps a start on its own, and the rest.
struct StartArguments
{
    static constexpr QLatin1StringView NewInstanceSwitch{"--new-instance"};

    bool newInstance = false;
    QStringList documents;

    static StartArguments parse(const QStringList &arguments);
};

// Hands the documents (made absolute against the current folder) to a running program; true when
// it took the request, and this start should end. A refused path is told on standard error.
bool handDocumentsToRunningProgram(const SingleInstance &instance, const QStringList &documents);
