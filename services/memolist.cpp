/*
 * Entries are plain texts of a timestamp, " # " and a title, kept in the table merkzettel.
 * AddMemoEntry, LoadMemoList and WriteMemoList each open their own DatabaseAction. The mailing
 * builds a form body and POSTs it, either blocking through SendMemoList or via MemoMailing.
 * MemoMailing runs the post on a worker thread and reports back through a queued call to the
 * object's own thread.
 */
#include "services/memolist.h"

#include "platform/net/httpget.h"
#include "engine/database.h"
#include "player/paths.h"
#include "services/servicesettings.h"
#include "services/urlutility.h"

using namespace Qt::StringLiterals;

namespace tonvista {
namespace {

const auto EntrySeparator = u" # "_s;
// A trimmed text of 3 characters is refused, and one of 4 is accepted.
constexpr qsizetype ShortestTitle = 4;

} // namespace

QString MemoEntryFor(const QDateTime &at, const QString &title)
{
    // The timestamp contains no " # ", so the title always starts after the first separator.
    return at.toString(u"dd.MM.yyyy HH:mm:ss"_s) + EntrySeparator + title;
}

QString MemoEntryTitle(const QString &entry)
{
    // Takes section 1 only: a title that itself contains " # " is cut there, and an entry without
    // a separator gives an empty string.
    return entry.section(EntrySeparator, 1, 1);
}

std::optional<QString> titleToRemember(const QString &labelText)
{
    // Only spaces are trimmed, not tabs. The view avoids copying until the result is returned.
    QStringView trimmed(labelText);
    while (trimmed.startsWith(u' '))
        trimmed = trimmed.sliced(1);
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    // The hint counts anywhere in the text. For example, "  Abc  " trims to "Abc", and since 3 < 4
    // it is refused.
    if (trimmed.contains(u"Wiedergabe durch Klick auf den Button"_s) || trimmed.size() < ShortestTitle)
        return std::nullopt;
    return trimmed.toString();
}

bool AddMemoEntry(const QString &entry)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open() || !action.openRecordset(u"SELECT * FROM merkzettel"_s))
        return false;
    db::Recordset &rs = action.recordset();
    // The && stops at the first failing step, but close still runs and its result counts too.
    const bool ok = rs.addNew() && rs.setValue(u"titel", entry) && rs.update();
    return action.close() && ok;
}

QStringList LoadMemoList()
{
    QStringList entries;
    DatabaseAction action(DatabaseWay::Read);
    if (!action.open() || !action.openRecordset(u"SELECT titel FROM merkzettel ORDER BY _rowid_"_s))
        return entries;
    db::Recordset &rs = action.recordset();
    // Rows whose text cannot be read are skipped rather than stored as empty entries.
    for (; !rs.isEof(); (void)rs.moveNext()) {
        if (const std::optional<QString> title = rs.textOf(0))
            entries.append(*title);
    }
    return entries;
}

bool WriteMemoList(const QStringList &entries)
{
    DatabaseAction action(DatabaseWay::Write);
    if (!action.open())
        return false;
    db::Database &database = action.database();
    // After the first failure, ok stays false, no further statements run and COMMIT is not sent.
    bool ok = database.execute(u"BEGIN"_s) && database.execute(u"DELETE FROM merkzettel"_s);
    for (const QString &entry : entries)
        ok = ok && database.execute(u"INSERT INTO merkzettel (titel) VALUES (?)"_s, {entry});
    ok = ok && database.execute(u"COMMIT"_s);
    // An unfinished change is rolled back by the close.
    return action.close() && ok;
}

QString MemoText(const QStringList &entries)
{
    QString text;
    for (const QString &entry : entries)
        text += entry + u'\n';
    return text;
}

QByteArray MemoPostBody(const QString &accessCode, const QString &emailAddress, const QString &memoText)
{
    const URLUtility encode;
    QString request = memoText;
    // The "&" is removed only from the memo text; the access code and address go through the
    // encoding alone. For example, "Rock & Roll" is sent as "Rock  Roll".
    request.remove(u'&');
    return (u"sZugang="_s + encode.encodeURL_UTF8(accessCode) + u"&sMail="_s + encode.encodeURL_UTF8(emailAddress)
            + u"&sAnfrage="_s + encode.encodeURL_UTF8(request))
        .toLatin1();
}

namespace {

bool postMemo(const QString &address, const QByteArray &body, const std::atomic<bool> *cancel)
{
    const std::optional<net::Answer> answer = net::postForm(address, body, {net::TextBodyCap, cancel});
    // The body must equal "OK" exactly, so "OK\n" or an empty body with status 200 counts as not
    // sent.
    return answer && answer->status == 200 && answer->body == "OK";
}

QString mailServiceAddress()
{
    return productServiceBase() + u"/sendeMerkzettel.php"_s;
}

} // namespace

bool SendMemoList(const QString &emailAddress, const QString &memoText, const std::atomic<bool> *cancel)
{
    return postMemo(mailServiceAddress(), MemoPostBody(mailServiceAccessCode(), emailAddress, memoText), cancel);
}

MemoMailing::MemoMailing(QObject *parent)
    : QObject(parent)
{
}

MemoMailing::~MemoMailing()
{
    // Setting the cancel flag before the join lets a post still running stop early instead of
    // waiting for its answer.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void MemoMailing::start(const QString &emailAddress, const QString &memoText)
{
    // A worker that has not been joined yet, whether running or finished, makes a second start do
    // nothing. done() joins it, which allows a new start.
    if (m_worker.joinable())
        return;
    // The settings are read here, on the window thread.
    const QString address = mailServiceAddress();
    const QByteArray body = MemoPostBody(mailServiceAccessCode(), emailAddress, memoText);
    // The worker gets its own copies of the address and body, and it shares only m_cancel and this
    // with the object.
    m_worker = std::thread([this, address, body] {
        const bool sent = postMemo(address, body, &m_cancel);
        // The destructor joins this thread, so the object is still there;
        // a call still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(this, [this, sent] { done(sent); }, Qt::QueuedConnection);
    });
}

void MemoMailing::done(bool sent)
{
    // The worker has already queued this call as its last step, so the join waits at most for the
    // thread to return.
    m_worker.join();
    Q_EMIT finished(sent);
}

} // namespace tonvista
