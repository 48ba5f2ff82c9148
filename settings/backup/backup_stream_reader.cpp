// The reader of a whole backup file. The text is read as a stream of JSON tokens: only the one
// event record being read is held as a document, and it becomes an entry (or the refusal) as soon
// as it closes. A file of millions of tiny elements therefore needs no more memory than its text,
// and what a file may hold is capped: the records of the largest calendar it can come from, each of
// a bounded size and depth.
#include "settings/backup/backup_format.h"

#include "events/clock.h"

#include <algorithm>
#include <utility>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

using Json = nlohmann::json;

QString quoted(const char* key)
{
    return QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"');
}

// Passes the length explicitly, so a NUL character inside the text does not cut it short.
QString textOf(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The value of a member of the root, or what kind of value it was when that was a container.
struct RootValue {
    // Tells a member that is missing from one given as null, since both leave scalar null.
    bool present = false;
    Json scalar;                         // null, boolean, number or string
    Json::value_t container = Json::value_t::null;  // object or array when the value was one
    bool isContainer() const { return container != Json::value_t::null; }
};

// The token handler of nlohmann's SAX interface (json_sax<Json>).
class BackupStreamReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Scalar tokens of every type go through scalar(), which decides by position what they mean.
    // Here and in the other handlers, returning false makes the parser stop at once.
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return scalar(Json(value)); }
    bool string(string_t& value) { return scalar(Json(std::move(value))); }
    // The handler interface requires this method, but JSON text has no binary values, so the
    // parser does not call it for a backup.
    bool binary(binary_t&) { return scalar(Json(nullptr)); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& name)
    {
        // Depth 1 is the inside of the root. The name is kept until its value arrives, because
        // rootValue and open choose what to do from it.
        if (depth_ == 1) {
            rootKey_ = name;
            return true;
        }
        if (!record_.empty() && skipDepth_ == 0) {
            // A member of the record no step reads is passed over, however large or deep.
            if (record_.size() == 1 && !isRecordMember(name))
                skipNext_ = true;
            // Held until add() consumes it. Names inside a passed-over member never reach this
            // line, because skipDepth_ is above zero there.
            pendingKey_ = std::move(name);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // Only the text is stored; finish() turns it into the refusal once the parser has
        // returned.
        syntaxError_ = textOf(error.what());
        return false;
    }

    // After the parse: the contents, or the refusal the first failing step gives.
    BackupContents finish(bool parsed)
    {
        // Must come before the check of parsed: a limit also stops the parser with false, but
        // without a call to parse_error, so syntaxError_ would be empty.
        if (limitError_)
            throw *limitError_;
        if (!parsed)
            throw BackupFormatException(BackupFileError::invalid, syntaxError_);
        if (rootType_ != Json::value_t::object)
            throw BackupFormatException(BackupFileError::invalid, QStringLiteral("a raiz não é um objeto"));

        if (!app_.present || app_.isContainer() || !app_.scalar.is_string())
            throw BackupFormatException(BackupFileError::invalid, QStringLiteral("sem ") + quoted("app"));
        const std::string& app = app_.scalar.get_ref<const std::string&>();
        // The application is checked before the version, so another program's file with version 9
        // is reported as otherApp and not as futureVersion.
        if (app != kBackupAppName)
            throw BackupFormatException(BackupFileError::otherApp,
                                        app.empty() ? QStringLiteral("\"\"") : textOf(app));

        const Json& version = version_.scalar;
        if (!version_.present || version_.isContainer() || !version.is_number_integer())
            throw BackupFormatException(BackupFileError::invalid, QStringLiteral("versão"));
        // The parser delivers non-negative integers as unsigned and negative ones as signed, so
        // each is compared in its own type. With kBackupVersion at 1, the number 1 passes, 2 is a
        // future version, and 0 or -3 is invalid. A 1.0 is a floating-point value and was already
        // refused above.
        if (version.is_number_unsigned()) {
            const std::uint64_t v = version.get<std::uint64_t>();
            if (v == 0)
                throw BackupFormatException(BackupFileError::invalid, QStringLiteral("versão"));
            if (v > std::uint64_t(kBackupVersion))
                throw BackupFormatException(BackupFileError::futureVersion, QString::number(v));
        } else {
            const std::int64_t v = version.get<std::int64_t>();
            if (v < 1)
                throw BackupFormatException(BackupFileError::invalid, QStringLiteral("versão"));
            if (v > kBackupVersion)
                throw BackupFormatException(BackupFileError::futureVersion, QString::number(v));
        }

        BackupContents contents;
        contents.version = kBackupVersion;
        // An absent or null export time is accepted and stays absent. A container also leaves
        // scalar null, so isContainer() is needed to refuse it rather than take it for null.
        if (exportedAt_.present && !(exportedAt_.scalar.is_null() && !exportedAt_.isContainer())) {
            std::optional<Instant> instant;
            if (!exportedAt_.isContainer() && exportedAt_.scalar.is_string())
                instant = tryParseDateTime(textOf(exportedAt_.scalar.get_ref<const std::string&>()));
            if (!instant)
                throw BackupFormatException(BackupFileError::invalid, quoted("exportedAt") + QStringLiteral(" não é uma data"));
            contents.exportedAt = instant;
        }

        // The type is null when the member is absent or is null itself; both give a valid backup
        // without entries.
        if (eventsType_ == Json::value_t::null)
            return contents;
        if (eventsType_ != Json::value_t::array)
            throw BackupFormatException(BackupFileError::invalid, quoted("events") + QStringLiteral(" não é uma lista"));
        // This outranks a bad record wherever the two stand: if the first item is a malformed
        // event and the second is the number 3, the refusal is about the item that is not an
        // object.
        if (elementNotObject_)
            throw BackupFormatException(BackupFileError::invalid,
                                        QStringLiteral("um item de ") + quoted("events") + QStringLiteral(" não é um objeto"));
        if (recordError_)
            throw *recordError_;

        // Records without either time take the file's export time, which may follow them.
        const Instant fallback = contents.exportedAt ? *contents.exportedAt : systemNowInstant();
        // The indexes stay valid because entries_ is only appended to, and both lists are cleared
        // together.
        for (const qsizetype index : needsFallback_) {
            entries_[index].createdAt = fallback;
            entries_[index].updatedAt = fallback;
        }
        contents.entries = std::move(entries_);
        return contents;
    }

private:
    // Where the token being read sits.
    bool inEventsArray() const { return eventsOpen_ && depth_ == 2; }

    bool count()
    {
        // Every scalar and every opened container counts, passed-over ones included; names do not.
        // The total is never reset, so repeating the events member does not start a new allowance.
        // The limit works out at 50000 * 48 = 2400000 values, and the next one stops the parse.
        if (++values_ > kMaxBackupValues) {
            limitError_ = BackupFormatException(BackupFileError::invalid, QStringLiteral("arquivo grande demais"));
            return false;
        }
        return true;
    }

    bool scalar(Json value)
    {
        if (!count())
            return false;
        if (depth_ == 0) {
            rootType_ = value.type();
            return true;
        }
        if (depth_ == 1) {
            rootValue(Json::value_t::null, std::move(value));
            return true;
        }
        if (inEventsArray()) {
            elementNotObject_ = true;
            return true;
        }
        if (!record_.empty() && skipDepth_ == 0) {
            // The flag covers exactly one value, so it is cleared as that value is dropped and the
            // next member is read normally.
            if (std::exchange(skipNext_, false))
                return true;
            return add(std::move(value));
        }
        return true; // inside a member that is not read
    }

    bool open(Json::value_t type)
    {
        if (!count())
            return false;
        // Passes over a whole subtree by counting its open containers. For an unknown member
        // "extra":[[1]] in an event, the outer bracket takes skipDepth_ from 0 to 1 and the inner
        // one to 2; the number is ignored, and the two closings bring it back to 0. depth_ moves
        // along so that close() stays balanced.
        if (skipDepth_ > 0 || std::exchange(skipNext_, false)) {
            ++skipDepth_;
            ++depth_;
            return true;
        }
        if (depth_ == 0) {
            rootType_ = type;
        } else if (depth_ == 1) {
            rootValue(type, Json());
            if (rootKey_ == "events" && type == Json::value_t::array)
                eventsOpen_ = true;
        } else if (inEventsArray()) {
            if (type != Json::value_t::object) {
                // No record is opened for such an element, nor for any after a refusal. With
                // record_ empty, their contents are still counted and checked for syntax but not
                // stored.
                elementNotObject_ = true;
            } else if (!recordError_ && !elementNotObject_) {
                // Item 50000 is still accepted; item 50001 ends the parse.
                if (++records_ > kMaxBackupEvents) {
                    limitError_ = BackupFormatException(BackupFileError::invalid, QStringLiteral("eventos demais"));
                    return false;
                }
                record_.clear();
                document_ = Json::object();
                record_.push_back(&document_);
                recordValues_ = 0;
                ++depth_;
                return true;
            }
        } else if (!record_.empty()) {
            // The event object itself is the first level, so 16 open containers are allowed and a
            // seventeenth is refused before it is added.
            if (int(record_.size()) >= kMaxBackupDepth) {
                limitError_ = BackupFormatException(BackupFileError::invalid, QStringLiteral("aninhamento profundo demais"));
                return false;
            }
            if (!add(Json(type)))
                return false;
            // The empty container is first added to its parent, then its address there is pushed
            // so that later values go straight into it. Only the innermost container is ever
            // changed, so growth of an array cannot move a container whose pointer is still on the
            // stack.
            Json* parent = record_.back();
            record_.push_back(parent->is_object() ? &(*parent)[lastKey_] : &parent->back());
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        // Back at depth 1, the container just closed was the events array. Without this reset,
        // items of a later root array would be taken for events.
        if (depth_ == 1 && eventsOpen_)
            eventsOpen_ = false;
        if (record_.empty())
            return true;
        record_.pop_back();
        if (!record_.empty())
            return true;
        // One record read: it becomes an entry at once, and its document is dropped.
        try {
            // Must be determined from the document before parsing, because the entry holds times
            // either way. The Instant{} given as fallback is a placeholder that finish()
            // overwrites for these records.
            const bool timeless = missing(document_, "createdAt") && missing(document_, "updatedAt");
            entries_.append(parseBackupEntry(document_, Instant{}));
            if (timeless)
                needsFallback_.append(entries_.size() - 1);
        } catch (const BackupFormatException& error) {
            // The first refusal is kept and the entries read so far are dropped, as the file can
            // no longer give any. Parsing continues, so a later syntax error or limit still takes
            // precedence in finish().
            recordError_ = error;
            entries_.clear();
            needsFallback_.clear();
        }
        document_ = Json();
        return true;
    }

    // Applied only to the direct members of an event, not to names nested deeper. A name that is
    // not listed is dropped before parseBackupEntry sees the record, so a new member of the format
    // has to be added here too.
    static bool isRecordMember(const std::string& name)
    {
        static const char* const members[] = {"uid",    "title",    "notes",       "location",        "color",
                                              "allDay", "startAt",  "endAt",       "repeat",          "weekdays",
                                              "repeatUntil", "reminderMinutes", "reminderDaysBefore", "createdAt",
                                              "updatedAt"};
        return std::any_of(std::begin(members), std::end(members), [&](const char* m) { return name == m; });
    }

    static bool missing(const Json& object, const char* key)
    {
        const auto found = object.find(key);
        return found == object.end() || found->is_null();
    }

    // A value inside the record being read.
    bool add(Json value)
    {
        // Counts values at every level within the record, and a repeated name counts again. The
        // event object itself and passed-over members are not included, so 256 values fit and one
        // more stops the parse.
        if (++recordValues_ > kMaxBackupRecordValues) {
            limitError_ = BackupFormatException(BackupFileError::invalid, QStringLiteral("registro grande demais"));
            return false;
        }
        Json* parent = record_.back();
        if (parent->is_object()) {
            // open() needs the name after this call to find the container just stored, so it moves
            // to lastKey_ instead of being discarded.
            lastKey_ = std::move(pendingKey_);
            (*parent)[lastKey_] = std::move(value);
        } else {
            parent->push_back(std::move(value));
        }
        return true;
    }

    // A member of the root: a later member of the same name replaces an earlier one.
    void rootValue(Json::value_t container, Json value)
    {
        RootValue* slot = nullptr;
        if (rootKey_ == "app")
            slot = &app_;
        else if (rootKey_ == "version")
            slot = &version_;
        else if (rootKey_ == "exportedAt")
            slot = &exportedAt_;
        if (slot) {
            slot->present = true;
            slot->container = container;
            slot->scalar = container == Json::value_t::null ? std::move(value) : Json();
            return;
        }
        if (rootKey_ == "events") {
            eventsType_ = container == Json::value_t::null ? (value.is_null() ? Json::value_t::null : value.type())
                                                           : container;
            // A repeated events member starts afresh: items, refusals and the record count of the
            // earlier list are dropped, even when the later value is null.
            entries_.clear();
            needsFallback_.clear();
            recordError_.reset();
            elementNotObject_ = false;
            records_ = 0;
        }
    }

    // Number of containers open around the current token: 1 in the root, 2 in the events array, 3
    // directly in an event.
    int depth_ = 0;
    Json::value_t rootType_ = Json::value_t::null;
    std::string rootKey_;
    RootValue app_, version_, exportedAt_;
    Json::value_t eventsType_ = Json::value_t::null;
    bool eventsOpen_ = false;
    bool elementNotObject_ = false;
    std::optional<BackupFormatException> recordError_;
    std::optional<BackupFormatException> limitError_;
    QString syntaxError_;

    Json document_;
    // Open containers of the current record, outermost first, as pointers into document_. Empty
    // means that no record is being read.
    std::vector<Json*> record_;
    std::string pendingKey_;
    std::string lastKey_;
    long long values_ = 0;
    long long records_ = 0;
    int recordValues_ = 0;
    int skipDepth_ = 0;     // > 0 inside a member that is passed over
    bool skipNext_ = false; // the next value is such a member

    QList<BackupEntry> entries_;
    QList<qsizetype> needsFallback_;
};

} // namespace

BackupContents decodeBackupUtf8(const QByteArray& utf8)
{
    BackupStreamReader reader;
    // The parser also refuses anything but whitespace after the root value. finish() runs even
    // after a failure, since it is what turns the recorded state into an exception, and it moves
    // the entries out, so it can be called only once per reader.
    const bool parsed = Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader);
    return reader.finish(parsed);
}

} // namespace orvanta
