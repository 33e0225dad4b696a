#include "player/stationlistmodel.h"

#include "platform/db/database.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

// A stored value as the row fill shows it; nullopt for Null.
std::optional<QString> asText(const db::Recordset &rs, int index)
{
    const auto value = rs.value(index);
    if (!value || !value->isValid())
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::LongLong:
        return QString::number(value->toLongLong());
    case QMetaType::Double:
        return QString::number(value->toDouble());
    case QMetaType::QString:
        return value->toString();
    default:
        return std::nullopt;
    }
}

QString favoritText(const db::Recordset &rs, int index, bool *ok)
{
    const auto value = rs.value(index);
    *ok = value && value->isValid();
    if (!*ok)
        return {};
    if (value->typeId() == QMetaType::LongLong || value->typeId() == QMetaType::Double)
        return QString::fromUtf16(value->toDouble() != 0.0 ? FavoritTrueText : FavoritFalseText);
    const auto text = asText(rs, index);
    *ok = bool(text);
    return text.value_or(QString());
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
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StationListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const StationListRow &r = m_rows[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case UrlColumn: return r.senderUrl;
        case NameColumn: return r.senderName;
        case NrColumn: return r.nr;
        case BitrateColumn: return r.bitrate;
        case LandColumn: return r.land;
        case GenreColumn: return r.genre;
        case FavoritColumn: return r.favorit;
        case BeschreibungColumn: return r.beschreibung;
        default: return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn) {
        const QPixmap picture = m_pictures.picture(r.picture);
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

void StationListModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void StationListModel::appendRows(std::vector<StationListRow> rows)
{
    if (rows.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    if (m_rows.empty())
        m_rows = std::move(rows);
    else
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void StationListModel::setRowNameAndRating(int row, const QString &senderUrl, const QString &senderName,
                                           int bewertung)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    StationListRow &r = m_rows[std::size_t(row)];
    r.senderUrl = senderUrl;
    r.senderName = senderName;
    r.picture = bewertung + 1;
    Q_EMIT dataChanged(index(row, UrlColumn), index(row, NameColumn));
}

int StationListModel::findStation(int nr) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].number == nr)
            return int(i);
    }
    return -1;
}

StationListFill::StationListFill(StationListModel &model)
    : m_model(model)
{
}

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
    const auto url = asText(rs, m_url);
    if (!url || url->isEmpty())
        return true;

    StationListRow row;
    row.senderUrl = *url;
    row.senderName = asText(rs, m_name).value_or(QString());
    const auto bewertung = asText(rs, m_bewertung);
    const auto nr = asText(rs, m_nr);
    const auto bitrate = asText(rs, m_bitrate);
    const auto land = asText(rs, m_land);
    const auto genre = asText(rs, m_genre);
    bool favoritOk = false;
    row.favorit = favoritText(rs, m_favorit, &favoritOk);
    if (!bewertung || !nr || !bitrate || !land || !genre || !favoritOk)
        return false;
    row.picture = int(std::nearbyint(leadingNumber(*bewertung))) + 1;
    row.nr = *nr;
    row.number = int(leadingNumber(*nr));
    row.bitrate = *bitrate;
    row.land = *land;
    row.genre = *genre;
    row.beschreibung = asText(rs, m_beschreibung).value_or(QString());
    m_rows.push_back(std::move(row));
    return true;
}

void StationListFill::finish()
{
    if (!m_rows.empty())
        m_model.appendRows(std::exchange(m_rows, {}));
}

} // namespace tonvista
