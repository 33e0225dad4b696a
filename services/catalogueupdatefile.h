#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tonvista {

// One station of the catalogue update file: the row it edits and the nine
// texts it gets.
struct CatalogueStationLine
{
    qint16 nr = 0;
    QString SenderName;
    QString SenderUrl;
    QString Genre;
    QString Land;
    QString Ort;
    QString Sprache;
    QString Bitrate; // one or two digits are padded to three ("96" -> "096")
    QString SenderLink;
    QString SenderBild;
};

// The catalogue update file, "/listupdate.txt" of the product web site:
// Latin-1 text, LF lines (a CR before an LF belongs to the line), fields
// separated by "²". Piece 0 is the header (revision, date), pieces 1 to n-2
// are station lines; pieces n-1 and n are never read, so the file's last
// line carries no station when the file ends with an LF.
class CatalogueUpdateFile final
{
public:
    static constexpr char16_t FieldSeparator = u'\u00B2';
    static constexpr int StationFields = 10;

    // Nothing when the text is no update file: fewer than three pieces, or
    // a header without a field separator (an error page of the site).
    [[nodiscard]] static std::optional<CatalogueUpdateFile> read(QString text);

    // Header field 0 trimmed of spaces, and field 1 as it stands.
    [[nodiscard]] const QString &revision() const { return m_revision; }
    [[nodiscard]] const QString &date() const { return m_date; }

    // n-2: the station lines, counted in the progress text whether they
    // carry a station or not.
    [[nodiscard]] qsizetype lineCount() const;
    // Station line i, 1 to lineCount(). Nothing for a line that names no
    // row: empty, fewer than ten fields, or a field 0 that is not a whole
    // number from -32768 to 32767 (an optional "-", then digits).
    [[nodiscard]] std::optional<CatalogueStationLine> stationLine(qsizetype i) const;

private:
    [[nodiscard]] QStringView piece(qsizetype i) const;

    QString m_text;
    std::vector<qsizetype> m_lineFeeds; // positions of every LF
    QString m_revision;
    QString m_date;
};

// A text without the spaces (only U+0020) at both ends.
[[nodiscard]] QStringView trimSpaces(QStringView text);

} // namespace tonvista
