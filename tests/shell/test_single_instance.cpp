/*
 * Tests handing start-up paths to an already running program over a local socket. It covers the
 * PathMessage wire format, argument parsing, the receiving SingleInstance that filters paths, and
 * the real program started as a second process. Session swaps the environment to a private runtime
 * folder and display, so the socket name and the program's settings stay inside a temporary
 * folder, and restores the environment afterwards. The last two tests drive the main window
 * through ShellFixture and check that handed or dropped files reach the open command in order.
 */
#include "shell_fixture.h"

#include "platform/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

using Status = PathMessage::Decoded::Status;

// Four bytes, most significant first, the form the message's count and length words take in the
// refusal cases below.
QByteArray word(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain words\n");
}

// A runtime folder, a display and a home of the test's own, shared by the program it starts.
class Session
{
public:
    Session()
    {
        // qgetenv gives a null array for an unset variable, which the destructor takes as the sign
        // to unset it again.
        m_saved = {{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")},
                   {"DISPLAY", qgetenv("DISPLAY")},
                   {"WAYLAND_DISPLAY", qgetenv("WAYLAND_DISPLAY")}};
        QDir(m_dir.path()).mkdir(QStringLiteral("runtime"));
        // Owner-only access, the mode the XDG base directory rules require of a runtime folder.
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime().toLocal8Bit());
        // A display of its own gives a socket name of its own: ":77" shows up as "_77" in the
        // default server path checked below.
        qputenv("DISPLAY", ":77");
        qunsetenv("WAYLAND_DISPLAY");
    }
    ~Session()
    {
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        // Each started program is killed and reaped before its QProcess is freed, and all of this
        // happens before the member QTemporaryDir removes the folder.
        for (QProcess *process : std::as_const(m_processes)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
    }
    QString runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The real program, started in the test's folder; killed at the end.
    QProcess *start(const QStringList &arguments)
    {
        auto *process = new QProcess;
        m_processes.append(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home and the XDG folders point into the temporary folder, so the started program reads
        // and writes none of the real user's settings.
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
        process->setProcessEnvironment(env);
        // Relative arguments such as one.txt resolve against this folder.
        process->setWorkingDirectory(m_dir.path());
        process->start(QStringLiteral(QUORVEL_APP_PATH), arguments);
        process->waitForStarted();
        return process;
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
    QList<QProcess *> m_processes;
};

// Waits while the event loop runs (the server in this process must answer).
bool finishes(QProcess *process, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // qWait processes events in 20 ms steps, so a SingleInstance listening in this process can
    // take the child's call in the meantime.
    while (process->state() != QProcess::NotRunning && timer.elapsed() < ms)
        QTest::qWait(20);
    return process->state() == QProcess::NotRunning;
}

// True when a program listens at path and answers a bare request.
bool answers(const QString &path)
{
    // An empty hand-over with a 500 ms limit. Any reply counts; a refused connection or silence
    // gives no value.
    return SingleInstance(path).handOver({}, 500).has_value();
}

QMimeData *filesData(const QStringList &paths)
{
    // The caller owns the returned object.
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void messageRoundTrip()
    {
        // A space and Cyrillic letters check that paths travel whole as UTF-8 text.
        const QStringList paths{QStringLiteral("/tmp/a b.rtfcrp"), QStringLiteral("/дом/файл.txt")};
        const QByteArray bytes = PathMessage::encode(paths);
        const PathMessage::Decoded whole = PathMessage::decode(bytes);
        QCOMPARE(whole.status, Status::Complete);
        QCOMPARE(whole.paths, paths);
        // Every proper prefix, down to zero bytes, must ask for more rather than fail, since a
        // socket may deliver a message in pieces.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            QCOMPARE(PathMessage::decode(bytes.left(cut)).status, Status::NeedMore);
        // An empty list is a complete message, which the answers helper relies on.
        QCOMPARE(PathMessage::decode(PathMessage::encode({})).status, Status::Complete);
    }

    void messageRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Magic, then a count of one path. Each case then follows with a path length word and the
        // path bytes.
        const QByteArray head = QByteArray("QVP1") + word(1);
        QTest::newRow("another magic") << QByteArray("QVP2") + word(0);
        QTest::newRow("too many paths") << QByteArray("QVP1") + word(PathMessage::MaxPaths + 1);
        QTest::newRow("an empty path") << head + word(0);
        QTest::newRow("a path too long") << head + word(PathMessage::MaxPathBytes + 1);
        // A length of 2 covers exactly "/a", so the x after it is surplus.
        QTest::newRow("bytes after the end") << head + word(2) + "/a" + "x";
        QTest::newRow("no UTF-8") << head + word(2) + "/\xff";
        // Giving the size explicitly keeps the zero byte that a plain string literal would end at.
        QTest::newRow("a zero inside") << head + word(3) + QByteArray("/a\0b", 3);
    }
    void messageRefusals()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(PathMessage::decode(bytes).status, Status::Invalid);
    }

    void startArguments()
    {
        const StartArguments start = StartArguments::parse(
            {QStringLiteral("a.rtf"), QStringLiteral("--new-instance"), QStringLiteral("b")});
        QVERIFY(start.newInstance);
        QCOMPARE(start.documents, (QStringList{QStringLiteral("a.rtf"), QStringLiteral("b")}));
        // Without the switch the flag stays off. Parsing keeps the other arguments as documents,
        // in their order.
        QVERIFY(!StartArguments::parse({QStringLiteral("a.rtf")}).newInstance);
    }

    // Only an absolute path of an existing regular file is taken; the caller hears about each.
    void theReceiverRefusesWhatIsNoFile()
    {
        Session session;
        const QString good = session.path(QStringLiteral("good.txt"));
        touch(good);
        SingleInstance server(session.path(QStringLiteral("runtime/s")));
        QVERIFY(server.listen());
        QSignalSpy received(&server, &SingleInstance::pathsReceived);
        // The caller waits without an event loop: it runs beside this one, which answers.
        std::optional<QList<bool>> answer;
        std::atomic<bool> done = false;
        std::thread caller([&] {
            // handOver blocks until answered, so it runs on another thread while QTRY_VERIFY keeps
            // this thread's event loop serving the server. A relative name, a missing file and a
            // folder are each sent alongside the good file.
            answer = SingleInstance(server.serverPath())
                         .handOver({QStringLiteral("good.txt"), session.path(QStringLiteral("missing.txt")),
                                    session.path(QStringLiteral("runtime")), good});
            done = true;
        });
        QTRY_VERIFY(done);
        caller.join();
        // One flag per path, in the order sent; only the absolute existing file is accepted.
        QCOMPARE(answer, std::optional<QList<bool>>(QList<bool>{false, false, false, true}));
        QCOMPARE(received.size(), 1);
        // The signal fires once and carries only the accepted path.
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{good});
    }

