#include "platform/db/catalogueschema.h"

#include "platform/db/database.h"
#include "platform/db/textcompare.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace tonvista::db {
namespace {

// Booleans are 0/1, nr is the row id and stays a 16-bit number. Texts carry
// no collation: they compare and sort byte by byte in any tool, and the
// program's German order of names lives in SortKey.
constexpr char16_t ListeColumns[] =
    u" (nr INTEGER PRIMARY KEY CHECK (nr BETWEEN -32768 AND 32767),"
    u" SenderName TEXT, SenderUrl TEXT, Genre TEXT, Bitrate TEXT, Land TEXT, Ort TEXT, Sprache TEXT,"
    u" beschreibung TEXT,"
    u" standard INTEGER CHECK (standard IN (0, 1)),"
    u" Counter INTEGER CHECK (Counter BETWEEN -2147483648 AND 2147483647),"
    u" bewertung INTEGER CHECK (bewertung BETWEEN -2147483648 AND 2147483647),"
    u" zuletzt TEXT,"
    u" Favorit INTEGER CHECK (Favorit IN (0, 1)),"
    u" Absenkung REAL, SenderLink TEXT, SenderBild TEXT,"
    u" extra1 TEXT, extra2 TEXT, Extra3 TEXT, Extra4 TEXT, Extra5 TEXT,"
    u" SortKey TEXT)";
constexpr char16_t EinstellungenColumns[] =
    u" (M1 TEXT, M2 TEXT, M3 TEXT, M4 TEXT, M5 TEXT, M6 TEXT,"
    u" M1name TEXT, M2name TEXT, M3name TEXT, M4name TEXT, M5name TEXT, M6name TEXT,"
    u" Datum TEXT, Revision TEXT, extra2 TEXT)";
constexpr char16_t MerkzettelColumns[] = u" (titel TEXT)";

struct Table {
    const char16_t *name;
    const char16_t *columns;
    bool rowIdIsColumn; // nr INTEGER PRIMARY KEY
};
constexpr Table Tables[] = {
    {u"liste", ListeColumns, true},
    {u"einstellungen", EinstellungenColumns, false},
    {u"merkzettel", MerkzettelColumns, false},
};

// The station list reads its rows in the order it shows them, from an index
// in that order that also holds every field the list shows and the boxes
// and the search test: no sort, and no lookup in the table per row. Each
// leads with whether the row has a name, which the engine itself keeps (no
// tool can leave it stale): rows without one come first, as Null and ""
// sort before every name, and a list of the named rows starts its walk
// behind them. Of the name they hold its first NameKeyCharacters characters
// (listedNameColumn()), which is more than a row shows: a name of megabytes
// neither grows the indexes nor the list's read. In the name order nr
// follows the name, so rows of equal names keep the order of their numbers,
// and the searched fields come next, so the search reads less of an entry
// it passes over. The other three serve the order box.
constexpr char16_t ListFields[] = u"nr, SenderUrl, Bitrate, Land, Genre, Favorit, beschreibung, bewertung";
const char16_t *const IndexStatements[] = {
    u"CREATE INDEX IF NOT EXISTS liste_order ON liste (SenderName > '', SortKey, %2, nr, Genre, Ort,"
    u" beschreibung, SenderUrl, Bitrate, Land, Favorit, bewertung, standard)",
    u"CREATE INDEX IF NOT EXISTS liste_counter ON liste (SenderName > '', Counter, %2, %1)",
    u"CREATE INDEX IF NOT EXISTS liste_zuletzt ON liste (SenderName > '', zuletzt, %2, %1)",
    u"CREATE INDEX IF NOT EXISTS liste_bewertung ON liste (SenderName > '', bewertung, %2, %1)",
};

constexpr const char16_t *IndexNames[] = {u"liste_order", u"liste_counter", u"liste_zuletzt", u"liste_bewertung"};
static_assert(std::size(IndexNames) == std::size(IndexStatements));

QString indexStatement(std::size_t i)
{
    QString sql = QString::fromUtf16(IndexStatements[i]);
    sql.replace(u"%1"_s, QString::fromUtf16(ListFields));
    sql.replace(u"%2"_s, listedNameColumn());
    return sql;
}

bool createIndexes(Database &database)
{
    for (std::size_t i = 0; i < std::size(IndexStatements); ++i) {
        if (!database.execute(indexStatement(i)))
            return false;
    }
    return true;
}

// The list's indexes of the file that are not ours as they stand (those of
// an older build held the whole name), dropped each in a commit of its
// own. True when one was.
bool dropOutdatedIndexes(Database &database)
{
    QStringList outdated;
    {
        Recordset rs;
        if (!rs.open(database, u"SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'liste'"_s,
                     RecordsetKind::Snapshot))
            return false;
        for (; !rs.isEof(); (void)rs.moveNext()) {
            const QString name = rs.textOf(0).value_or(QString());
            const auto *ours = std::find_if(std::begin(IndexNames), std::end(IndexNames),
                                            [&](const char16_t *n) { return name == QStringView(n); });
            if (ours == std::end(IndexNames))
                continue;
            // The schema keeps the statement as given, less its IF NOT EXISTS.
            const QString present = indexStatement(std::size_t(ours - std::begin(IndexNames)))
                                        .replace(u"IF NOT EXISTS "_s, QString());
            if (rs.textOf(1) != present)
                outdated.append(name);
        }
    }
    bool dropped = false;
    for (const QString &name : std::as_const(outdated))
        dropped = database.execute(u"DROP INDEX "_s + name) || dropped;
    return dropped;
}

// The program's writes keep the key. Temporary triggers live in this
// connection only, so the file holds nothing another tool cannot run.
const char16_t *const KeyTriggerStatements[] = {
    u"CREATE TEMP TRIGGER IF NOT EXISTS tonvista_key_insert AFTER INSERT ON main.liste BEGIN"
    u" UPDATE liste SET SortKey = german_key(NEW.SenderName) WHERE nr = NEW.nr; END",
    u"CREATE TEMP TRIGGER IF NOT EXISTS tonvista_key_update AFTER UPDATE OF SenderName ON main.liste BEGIN"
    u" UPDATE liste SET SortKey = german_key(NEW.SenderName)"
    u" WHERE nr = NEW.nr AND SortKey IS NOT german_key(NEW.SenderName); END",
};

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

struct Column {
    QString name;
    QString type;
};

// A declared type as SQL may take it again; anything else (it comes from
// the file) gives an untyped column.
QString plainType(const QString &type)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_ (),+-]*$"_s);
    return plain.match(type).hasMatch() ? type : QString();
}

