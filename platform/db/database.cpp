#include "platform/db/database.h"

#include "platform/db/catalogueschema.h"
#include "platform/db/textcompare.h"

#include <QByteArray>
#include <QHash>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tonvista::db {
namespace {

struct ConnectionCloser {
    void operator()(sqlite3 *handle) const { sqlite3_close_v2(handle); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The advisory lock that gives the open modes their meaning, also between
// two opens in one process: flock belongs to the open file description.
class FileLock final
{
public:
    FileLock() = default;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock() { release(); }

    // busy: another open holds the file in a way that excludes this one.
    bool acquire(const QString &path, Sharing sharing, QString *error, bool *busy)
    {
        *busy = false;
        release();
        const QByteArray native = path.toLocal8Bit();
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = u"cannot open %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const int operation = (sharing == Sharing::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        if (::flock(fd, operation) != 0) {
            const int saved = errno;
            ::close(fd);
            *busy = saved == EWOULDBLOCK;
            *error = *busy ? u"%1 is in use by another connection"_s.arg(path)
                                          : u"cannot lock %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(saved)));
            return false;
        }
        m_fd = fd;
        return true;
    }

    void release()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

int bindValue(sqlite3_stmt *statement, int position, const QVariant &value)
{
    if (isNullValue(value))
        return sqlite3_bind_null(statement, position);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, position, value.toBool() ? 1 : 0);
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(statement, position, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, position, static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, position, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                          sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, column);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

void deletePattern(void *pattern)
{
    delete static_cast<LikePattern *>(pattern);
}

// The compiled pattern of argument 0, read at its first call and kept with
// the statement while it stays the same. nullptr with the result set when
// it is Null or no pattern; owned holds a pattern read in this call.
const LikePattern *patternOf(sqlite3_context *context, sqlite3_value *value, char32_t escape,
                             std::unique_ptr<LikePattern> &owned)
{
    if (!escape) {
        if (const auto *kept = static_cast<const LikePattern *>(sqlite3_get_auxdata(context, 0)))
            return kept;
    }
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return nullptr;
    }
    auto read = LikePattern::compile(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                     sqlite3_value_bytes(value), escape);
    if (!read) {
        sqlite3_result_error(context, "invalid LIKE pattern", -1);
        return nullptr;
    }
    owned = std::make_unique<LikePattern>(std::move(*read));
    return owned.get();
}

// Hands a pattern read in this call to the statement, as its last step:
// the engine may drop it at once.
void keepPattern(sqlite3_context *context, std::unique_ptr<LikePattern> &owned)
{
    if (owned)
        sqlite3_set_auxdata(context, 0, owned.release(), deletePattern);
}

bool textMatches(const LikePattern &pattern, sqlite3_value *value)
{
    // The size is asked after the text, which it counts. No text comes of
    // Null, and of an empty blob, which is the empty text.
    if (const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value)))
        return pattern.matches(text, sqlite3_value_bytes(value));
    return sqlite3_value_type(value) != SQLITE_NULL && pattern.matches("", 0);
}

void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // like(pattern, text [, escape]): the order in which SQLite calls it.
    // A pattern that is no pattern fails the statement.
    char32_t escape = 0;
    if (argc == 3) {
        const QString e = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])),
                                            sqlite3_value_bytes(argv[2]));
        const QList<uint> ucs = e.toUcs4();
        if (ucs.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = ucs.front();
    }
    std::unique_ptr<LikePattern> owned;
    const LikePattern *pattern = patternOf(context, argv[0], escape, owned);
    if (!pattern)
        return;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, textMatches(*pattern, argv[1]) ? 1 : 0);
    if (!escape)
        keepPattern(context, owned);
}

// like_any(pattern, text, ...): 1 when one of the texts is LIKE the pattern,
// as "text LIKE pattern OR ..." would be for a WHERE, in one call per row.
void likeAnyFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 1) {
        sqlite3_result_error(context, "like_any needs a pattern", -1);
        return;
    }
    std::unique_ptr<LikePattern> owned;
    const LikePattern *pattern = patternOf(context, argv[0], 0, owned);
    if (!pattern)
        return;
    bool any = false;
    for (int i = 1; i < argc && !any; ++i)
        any = textMatches(*pattern, argv[i]);
    sqlite3_result_int(context, any ? 1 : 0);
    keepPattern(context, owned);
}

void germanKeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    thread_local std::string key;
    key.clear();
    appendNameKeyUtf8(text, sqlite3_value_bytes(argv[0]), key);
    sqlite3_result_text64(context, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int germanCollation(void *, int aSize, const void *a, int bSize, const void *b)
{
    return germanCompareUtf8(static_cast<const char *>(a), aSize, static_cast<const char *>(b), bSize);
}

// Every read of the list reads the pages of its index anew (see below):
// pages of 16 KB take a quarter of the reads of 4 KB ones, which costs a
// list read or search more than anything else but the walk itself.
constexpr int PageSize = 16384;

// Every action opens a connection of its own, whose page cache is gone at
// its close. Taken from the heap, the cache's memory goes back to the
// system at each close and costs a page fault per page at the next read,
// as much as the reads themselves; memory of the engine's own, kept for the
// program's life, is touched once. Pages beyond it come from the heap.
void configureEngineOnce()
{
    static const bool configured = [] {
        // 8 MB, the list's pages of a catalogue of some 45,000 stations.
        constexpr int Slots = 8 * 1024 * 1024 / PageSize;
        int header = 0;
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK)
            return false;
        const int slot = (PageSize + header + 7) / 8 * 8;
        static const auto memory = std::make_unique_for_overwrite<std::uint64_t[]>(std::size_t(slot / 8) * Slots);
        // Fails without harm once the engine is in use.
        return sqlite3_config(SQLITE_CONFIG_PAGECACHE, memory.get(), slot, Slots) == SQLITE_OK;
    }();
    (void)configured;
}

QString sqliteError(sqlite3 *handle)
{
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : u"database is not open"_s;
}

Failure failureOf(sqlite3 *handle)
{
    if (!handle)
        return Failure::Other;
    switch (sqlite3_extended_errcode(handle) & 0xff) {
    case SQLITE_OK:
        return Failure::None;
    case SQLITE_FULL:
        return Failure::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::Locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Failure::Damaged;
    default:
        return Failure::Other;
    }
}

// Another program (the sqlite3 shell, a backup tool) may hold the file for
// a moment: each connection waits this long for its lock before a
// statement gives up. The program's own actions never wait for one
// another: the file lock refuses them at once.
constexpr int OtherProgramsLockWaitMs = 5000;

// Every connection of the layer is made here. The handle is set also on a
// failure, for its error message.
int openConnection(const QString &path, int flags, ConnectionHandle &out)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    out.reset(raw);
    if (raw)
        sqlite3_busy_timeout(raw, OtherProgramsLockWaitMs);
    return rc;
}