    void aSecondProcessHandsItsPaths()
    {
        Session session;
        touch(session.path(QStringLiteral("one.txt")));
        touch(session.path(QStringLiteral("two.txt")));
        SingleInstance first;
        // Without an explicit path, the name is built from the runtime folder, the user id and the
        // display with its colon replaced.
        QCOMPARE(first.serverPath(),
                 QDir(session.runtime()).filePath(QStringLiteral("quorvel-%1-_77").arg(::getuid())));
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::pathsReceived);
        // one.txt is relative and is made absolute by the second program against its working
        // folder; missing.txt does not exist.
        QProcess *second = session.start({QStringLiteral("one.txt"), session.path(QStringLiteral("two.txt")),
                                          QStringLiteral("missing.txt")});
        // Once its hand-over is done, the second program exits by itself with code 0.
        QVERIFY(finishes(second, 10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), (QStringList{session.path(QStringLiteral("one.txt")),
                                                                   session.path(QStringLiteral("two.txt"))}));
        // The refused path is reported on the second program's error output.
        QVERIFY(second->readAllStandardError().contains("missing.txt"));
    }

    // With the switch, or when the first program does not answer in time, a start runs on its own.
    void aStartOfItsOwn_data()
    {
        QTest::addColumn<bool>("newInstance");
        QTest::newRow("--new-instance") << true;
        QTest::newRow("the first does not answer") << false;
    }
    void aStartOfItsOwn()
    {
        QFETCH(bool, newInstance);
        Session session;
        touch(session.path(QStringLiteral("one.txt")));
        // newInstance: a live program that answers; otherwise one that takes the call and says nothing.
        SingleInstance answering;
        // Accepts connections but never answers, standing for a first program that hangs.
        QLocalServer silent;
        QSignalSpy received(&answering, &SingleInstance::pathsReceived);
        if (newInstance)
            QVERIFY(answering.listen());
        else
            QVERIFY(silent.listen(SingleInstance::defaultServerPath()));
        QStringList arguments{QStringLiteral("one.txt")};
        if (newInstance)
            arguments.prepend(QStringLiteral("--new-instance"));
        QProcess *second = session.start(arguments);
        // Still running past the hand-over timeout plus a margin means the second program went on
        // to run by itself instead of exiting.
        QVERIFY(!finishes(second, SingleInstance::HandOverTimeoutMs + 2500));
        QCOMPARE(received.size(), 0);
        // The live program keeps its socket.
        QVERIFY(QFileInfo::exists(SingleInstance::defaultServerPath()));
        if (newInstance)
            QVERIFY(answering.isListening());
    }

    // A program killed leaves its socket behind; the next start takes the place.
    void aStaleSocketIsReplaced()
    {
        Session session;
        const QString socket = SingleInstance::defaultServerPath();
        QProcess *first = session.start({});
        QTRY_VERIFY_WITH_TIMEOUT(answers(socket), 20000);
        ::kill(pid_t(first->processId()), SIGKILL);
        // After SIGKILL the program had no chance to remove its socket file, so the file stays
        // behind.
        QVERIFY(first->waitForFinished());
        QVERIFY(QFileInfo::exists(socket));
        // The file remains but nothing answers there, which is what makes it stale.
        QVERIFY(!answers(socket));

        touch(session.path(QStringLiteral("one.txt")));
        QProcess *second = session.start({QStringLiteral("one.txt")});
        QTRY_VERIFY_WITH_TIMEOUT(answers(socket), 20000);
        QCOMPARE(second->state(), QProcess::Running);
        // The new program now listens at the same path and accepts the existing file.
        QCOMPARE(SingleInstance(socket).handOver({session.path(QStringLiteral("one.txt"))}),
                 std::optional<QList<bool>>(QList<bool>{true}));
    }

    void handedPathsOpenInOrderInTheRaisedWindow()
    {
        ShellFixture f;
        TFmViewText &window = f.start();
        window.show();
        // Minimized first, so openDocuments has a window to raise.
        window.showMinimized();
        window.openDocuments({QStringLiteral("/a.rtfcrp"), QStringLiteral("/b.txt")});
        QVERIFY(!window.isMinimized());
        // The paths reach the open command in the order given.
        QTRY_COMPARE(f.commands.calls,
                     (QStringList{QStringLiteral("OpenFile /a.rtfcrp"), QStringLiteral("OpenFile /b.txt")}));
    }

    // Files dropped on the window, or on a document's text, open; other drops are left alone.
    void droppedFilesOpen()
    {
        ShellFixture f;
        TFmViewText &window = f.start();
        window.show();
        TFmEditWindow *edit = f.addDocument(QStringLiteral("Без имени~1"));
        const QStringList paths{QStringLiteral("/x/one.rtfcrp"), QStringLiteral("/x/two.crpfls")};
        // The unique_ptr frees the data after both events, which only borrow it.
        std::unique_ptr<QMimeData> data(filesData(paths));

        QWidget *text = edit->RzRichEdit1->viewport();
        const QPoint at = text->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        // Sent to the text's viewport, where a rich text edit would otherwise take the dropped
        // data as text.
        QApplication::sendEvent(text, &enter);
        // Taken by the main window as a copy, not by the text as a move of words.
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // The drop itself goes to the main window, which opens each file in turn.
        QDropEvent drop(QPointF(window.rect().center()), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(f.commands.calls, (QStringList{QStringLiteral("OpenFile /x/one.rtfcrp"),
                                                    QStringLiteral("OpenFile /x/two.crpfls")}));
        // No file name was pasted into the document.
        QVERIFY(edit->RzRichEdit1->toPlainText().isEmpty());

        QMimeData textData;
        textData.setText(QStringLiteral("words"));
        QDragEnterEvent words(at, Qt::CopyAction, &textData, Qt::LeftButton, Qt::NoModifier);
        // Plain text is no file list, so the window leaves this drag unaccepted.
        QApplication::sendEvent(&window, &words);
        QVERIFY(!words.isAccepted());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
