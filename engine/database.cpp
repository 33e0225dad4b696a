/*
 * Keeps one program-wide database and recordset pair and a flag that marks it held: a
 * DatabaseAction sets the flag when its open succeeds and clears it on close, so a second action
 * or a SharedPairHold finds it set and stays off the first one's objects. readStationRow copies
 * the columns named in StoredFields from the station row into a StoredStationRow unchanged.
 * ReadStationRecord then converts each value into CurrentStation through toNumber, toInteger,
 * toBoolean or toText, keeping the field's default where a value is Null or of the wrong kind.
 * Writes go through a Write action, and the time stamp helpers produce and reorder fixed-position
 * texts.
 */
#include "engine/database.h"

#include "platform/db/catalogueschema.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// All database work runs on the window thread; these need no lock.
QString g_databasePath;
// True from a successful DatabaseAction::open until its close, or while a SharedPairHold has taken
// the mark; every open checks it first.
bool g_pairHeld = false;

// Conversions of a stored value to a field of StationRecord. nullopt keeps
// the field's default: Null, or a value of the wrong kind.
std::optional<double> toNumber(const QVariant &value)
{
    // Only integers, doubles and texts are accepted; a text is trimmed first, so " 12.5 " gives
    // 12.5, while a text that parses to infinity or NaN gives nullopt.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return double(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

template<typename Int>
std::optional<Int> toInteger(const QVariant &value)
{
    std::optional<double> number;
    // A stored integer is range-checked as an integer, so large 64-bit values are not rounded by a
    // trip through double before the check.
    if (value.typeId() == QMetaType::LongLong) {
        const qlonglong v = value.toLongLong();
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
            return std::nullopt;
        return Int(v);
    }
    number = toNumber(value);
    if (!number)
        return std::nullopt;
    const double rounded = std::nearbyint(*number); // halves to even
    // The check is on the rounded value: for qint16, 32767.4 rounds to 32767 and passes, while
    // 32767.5 rounds to 32768 and gives nullopt.
    if (rounded < double(std::numeric_limits<Int>::min()) || rounded > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return Int(rounded);
}

std::optional<bool> toBoolean(const QVariant &value)
{
    // The words true/wahr and false/falsch match in any case; any other text falls through to
    // toNumber, so "1" is true, "0" false and "yes" nullopt.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 || text.compare(u"wahr"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0 || text.compare(u"falsch"_s, Qt::CaseInsensitive) == 0)
            return false;
    }
    if (const auto number = toNumber(value))
        return *number != 0.0;
    return std::nullopt;
}

std::optional<QString> toText(const QVariant &value)
{
    // A double becomes text in QString::number's default form, so 128.0 gives "128"; bytes and
    // Null give nullopt.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble());
    default:
        return std::nullopt;
    }
}

// The field keeps its current value when the stored one is Null or bytes.
void copyText(const QVariant &value, QString &field)
{
    if (const auto t = toText(value))
        field = *t;
}

// Pairs a column name with a member of StoredStationRow, so readStationRow fills the whole row in
// one loop.
struct StoredField {
    QStringView name;
    QVariant StoredStationRow::*value;
};

// The stored names; nr is read as "Nr", names compare without regard to case.
constexpr StoredField StoredFields[] = {
    {u"Nr", &StoredStationRow::nr},
    {u"SenderName", &StoredStationRow::SenderName},
    {u"SenderUrl", &StoredStationRow::SenderUrl},
    {u"Genre", &StoredStationRow::Genre},
    {u"Bitrate", &StoredStationRow::Bitrate},
    {u"Land", &StoredStationRow::Land},
    {u"Ort", &StoredStationRow::Ort},
    {u"Sprache", &StoredStationRow::Sprache},
    {u"beschreibung", &StoredStationRow::beschreibung},
    {u"standard", &StoredStationRow::standard},
    {u"Counter", &StoredStationRow::Counter},
    {u"bewertung", &StoredStationRow::bewertung},
    {u"zuletzt", &StoredStationRow::zuletzt},
    {u"Favorit", &StoredStationRow::Favorit},
    {u"Absenkung", &StoredStationRow::Absenkung},
    {u"SenderLink", &StoredStationRow::SenderLink},
    {u"SenderBild", &StoredStationRow::SenderBild},
    {u"extra1", &StoredStationRow::extra1},
    {u"extra2", &StoredStationRow::extra2},
    {u"Extra3", &StoredStationRow::Extra3},
    {u"Extra4", &StoredStationRow::Extra4},
    {u"Extra5", &StoredStationRow::Extra5},
};

} // namespace