// True unless a journal left by a killed write could not be rolled back.
bool rollBackLeftJournal(const QString &path, QString *error)
{
    const QByteArray journal = (path + u"-journal"_s).toLocal8Bit();
    struct stat info {};
    if (::stat(journal.constData(), &info) != 0 || info.st_size == 0)
        return true;
    ConnectionHandle connection;
    const int rc = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, connection);
    sqlite3 *raw = connection.get();
    if (rc != SQLITE_OK
        || sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqliteError(raw);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- Database

struct Database::Private {
    ConnectionHandle connection;
    FileLock lock;
    bool writable = false;
    bool sortKey = false; // the catalogue has SortKey: ORDER BY sendername reads it
    qint64 changedRows = 0;
    QString error;
    Failure failure = Failure::None;
    std::vector<Recordset *> recordsets;
    std::vector<RowUpdate *> rowUpdates;
    std::function<void()> statementWork;
    std::chrono::steady_clock::duration statementWorkInterval{};
    std::chrono::steady_clock::time_point statementWorkDone;

    // The engine's progress callback: a look at the clock every so many
    // steps of the statement, the work when its time has come.
    static int onProgress(void *self)
    {
        auto *p = static_cast<Private *>(self);
        if (const auto now = std::chrono::steady_clock::now(); now - p->statementWorkDone >= p->statementWorkInterval) {
            p->statementWork();
            p->statementWorkDone = std::chrono::steady_clock::now();
        }
        return 0;
    }

    // The engine's word on the connection's last failed call.
    void noteFailure()
    {
        error = sqliteError(connection.get());
        failure = failureOf(connection.get());
    }

    void closeDependents()
    {
        while (!recordsets.empty())
            recordsets.back()->close();
        while (!rowUpdates.empty())
            rowUpdates.back()->close();
    }

    bool prepare(const QString &sql, const QVariantList &params, StatementHandle *out)
    {
        if (!connection) {
            error = u"database is not open"_s;
            return false;
        }
        const QByteArray utf8 =
            (sortKey ? catalogue_form::translateQuery(sql) : catalogue_form::translateOlderFormQuery(sql)).toUtf8();
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(connection.get(), utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK) {
            noteFailure();
            sqlite3_finalize(raw);
            return false;
        }
        StatementHandle statement(raw);
        if (!statement) {
            error = u"empty statement"_s;
            return false;
        }
        // One statement per call: a second one would run unbound and unseen.
        for (const char *c = tail; c && *c; ++c) {
            if (!std::isspace(static_cast<unsigned char>(*c)) && *c != ';') {
                error = u"more than one statement"_s;
                return false;
            }
        }
        if (sqlite3_bind_parameter_count(statement.get()) != params.size()) {
            error = u"statement takes %1 values, %2 given"_s.arg(sqlite3_bind_parameter_count(statement.get()))
                        .arg(params.size());
            return false;
        }
        for (int i = 0; i < params.size(); ++i) {
            if (bindValue(statement.get(), i + 1, params.at(i)) != SQLITE_OK) {
                noteFailure();
                return false;
            }
        }
        *out = std::move(statement);
        return true;
    }

    // A file of smaller pages (an older build's) is rewritten with ours
    // once, at its first open for writing. Fails without harm while
    // another connection reads it; the next open tries again.
    void enlargePages()
    {
        if (const int size = pageSize(); size == 0 || size >= PageSize)
            return;
        (void)run(("PRAGMA page_size=" + std::to_string(PageSize)).c_str());
        (void)run("VACUUM");
    }

    [[nodiscard]] int pageSize() const
    {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(connection.get(), "PRAGMA page_size", -1, &raw, nullptr) != SQLITE_OK)
            return 0;
        const StatementHandle statement(raw);
        return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
    }

    bool run(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(connection.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
            failure = failureOf(connection.get());
            error = message ? QString::fromUtf8(message) : sqliteError(connection.get());
            sqlite3_free(message);
            return false;
        }
        return true;
    }
};

Database::Database()
    : d(std::make_unique<Private>())
{
}

Database::~Database()
{
    close();
}

bool Database::open(const QString &path, Sharing sharing, Access access)
{
    if (d->connection) {
        d->error = u"database is already open"_s;
        return false;
    }
    d->error.clear();
    d->failure = Failure::None;
    bool busy = false;
    if (!d->lock.acquire(path, sharing, &d->error, &busy)) {
        d->failure = busy ? Failure::Locked : Failure::Other;
        return false;
    }
    configureEngineOnce();

    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
                      | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    ConnectionHandle connection;
    const int rc = openConnection(path, flags, connection);
    if (rc != SQLITE_OK) {
        d->error = sqliteError(connection.get());
        d->failure = failureOf(connection.get());
        d->lock.release();
        return false;
    }
    d->connection = std::move(connection);
    sqlite3 *db = d->connection.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like_any", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeAnyFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "german_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, germanKeyFunction,
                            nullptr, nullptr);
    // Files of older builds name it in their schema.
    sqlite3_create_collation(db, "GERMAN", SQLITE_UTF8, nullptr, germanCollation);

    // Reading the schema is what tells a database file from any other file.
    // A write killed inside its commit leaves its journal behind, which a
    // read-only connection cannot roll back: the exclusive lock makes it
    // safe to let a writable one do that first.
    if (access == Access::ReadOnly && !rollBackLeftJournal(path, &d->error)) {
        d->connection.reset();
        d->lock.release();
        return false;
    }
    // A full list read visits the table in name order, that is all over
    // the file: a cache that holds the whole file reads each page once.
    // (A mapping would avoid the reads but costs more to set up and tear
    // down than they do.) Memory is taken only as pages are read.
    bool ok = d->run("PRAGMA cache_size=-65536") && d->run("SELECT count(*) FROM sqlite_schema");
    if (ok && access == Access::Writable) {
        // Each statement commits by itself, so a stored row is in the file
        // once the statement returns and survives the program being killed
        // right after. The commit goes to the system's file cache without a
        // flush to the disk (a flush costs milliseconds, a station row must
        // cost well under one); only a crash of the whole system may lose
        // the last writes. A rollback journal rather than a log keeps the
        // file whole by itself between actions, so reads need no log, and
        // a file left in log mode by an older build is folded back here.
        ok = d->run("PRAGMA journal_mode=DELETE") && d->run("PRAGMA synchronous=OFF");
    }
    if (!ok) {
        const QString error = d->error;
        d->connection.reset();
        d->lock.release();
        d->error = error;
        if (d->failure == Failure::None)
            d->failure = Failure::Other;
        return false;
    }
    d->writable = access == Access::Writable;
    if (d->writable) {
        // The first write of a file from an older build brings it to the
        // present form; the program goes on with the old form when that
        // fails, since our connections know its collation.
        (void)catalogue_form::upgrade(*this);
        d->enlargePages();
        d->error.clear();
    }
    d->sortKey = catalogue_form::hasSortKey(*this);
    if (d->sortKey && d->writable)
        catalogue_form::keepSortKeys(*this);
    return true;
}

