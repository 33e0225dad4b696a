#include "platform/audio/icyheaders.h"

namespace tonvista::audio {

std::optional<int> icyBitRate(const QList<QByteArray> &headerLines)
{
    static const QByteArray Name = QByteArrayLiteral("icy-br:");
    for (const QByteArray &line : headerLines) {
        if (line.left(Name.size()).compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = line.mid(Name.size()).trimmed();
        qsizetype digits = 0;
        while (digits < value.size() && value.at(digits) >= '0' && value.at(digits) <= '9')
            ++digits;
        bool ok = false;
        const int kbps = value.left(digits).toInt(&ok);
        if (ok && kbps >= 8 && kbps <= 1000)
            return kbps;
    }
    return std::nullopt;
}

} // namespace tonvista::audio