std::optional<QList<Column>> columnsOf(Database &database, const QString &table)
{
    Recordset rs;
    if (!rs.open(database, u"SELECT name, type FROM pragma_table_info(?)"_s, RecordsetKind::Snapshot, {table}))
        return std::nullopt;
    QList<Column> columns;
    for (; !rs.isEof(); (void)rs.moveNext())
        columns.append({rs.textOf(0).value_or(QString()), rs.textOf(1).value_or(QString())});
    return columns;
}

bool containsName(const QList<Column> &columns, const QString &name)
{
    for (const Column &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The generalized way to change a table: a new one beside it, the rows
// copied with their ids, the old one dropped (with its indexes) and the new
// one renamed. Columns only the old table has come along, without collation.
bool rebuildTable(Database &database, const Table &table)
{
    const QString name = QString::fromUtf16(table.name);
    const auto old = columnsOf(database, name);
    if (!old)
        return false;
    if (old->isEmpty())
        return true; // a file without this table keeps lacking it
    const QString fresh = name + u"_neu"_s;
    if (!database.execute(u"DROP TABLE IF EXISTS "_s + quoted(fresh))
        || !database.execute(u"CREATE TABLE "_s + quoted(fresh) + QString::fromUtf16(table.columns)))
        return false;
    const auto present = columnsOf(database, fresh);
    if (!present)
        return false;
    QStringList copied;
    for (const Column &c : *old) {
        if (!containsName(*present, c.name)
            && !database.execute(u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(quoted(fresh), quoted(c.name), plainType(c.type))))
            return false;
        copied.append(quoted(c.name));
    }
    if (!table.rowIdIsColumn)
        copied.prepend(u"rowid"_s);
    const QString list = copied.join(u", "_s);
    return database.execute(u"INSERT INTO %1 (%2) SELECT %2 FROM %3"_s.arg(quoted(fresh), list, quoted(name)))
           && database.execute(u"DROP TABLE "_s + quoted(name))
           && database.execute(u"ALTER TABLE %1 RENAME TO %2"_s.arg(quoted(fresh), quoted(name)));
}

// Files of older builds have the station table without its key (and their
// texts with the program's collation, which tools do not have).
bool needsUpgrade(Database &database)
{
    return database.hasColumn(u"liste", u"nr") && !database.hasColumn(u"liste", QStringView(SortKeyColumn));
}

// Lexical pieces of a query, enough to find its ORDER BY terms.
struct Token {
    qsizetype begin;
    qsizetype end;
    enum Kind { Word, Quoted, Literal, Symbol } kind;
};

QList<Token> tokenize(QStringView sql)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(u"*/", i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar closing = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            for (;;) {
                j = sql.indexOf(closing, j);
                if (j < 0 || c == u'[' || j + 1 >= n || sql[j + 1] != closing)
                    break;
                j += 2; // a doubled quote stands for itself
            }
            const qsizetype end = j < 0 ? n : j + 1;
            tokens.append({i, end, c == u'\'' ? Token::Literal : Token::Quoted});
            i = end;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
                ++j;
            tokens.append({i, j, Token::Word});
            i = j;
        } else {
            tokens.append({i, i + 1, Token::Symbol});
            ++i;
        }
    }
    return tokens;
}