bool Database::createFile(const QString &path, QString *error)
{
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = u"cannot create %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    configureEngineOnce();
    // An empty file is a valid empty database; writing the header makes it
    // recognisable as one from the first open on.
    ConnectionHandle connection;
    const int rc = openConnection(path, SQLITE_OPEN_READWRITE, connection);
    sqlite3 *raw = connection.get();
    const std::string setup = "PRAGMA page_size=" + std::to_string(PageSize) + "; PRAGMA user_version=0; VACUUM";
    if (rc != SQLITE_OK || sqlite3_exec(raw, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error)
            *error = sqliteError(raw);
        connection.reset();
        ::unlink(native.constData());
        return false;
    }
    return true;
}

bool Database::closeAsSingleFile()
{
    d->closeDependents();
    if (!d->connection || !d->writable) {
        d->error = u"database is not open for writing"_s;
        return false;
    }
    const bool ok = d->run("PRAGMA journal_mode=DELETE") && d->run("VACUUM");
    const QString error = d->error;
    close();
    d->error = error;
    return ok;
}

void Database::setWorkDuringStatements(std::function<void()> work, int intervalMs)
{
    if (!d->connection)
        return;
    // About a thousand steps take some microseconds.
    constexpr int StepsBetweenLooks = 1000;
    d->statementWork = std::move(work);
    d->statementWorkInterval = std::chrono::milliseconds(intervalMs);
    d->statementWorkDone = std::chrono::steady_clock::now();
    if (d->statementWork)
        sqlite3_progress_handler(d->connection.get(), StepsBetweenLooks, &Private::onProgress, d.get());
    else
        sqlite3_progress_handler(d->connection.get(), 0, nullptr, nullptr);
}

bool Database::isOpen() const
{
    return bool(d->connection);
}

bool Database::isWritable() const
{
    return d->connection && d->writable;
}

bool Database::execute(const QString &sql, const QVariantList &params)
{
    StatementHandle statement;
    if (!d->prepare(sql, params, &statement))
        return false;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        d->noteFailure();
        return false;
    }
    d->changedRows = sqlite3_changes64(d->connection.get());
    return true;
}

qint64 Database::changedRows() const
{
    return d->changedRows;
}

