#pragma once

// The program's side of the knob control: loads the Rundial library from the
// program folder through its entry points and places knobs on a window with
// the properties stored in the window's definition.

#include "knob/knob.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

namespace tonvista {

// A window definition's stored values of one control, names in any case.
// Values may be numbers or their text; "&H..." texts are hexadecimal.
class StoredPropertyBag final : public Rundial::PropertyBag
{
public:
    explicit StoredPropertyBag(QVariantMap values = {});

    [[nodiscard]] QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const override;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue) override;

    [[nodiscard]] const QVariantMap &values() const { return m_values; }

private:
    QVariantMap::const_iterator find(const QString &name) const;

    QVariantMap m_values;
};

// The host's side of one placed knob; a child of the knob it serves.
class KnobSite final : public QObject, public Rundial::ControlSite
{
    Q_OBJECT

public:
    explicit KnobSite(QWidget *container);

    [[nodiscard]] bool AmbientUserMode() const override;
    [[nodiscard]] std::optional<OLE_COLOR> ContainerBackColor() const override;
    void PropertyChanged(const QString &name) override;
    void RaiseEvent(qint32 dispId) override;

    // Stored properties changed since the knob was placed (the window would
    // have to be saved again).
    [[nodiscard]] const QStringList &changedProperties() const { return m_changed; }

    // The site of a knob placed by KnobHost, or nullptr.
    [[nodiscard]] static KnobSite *of(const Knob *knob);

Q_SIGNALS:
    // The knob was turned; read its Value().
    void Scroll();
    void propertyChanged(const QString &name);

private:
    QPointer<QWidget> m_container;
    QStringList m_changed;
};

class KnobHost final
{
public:
    static constexpr char LibraryFileName[] = "libRundial.so.1";

    // Looks for the library in `libraryFolder`; empty means the program's folder.
    explicit KnobHost(QString libraryFolder = {});
    ~KnobHost();
    KnobHost(const KnobHost &) = delete;
    KnobHost &operator=(const KnobHost &) = delete;

    // Loads the library once; false (and errorString()) when it cannot.
    [[nodiscard]] bool load();
    [[nodiscard]] QString errorString() const { return m_error; }

    // A knob named `name`, a child of `parent` at `placePixels`, restored
    // from `storedProperties` (the window definition's values; bag names
    // in any case; numbers or text as the definition holds them, colours
    // also as "&H404040"). nullptr when the library cannot be loaded.
    [[nodiscard]] Knob *createKnob(QWidget *parent, const QString &name, const QRect &placePixels,
                                   const QVariantMap &storedProperties);

    // The values a window definition stores for `knob`: those that differ
    // from their defaults.
    [[nodiscard]] static QVariantMap saveProperties(const Knob *knob);

    // Entry points of the loaded library, for hosts that register it or ask
    // whether it may be unloaded; nullptr before load().
    [[nodiscard]] PFN_DllRegisterServer registerServer() const { return m_register; }
    [[nodiscard]] PFN_DllUnregisterServer unregisterServer() const { return m_unregister; }
    [[nodiscard]] PFN_DllCanUnloadNow canUnloadNow() const { return m_canUnload; }

private:
    QString m_folder;
    QString m_error;
    void *m_library = nullptr;
    PFN_DllRegisterServer m_register = nullptr;
    PFN_DllUnregisterServer m_unregister = nullptr;
    PFN_DllGetClassObject m_getClassObject = nullptr;
    PFN_DllCanUnloadNow m_canUnload = nullptr;
    KnobClassFactory *m_factory = nullptr;
};

} // namespace tonvista
