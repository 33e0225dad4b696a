#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// The memo list's table merkzettel and its mailing service. The memo
// window (frmmerkzettel.h) holds the working copy.
namespace tonvista {

// "dd.mm.yyyy hh:nn:ss # title".
[[nodiscard]] QString MemoEntryFor(const QDateTime &at, const QString &title);
// The title part of an entry: the text between its first " # " and the
// next one (or the end).
[[nodiscard]] QString MemoEntryTitle(const QString &entry);

// The title label's text as a title to remember, trimmed of spaces;
// nothing for the label's start hint or a text of 3 characters or fewer.
[[nodiscard]] std::optional<QString> titleToRemember(const QString &labelText);

// Appends one entry to the table; false when it could not be stored.
[[nodiscard]] bool AddMemoEntry(const QString &entry);
// The table's entries in the order they were stored; rows without a text
// are left out. Empty when the table cannot be read.
[[nodiscard]] QStringList LoadMemoList();
// Replaces the table's whole content with the entries, in one step: a
// failure (or the program killed meanwhile) leaves the table as it was.
[[nodiscard]] bool WriteMemoList(const QStringList &entries);

// The mailed text: every entry followed by a line feed.
[[nodiscard]] QString MemoText(const QStringList &entries);

// The form body of the mailing service: sZugang, sMail and sAnfrage, the
// memo text without "&", each value percent-encoded as UTF-8.
[[nodiscard]] QByteArray MemoPostBody(const QString &accessCode, const QString &emailAddress,
                                      const QString &memoText);

// POSTs the memo text to the product site's mailing service
// "/sendeMerkzettel.php" with the access code of the settings. True only
// when the service answered status 200 with exactly "OK". Blocks until the
// answer, the network time-out or *cancel set meanwhile.
[[nodiscard]] bool SendMemoList(const QString &emailAddress, const QString &memoText,
                                const std::atomic<bool> *cancel = nullptr);

// SendMemoList on a worker thread, so the window goes on meanwhile. Lives
// on the window thread, where finished arrives.
class MemoMailing final : public QObject
{
    Q_OBJECT

public:
    explicit MemoMailing(QObject *parent = nullptr);
    // Cancels a running mailing and waits for its worker; finished does
    // not come.
    ~MemoMailing() override;

    void start(const QString &emailAddress, const QString &memoText);
    [[nodiscard]] bool isRunning() const { return m_worker.joinable(); }

Q_SIGNALS:
    void finished(bool sent);

private:
    void done(bool sent);

    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

} // namespace tonvista
