#include "player/stationlistmodel.h"

#include "engine/database.h"
#include "engine/showntext.h"
#include "platform/db/database.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// A list read takes the start of each name: enough for the cut a row
// shows, and the character after it that tells where the cut goes.
static_assert(ShownTextLimit + 2 <= ListedNameCharacters);

// The words of sub-item 6, as the row buffer holds them.
constexpr const char *FavoritTrueUtf8 = "Wahr";
constexpr const char *FavoritFalseUtf8 = "Falsch";

QString favoritWord(bool on)
{
    return QString::fromUtf16(on ? FavoritTrueText : FavoritFalseText);
}

// Favorit as the row fill shows it; nullopt for Null or a blob.
std::optional<QString> favoritText(const db::Recordset &rs, int index)
{
    const auto value = rs.value(index);
    if (value && value->typeId() == QMetaType::Double)
        return favoritWord(value->toDouble() != 0.0);
    return rs.textOf(index);
}

// Picture k for rating r is r + 1; ratings beyond 0 to 5 get no picture.
int pictureFor(double rating)
{
    return int(std::clamp(std::nearbyint(rating), -1.0, 6.0)) + 1;
}

} // namespace

bool favoritFromListText(QStringView text)
{
    if (text.compare(QStringView(FavoritTrueText), Qt::CaseInsensitive) == 0
        || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    return leadingNumber(text) != 0.0;
}

double leadingNumber(QStringView text)
{
    // The leading number after blanks: sign, digits, one decimal point.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool point = false;
    while (i < text.size() && (text[i].isDigit() || (text[i] == u'.' && !point))) {
        if (text[i] == u'.')
            point = true;
        ++i;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

RatingPictures::RatingPictures()
{
    for (int k = 1; k <= 6; ++k)
        m_pictures.append(QPixmap::fromImage(draw(k - 1)));
}

QPixmap RatingPictures::picture(int k) const
{
    return (k >= 1 && k <= 6) ? m_pictures.at(k - 1) : QPixmap();
}

QImage RatingPictures::draw(int redStars)
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? 4.8 : 2.0;
        const double angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF p(5.0 + radius * std::cos(angle), 5.3 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closeSubpath();
    for (int s = 0; s < 5; ++s) {
        painter.setBrush(s < redStars ? QColor(0xE0, 0x10, 0x10) : QColor(0x90, 0x90, 0x90));
        painter.drawPath(star.translated(10.0 * s, 0));
    }
    return image;
}

StationListModel::StationListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int StationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_storage.rows.size());
}

int StationListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return shownText(index.row(), index.column());
    // The list's tooltip is the name of the station under the mouse.
    if (role == Qt::ToolTipRole)
        return plainToolTip(shownText(index.row(), NameColumn));
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        const QPixmap picture = m_pictures.picture(m_storage.rows[std::size_t(index.row())].picture);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    return {};
}

QVariant StationListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t *const titles[ColumnCount] = {u"senderurl", u"sendername", u"Nr",    u"bitrate",
                                                        u"land",      u"genre",      u"favorit", u"beschreibung"};
    return (section >= 0 && section < ColumnCount) ? QString::fromUtf16(titles[section]) : QVariant();
}

QString StationListModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    const auto &bounds = m_storage.rows[std::size_t(row)].bounds;
    return QString::fromUtf8(m_storage.text.data() + bounds[std::size_t(column)],
                             qsizetype(bounds[std::size_t(column) + 1] - bounds[std::size_t(column)]));
}

QString StationListModel::shownText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    const auto &bounds = m_storage.rows[std::size_t(row)].bounds;
    const char *begin = m_storage.text.data() + bounds[std::size_t(column)];
    const auto length = qsizetype(bounds[std::size_t(column) + 1] - bounds[std::size_t(column)]);
    // A UTF-16 unit takes at most 3 bytes: these bytes hold more units than
    // are shown, so the cut is made as for the whole text.
    constexpr qsizetype Enough = (ShownTextLimit + 3) * 3;
    return tonvista::shownText(QString::fromUtf8(begin, std::min(length, Enough)));
}

StationListRow StationListModel::row(int row) const
{
    StationListRow r;
    if (row < 0 || row >= rowCount())
        return r;
    r.senderUrl = text(row, UrlColumn);
    r.senderName = text(row, NameColumn);
    r.nr = text(row, NrColumn);
    r.bitrate = text(row, BitrateColumn);
    r.land = text(row, LandColumn);
    r.genre = text(row, GenreColumn);
    r.favorit = text(row, FavoritColumn);
    r.beschreibung = text(row, BeschreibungColumn);
    r.picture = m_storage.rows[std::size_t(row)].picture;
    r.number = m_storage.rows[std::size_t(row)].number;
    return r;
}

void StationListModel::Storage::append(const StationListRow &row)
{
    StoredRow stored;
    stored.picture = row.picture;
    stored.number = row.number;
    const QString *fields[ColumnCount] = {&row.senderUrl, &row.senderName, &row.nr,      &row.bitrate,
                                          &row.land,      &row.genre,      &row.favorit, &row.beschreibung};
    for (std::size_t c = 0; c < ColumnCount; ++c) {
        stored.bounds[c] = quint32(text.size());
        const QByteArray utf8 = fields[c]->toUtf8();
        text.append(utf8.constData(), std::size_t(utf8.size()));
    }
    stored.bounds[ColumnCount] = quint32(text.size());
    rows.push_back(stored);
}