bool Database::hasColumn(QStringView table, QStringView column) const
{
    if (!d->connection)
        return false;
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    return sqlite3_table_column_metadata(d->connection.get(), "main", t.constData(),
                                         column.isEmpty() ? nullptr : c.constData(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr)
           == SQLITE_OK;
}

bool Database::close()
{
    // Recordsets die with their database, as the program closes them first
    // anyway; this keeps a forgotten one from outliving the connection.
    d->closeDependents();
    if (!d->connection)
        return true;
    // A statement still pending in the connection would keep it open.
    const bool ok = sqlite3_get_autocommit(d->connection.get()) != 0;
    if (!ok) {
        d->run("ROLLBACK");
        d->error = u"an unfinished transaction was rolled back"_s;
    }
    d->connection.reset();
    d->lock.release();
    d->writable = false;
    d->sortKey = false;
    d->statementWork = nullptr;
    return ok;
}

QString Database::lastError() const
{
    return d->error;
}

Failure Database::lastFailure() const
{
    return d->failure;
}

// ---------------------------------------------------------------- Recordset

struct Recordset::Private {
    enum class Change { None, Editing, Adding };

    Database *database = nullptr;
    Recordset *owner = nullptr;
    RecordsetKind kind = RecordsetKind::Snapshot;
    QStringList names;
    QString error;

    // A snapshot on a read-only connection steps its statement: nobody can
    // change the file while the exclusive lock holds. Everything else is
    // read into memory at the open.
    StatementHandle cursor;
    bool lazy = false;
    bool cursorOnRow = false;

    std::vector<std::vector<QVariant>> rows;
    std::vector<sqlite3_int64> rowIds;
    std::size_t current = 0;

    QString table;
    QStringList columns; // the table's own names of the fields, for writes
    Change change = Change::None;
    std::vector<std::optional<QVariant>> pending;

    bool onRow() const { return lazy ? cursorOnRow : current < rows.size(); }

    // A field of the stepped row, read through one call into the engine:
    // the value's own accessors skip the checks each column call repeats.
    // Valid until the next step; only this thread touches the connection.
    sqlite3_value *cursorValue(int index) const { return sqlite3_column_value(cursor.get(), index); }

    bool step()
    {
        const int rc = sqlite3_step(cursor.get());
        cursorOnRow = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error = sqliteError(database->d->connection.get());
            return false;
        }
        return true;
    }

    void unregister()
    {
        if (!database)
            return;
        auto &list = database->d->recordsets;
        list.erase(std::remove(list.begin(), list.end(), owner), list.end());
        database = nullptr;
    }

    // Takes a stored row's values as the table made them (its affinities)
    // from the statement that stored it.
    void takeRow(std::size_t index, sqlite3_stmt *statement)
    {
        auto &row = rows[index];
        const int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i) {
            const char *origin = sqlite3_column_name(statement, i);
            for (int f = 0; f < columns.size(); ++f) {
                if (columns.at(f).compare(QString::fromUtf8(origin), Qt::CaseInsensitive) == 0)
                    row[std::size_t(f)] = columnValue(statement, i);
            }
        }
    }
};

Recordset::Recordset()
    : d(std::make_unique<Private>())
{
    d->owner = this;
}

Recordset::~Recordset()
{
    close();
}

bool Recordset::open(Database &database, const QString &source, RecordsetKind kind, const QVariantList &params)
{
    if (d->database) {
        d->error = u"recordset is already open"_s;
        return false;
    }
    d->error.clear();
    if (!database.isOpen()) {
        d->error = u"database is not open"_s;
        return false;
    }
    const QString trimmed = source.trimmed();
    const bool isTable = !trimmed.contains(u' ') && !trimmed.isEmpty();
    const bool updatable = kind == RecordsetKind::Updatable;
    QString sql;
    if (isTable) {
        sql = (updatable ? u"SELECT _rowid_, * FROM "_s : u"SELECT * FROM "_s) + quoteIdentifier(trimmed);
    } else if (!updatable) {
        sql = trimmed;
    } else if (trimmed.startsWith(u"SELECT "_s, Qt::CaseInsensitive)) {
        // The row id rides along so that a stored row finds its way back.
        sql = u"SELECT _rowid_, "_s + QStringView(trimmed).mid(7);
    } else {
        d->error = u"an updatable set needs a SELECT or a table name"_s;
        return false;
    }
    if (!isTable && !updatable && !trimmed.startsWith(u"SELECT"_s, Qt::CaseInsensitive)
        && !trimmed.startsWith(u"WITH"_s, Qt::CaseInsensitive)) {
        d->error = u"a recordset needs a SELECT or a table name"_s;
        return false;
    }

    StatementHandle statement;
    if (!database.d->prepare(sql, params, &statement)) {
        d->error = database.d->error;
        return false;
    }
    sqlite3_stmt *st = statement.get();
    const int first = updatable ? 1 : 0;
    const int count = sqlite3_column_count(st);
    d->names.clear();
    d->columns.clear();
    for (int i = first; i < count; ++i)
        d->names.append(QString::fromUtf8(sqlite3_column_name(st, i)));

    if (updatable) {
        for (int i = first; i < count; ++i) {
            const char *table = sqlite3_column_table_name(st, i);
            const char *origin = sqlite3_column_origin_name(st, i);
            if (!table || !origin || (!d->table.isEmpty() && d->table != QString::fromUtf8(table))) {
                d->error = u"an updatable set must show the fields of one table"_s;
                d->table.clear();
                return false;
            }
            d->table = QString::fromUtf8(table);
            d->columns.append(QString::fromUtf8(origin));
        }
    }

    d->database = &database;
    d->kind = kind;
    database.d->recordsets.push_back(this);
    d->lazy = !updatable && !database.isWritable();
    d->rows.clear();
    d->rowIds.clear();
    d->current = 0;
    if (d->lazy) {
        d->cursor = std::move(statement);
        if (!d->step()) {
            close();
            return false;
        }
        return true;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(std::size_t(count - first));
        for (int i = first; i < count; ++i)
            row.push_back(columnValue(st, i));
        d->rows.push_back(std::move(row));
        if (updatable)
            d->rowIds.push_back(sqlite3_column_int64(st, 0));
    }
    if (rc != SQLITE_DONE) {
        d->error = sqliteError(database.d->connection.get());
        close();
        return false;
    }
    return true;
}

