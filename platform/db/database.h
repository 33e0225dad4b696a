#pragma once

// The catalogue files are SQLite databases; this layer is the only code that
// knows. Callers see a database and a recordset in the shape the program's
// actions are written in: open, query, walk the rows, read and write fields
// by name, close. Every operation reports whether it worked.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tonvista::db {

enum class Sharing {
    Exclusive, // fails while any other connection holds the file
    Shared,    // fails while another connection holds it exclusively
};

enum class Access {
    ReadOnly,
    Writable,
};

enum class RecordsetKind {
    Snapshot,  // read-only view of the result
    Updatable, // rows of one table that edit/addNew/update change
};

// Why an operation failed, as far as the user can do something about it.
enum class Failure {
    None,
    DiskFull, // the disk that holds the file is full
    Locked,   // another program or connection holds the file
    Damaged,  // the file's pages are damaged
    Other,
};

class Recordset;
class RowUpdate;

class Database final
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Makes a new, empty database file; fails when path exists.
    [[nodiscard]] static bool createFile(const QString &path, QString *error = nullptr);

    // Opens an existing file. On a writable open every statement and every
    // stored row is committed at once; a catalogue of an older build is
    // brought to the present form first (catalogueschema.h). Statements
    // know the program's LIKE (LikePattern, textcompare.h), which fails the
    // statement for a text that is no pattern; like_any(pattern, text, ...),
    // true when one of the texts is LIKE the pattern; and german_key(text),
    // the stored key of a name (appendNameKeyUtf8).
    [[nodiscard]] bool open(const QString &path, Sharing sharing, Access access);
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool isWritable() const;

    // Runs one statement that changes rows; values are bound to its "?"
    // placeholders in order, never pasted into the text.
    [[nodiscard]] bool execute(const QString &sql, const QVariantList &params = {});
    [[nodiscard]] qint64 changedRows() const;

    // While a statement of this connection runs, calls work about every
    // intervalMs of it, such as letting the window's messages through
    // during a long statement. An empty work stops it; so does close().
    void setWorkDuringStatements(std::function<void()> work, int intervalMs);

    // Whether the open file has this table (column empty) or this column.
    [[nodiscard]] bool hasColumn(QStringView table, QStringView column = {}) const;

    // Releases the file (and closes its recordsets). False when pending
    // work could not be committed; the file is released either way.
    bool close();

    // close() for a file that ships: commits, then leaves one compact file
    // without a log beside it.
    [[nodiscard]] bool closeAsSingleFile();

    [[nodiscard]] QString lastError() const;
    // The kind of the last failure of this database, its recordsets' row
    // writes and its row updates included; None before any.
    [[nodiscard]] Failure lastFailure() const;

private:
    friend class Recordset;
    friend class RowUpdate;
    struct Private;
    std::unique_ptr<Private> d;
};

class Recordset final
{
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // source is a SELECT statement or the name of a table. An updatable set
    // must come from one table. On success the first row is current.
    [[nodiscard]] bool open(Database &database, const QString &source, RecordsetKind kind,
                            const QVariantList &params = {});
    [[nodiscard]] bool isOpen() const;

    [[nodiscard]] bool moveFirst();
    [[nodiscard]] bool moveNext();
    [[nodiscard]] bool isEof() const;

    // Field names compare without regard to case. -1 when there is none.
    [[nodiscard]] int fieldIndex(QStringView name) const;
    [[nodiscard]] int fieldCount() const;
    [[nodiscard]] QString fieldName(int index) const;

    // nullopt: no such field or no current row. A valid optional holding a
    // null QVariant: the stored value is Null. Otherwise qlonglong, double,
    // QString or QByteArray as stored.
    [[nodiscard]] std::optional<QVariant> value(QStringView name) const;
    [[nodiscard]] std::optional<QVariant> value(int index) const;

    // The same field read for bulk readers such as the list fill, without a
    // QVariant on the way. textOf: numbers as decimal text, nullopt for
    // Null, a blob, no such field or no current row. integerOf: the value
    // when it is stored as a whole number, else nullopt.
    [[nodiscard]] std::optional<QString> textOf(int index) const;
    [[nodiscard]] std::optional<qlonglong> integerOf(int index) const;
    // textOf as UTF-8 appended to out; false, with out as it was, where
    // textOf gives nullopt.
    [[nodiscard]] bool appendUtf8Of(int index, std::string &out) const;
    // True when the field exists on the current row and holds Null.
    [[nodiscard]] bool isNull(int index) const;

    // Changing rows of an updatable set: edit() the current row or addNew(),
    // setValue() the fields, then update() stores the row.
    [[nodiscard]] bool edit();
    [[nodiscard]] bool addNew();
    [[nodiscard]] bool setValue(QStringView name, const QVariant &value);
    [[nodiscard]] bool update();
    void cancelUpdate();

    void close();

    [[nodiscard]] QString lastError() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// One change stored in row after row: the fields named at prepare() get
// new values in the row whose key field holds a given value. Prepared once
// for work that repeats one change many times (the catalogue update); it
// closes with its database.
class RowUpdate final
{
public:
    RowUpdate();
    ~RowUpdate();
    RowUpdate(const RowUpdate &) = delete;
    RowUpdate &operator=(const RowUpdate &) = delete;

    [[nodiscard]] bool prepare(Database &database, const QString &table, const QString &keyField,
                               const QStringList &fields);
    [[nodiscard]] bool isPrepared() const;
    // The values in the order of the fields. The number of rows changed (0:
    // no row has that key, or it holds these values already), or -1 on
    // failure.
    [[nodiscard]] qint64 run(const QVariant &key, const QVariantList &values);
    void close();

    [[nodiscard]] QString lastError() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tonvista::db
