#pragma once

// The rows of the station list ListView1: one StationListRow per listed
// station, columns in the list's order, the rating pictures of ImageList1.

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QString>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tonvista {

namespace db {
class Recordset;
}

struct StationListRow {
    QString senderUrl;    // item text
    QString senderName;   // sub-item 1
    QString nr;           // sub-item 2, the link to the row of liste
    QString bitrate;      // sub-item 3, as stored ("096")
    QString land;         // sub-item 4
    QString genre;        // sub-item 5
    QString favorit;      // sub-item 6, FavoritTrueText or FavoritFalseText
    QString beschreibung; // sub-item 7
    int picture = 1;      // number of the rating picture in ImageList1, 1 to 6
    int number = 0;       // nr taken as a number
};

// The words of sub-item 6; favoritFromListText reads them back.
inline constexpr char16_t FavoritTrueText[] = u"Wahr";
inline constexpr char16_t FavoritFalseText[] = u"Falsch";
[[nodiscard]] bool favoritFromListText(QStringView text);

// The number value of a text as the list reads its sub-items: the leading
// number, 0 when the text starts with none.
[[nodiscard]] double leadingNumber(QStringView text);

// Six pictures of 50 x 10 pixels: picture k (1 to 6) shows k - 1 red stars
// of five, the others grey.
class RatingPictures final
{
public:
    RatingPictures();
    [[nodiscard]] QPixmap picture(int k) const; // null outside 1 to 6
    [[nodiscard]] static QSize size() { return {50, 10}; }
    [[nodiscard]] static QImage draw(int redStars);

private:
    QList<QPixmap> m_pictures;
};

class StationListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { UrlColumn, NameColumn, NrColumn, BitrateColumn, LandColumn, GenreColumn, FavoritColumn,
                  BeschreibungColumn, ColumnCount };

    explicit StationListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The texts of a row stored as UTF-8 in one buffer: a full list is
    // tens of thousands of rows, and eight strings of their own per row
    // would cost more to make and free than reading them from the file.
    struct StoredRow {
        std::array<quint32, ColumnCount + 1> bounds{}; // column c is [bounds[c], bounds[c + 1])
        int picture = 1;
        int number = 0;
    };
    struct Storage {
        std::string text;
        std::vector<StoredRow> rows;
        void append(const StationListRow &row);
    };

    void clear();
    // The buffers of the rows the last clear() removed, emptied: a fill
    // that starts from them writes into memory already in use instead of
    // fresh memory page by page.
    [[nodiscard]] Storage takeSpareStorage() { return std::exchange(m_spare, {}); }
    void appendRows(std::vector<StationListRow> rows);
    void appendRows(Storage &&rows);
    // Replaces the name and rating picture shown in one row.
    void setRowNameAndRating(int row, const QString &senderUrl, const QString &senderName, int bewertung);
    [[nodiscard]] StationListRow row(int row) const;
    [[nodiscard]] QString text(int row, int column) const;
    // The text as the list shows it, cut as shownText() cuts; reads only
    // the stored bytes it may show.
    [[nodiscard]] QString shownText(int row, int column) const;
    // The station number of a row, 0 outside the rows.
    [[nodiscard]] int stationNumber(int row) const;
    // First row whose station number equals nr, or -1.
    [[nodiscard]] int findStation(int nr) const;

    [[nodiscard]] const RatingPictures &pictures() const { return m_pictures; }

private:
    Storage m_storage;
    Storage m_spare;
    RatingPictures m_pictures;
};

// The row fill for one result row of a query on liste. Rows collect here and
// reach the model in one step when the fill ends or is destroyed, so that a
// failed fill keeps the rows added before it.
class StationListFill final
{
public:
    explicit StationListFill(StationListModel &model);
    // A fill without a model, for a read off the window thread: take() hands
    // its rows to the model's thread.
    StationListFill();
    ~StationListFill();
    StationListFill(const StationListFill &) = delete;
    StationListFill &operator=(const StationListFill &) = delete;

    // Adds the recordset's current row when it has a stream address. A Null
    // field shows as its empty value ("", not a favourite, rating 0). False
    // when bewertung, Bitrate, Land, Genre or Favorit is missing or cannot
    // be read as text (a blob).
    [[nodiscard]] bool addRow(const db::Recordset &rs);
    void finish();
    // The rows added so far, taken out of the fill.
    [[nodiscard]] StationListModel::Storage take() { return std::exchange(m_rows, {}); }

private:
    StationListModel *m_model = nullptr;
    StationListModel::Storage m_rows;
    bool m_resolved = false;
    int m_url = -1, m_name = -1, m_nr = -1, m_bitrate = -1, m_land = -1, m_genre = -1, m_favorit = -1,
        m_beschreibung = -1, m_bewertung = -1;
};

} // namespace tonvista
