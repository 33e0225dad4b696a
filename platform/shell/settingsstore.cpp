#include "platform/shell/settingsstore.h"

#include <QSettings>

namespace tonvista::shell {

namespace {
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QLatin1String(ApplicationName), QLatin1String(ApplicationName));
}

QString fullKey(const QString &section, const QString &key)
{
    return section + u'/' + key;
}
} // namespace

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    const QVariant v = store().value(fullKey(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void SaveSetting(const QString &section, const QString &key, const QString &value)
{
    QSettings s = store();
    s.setValue(fullKey(section, key), value);
    s.sync();
}

bool HasSetting(const QString &section, const QString &key)
{
    return store().contains(fullKey(section, key));
}

} // namespace tonvista::shell
