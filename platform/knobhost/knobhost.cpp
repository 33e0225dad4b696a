#include "platform/knobhost/knobhost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QWidget>

#include <dlfcn.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace tonvista {

StoredPropertyBag::StoredPropertyBag(QVariantMap values)
    : m_values(std::move(values))
{
}

QVariantMap::const_iterator StoredPropertyBag::find(const QString &name) const
{
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it;
    }
    return m_values.cend();
}

QVariant StoredPropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    const auto it = find(name);
    if (it == m_values.cend())
        return defaultValue;
    // Window definitions write colours as hexadecimal text: "&H404040" or
    // "&H8000000F&".
    if (it.value().typeId() == QMetaType::QString) {
        QStringView text = it.value().toString();
        if (text.startsWith(u"&H", Qt::CaseInsensitive)) {
            text = text.mid(2);
            if (text.endsWith(u'&'))
                text.chop(1);
            bool ok = false;
            const qulonglong number = text.toULongLong(&ok, 16);
            return ok && number <= 0xFFFFFFFFu ? QVariant(qlonglong(number)) : it.value();
        }
    }
    return it.value();
}

void StoredPropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    for (auto it = find(name); it != m_values.cend(); it = find(name))
        m_values.erase(it);
    if (value != defaultValue)
        m_values.insert(name, value);
}

KnobSite::KnobSite(QWidget *container)
    : m_container(container)
{
}

bool KnobSite::AmbientUserMode() const
{
    return true;
}

std::optional<OLE_COLOR> KnobSite::ContainerBackColor() const
{
    if (!m_container)
        return std::nullopt;
    const QColor colour = m_container->palette().color(m_container->backgroundRole());
    return OLE_COLOR(colour.red()) | (OLE_COLOR(colour.green()) << 8) | (OLE_COLOR(colour.blue()) << 16);
}

void KnobSite::PropertyChanged(const QString &name)
{
    if (!m_changed.contains(name, Qt::CaseInsensitive))
        m_changed.append(name);
    Q_EMIT propertyChanged(name);
}

void KnobSite::RaiseEvent(qint32 dispId)
{
    if (dispId == Rundial::DispId::Scroll)
        Q_EMIT Scroll();
}

KnobSite *KnobSite::of(const Knob *knob)
{
    return knob ? knob->findChild<KnobSite *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

KnobHost::KnobHost(QString libraryFolder)
    : m_folder(std::move(libraryFolder))
{
}

KnobHost::~KnobHost()
{
    // Knobs usually outlive the host object (their window deletes them
    // after its members); their code must stay loaded until they are gone.
    if (m_library && m_canUnload && m_canUnload() == Rundial::S_OK)
        dlclose(m_library);
}

bool KnobHost::load()
{
    if (m_factory)
        return true;
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    const QString path = QDir(folder).filePath(QLatin1StringView(LibraryFileName));
    const auto fail = [this, &path](const QString &why) {
        m_error = u"Die Bibliothek der Drehregler \"%1\" kann nicht geladen werden: %2"_s.arg(QDir::toNativeSeparators(path), why);
        return false;
    };

    if (!m_library) {
        m_library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            return fail(QString::fromLocal8Bit(dlerror()));
    }
    const auto symbol = [this](const char *name) { return dlsym(m_library, name); };
    m_register = reinterpret_cast<PFN_DllRegisterServer>(symbol("DllRegisterServer"));
    m_unregister = reinterpret_cast<PFN_DllUnregisterServer>(symbol("DllUnregisterServer"));
    m_getClassObject = reinterpret_cast<PFN_DllGetClassObject>(symbol("DllGetClassObject"));
    m_canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(symbol("DllCanUnloadNow"));
    if (!m_register || !m_unregister || !m_getClassObject || !m_canUnload)
        return fail(u"Einstiegspunkte fehlen"_s);

    void *object = nullptr;
    const qint32 hr = m_getClassObject(Rundial::CLSID_Knob, Rundial::IID_IClassFactory, &object);
    if (hr != Rundial::S_OK || !object)
        return fail(u"Klasse \"%1\" nicht verfügbar (0x%2)"_s.arg(QLatin1StringView(Rundial::ProgId)).arg(quint32(hr), 8, 16, QChar(u'0')));
    m_factory = static_cast<KnobClassFactory *>(object);
    m_error.clear();
    return true;
}

Knob *KnobHost::createKnob(QWidget *parent, const QString &name, const QRect &placePixels,
                           const QVariantMap &storedProperties)
{
    if (!load())
        return nullptr;
    auto site = std::make_unique<KnobSite>(parent);
    Knob *knob = nullptr;
    if (m_factory->CreateInstance(parent, site.get(), &knob) != Rundial::S_OK || !knob) {
        m_error = u"Der Drehregler \"%1\" kann nicht angelegt werden."_s.arg(name);
        return nullptr;
    }
    site.release()->setParent(knob);
    knob->setObjectName(name);
    knob->UserControl_ReadProperties(StoredPropertyBag(storedProperties));
    knob->setGeometry(placePixels);
    if (parent)
        knob->show();
    return knob;
}

QVariantMap KnobHost::saveProperties(const Knob *knob)
{
    StoredPropertyBag bag;
    if (knob)
        knob->UserControl_WriteProperties(bag);
    return bag.values();
}

} // namespace tonvista