bool isWord(QStringView sql, const Token &t, QStringView word)
{
    return t.kind == Token::Word && sql.mid(t.begin, t.end - t.begin).compare(word, Qt::CaseInsensitive) == 0;
}

bool isSymbol(QStringView sql, const Token &t, QChar symbol)
{
    return t.kind == Token::Symbol && sql[t.begin] == symbol;
}

// The name a Word or Quoted token stands for.
QString identifierOf(QStringView sql, const Token &t)
{
    const QStringView text = sql.mid(t.begin, t.end - t.begin);
    if (t.kind == Token::Word)
        return text.toString();
    if (t.kind != Token::Quoted || text.size() < 2)
        return {};
    QString inner = text.mid(1, text.size() - 2).toString();
    if (text.front() != u'[')
        inner.replace(QString(2, text.front()), QString(text.front()));
    return inner;
}

// The tokens [first, last) of a reference to the station name: sendername,
// quoted or not, also as liste.sendername. The token after it, or -1.
qsizetype afterNameReference(QStringView sql, const QList<Token> &tokens, qsizetype first, qsizetype last)
{
    qsizetype i = first;
    if (last - i >= 3 && identifierOf(sql, tokens[i]).compare(u"liste", Qt::CaseInsensitive) == 0
        && isSymbol(sql, tokens[i + 1], u'.'))
        i += 2;
    if (i >= last || identifierOf(sql, tokens[i]).compare(u"sendername", Qt::CaseInsensitive) != 0)
        return -1;
    return i + 1;
}

// One ORDER BY term that is the station name, with its direction ("" when
// none is given).
std::optional<QString> nameTermDirection(QStringView sql, const QList<Token> &tokens, qsizetype first,
                                         qsizetype last)
{
    const qsizetype i = afterNameReference(sql, tokens, first, last);
    if (i < 0)
        return std::nullopt;
    if (i == last)
        return QString();
    if (i + 1 == last && (isWord(sql, tokens[i], u"ASC") || isWord(sql, tokens[i], u"DESC")))
        return sql.mid(tokens[i].begin, tokens[i].end - tokens[i].begin).toString().toUpper();
    return std::nullopt;
}

