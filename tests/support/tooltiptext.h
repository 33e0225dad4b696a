#pragma once

// A tooltip as the user reads it: Qt shows a tooltip that looks like markup
// as rich text, the others as they stand.

#include <QString>
#include <QTextDocument>

namespace tonvista::testsupport {

[[nodiscard]] inline QString toolTipAsShown(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace tonvista::testsupport
