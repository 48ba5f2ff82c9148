// Fuzz target of the backup reader: any bytes are either refused with a BackupFormatException (or
// as text that is not UTF-8), or read into entries that are valid events which the writer turns
// back into a file the reader takes again, with the same events. Anything else aborts.
#include "events/calendar_event.h"
#include "events/event_draft.h"
#include "settings/backup/backup_format.h"
#include "settings/backup/backup_text_file.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Decodes arbitrary bytes as a backup and aborts when the result breaks a rule. Input passes
// through strict UTF-8 decoding and then the format decoder, and a refusal by either ends the run
// normally. Accepted contents are checked entry by entry, encoded again, decoded a second time and
// compared with the first reading. Aborting is how a finding is reported, so code after a failed
// check does not run.
[[noreturn]] void broken(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "backup fuzz: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Texts may lose trailing white space on a second reading (a cut can leave some at the end).
bool sameDraft(const orvanta::EventDraft& a, const orvanta::EventDraft& b)
{
    // A missing text stays apart from a blank one: " " becomes an empty string, which does not
    // equal nullopt.
    auto trimmed = [](const std::optional<QString>& s) { return s ? std::optional<QString>(s->trimmed()) : s; };
    return a.title.trimmed() == b.title.trimmed() && trimmed(a.notes) == trimmed(b.notes) &&
           trimmed(a.location) == trimmed(b.location) && a.color == b.color && a.allDay == b.allDay &&
           a.start == b.start && a.end == b.end && a.repeat == b.repeat && a.reminder == b.reminder;
}

void checkRoundTrip(const orvanta::BackupContents& contents)
{
    static const QRegularExpression uidForm(QStringLiteral("^[0-9a-f]{32}$"));
    QList<orvanta::CalendarEvent> events;
    for (const orvanta::BackupEntry& entry : contents.entries) {
        if (!uidForm.match(entry.uid).hasMatch())
            broken("uid", entry.uid);
        if (const auto problem = orvanta::validateDraft(entry.draft))
            broken("invalid draft", entry.draft.toString());
        orvanta::CalendarEvent event;
        event.uid = entry.uid;
        event.title = entry.draft.title;
        event.notes = entry.draft.notes;
        event.location = entry.draft.location;
        event.color = entry.draft.color;
        event.allDay = entry.draft.allDay;
        event.start = entry.draft.start;
        event.end = entry.draft.end;
        event.repeat = entry.draft.repeat;
        event.reminder = entry.draft.reminder;
        event.createdAt = entry.createdAt;
        event.updatedAt = entry.updatedAt;
        events.append(event);
    }
    // A backup may lack its export time, but the encoder needs one. The default will do, since
    // this field is not compared afterwards.
    const orvanta::Instant exportedAt = contents.exportedAt.value_or(orvanta::Instant{});
    orvanta::BackupContents again;
    try {
        again = orvanta::decodeBackupUtf8(orvanta::encodeBackupUtf8(events, exportedAt));
    } catch (const orvanta::BackupFormatException& error) {
        broken("written file refused", error.toString());
    }
    // Has to come before the loop, which uses one index for both lists.
    if (again.entries.size() != contents.entries.size())
        broken("entry count");
    using std::chrono::floor;
    using std::chrono::seconds;
    for (qsizetype i = 0; i < again.entries.size(); ++i) {
        const orvanta::BackupEntry& before = contents.entries[i];
        const orvanta::BackupEntry& after = again.entries[i];
        // Written times keep whole seconds, so the first reading is rounded down before comparing:
        // 10.9 s becomes 10 s, and -0.5 s becomes -1 s.
        if (after.uid != before.uid || !sameDraft(after.draft, before.draft) ||
            after.createdAt != floor<seconds>(before.createdAt) || after.updatedAt != floor<seconds>(before.updatedAt))
            broken("round trip", before.draft.toString() + QStringLiteral(" / ") + after.draft.toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Wraps the fuzzer's buffer without copying it, so the array must not be used after this call
    // returns.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> text = orvanta::decodeStrictUtf8(bytes);
    if (!text)
        return 0;
    orvanta::BackupContents contents;
    try {
        // Only BackupFormatException counts as a refusal. An exception of an unrelated type leaves
        // this function and ends the run as a finding.
        contents = orvanta::decodeBackup(*text);
    } catch (const orvanta::BackupFormatException& error) {
        if (error.message().isEmpty())
            broken("refusal without a message");
        return 0;
    }
    checkRoundTrip(contents);
    return 0;
}
