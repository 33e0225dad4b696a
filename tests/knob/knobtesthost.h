#pragma once

// A minimal control host for tests that link only the knob library.

#include "knob/knob.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <optional>

class MapBag final : public Rundial::PropertyBag
{
public:
    explicit MapBag(QVariantMap values = {}) : m_values(std::move(values)) {}

    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const override
    {
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return defaultValue;
    }

    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue) override
    {
        m_values.remove(name);
        if (value != defaultValue)
            m_values.insert(name, value);
    }

    QVariantMap m_values;
};

class TestSite final : public Rundial::ControlSite
{
public:
    bool AmbientUserMode() const override { return userMode; }
    std::optional<OLE_COLOR> ContainerBackColor() const override { return container; }
    void PropertyChanged(const QString &name) override { changed.append(name); }
    void RaiseEvent(qint32 dispId) override { events.append(dispId); }

    bool userMode = true;
    std::optional<OLE_COLOR> container;
    QStringList changed;
    QList<qint32> events;
};

// The bounding box of the pointer dot: pixels brighter than mid grey closer
// than `inside` pixels to the centre of a knob with a black disc and a light
// dot (default: just inside a black rim; a light rim needs one pixel more).
inline QRect dotBox(const QImage &image, QPoint origin, int side, int inside = 3)
{
    const int c = side / 2;
    QRect box;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int dx = x - c;
            const int dy = y - c;
            if (dx * dx + dy * dy >= (c - inside) * (c - inside))
                continue;
            if (qGray(image.pixel(origin + QPoint(x, y))) > 100)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
