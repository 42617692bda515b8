#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A real folder of the user's own, held open so that whatever is done in it happens to its
// entries themselves: a link is never followed, neither to the folder nor from inside it, and an
// entry of another owner or of another kind is left alone.
class OwnFolder
{
public:
    enum class Entry
    {
        Missing,
        File,   // a regular file of the user's own
        Folder, // a real folder of the user's own
        Other,  // a link, another kind of entry, or another user's
    };

    // The folder at path, or why it is not one of the user's own (missing, a link, a file,
    // another user's).
    static std::optional<OwnFolder> open(const QString &path, QString *why = nullptr);
    // What is at path, seen without following a link.
    static Entry entryAt(const QString &path);

    OwnFolder(OwnFolder &&other) noexcept;
    OwnFolder &operator=(OwnFolder &&other) noexcept;
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;
    ~OwnFolder();

    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

    // Narrows the folder's rights to the user alone.
    bool makePrivate();
    // The names of its entries, "." and ".." left out.
    QStringList names() const;
    Entry entry(const QString &name) const;
    // A new folder for the user alone (0700) inside this one, opened.
    std::optional<OwnFolder> makeFolder(const QString &name, QString *why = nullptr);
    std::optional<OwnFolder> folder(const QString &name) const;
    // Only a regular file of the user's own, and only an empty folder of the user's own, go.
    bool removeFile(const QString &name);
    bool removeFolder(const QString &name);

private:
    OwnFolder(QString path, int descriptor);

    QString m_path;
    int m_descriptor = -1;
};
