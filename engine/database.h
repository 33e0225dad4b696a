#pragma once

// The program's one way to the catalogue file: the shared database and
// recordset pair, the current station and its reader, the time stamp texts.

#include "platform/db/database.h"
#include "platform/db/textcompare.h"
#include "engine/stationrecord.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <utility>

namespace tonvista {

// The working catalogue, "list.tvl" in the data folder. The start-up sets
// it once before the first database action.
void setDatabasePath(const QString &path);
[[nodiscard]] QString databasePath();

// The program-wide pair. Only the action that holds it (DatabaseAction)
// may use or close them.
[[nodiscard]] db::Database &SharedDatabase();
[[nodiscard]] db::Recordset &SharedRecordset();
[[nodiscard]] bool isSharedPairHeld();

enum class DatabaseWay {
    Read,  // exclusive, read-only, snapshot recordsets
    Write, // shared, writable, updatable recordsets
};

// One database action on the shared pair, closed on every way out. An
// action that finds the pair held by another (the catalogue update lets
// window messages through while it holds it) fails its open and leaves the
// other's objects alone.
class DatabaseAction final
{
public:
    explicit DatabaseAction(DatabaseWay way);
    ~DatabaseAction();
    DatabaseAction(const DatabaseAction &) = delete;
    DatabaseAction &operator=(const DatabaseAction &) = delete;

    // Opens databasePath() into SharedDatabase for this action.
    [[nodiscard]] bool open();
    // Opens the query into SharedRecordset: a snapshot for a read, an
    // updatable set for a write. Values bind to the query's "?" in order.
    [[nodiscard]] bool openRecordset(const QString &query, const QVariantList &params = {});
    void closeRecordset();
    // Closes the recordset, then the database; false when a write action's
    // changes could not be committed.
    bool close();

    [[nodiscard]] bool holdsPair() const { return m_holds; }
    [[nodiscard]] db::Database &database();
    [[nodiscard]] db::Recordset &recordset();

private:
    DatabaseWay m_way;
    bool m_holds = false;
};

// Marks the pair held for work that writes the file through a connection
// of its own on another thread (the catalogue update): meanwhile every
// action fails its open, as while another action holds the pair. Takes the
// mark only while no action holds the pair.
class SharedPairHold final
{
public:
    SharedPairHold();
    ~SharedPairHold();
    SharedPairHold(const SharedPairHold &) = delete;
    SharedPairHold &operator=(const SharedPairHold &) = delete;

    [[nodiscard]] bool holds() const { return m_holds; }

private:
    bool m_holds = false;
};

// The start-up's look at the working catalogue before its first read: a
// file of an older build gets the present form at this first open for
// writing, and rows another tool stored get the keys of their names.
// Reports nothing: a file that cannot be written is read as it is.
void PrepareCatalogue();

// The station name as the station list reads it, for a query's field list
// or test: its start of ListedNameCharacters characters, which the list's
// indexes hold, so that a list read takes no more of a long name than that
// (a row shows less). Where the whole name counts it is read by itself
// (readStationRow).
[[nodiscard]] QString listedSenderName();
inline constexpr int ListedNameCharacters = db::NameKeyCharacters;

// The queries of the way to write.
inline constexpr char16_t StationRowQuery[] = u"SELECT * FROM liste WHERE nr = ?";
inline constexpr char16_t SettingsRowQuery[] = u"SELECT * FROM einstellungen";

// The way to write for one station row: edits the row of nr, sets the
// fields by name and stores it. False when the file, the row or a field
// could not be written; nothing is kept then.
[[nodiscard]] bool writeStationFields(qint16 nr, std::initializer_list<std::pair<QString, QVariant>> fields);

// One row of liste as stored, in the field order of StationRecord: each
// value as the file holds it (qlonglong, double, QString or QByteArray); a
// Null field, or one the file lacks, is a null QVariant. Each reader keeps
// its own rules for what a value becomes.
struct StoredStationRow {
    QVariant nr, SenderName, SenderUrl, Genre, Bitrate, Land, Ort, Sprache, beschreibung, standard, Counter,
        bewertung, zuletzt, Favorit, Absenkung, SenderLink, SenderBild, extra1, extra2, Extra3, Extra4, Extra5;
};

// The way to read for the row of nr. Nothing when the file or the query
// cannot be opened (also while another action holds the pair) or no row
// has that number.
[[nodiscard]] std::optional<StoredStationRow> readStationRow(qint16 nr);

// The station the user last chose.
extern StationRecord CurrentStation;

// Resets CurrentStation to its defaults and loads the listed row with that
// number into it. Reports nothing: on any failure the defaults stay, but
// while another action holds the pair CurrentStation is left as it was.
void ReadStationRecord(qint16 nr);

// Display form of a stored bit rate: "096" is shown as "96".
[[nodiscard]] QString bitrateForDisplay(const QString &stored);

// "yyyy.mm.dd hh:nn:ss" of now (or of the given local time).
[[nodiscard]] QString GetTimestampText();
[[nodiscard]] QString GetTimestampText(const QDateTime &localTime);

// A stored zuletzt as "dd.mm.yyyy hh:nn:ss".
[[nodiscard]] QString FormatLastPlayed(const QString &stored);

} // namespace tonvista
