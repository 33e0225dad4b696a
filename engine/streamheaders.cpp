#include "engine/streamheaders.h"

#include "platform/audio/icyheaders.h"
#include "engine/ansitext.h"

using namespace Qt::StringLiterals;

namespace tonvista {

StreamHeaders StreamHeaders::fromBlock(const QByteArray &block)
{
    static const QString namePrefix = u"icy-name:"_s;
    static const QString bitRatePrefix = u"icy-br:"_s;
    static const QString genrePrefix = u"icy-genre:"_s;

    StreamHeaders headers;
    qsizetype start = 0;
    while (start < block.size()) {
        qsizetype end = block.indexOf('\0', start);
        if (end < 0)
            end = block.size();
        if (end == start)
            break; // the empty line ends the block
        const QByteArray raw = block.mid(start, end - start);
        headers.lines.append(raw);
        const QString line = AnsiPtrToString(raw);
        if (line.startsWith(namePrefix))
            headers.name = line.mid(namePrefix.size());
        else if (line.startsWith(bitRatePrefix))
            headers.bitRate = line.mid(bitRatePrefix.size());
        else if (line.startsWith(genrePrefix))
            headers.genre = line.mid(genrePrefix.size());
        start = end + 1;
    }
    headers.kbps = audio::icyBitRate(headers.lines);
    return headers;
}

} // namespace tonvista
