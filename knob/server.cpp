#include "knob/server.h"

#include "knob/knob.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

#include <atomic>
#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> liveInstances{0};
std::atomic<int> serverLocks{0};

class Factory final : public KnobClassFactory
{
public:
    qint32 CreateInstance(QWidget *parent, Rundial::ControlSite *site, Knob **knob) override
    {
        if (!knob)
            return Rundial::E_POINTER;
        *knob = new Knob(parent, site); // owned by `parent`, or by the caller without one
        return Rundial::S_OK;
    }

    qint32 LockServer(bool lock) override
    {
        Rundial::Server::lock(lock);
        return Rundial::S_OK;
    }
};

Factory &factory()
{
    static Factory instance;
    return instance;
}

// The per-user component registry: one group per program identifier.
QString registryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/componentregistry/components.ini"_s;
}

QString libraryPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

bool sameId(const char *a, const char *b)
{
    return a && QByteArray(a).compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace Rundial::Server {

void instanceCreated()
{
    ++liveInstances;
}

void instanceDestroyed()
{
    --liveInstances;
}

void lock(bool on)
{
    if (on)
        ++serverLocks;
    else if (serverLocks > 0)
        --serverLocks;
}

bool canUnload()
{
    return liveInstances.load() == 0 && serverLocks.load() == 0;
}

} // namespace Rundial::Server

extern "C" {

qint32 DllRegisterServer(void)
{
    const QString library = libraryPath();
    if (library.isEmpty())
        return Rundial::SELFREG_E_CLASS;
    const QString file = registryFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return Rundial::SELFREG_E_CLASS;
    QSettings registry(file, QSettings::IniFormat);
    registry.beginGroup(QLatin1StringView(Rundial::ProgId));
    registry.setValue(u"CLSID"_s, QLatin1StringView(Rundial::CLSID_Knob));
    registry.setValue(u"TypeLib"_s, QLatin1StringView(Rundial::LIBID_Rundial));
    registry.setValue(u"Version"_s, u"%1.%2"_s.arg(Rundial::VersionMajor).arg(Rundial::VersionMinor));
    registry.setValue(u"Library"_s, library);
    registry.setValue(u"Control"_s, true);
    registry.endGroup();
    registry.sync();
    return registry.status() == QSettings::NoError ? Rundial::S_OK : Rundial::SELFREG_E_CLASS;
}

qint32 DllUnregisterServer(void)
{
    QSettings registry(registryFile(), QSettings::IniFormat);
    registry.remove(QLatin1StringView(Rundial::ProgId));
    registry.sync();
    return registry.status() == QSettings::NoError ? Rundial::S_OK : Rundial::SELFREG_E_CLASS;
}

qint32 DllGetClassObject(const char *rclsid, const char *riid, void **ppv)
{
    if (!ppv)
        return Rundial::E_POINTER;
    *ppv = nullptr;
    if (!sameId(rclsid, Rundial::CLSID_Knob))
        return Rundial::CLASS_E_CLASSNOTAVAILABLE;
    if (!sameId(riid, Rundial::IID_IClassFactory))
        return Rundial::E_NOINTERFACE;
    *ppv = static_cast<KnobClassFactory *>(&factory());
    return Rundial::S_OK;
}

qint32 DllCanUnloadNow(void)
{
    return Rundial::Server::canUnload() ? Rundial::S_OK : Rundial::S_FALSE;
}

} // extern "C"