// "sendername <> ''" (or "!=") starting at first: the token after it, or -1.
qsizetype afterNamedTest(QStringView sql, const QList<Token> &tokens, qsizetype first)
{
    const qsizetype n = tokens.size();
    const qsizetype i = afterNameReference(sql, tokens, first, n);
    if (i < 0 || i + 2 >= n)
        return -1;
    const bool unequal = (isSymbol(sql, tokens[i], u'<') && isSymbol(sql, tokens[i + 1], u'>'))
                         || (isSymbol(sql, tokens[i], u'!') && isSymbol(sql, tokens[i + 1], u'='));
    const Token &literal = tokens[i + 2];
    if (!unequal || tokens[i + 1].begin != tokens[i].end || literal.kind != Token::Literal
        || literal.end - literal.begin != 2)
        return -1;
    return i + 3;
}

// Whether the ORDER BY of the statement level that token from is on starts
// with the station name.
bool orderedByName(QStringView sql, const QList<Token> &tokens, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i + 1 < tokens.size(); ++i) {
        if (isSymbol(sql, tokens[i], u'('))
            ++depth;
        else if (isSymbol(sql, tokens[i], u')') && --depth < 0)
            return false;
        else if (depth == 0 && isWord(sql, tokens[i], u"ORDER") && isWord(sql, tokens[i + 1], u"BY")) {
            qsizetype end = i + 2;
            while (end < tokens.size() && !isSymbol(sql, tokens[end], u',') && !isSymbol(sql, tokens[end], u')')
                   && !isSymbol(sql, tokens[end], u';') && !isWord(sql, tokens[end], u"LIMIT"))
                ++end;
            return nameTermDirection(sql, tokens, i + 2, end).has_value();
        }
    }
    return false;
}

struct Edit {
    qsizetype begin;
    qsizetype end;
    QString text;
};

} // namespace

QString listedNameColumn()
{
    return u"substr(SenderName, 1, %1)"_s.arg(NameKeyCharacters);
}

bool createCatalogueTables(Database &database)
{
    for (const Table &table : Tables) {
        if (!database.execute(u"CREATE TABLE "_s + QString::fromUtf16(table.name) + QString::fromUtf16(table.columns)))
            return false;
    }
    return createIndexes(database);
}

bool createCatalogueFile(const QString &path, QString *error)
{
    if (!Database::createFile(path, error))
        return false;
    Database database;
    if (!database.open(path, Sharing::Exclusive, Access::Writable) || !createCatalogueTables(database)) {
        if (error)
            *error = database.lastError();
        database.close();
        return false;
    }
    if (!database.closeAsSingleFile()) {
        if (error)
            *error = database.lastError();
        return false;
    }
    return true;
}