void StationListModel::clear()
{
    if (m_storage.rows.empty())
        return;
    beginResetModel();
    m_spare = std::exchange(m_storage, {});
    m_spare.text.clear();
    m_spare.rows.clear();
    endResetModel();
}

void StationListModel::appendRows(std::vector<StationListRow> rows)
{
    Storage storage;
    for (const StationListRow &row : rows)
        storage.append(row);
    appendRows(std::move(storage));
}

void StationListModel::appendRows(Storage &&rows)
{
    if (rows.rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(rows.rows.size()) - 1);
    if (m_storage.rows.empty()) {
        m_storage = std::move(rows);
    } else {
        const auto shift = quint32(m_storage.text.size());
        m_storage.text += rows.text;
        for (StoredRow &row : rows.rows) {
            for (quint32 &bound : row.bounds)
                bound += shift;
            m_storage.rows.push_back(row);
        }
    }
    endInsertRows();
}

void StationListModel::setRowNameAndRating(int row, const QString &senderUrl, const QString &senderName,
                                           int bewertung)
{
    if (row < 0 || row >= rowCount())
        return;
    // The new texts go to the end of the buffer; the old ones stay unused
    // until the next reload replaces the whole list.
    StationListRow r = this->row(row);
    r.senderUrl = senderUrl;
    r.senderName = senderName;
    r.picture = bewertung + 1;
    m_storage.append(r);
    m_storage.rows[std::size_t(row)] = m_storage.rows.back();
    m_storage.rows.pop_back();
    Q_EMIT dataChanged(index(row, UrlColumn), index(row, NameColumn));
}

int StationListModel::stationNumber(int row) const
{
    return row >= 0 && row < rowCount() ? m_storage.rows[std::size_t(row)].number : 0;
}

int StationListModel::findStation(int nr) const
{
    for (std::size_t i = 0; i < m_storage.rows.size(); ++i) {
        if (m_storage.rows[i].number == nr)
            return int(i);
    }
    return -1;
}

StationListFill::StationListFill(StationListModel &model)
    : m_model(&model)
    , m_rows(model.takeSpareStorage())
{
}

StationListFill::StationListFill() = default;

StationListFill::~StationListFill()
{
    finish();
}

bool StationListFill::addRow(const db::Recordset &rs)
{
    if (!m_resolved) {
        m_url = rs.fieldIndex(u"senderurl");
        m_name = rs.fieldIndex(u"sendername");
        m_nr = rs.fieldIndex(u"nr");
        m_bitrate = rs.fieldIndex(u"bitrate");
        m_land = rs.fieldIndex(u"land");
        m_genre = rs.fieldIndex(u"genre");
        m_favorit = rs.fieldIndex(u"favorit");
        m_beschreibung = rs.fieldIndex(u"beschreibung");
        m_bewertung = rs.fieldIndex(u"bewertung");
        m_resolved = true;
    }
    // The row's texts go straight into the buffer; a row that turns out
    // not to be listed, or to fail, is cut off again.
    std::string &text = m_rows.text;
    const std::size_t start = text.size();
    StationListModel::StoredRow row;
    // Null, as tools store it for a column they leave out, is the empty text.
    auto field = [&](int column, int index) {
        row.bounds[std::size_t(column)] = quint32(text.size());
        return rs.appendUtf8Of(index, text) || rs.isNull(index);
    };
    auto fail = [&] {
        text.resize(start);
        return false;
    };
    if (!field(StationListModel::UrlColumn, m_url) || text.size() == start) {
        text.resize(start);
        return true; // no stream address: not listed
    }
    (void)field(StationListModel::NameColumn, m_name);
    row.bounds[StationListModel::NrColumn] = quint32(text.size());
    if (const auto stored = rs.integerOf(m_nr)) {
        row.number = int(*stored); // nr is a 16-bit key
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, *stored).ptr);
    } else if (field(StationListModel::NrColumn, m_nr)) {
        const quint32 begin = row.bounds[StationListModel::NrColumn];
        row.number = int(leadingNumber(QString::fromUtf8(text.data() + begin, qsizetype(text.size() - begin))));
    } else {
        return fail();
    }
    if (!field(StationListModel::BitrateColumn, m_bitrate) || !field(StationListModel::LandColumn, m_land)
        || !field(StationListModel::GenreColumn, m_genre))
        return fail();
    row.bounds[StationListModel::FavoritColumn] = quint32(text.size());
    if (const auto flag = rs.integerOf(m_favorit)) {
        text += *flag != 0 ? FavoritTrueUtf8 : FavoritFalseUtf8;
    } else if (const auto favorit = favoritText(rs, m_favorit)) {
        const QByteArray utf8 = favorit->toUtf8();
        text.append(utf8.constData(), std::size_t(utf8.size()));
    } else if (rs.isNull(m_favorit)) {
        text += FavoritFalseUtf8;
    } else {
        return fail();
    }
    (void)field(StationListModel::BeschreibungColumn, m_beschreibung);
    row.bounds[StationListModel::ColumnCount] = quint32(text.size());
    if (const auto stored = rs.integerOf(m_bewertung)) {
        row.picture = pictureFor(double(*stored));
    } else if (const auto rating = rs.textOf(m_bewertung)) {
        row.picture = pictureFor(leadingNumber(*rating));
    } else if (rs.isNull(m_bewertung)) {
        row.picture = pictureFor(0);
    } else {
        return fail();
    }
    m_rows.rows.push_back(row);
    return true;
}

void StationListFill::finish()
{
    if (m_model && !m_rows.rows.empty())
        m_model->appendRows(std::exchange(m_rows, {}));
    m_rows.text.clear();
}

} // namespace tonvista
