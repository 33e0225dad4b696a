#pragma once

// What a control of this library needs from the window that hosts it.
// Header-only on purpose: a host that loads the library at run time
// implements these without linking against it.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <optional>

// Colours as hosts store them: red in the low byte, then green, then blue.
// A value with the top bit set names a system colour by its index.
using OLE_COLOR = quint32;

namespace Rundial {

// Result codes of the control's members and entry points.
inline constexpr qint32 S_OK = 0;
inline constexpr qint32 S_FALSE = 1;
inline constexpr qint32 E_FAIL = qint32(0x80004005u);
inline constexpr qint32 E_POINTER = qint32(0x80004003u);
inline constexpr qint32 E_NOINTERFACE = qint32(0x80004002u);
inline constexpr qint32 E_INVALIDARG = qint32(0x80070057u);
inline constexpr qint32 CLASS_E_CLASSNOTAVAILABLE = qint32(0x80040111u);
inline constexpr qint32 SELFREG_E_CLASS = qint32(0x80040201u);
inline constexpr qint32 DISP_E_MEMBERNOTFOUND = qint32(0x80020003u);
inline constexpr qint32 DISP_E_TYPEMISMATCH = qint32(0x80020005u);
inline constexpr qint32 DISP_E_UNKNOWNNAME = qint32(0x80020006u);
inline constexpr qint32 DISP_E_BADPARAMCOUNT = qint32(0x8002000Eu);

inline constexpr OLE_COLOR SystemColorFlag = 0x80000000u;
inline constexpr OLE_COLOR ButtonFace = 0x8000000Fu;

// A saved window's stored values for one control.
class PropertyBag
{
public:
    virtual ~PropertyBag() = default;

    // The stored value of `name` (any case), or `defaultValue` when the bag
    // does not hold it.
    [[nodiscard]] virtual QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const = 0;
    // Stores `value` under `name`; a value equal to `defaultValue` is not kept.
    virtual void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue) = 0;

protected:
    PropertyBag() = default;
    PropertyBag(const PropertyBag &) = default;
    PropertyBag &operator=(const PropertyBag &) = default;
};

// The host's side of one placed control: ambient state, the container, the
// "changed" marks and the control's outgoing events.
class ControlSite
{
public:
    virtual ~ControlSite() = default;

    // True at run time, false while a designer edits the window.
    [[nodiscard]] virtual bool AmbientUserMode() const = 0;
    // BackColor of the container the control sits on, if it has one.
    [[nodiscard]] virtual std::optional<OLE_COLOR> ContainerBackColor() const = 0;
    // The control's stored property `name` changed; the host saves its window.
    virtual void PropertyChanged(const QString &name) = 0;
    // The control raised the event with this dispatch identifier.
    virtual void RaiseEvent(qint32 dispId) = 0;

protected:
    ControlSite() = default;
    ControlSite(const ControlSite &) = default;
    ControlSite &operator=(const ControlSite &) = default;
};

} // namespace Rundial
