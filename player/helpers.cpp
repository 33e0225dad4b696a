#include "player/helpers.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tonvista {

bool IsFormLoaded(const QString &name)
{
    // Every window of the program has a name; unnamed ones (popups, tool tips) are none of them.
    if (name.isEmpty())
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

// ASCII only: a Unicode lower-casing would let the Kelvin sign pass as "k".
bool isAddressCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'-' || u == u'.';
}

bool isValidAddressPart(QStringView part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (!isAddressCharacter(c))
            return false;
    }
    return !part.startsWith(u'.') && !part.endsWith(u'.');
}

} // namespace

bool IsValidEmailAddress(const QString &address)
{
    if (address.count(u'@') != 1)
        return false;
    const qsizetype at = address.indexOf(u'@');
    const QStringView local = QStringView(address).left(at);
    const QStringView domain = QStringView(address).mid(at + 1);
    if (!isValidAddressPart(local) || !isValidAddressPart(domain))
        return false;
    const qsizetype lastDot = domain.lastIndexOf(u'.');
    if (lastDot < 0)
        return false;
    const qsizetype lastPartLength = domain.size() - lastDot - 1;
    if (lastPartLength < 2 || lastPartLength > 3)
        return false;
    return !address.contains(u".."_s);
}

} // namespace tonvista