bool Recordset::isOpen() const
{
    return d->database != nullptr;
}

bool Recordset::moveFirst()
{
    if (!d->database) {
        d->error = u"recordset is not open"_s;
        return false;
    }
    d->change = Private::Change::None;
    if (d->lazy) {
        sqlite3_reset(d->cursor.get());
        return d->step();
    }
    d->current = 0;
    return true;
}

bool Recordset::moveNext()
{
    if (!d->database || !d->onRow()) {
        d->error = u"no current row"_s;
        return false;
    }
    d->change = Private::Change::None;
    if (d->lazy)
        return d->step();
    ++d->current;
    return true;
}

bool Recordset::isEof() const
{
    return !d->database || !d->onRow();
}

int Recordset::fieldIndex(QStringView name) const
{
    for (int i = 0; i < d->names.size(); ++i) {
        if (QStringView(d->names.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Recordset::fieldCount() const
{
    return int(d->names.size());
}

QString Recordset::fieldName(int index) const
{
    return d->names.value(index);
}

std::optional<QVariant> Recordset::value(QStringView name) const
{
    return value(fieldIndex(name));
}

std::optional<QVariant> Recordset::value(int index) const
{
    if (index < 0 || index >= d->names.size() || !d->database || !d->onRow())
        return std::nullopt;
    if (d->lazy)
        return columnValue(d->cursor.get(), index);
    return d->rows[d->current][std::size_t(index)];
}

std::optional<QString> Recordset::textOf(int index) const
{
    if (index < 0 || index >= d->names.size() || !d->database || !d->onRow())
        return std::nullopt;
    if (d->lazy) {
        sqlite3_value *v = d->cursorValue(index);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return QString::number(qlonglong(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return QString::number(sqlite3_value_double(v));
        case SQLITE_TEXT: {
            // The text first: the length is the one of the text form.
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
            return QString::fromUtf8(text, sqlite3_value_bytes(v));
        }
        default:
            return std::nullopt;
        }
    }
    const QVariant &v = d->rows[d->current][std::size_t(index)];
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble());
    case QMetaType::QString:
        return v.toString();
    default:
        return std::nullopt;
    }
}

std::optional<qlonglong> Recordset::integerOf(int index) const
{
    if (index < 0 || index >= d->names.size() || !d->database || !d->onRow())
        return std::nullopt;
    if (d->lazy) {
        sqlite3_value *v = d->cursorValue(index);
        if (sqlite3_value_type(v) != SQLITE_INTEGER)
            return std::nullopt;
        return qlonglong(sqlite3_value_int64(v));
    }
    const QVariant &v = d->rows[d->current][std::size_t(index)];
    if (v.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return v.toLongLong();
}

bool Recordset::appendUtf8Of(int index, std::string &out) const
{
    if (index < 0 || index >= d->names.size() || !d->database || !d->onRow())
        return false;
    if (d->lazy) {
        sqlite3_value *v = d->cursorValue(index);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(v)).ptr;
            out.append(digits, end);
            return true;
        }
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
            out.append(text, std::size_t(sqlite3_value_bytes(v)));
            return true;
        }
        case SQLITE_FLOAT:
            break; // as textOf writes it
        default:
            return false;
        }
    }
    const auto text = textOf(index);
    if (!text)
        return false;
    const QByteArray utf8 = text->toUtf8();
    out.append(utf8.constData(), std::size_t(utf8.size()));
    return true;
}

