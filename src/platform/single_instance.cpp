/*
 * Lets one running program take the documents of later starts over a local socket. A later start
 * encodes its paths, sends them through handOver and waits for a 'K' byte followed by one answer
 * byte per path. The first start, after listen, gathers each connection's bytes in a socket
 * property until decode reports Complete, checks each path with acceptablePath, answers, and emits
 * pathsReceived with the taken paths. The socket path depends on the user and the display, so two
 * desktop sessions of one user each get their own program, and decode's bounds limit how much a
 * request can make the listener hold.
 */
#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace PathMessage {

namespace {

// The first four bytes of a request; decode compares only as many of them as have arrived.
constexpr char Magic[] = "QVP1";
constexpr int MagicLength = 4;

// Appends value as four big-endian bytes, so 258 becomes 00 00 01 02.
void appendWord(QByteArray &bytes, quint32 value)
{
    char word[4];
    qToBigEndian(value, word);
    bytes.append(word, 4);
}

// Reads four big-endian bytes at offset; the caller must already have checked that they are there.
quint32 wordAt(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

} // namespace

// For {"/a"} this gives the four magic bytes, 00 00 00 01 for the count, 00 00 00 02 for the
// length, then '/' and 'a': fourteen bytes. Counts and lengths are not checked here; decode
// enforces MaxPaths and MaxPathBytes.
QByteArray encode(const QStringList &paths)
{
    QByteArray bytes(Magic, MagicLength);
    appendWord(bytes, quint32(paths.size()));
    for (const QString &path : paths) {
        const QByteArray utf8 = path.toUtf8();
        appendWord(bytes, quint32(utf8.size()));
        bytes.append(utf8);
    }
    return bytes;
}

Decoded decode(const QByteArray &bytes)
{
    using Status = Decoded::Status;
    // Only the part of the magic that has arrived is compared: "QV" alone matches and waits for
    // more, while "QX" is refused at once.
    const qsizetype prefix = qMin<qsizetype>(bytes.size(), MagicLength);
    if (bytes.left(prefix) != QByteArray(Magic, prefix))
        return {Status::Invalid, {}};
    if (bytes.size() < MagicLength + 4)
        return {Status::NeedMore, {}};
    const quint32 count = wordAt(bytes, MagicLength);
    // A count over the limit is refused before any path is read, so a large count cannot keep the
    // loop running.
    if (count > quint32(MaxPaths))
        return {Status::Invalid, {}};
    Decoded result;
    qsizetype offset = MagicLength + 4;
    // Each path needs 4 bytes of length and then its bytes. A short buffer at any point gives
    // NeedMore, not Invalid, because the rest may still arrive.
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() < offset + 4)
            return {Status::NeedMore, {}};
        const quint32 length = wordAt(bytes, offset);
        offset += 4;
        // Empty paths and paths over MaxPathBytes are refused from the length alone, before their
        // bytes arrive.
        if (length == 0 || length > quint32(MaxPathBytes))
            return {Status::Invalid, {}};
        if (bytes.size() < offset + qsizetype(length))
            return {Status::NeedMore, {}};
        const QByteArray utf8 = bytes.mid(offset, length);
        offset += length;
        // A path that is no text, or holds a zero, is no path.
        const QString path = QString::fromUtf8(utf8);
        // Converting to QString and back reveals bytes that are not valid UTF-8: fromUtf8 replaces
        // them, so the re-encoded bytes differ from the received ones.
        if (path.toUtf8() != utf8 || path.contains(QChar(0)))
            return {Status::Invalid, {}};
        result.paths.append(path);
    }
    // Bytes after the last path make the request Invalid: a request must end exactly where its
    // last path ends.
    result.status = bytes.size() == offset ? Status::Complete : Status::Invalid;
    return result;
}

} // namespace PathMessage

namespace {

// The most a request may take on the wire.
constexpr qsizetype MaxRequestBytes = 8 + PathMessage::MaxPaths * (4 + PathMessage::MaxPathBytes);
// The reply is AnswerHeard first, then one Taken or Refused byte per path, in request order.
constexpr char AnswerTaken = '1';
constexpr char AnswerRefused = '0';
constexpr char AnswerHeard = 'K';

// Reduces the display name to at most 32 ASCII letters and digits, with every other character
// turned into '_'. WAYLAND_DISPLAY takes precedence over DISPLAY, and "none" is used when neither
// is set; ":0" becomes "_0".
QString sessionPart()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral("none");
    QString safe;
    for (const QChar c : std::as_const(display))
        safe += c.isLetterOrNumber() && c.unicode() < 128 ? c : QChar(u'_');
    return safe.left(32);
}

} // namespace

// An empty serverPath falls back to defaultServerPath, which may itself be empty; in that case
// handOver and listen both give up.
SingleInstance::SingleInstance(const QString &serverPath, QObject *parent)
    : QObject(parent), m_path(serverPath.isEmpty() ? defaultServerPath() : serverPath)
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerPath()
{
#ifdef Q_OS_UNIX
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QFileInfo info(folder);
    // Another user who can reach the folder could listen in our place.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    // The folder must exist, be a directory owned by this user and grant nothing to group or
    // others. Otherwise the path is empty and the program runs without a single-instance socket.
    if (folder.isEmpty() || !info.isDir() || info.ownerId() != ::getuid() || (info.permissions() & others))
        return {};
    return QDir(folder).filePath(QStringLiteral("quorvel-%1-%2").arg(::getuid()).arg(sessionPart()));
#else
    // Off Unix the name is a plain local server name built from the user name and the display
    // part.
    return QStringLiteral("quorvel-%1-%2").arg(qEnvironmentVariable("USERNAME"), sessionPart());
#endif
}

