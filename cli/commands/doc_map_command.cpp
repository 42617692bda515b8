// doc-map: the document map of a document, as the editor's map panel shows it.

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_stream.h"
#include "cli/opened_document.h"
#include "docmap/outline.h"
#include "document/document_text.h"

#include <QList>

#include <vector>

namespace {

// Plain-text types never get a map, whatever styles they store; runDocMap then uses an empty entry
// list.
bool hasNoMap(TType_doc type)
{
    return type == TType_doc::TxT || type == TType_doc::CrpTxT;
}

// Entries by parent: children[i + 1] lists the children of entry i, children[0] the top level.
std::vector<std::vector<qsizetype>> childrenOf(const QList<Outline::Entry> &entries)
{
    // An entry's parent is an entry index, or -1 for the top level, so adding one gives slot 0 to
    // the top level. For example, parents {-1, 0, 0, -1} give children[0] = {0, 3} and children[1]
    // = {1, 2}. Within a level, order follows entry order.
    std::vector<std::vector<qsizetype>> children(size_t(entries.size()) + 1);
    for (qsizetype i = 0; i < entries.size(); ++i)
        children[size_t(entries[i].parent + 1)].push_back(i);
    return children;
}

// Writes one level and recurses into each entry's children, indenting four spaces per depth. An
// empty level is written inline as [], so every leaf ends with "children": []. The entry's line is
// written 1-based.
void writeJsonLevel(JsonStream &out, const QList<Outline::Entry> &entries,
                    const std::vector<std::vector<qsizetype>> &children, qsizetype parent, int depth)
{
    const std::vector<qsizetype> &level = children[size_t(parent + 1)];
    if (level.empty()) {
        out.raw("[]");
        return;
    }
    const QByteArray indent(4 * (depth + 1), ' ');
    out.raw("[");
    for (size_t i = 0; i < level.size(); ++i) {
        const Outline::Entry &entry = entries[level[i]];
        out.raw(i == 0 ? "\n" : ",\n");
        out.raw(indent);
        out.raw("{\"kind\": ");
        out.string(entry.kind);
        out.raw(", \"caption\": ");
        out.string(entry.caption);
        out.raw(", \"line\": ");
        out.number(entry.line + 1);
        out.raw(", \"children\": ");
        writeJsonLevel(out, entries, children, level[i], depth + 1);
        out.raw("}");
    }
    out.raw("\n");
    out.raw(QByteArray(4 * depth, ' '));
    out.raw("]");
}

void writeText(const QList<Outline::Entry> &entries)
{
    // Parents come before their children, so each entry's depth is known when it is met.
    std::vector<int> depth(size_t(entries.size()), 0);
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Outline::Entry &entry = entries[i];
        // The parent's depth was set earlier in this loop; a top-level entry keeps depth 0.
        if (entry.parent >= 0)
            depth[size_t(i)] = depth[size_t(entry.parent)] + 1;
        text += QString(2 * depth[size_t(i)], QLatin1Char(' ')) + entry.caption +
                QStringLiteral(" (line %1)\n").arg(entry.line + 1);
    }
    // An empty map gives an empty string, so nothing is printed.
    writeStdout(text.toUtf8());
}

} // namespace

// The text output is flat, with indentation taken from the parent chain. The JSON output is nested
// through childrenOf, starting at parent -1, the top level.
int runDocMap(const QStringList &args)
{
    CommandLine cl(
        args,
        QStringLiteral(
            "Prints the document map of FILE (an encrypted document or a plain file) as the editor "
            "builds it from the document's three map styles: a line whose first word is in the "
            "group, subgroup or group-item style becomes an entry, captioned with its leading words "
            "in any map style (more than 28 characters are cut to 25 and \"..\").\n"
            "Text: one entry a line, indented two spaces per level, with its 1-based line number. "
            "JSON: [{\"kind\": \"Group\"|\"PodGroup\"|\"ItemGroup\", \"caption\", \"line\" (1-based), "
            "\"children\": [...]}].\n"
            "Only an encrypted document stores map styles, so a plain .rtf file has an empty map; a "
            "plain-text document (TxT, CrpTxT or .txt) has none. An empty map prints nothing, or [] "
            "as JSON.") +
            documentStreamNote(),
        QStringLiteral("FILE"));
    cl.parser().addOption({QStringLiteral("json"), QStringLiteral("Print the map as JSON.")});
    cl.addPasswordOptions();
    if (!cl.parse(1, 1))
        return ExitSuccess;

    OpenedDocument doc;
    openDocument(cl, cl.positional(0), doc);
    const QList<Outline::Entry> entries =
        hasNoMap(doc.type)
            ? QList<Outline::Entry>()
            : Outline::build(doc.text, doc.style.FntBookMark, cl.codePage(), DocumentText::EditorCharset);
    if (!cl.isSet(QStringLiteral("json"))) {
        writeText(entries);
        return ExitSuccess;
    }
    JsonStream out;
    // Output starts at the top level, which childrenOf keeps in slot 0.
    writeJsonLevel(out, entries, childrenOf(entries), -1, 0);
    out.raw("\n");
    out.flush();
    return ExitSuccess;
}