namespace catalogue_form {

bool hasSortKey(Database &database)
{
    return database.hasColumn(u"liste", QStringView(SortKeyColumn));
}

bool upgrade(Database &database)
{
    if (!database.isWritable() || !needsUpgrade(database))
        return false;
    // The whole file is rewritten once: this commit waits for the disk.
    if (!database.execute(u"PRAGMA synchronous=FULL"_s) || !database.execute(u"BEGIN IMMEDIATE"_s))
        return false;
    bool ok = true;
    for (const Table &table : Tables)
        ok = ok && rebuildTable(database, table);
    ok = ok && createIndexes(database)
         && database.execute(u"UPDATE liste SET SortKey = german_key(SenderName)"_s) && database.execute(u"COMMIT"_s);
    if (!ok)
        (void)database.execute(u"ROLLBACK"_s);
    (void)database.execute(u"PRAGMA synchronous=OFF"_s);
    return ok;
}

void keepSortKeys(Database &database)
{
    for (const char16_t *statement : KeyTriggerStatements)
        (void)database.execute(QString::fromUtf16(statement));
    // A file of an older build held whole names in its indexes and keys:
    // the keys of long names are made anew before the indexes, which then
    // take them once.
    if (dropOutdatedIndexes(database))
        (void)refreshSortKeys(database);
    // No-ops, without a write, once the file has them.
    (void)createIndexes(database);
}

bool dropListIndexes(Database &database, const std::function<void()> &between)
{
    for (const char16_t *name : IndexNames) {
        if (!database.execute(u"DROP INDEX IF EXISTS "_s + QString::fromUtf16(name)))
            return false;
        if (between)
            between();
    }
    return true;
}

bool createListIndexes(Database &database)
{
    return createIndexes(database);
}

void leaveUpdatedNamesToTheWriter(Database &database)
{
    (void)database.execute(u"DROP TRIGGER IF EXISTS temp.tonvista_key_update"_s);
}

qint64 refreshSortKeys(Database &database)
{
    // The key is made from the name's start, which the list's index holds
    // beside it: rows whose key is right are told from the index alone,
    // without reading a long name from the table.
    const QString stale = u"SortKey IS NOT german_key(%1)"_s.arg(listedNameColumn());
    if (database.execute(u"UPDATE liste SET SortKey = german_key(SenderName)"
                         u" WHERE nr IN (SELECT nr FROM liste INDEXED BY liste_order WHERE %1)"_s.arg(stale)))
        return database.changedRows();
    // Without the index (a killed update left it out), from the table.
    if (!database.execute(u"UPDATE liste SET SortKey = german_key(SenderName) WHERE "_s + stale))
        return -1;
    return database.changedRows();
}

QString translateQuery(const QString &sql)
{
    if (!sql.contains(u"sendername"_s, Qt::CaseInsensitive))
        return sql;
    const QList<Token> tokens = tokenize(sql);
    const qsizetype n = tokens.size();
    QList<Edit> edits;

    // "sendername <> ''" holds where the indexes' leading expression is 1.
    // Ordered by name, the walk starts at the first listed row and runs to
    // the end without a test per row; ordered otherwise, the expression must
    // be fixed for the next column to give the order.
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype after = afterNamedTest(sql, tokens, i);
        if (after < 0)
            continue;
        const bool byName = orderedByName(sql, tokens, after);
        edits.append({tokens[i].begin, tokens[after - 1].end,
                      byName ? u"(SenderName > '') >= 1"_s : u"(SenderName > '') = 1"_s});
        i = after - 1;
    }

    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (!isWord(sql, tokens[i], u"ORDER") || !isWord(sql, tokens[i + 1], u"BY"))
            continue;
        // The terms run to the end of this level of parentheses, or to a
        // LIMIT or the end of the statement.
        qsizetype term = i + 2;
        int inner = 0;
        for (qsizetype j = term; j <= n; ++j) {
            const bool end = j == n
                             || (inner == 0
                                 && (isSymbol(sql, tokens[j], u')') || isSymbol(sql, tokens[j], u';')
                                     || isWord(sql, tokens[j], u"LIMIT")));
            if (!end && isSymbol(sql, tokens[j], u'('))
                ++inner;
            if (!end && isSymbol(sql, tokens[j], u')'))
                --inner;
            if (!end && !(inner == 0 && isSymbol(sql, tokens[j], u',')))
                continue;
            if (term < j) {
                if (const auto direction = nameTermDirection(sql, tokens, term, j)) {
                    const QString dir = direction->isEmpty() ? QString() : u' ' + *direction;
                    edits.append({tokens[term].begin, tokens[j - 1].end,
                                  u"SenderName > ''"_s + dir + u", SortKey"_s + dir + u", "_s + listedNameColumn()
                                      + dir + u", nr"_s + dir});
                }
            }
            term = j + 1;
            if (end)
                break;
        }
        i = term - 1;
    }
    if (edits.isEmpty())
        return sql;
    std::sort(edits.begin(), edits.end(), [](const Edit &x, const Edit &y) { return x.begin < y.begin; });
    QString out;
    qsizetype copied = 0;
    for (const Edit &e : std::as_const(edits)) {
        if (e.begin < copied)
            continue;
        out += QStringView(sql).mid(copied, e.begin - copied) + e.text;
        copied = e.end;
    }
    out += QStringView(sql).mid(copied);
    return out;
}

QString translateOlderFormQuery(const QString &sql)
{
    static const QString listed = listedNameColumn() + u" AS SenderName"_s;
    if (!sql.contains(listed))
        return sql;
    return QString(sql).replace(listed, u"SenderName"_s);
}

} // namespace catalogue_form

} // namespace tonvista::db