bool Recordset::isNull(int index) const
{
    if (index < 0 || index >= d->names.size() || !d->database || !d->onRow())
        return false;
    if (d->lazy)
        return sqlite3_value_type(d->cursorValue(index)) == SQLITE_NULL;
    return isNullValue(d->rows[d->current][std::size_t(index)]);
}

bool Recordset::edit()
{
    if (d->kind != RecordsetKind::Updatable || !d->database) {
        d->error = u"recordset is not updatable"_s;
        return false;
    }
    if (!d->onRow()) {
        d->error = u"no current row"_s;
        return false;
    }
    d->change = Private::Change::Editing;
    d->pending.assign(std::size_t(d->names.size()), std::nullopt);
    return true;
}

bool Recordset::addNew()
{
    if (d->kind != RecordsetKind::Updatable || !d->database) {
        d->error = u"recordset is not updatable"_s;
        return false;
    }
    d->change = Private::Change::Adding;
    d->pending.assign(std::size_t(d->names.size()), std::nullopt);
    return true;
}

bool Recordset::setValue(QStringView name, const QVariant &value)
{
    if (d->change == Private::Change::None) {
        d->error = u"neither edit nor addNew was called"_s;
        return false;
    }
    const int index = fieldIndex(name);
    if (index < 0) {
        d->error = u"no field %1"_s.arg(name);
        return false;
    }
    d->pending[std::size_t(index)] = value;
    return true;
}

bool Recordset::update()
{
    if (d->change == Private::Change::None || !d->database) {
        d->error = u"neither edit nor addNew was called"_s;
        return false;
    }
    QStringList assigned;
    QVariantList params;
    for (std::size_t i = 0; i < d->pending.size(); ++i) {
        if (d->pending[i]) {
            assigned.append(quoteIdentifier(d->columns.at(qsizetype(i))));
            params.append(*d->pending[i]);
        }
    }
    const Private::Change change = d->change;
    d->change = Private::Change::None;
    const QString table = quoteIdentifier(d->table);
    QString sql;
    if (change == Private::Change::Editing) {
        if (assigned.isEmpty())
            return true;
        QStringList sets;
        for (const QString &column : std::as_const(assigned))
            sets.append(column + u" = ?"_s);
        sql = u"UPDATE %1 SET %2 WHERE _rowid_ = ?"_s.arg(table, sets.join(u", "_s));
        params.append(qlonglong(d->rowIds[d->current]));
    } else if (assigned.isEmpty()) {
        sql = u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table);
    } else {
        QStringList marks;
        marks.fill(u"?"_s, assigned.size());
        sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, assigned.join(u", "_s), marks.join(u", "_s));
    }
    if (change == Private::Change::Adding) {
        if (!d->database->execute(sql, params)) {
            d->error = d->database->lastError();
            return false;
        }
        return true;
    }
    // The stored row comes back with the statement that stores it.
    sql += u" RETURNING *"_s;
    StatementHandle statement;
    Database::Private &db = *d->database->d;
    if (!db.prepare(sql, params, &statement)) {
        d->error = db.error;
        return false;
    }
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        d->takeRow(d->current, statement.get());
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
    }
    if (rc != SQLITE_DONE) {
        db.noteFailure();
        d->error = db.error;
        return false;
    }
    db.changedRows = sqlite3_changes64(db.connection.get());
    return true;
}

void Recordset::cancelUpdate()
{
    d->change = Private::Change::None;
}

void Recordset::close()
{
    d->cursor.reset();
    d->cursorOnRow = false;
    d->rows.clear();
    d->rowIds.clear();
    d->names.clear();
    d->columns.clear();
    d->table.clear();
    d->change = Private::Change::None;
    d->unregister();
}

QString Recordset::lastError() const
{
    return d->error;
}

// ---------------------------------------------------------------- RowUpdate