bool SingleInstance::acceptablePath(const QString &path)
{
    const QFileInfo info(path);
    // isFile follows links, so a link to an existing regular file is accepted as well.
    return QDir::isAbsolutePath(path) && info.exists() && info.isFile();
}

std::optional<QList<bool>> SingleInstance::handOver(const QStringList &paths, int timeoutMs) const
{
    // The listener would refuse a request with more than MaxPaths paths, so this start runs on its
    // own instead.
    if (m_path.isEmpty() || paths.size() > PathMessage::MaxPaths)
        return std::nullopt;
    // One deadline covers connecting, writing and reading, so the whole exchange is bounded by
    // timeoutMs rather than each step.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    socket.write(PathMessage::encode(paths));
    // Waits until every byte has left, because a large request may take several writes.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return std::nullopt;
    QByteArray answer;
    // Reads until the K byte plus one byte per path have arrived; for three paths that is four
    // bytes.
    while (answer.size() < paths.size() + 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        answer += socket.readAll();
    }
    // Extra bytes, or a first byte other than K, count as no answer.
    if (answer.size() != paths.size() + 1 || answer.at(0) != AnswerHeard)
        return std::nullopt;
    QList<bool> taken;
    for (qsizetype i = 1; i < answer.size(); ++i)
        taken.append(answer.at(i) == AnswerTaken);
    return taken;
}

bool SingleInstance::listen()
{
    if (m_path.isEmpty())
        return false;
    if (!m_server) {
        // Created once and kept across calls as a child of this object. UserAccessOption lets only
        // the same user connect.
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    }
    // A server that is already listening counts as success, so listen may be called again safely.
    if (m_server->isListening() || m_server->listen(m_path))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A socket that nobody answers on was left by a program that was killed: it is replaced. One
    // that accepts belongs to a live program, even a slow one, and stays.
    QLocalSocket probe;
    // A connection within the hand-over timeout proves a live listener, and this start does not
    // take its place.
    probe.connectToServer(m_path);
    if (probe.waitForConnected(HandOverTimeoutMs))
        return false;
    // Deletes the stale socket so that the second listen can bind the same path.
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::acceptConnection()
{
    // Takes every pending connection in a loop, because one newConnection signal may stand for
    // several.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // A caller that says nothing useful in time is let go.
        QTimer::singleShot(HandOverTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    // The bytes received so far are kept in a dynamic property of the socket. Each connection
    // keeps its own partial request, and no map is needed in this object.
    QByteArray buffer = socket->property("request").toByteArray();
    buffer += socket->readAll();
    const PathMessage::Decoded request = PathMessage::decode(buffer);
    // The size check is a second bound alongside decode's own limits on count and lengths.
    if (request.status == PathMessage::Decoded::Status::Invalid || buffer.size() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    if (request.status == PathMessage::Decoded::Status::NeedMore) {
        socket->setProperty("request", buffer);
        return;
    }
    // Clears the property once the request is complete, releasing the buffer.
    socket->setProperty("request", QVariant());
    QByteArray answer(1, AnswerHeard);
    QStringList taken;
    for (const QString &path : request.paths) {
        const bool acceptable = acceptablePath(path);
        answer += acceptable ? AnswerTaken : AnswerRefused;
        if (acceptable)
            taken.append(path);
        else
            qWarning(
                "Refused to open \"%s\" handed over by another start: not an absolute path of an existing "
                "file.",
                qPrintable(path));
    }
    // The answer is flushed before disconnecting. pathsReceived follows even when no path was
    // taken.
    socket->write(answer);
    socket->flush();
    socket->disconnectFromServer();
    emit pathsReceived(taken);
}

// Any argument equal to NewInstanceSwitch sets newInstance, wherever it stands; every other
// argument, options included, becomes a document.
StartArguments StartArguments::parse(const QStringList &arguments)
{
    StartArguments start;
    for (const QString &argument : arguments) {
        if (argument == NewInstanceSwitch)
            start.newInstance = true;
        else
            start.documents.append(argument);
    }
    return start;
}

bool handDocumentsToRunningProgram(const SingleInstance &instance, const QStringList &documents)
{
    QStringList absolute;
    // Paths are made absolute against this start's current folder, because the receiver's
    // acceptablePath refuses any path that is not absolute.
    for (const QString &document : documents)
        absolute.append(QFileInfo(document).absoluteFilePath());
    const std::optional<QList<bool>> taken = instance.handOver(absolute);
    if (!taken)
        return false;
    // A partly refused request still counts as handed over: true is returned and the refused paths
    // are only warned about.
    for (qsizetype i = 0; i < absolute.size(); ++i)
        if (!taken->at(i))
            qWarning("The running Quorvel refused \"%s\": not an existing file.", qPrintable(absolute.at(i)));
    return true;
}