StationRecord CurrentStation;

void setDatabasePath(const QString &path)
{
    g_databasePath = path;
}

QString databasePath()
{
    return g_databasePath;
}

// Function-local statics: the pair is constructed on the first call and lives until the program
// ends.
db::Database &SharedDatabase()
{
    static db::Database database;
    return database;
}

db::Recordset &SharedRecordset()
{
    static db::Recordset recordset;
    return recordset;
}

bool isSharedPairHeld()
{
    return g_pairHeld;
}

DatabaseAction::DatabaseAction(DatabaseWay way)
    : m_way(way)
{
}

DatabaseAction::~DatabaseAction()
{
    close();
}

bool DatabaseAction::open()
{
    // A second open on an action that already holds the pair succeeds without reopening.
    if (m_holds)
        return true;
    if (g_pairHeld)
        return false;
    const bool read = m_way == DatabaseWay::Read;
    if (!SharedDatabase().open(g_databasePath, read ? db::Sharing::Exclusive : db::Sharing::Shared,
                               read ? db::Access::ReadOnly : db::Access::Writable))
        return false;
    // The flag is set only after the file opened, so a failed open leaves the pair free for the
    // next action.
    g_pairHeld = true;
    m_holds = true;
    return true;
}

bool DatabaseAction::openRecordset(const QString &query, const QVariantList &params)
{
    if (!m_holds)
        return false;
    // The pair has one recordset, so any earlier query's set is closed before the new one opens.
    SharedRecordset().close();
    return SharedRecordset().open(SharedDatabase(), query,
                                  m_way == DatabaseWay::Read ? db::RecordsetKind::Snapshot
                                                             : db::RecordsetKind::Updatable,
                                  params);
}

void DatabaseAction::closeRecordset()
{
    if (m_holds)
        SharedRecordset().close();
}

bool DatabaseAction::close()
{
    // Closing twice is harmless and reports success.
    if (!m_holds)
        return true;
    SharedRecordset().close();
    const bool ok = SharedDatabase().close();
    m_holds = false;
    // The flag is cleared even when the database close failed, so one failed commit does not lock
    // out every later action.
    g_pairHeld = false;
    return ok;
}

db::Database &DatabaseAction::database()
{
    return SharedDatabase();
}

db::Recordset &DatabaseAction::recordset()
{
    return SharedRecordset();
}

// Takes the mark only when it is free; setting the flag again when an action holds it changes
// nothing.
SharedPairHold::SharedPairHold()
    : m_holds(!g_pairHeld)
{
    g_pairHeld = true;
}

SharedPairHold::~SharedPairHold()
{
    // Only a hold that took the mark clears it, so a hold made while an action had the pair never
    // frees that action's pair.
    if (m_holds)
        g_pairHeld = false;
}

void PrepareCatalogue()
{
    DatabaseAction action(DatabaseWay::Write);
    // The outcome of refreshSortKeys is dropped, and the action's destructor closes the database.
    if (action.open())
        (void)db::catalogue_form::refreshSortKeys(action.database());
}

bool writeStationFields(qint16 nr, std::initializer_list<std::pair<QString, QVariant>> fields)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open())
        return false;
    db::Recordset &rs = action.recordset();
    // Each step runs only if every earlier one succeeded: no matching row (isEof) or a failed edit
    // makes ok false, and then no field is set.
    bool ok = action.openRecordset(QString::fromUtf16(StationRowQuery), {QVariant(int(nr))}) && !rs.isEof()
              && rs.edit();
    for (const auto &[name, value] : fields)
        ok = ok && rs.setValue(name, value);
    ok = ok && rs.update();
    // update() stores the row in one statement: a failure leaves it as it was.
    if (!ok)
        rs.cancelUpdate();
    // close() is evaluated before ok, so the database is closed even after a failure; the result
    // is true only when both the row and the close succeeded.
    return action.close() && ok;
}