struct RowUpdate::Private {
    Database *database = nullptr;
    RowUpdate *owner = nullptr;
    StatementHandle statement;
    int fieldCount = 0;
    bool keyed = false; // writes the key of the name itself
    QString error;
};

RowUpdate::RowUpdate()
    : d(std::make_unique<Private>())
{
    d->owner = this;
}

RowUpdate::~RowUpdate()
{
    close();
}

bool RowUpdate::prepare(Database &database, const QString &table, const QString &keyField, const QStringList &fields)
{
    close();
    d->error.clear();
    if (fields.isEmpty()) {
        d->error = u"no fields to set"_s;
        return false;
    }
    QStringList sets;
    for (qsizetype i = 0; i < fields.size(); ++i)
        sets.append(quoteIdentifier(fields.at(i)) + u" = ?"_s + QString::number(i + 1));
    // A name written here gets its key in the same statement, so the key
    // trigger finds nothing left to do.
    const auto named = std::find_if(fields.cbegin(), fields.cend(), [](const QString &field) {
        return field.compare(u"SenderName"_s, Qt::CaseInsensitive) == 0;
    });
    const qsizetype name = named == fields.cend() ? -1 : qsizetype(named - fields.cbegin());
    const bool keyed = database.d->sortKey && table.compare(u"liste"_s, Qt::CaseInsensitive) == 0 && name >= 0;
    if (keyed)
        sets.append(u"SortKey = german_key(?"_s + QString::number(name + 1) + u')');
    // A row that holds these values already is not written again.
    QStringList same;
    for (qsizetype i = 0; i < fields.size(); ++i)
        same.append(quoteIdentifier(fields.at(i)) + u" IS ?"_s + QString::number(i + 1) + u" COLLATE BINARY"_s);
    const QString sql = u"UPDATE %1 SET %2 WHERE %3 = ?%4 AND NOT (%5)"_s
                            .arg(quoteIdentifier(table), sets.join(u", "_s), quoteIdentifier(keyField))
                            .arg(fields.size() + 1)
                            .arg(same.join(u" AND "_s));
    // Prepared without values; run() binds them.
    QVariantList unbound;
    for (qsizetype i = 0; i <= fields.size(); ++i)
        unbound.append(QVariant());
    StatementHandle statement;
    if (!database.d->prepare(sql, unbound, &statement)) {
        d->error = database.d->error;
        return false;
    }
    d->statement = std::move(statement);
    d->fieldCount = int(fields.size());
    d->database = &database;
    d->keyed = keyed;
    database.d->rowUpdates.push_back(this);
    if (keyed)
        catalogue_form::leaveUpdatedNamesToTheWriter(database);
    return true;
}

bool RowUpdate::isPrepared() const
{
    return d->database != nullptr;
}

qint64 RowUpdate::run(const QVariant &key, const QVariantList &values)
{
    if (!d->database) {
        d->error = u"the update is not prepared"_s;
        return -1;
    }
    if (values.size() != d->fieldCount) {
        d->error = u"the update takes %1 values, %2 given"_s.arg(d->fieldCount).arg(values.size());
        return -1;
    }
    sqlite3_stmt *st = d->statement.get();
    sqlite3 *connection = d->database->d->connection.get();
    sqlite3_reset(st);
    for (int i = 0; i < d->fieldCount; ++i) {
        if (bindValue(st, i + 1, values.at(i)) != SQLITE_OK) {
            d->error = sqliteError(connection);
            return -1;
        }
    }
    if (bindValue(st, d->fieldCount + 1, key) != SQLITE_OK) {
        d->error = sqliteError(connection);
        return -1;
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        d->database->d->noteFailure();
        d->error = d->database->d->error;
        sqlite3_reset(st);
        return -1;
    }
    sqlite3_reset(st);
    return sqlite3_changes64(connection);
}

void RowUpdate::close()
{
    d->statement.reset();
    d->fieldCount = 0;
    if (!d->database)
        return;
    auto &list = d->database->d->rowUpdates;
    list.erase(std::remove(list.begin(), list.end(), d->owner), list.end());
    if (d->keyed)
        catalogue_form::keepSortKeys(*d->database);
    d->keyed = false;
    d->database = nullptr;
}

QString RowUpdate::lastError() const
{
    return d->error;
}

} // namespace tonvista::db