std::optional<StoredStationRow> readStationRow(qint16 nr)
{
    DatabaseAction action(DatabaseWay::Read);
    if (!action.open() || !action.openRecordset(QString::fromUtf16(StationRowQuery), {QVariant(int(nr))}))
        return std::nullopt;
    const db::Recordset &rs = action.recordset();
    if (rs.isEof())
        return std::nullopt; // nr is the key: there is at most one row
    StoredStationRow row;
    for (const StoredField &field : StoredFields)
        row.*field.value = rs.value(field.name).value_or(QVariant());
    return row;
}

void ReadStationRecord(qint16 nr)
{
    // While another action (the catalogue update) holds the database the
    // read cannot open it: the current station then stays as it was rather
    // than falling back to the defaults.
    if (isSharedPairHeld())
        return;
    // The reset comes before the read, so every early return below leaves the defaults in
    // CurrentStation.
    CurrentStation.resetKeepingNumber();

    const std::optional<StoredStationRow> row = readStationRow(nr);
    if (!row)
        return;
    // A row without a stream address is a free one: passed over.
    const auto urlText = toText(row->SenderUrl);
    if (!urlText || urlText->isEmpty())
        return;
    StationRecord &s = CurrentStation;
    // A number outside the qint16 range keeps the default.
    if (const auto n = toInteger<qint16>(row->nr))
        s.nr = *n;
    copyText(row->SenderName, s.SenderName);
    s.SenderUrl = *urlText;
    copyText(row->Genre, s.Genre);
    if (const auto t = toText(row->Bitrate))
        s.Bitrate = bitrateForDisplay(*t);
    copyText(row->Land, s.Land);
    copyText(row->Ort, s.Ort);
    copyText(row->Sprache, s.Sprache);
    copyText(row->beschreibung, s.beschreibung);
    if (const auto b = toBoolean(row->standard))
        s.standard = *b;
    if (const auto n = toInteger<qint32>(row->Counter))
        s.Counter = *n;
    if (const auto n = toInteger<qint32>(row->bewertung))
        s.bewertung = *n;
    copyText(row->zuletzt, s.zuletzt);
    if (const auto b = toBoolean(row->Favorit))
        s.Favorit = *b;
    // The stored number is narrowed to float.
    if (const auto n = toNumber(row->Absenkung))
        s.Absenkung = float(*n);
    copyText(row->SenderLink, s.SenderLink);
    copyText(row->SenderBild, s.SenderBild);
    copyText(row->extra1, s.extra1);
    copyText(row->extra2, s.extra2);
    copyText(row->Extra3, s.Extra3);
    copyText(row->Extra4, s.Extra4);
    copyText(row->Extra5, s.Extra5);
}

QString listedSenderName()
{
    return db::listedNameColumn();
}

QString bitrateForDisplay(const QString &stored)
{
    // Only a text that starts with '0' is cut to its last two characters: "096" gives "96", and
    // "0" stays "0".
    return stored.startsWith(u'0') ? stored.right(2) : stored;
}

QString GetTimestampText()
{
    return GetTimestampText(QDateTime::currentDateTime());
}

QString GetTimestampText(const QDateTime &localTime)
{
    // The text is always 19 characters, with the year, month, day and time at the fixed positions
    // FormatLastPlayed reads.
    return localTime.toString(u"yyyy.MM.dd HH:mm:ss"_s);
}

// Reads the day from positions 8–9, the month from 5–6 and the year from 0–3; an empty stored text
// yields ".. ".
QString FormatLastPlayed(const QString &stored)
{
    // Positions past the end give nothing; the tail is the last eight
    // characters, or the whole of a shorter text.
    return stored.mid(8, 2) + u'.' + stored.mid(5, 2) + u'.' + stored.left(4) + u' ' + stored.right(8);
}

} // namespace tonvista
