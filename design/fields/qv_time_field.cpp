/*
 * Lets the user set a time of day one segment at a time, by digits, arrow keys or an assistive
 * tool's step actions, in the clock style of the locale. Each segment widget hands its keys and
 * focus changes to the field, which asks a freshly built rules object for the arithmetic and the
 * texts. A new time goes out through the change callback while the stored value stays as it is;
 * the display follows once the owner passes the time back through setValue. Digits typed so far
 * wait in a buffer tied to one segment, which is dropped when the focus or the clock format
 * changes. A rebuild then brings visibility, tab order, geometry and painting back in line.
 */
#include "design/fields/qv_time_field.h"

#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_interaction.h"
#include "l10n/date_formatting.h"
#include "l10n/localization_scope.h"
#include "l10n/quorvel_localizations.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <chrono>

namespace orvanta {
namespace {

// Every segment needs an entry here: the constructor makes the widgets from this list, and
// setOnChanged dereferences each element of m_segments. The order doesn't affect the display,
// which follows QvTimeFieldRules::segments().
constexpr std::array<QvTimeSegment, 4> kAllSegments = {QvTimeSegment::hour, QvTimeSegment::minute,
                                                       QvTimeSegment::second, QvTimeSegment::period};

bool isNumeric(QvTimeSegment segment)
{
    return segment != QvTimeSegment::period;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The pattern letters outside quoted literals, in order.
QString patternLetters(const QString& pattern)
{
    QString letters;
    bool quoted = false;
    for (const QChar c : pattern) {
        // A doubled quote, the pattern's escape for a literal one, flips the state twice and so
        // leaves it unchanged: "h 'o''clock' a" gives "ha".
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c.isLetter())
            letters += c;
    }
    return letters;
}

// The locale's text for a moment of the day through the pattern letter "a".
QString periodText(const QString& localeName, int hour)
{
    using namespace std::chrono;
    // The date is arbitrary, as the pattern prints nothing but the part of the day. Hours 0 and 12
    // serve as samples of the two halves.
    const local_time<microseconds> moment{local_days{year{2001} / January / 1} + hours{hour}};
    try {
        const QString text = DateFormat::fromPattern(QStringLiteral("a"), localeName).format(moment);
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    } catch (const std::exception&) {
    }
    // Reached when the formatter throws or gives blank text, so the period segment still has
    // something to show and measure.
    return hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
}

// Exposes the field as a group that carries the label and the whole time, while the segments
// inside it are separate spin boxes with values of their own.
class QvTimeFieldAccessible : public QAccessibleWidget {
public:
    explicit QvTimeFieldAccessible(QvTimeField* field) : QAccessibleWidget(field, QAccessible::Grouping) {}
    QvTimeField* field() const { return static_cast<QvTimeField*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return field()->semanticLabel();
        case QAccessible::Value:
            return field()->spokenValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // setOnChanged switches the field on and off without touching QWidget's enabled flag, so
        // the base state alone would miss it.
        s.disabled = !field()->isFieldEnabled();
        return s;
    }
};

// Reads the segment's value from the field on each query and keeps no copy, so it can't go stale
// after a setValue.
class QvTimeFieldSegmentAccessible : public QAccessibleWidget {
public:
    explicit QvTimeFieldSegmentAccessible(QvTimeFieldSegment* segment)
        : QAccessibleWidget(segment, QAccessible::SpinBox)
    {
    }
    QvTimeFieldSegment* segment() const { return static_cast<QvTimeFieldSegment*>(widget()); }
    QvTimeField* field() const { return segment()->field(); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return QvTimeField::segmentLabel(segment()->segment(), field());
        case QAccessible::Value:
            return field()->rules().spokenSegment(field()->value(), segment()->segment());
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !field()->isFieldEnabled();
        s.focusable = field()->isFieldEnabled();
        return s;
    }
    QStringList actionNames() const override
    {
        // A disabled field offers no actions, in line with step, which would refuse them.
        if (!field()->isFieldEnabled())
            return {};
        return {increaseAction(), decreaseAction()};
    }
    // The value the action would give, as the segment would read it then.
    QString localizedActionDescription(const QString& name) const override
    {
        // Works on a copy of the value and notifies nobody. On a 12-hour clock showing 12, the
        // increase action is described as "1", because stepping wraps.
        const QvTimeFieldRules rules = field()->rules();
        const int delta = name == increaseAction() ? 1 : name == decreaseAction() ? -1 : 0;
        if (delta == 0)
            return QAccessibleWidget::localizedActionDescription(name);
        return rules.spokenSegment(rules.stepped(field()->value(), segment()->segment(), delta), segment()->segment());
    }
    // Goes through step like the arrow keys, so it too drops half-typed digits and reports to the
    // owner.
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            field()->step(segment()->segment(), 1);
        else if (name == decreaseAction())
            field()->step(segment()->segment(), -1);
    }
};

QAccessibleInterface* timeFieldAccessibleFactory(const QString&, QObject* object)
{
    if (auto* segment = qobject_cast<QvTimeFieldSegment*>(object))
        return new QvTimeFieldSegmentAccessible(segment);
    if (auto* field = qobject_cast<QvTimeField*>(object))
        return new QvTimeFieldAccessible(field);
    // Null tells Qt that this factory doesn't know the object, so the other factories get their
    // turn.
    return nullptr;
}

void installTimeFieldAccessibleFactory()
{
    // A local static is initialised once per process, so the factory is installed with the first
    // field and not again with later ones.
    static const bool installed = [] {
        QAccessible::installFactory(timeFieldAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// --- value and rules ---

QString QvTimeValue::toString() const
{
    // Uses the 24-hour clock with seconds whatever format a field shows: 9:05 in the evening gives
    // "21:05:00".
    return twoDigits(hour) + u':' + twoDigits(minute) + u':' + twoDigits(second);
}

// These names end up in the widgets' object names through segmentKey, so renaming one changes the
// key by which a segment is found.
QString enumName(QvTimeSegment segment)
{
    switch (segment) {
    case QvTimeSegment::hour: return QStringLiteral("hour");
    case QvTimeSegment::minute: return QStringLiteral("minute");
    case QvTimeSegment::second: return QStringLiteral("second");
    case QvTimeSegment::period: return QStringLiteral("period");
    }
    return {};
}

// Tells whether the period stands before the hour. Three languages are decided at once; for the
// others the locale's own hour-and-minute pattern is examined.
bool qvTimePeriodFirst(const Locale& locale)
{
    const QString language = locale.languageCode();
    if (language == u"ja" || language == u"zh" || language == u"ko")
        return true;
    QString pattern;
    try {
        pattern = DateFormat::fromSkeleton(QStringLiteral("hm"), locale.toString()).pattern();
    } catch (const std::exception&) {
        // Without a pattern the period goes after the time.
        return false;
    }
    // Quoted words are removed first, since a letter in them could pass for a field. "h:mm a"
    // becomes "hmma", with the period at 3 and the hour at 0, so the answer is false; "a h:mm"
    // becomes "ahmm" and gives true.
    const QString letters = patternLetters(pattern);
    const qsizetype period = letters.indexOf(u'a');
    qsizetype hour = -1;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const QChar c = letters[i];
        if (c == u'h' || c == u'H' || c == u'k' || c == u'K') {
            hour = i;
            break;
        }
    }
    // Both must be found: a pattern without "a" has period -1, which would otherwise count as
    // standing before the hour.
    return period >= 0 && hour >= 0 && period < hour;
}

QvTimeFieldRules QvTimeFieldRules::forLocale(const Locale& locale, bool use24HourFormat)
{
    // Has to come before the calls below, which use the date formatter for the pattern and the
    // period texts.
    ensureDateFormatting();
    QvTimeFieldRules rules;
    rules.use24HourFormat = use24HourFormat;
    rules.periodFirst = qvTimePeriodFirst(locale);
    rules.amText = periodText(locale.toString(), 0);
    rules.pmText = periodText(locale.toString(), 12);
    return rules;
}

QvTimeFieldRules QvTimeFieldRules::forContext(const QWidget* context, bool use24HourFormat)
{
    return forLocale(LocalizationScope::nearest(context).locale(), use24HourFormat);
}

// The display order, which also decides tab order, arrow movement and where the focus goes after a
// complete number. The list holds at least two entries, so rebuild may take its front. Seconds are
// in none of the lists: the value keeps them, but their widget stays hidden.
std::vector<QvTimeSegment> QvTimeFieldRules::segments() const
{
    if (use24HourFormat)
        return {QvTimeSegment::hour, QvTimeSegment::minute};
    if (periodFirst)
        return {QvTimeSegment::period, QvTimeSegment::hour, QvTimeSegment::minute};
    return {QvTimeSegment::hour, QvTimeSegment::minute, QvTimeSegment::period};
}

// The hour of the 12-hour clock runs from 1 to 12; everything else starts at 0. The period counts
// as a number too, 0 for am and 1 for pm, so stepping works on it like on the rest.
int QvTimeFieldRules::minimum(QvTimeSegment segment) const
{
    return segment == QvTimeSegment::hour && !use24HourFormat ? 1 : 0;
}

int QvTimeFieldRules::maximum(QvTimeSegment segment) const
{
    switch (segment) {
    case QvTimeSegment::hour: return use24HourFormat ? 23 : 12;
    case QvTimeSegment::minute:
    case QvTimeSegment::second: return 59;
    case QvTimeSegment::period: return 1;
    }
    return 0;
}

int QvTimeFieldRules::number(const QvTimeValue& value, QvTimeSegment segment) const
{
    switch (segment) {
    case QvTimeSegment::hour:
        if (use24HourFormat)
            return value.hour;
        // The clock face has no 0: hours 0 and 12 both read 12, and 13 reads 1.
        return value.hour % 12 == 0 ? 12 : value.hour % 12;
    case QvTimeSegment::minute: return value.minute;
    case QvTimeSegment::second: return value.second;
    case QvTimeSegment::period: return value.hour >= 12 ? 1 : 0;
    }
    return 0;
}

// The inverse of number: puts a segment's number back into the time and keeps the other parts,
// seconds included. It doesn't check the range, so v must lie between minimum and maximum.
QvTimeValue QvTimeFieldRules::withSegment(const QvTimeValue& value, QvTimeSegment segment, int v) const
{
    QvTimeValue next = value;
    switch (segment) {
    case QvTimeSegment::hour:
        // On the 12-hour clock the half of the day is kept and 12 counts as 0 within it. Entering
        // 12 at 15:20 gives 0 + 12, so 12:20; entering 12 at 9:00 gives 0:00.
        next.hour = use24HourFormat ? v : (v % 12) + (value.hour >= 12 ? 12 : 0);
        break;
    case QvTimeSegment::minute:
        next.minute = v;
        break;
    case QvTimeSegment::second:
        next.second = v;
        break;
    case QvTimeSegment::period:
        // Moves the hour to the same place in the other half: 15 with v 0 becomes 3, and 0 with v
        // 1 becomes 12.
        next.hour = (value.hour % 12) + 12 * v;
        break;
    }
    return next;
}

// Wraps inside the segment and carries nothing over: minute 59 plus one is 0 in the same hour, and
// 11 PM plus one is 12 PM, still in the same half of the day.
QvTimeValue QvTimeFieldRules::stepped(const QvTimeValue& value, QvTimeSegment segment, int delta) const
{
    const int low = minimum(segment);
    const int range = maximum(segment) - low + 1;
    // Shifting by low makes the range start at 0 for the remainder. The second "+ range" is needed
    // because C++ gives a negative remainder for a negative number: 1 minus one on the 12-hour
    // clock is -1 % 12 = -1, then 11, then 12 with low added back.
    const int next = low + (((number(value, segment) - low + delta) % range) + range) % range;
    return withSegment(value, segment, next);
}

QString QvTimeFieldRules::segmentText(const QvTimeValue& value, QvTimeSegment segment, const QString& buffer) const
{
    if (segment == QvTimeSegment::period)
        return value.hour < 12 ? amText : pmText;
    // Digits being typed replace the stored number and are padded even on the 12-hour clock, so a
    // typed "1" shows as "01" while a stored 1 shows as "1".
    if (!buffer.isEmpty())
        return buffer.rightJustified(2, QLatin1Char('0'));
    if (segment == QvTimeSegment::hour && !use24HourFormat)
        return QString::number(number(value, segment));
    return twoDigits(number(value, segment));
}

// Unlike segmentText this doesn't pad, so a screen reader gets "5" and not "05".
QString QvTimeFieldRules::spokenSegment(const QvTimeValue& value, QvTimeSegment segment) const
{
    if (segment == QvTimeSegment::period)
        return value.hour < 12 ? amText : pmText;
    return QString::number(number(value, segment));
}

QString QvTimeFieldRules::spokenValue(const QvTimeValue& value) const
{
    // Minutes are padded in both formats, the hour just in the 24-hour one: "09:05" against "9:05
    // AM", or "AM 9:05" where the period leads.
    const QString clock = (use24HourFormat ? twoDigits(value.hour) : QString::number(number(value, QvTimeSegment::hour))) +
        u':' + twoDigits(value.minute);
    if (use24HourFormat)
        return clock;
    const QString period = value.hour < 12 ? amText : pmText;
    return periodFirst ? period + u' ' + clock : clock + u' ' + period;
}

// --- the field ---

QvTimeField::QvTimeField(QvTimeValue value, std::function<void(QvTimeValue)> onChanged, bool use24HourFormat,
                         QWidget* parent)
    : QWidget(parent), m_value(value), m_use24(use24HourFormat)
{
    installTimeFieldAccessibleFactory();
    // Digits and the period read left to right whatever the language's direction.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The segments must exist before the two calls below, as both walk through m_segments. The
    // field is their parent and so deletes them.
    for (QvTimeSegment segment : kAllSegments)
        m_segments[std::size_t(segment)] = new QvTimeFieldSegment(this, segment);
    setOnChanged(std::move(onChanged));
    rebuild();
}

QvTimeField::~QvTimeField() = default;

const QvTimeFieldStyle& QvTimeField::style()
{
    static const QvTimeFieldStyle s;
    return s;
}

QString QvTimeField::segmentKey(QvTimeSegment segment)
{
    return QStringLiteral("qv-time-field-") + enumName(segment);
}

QString QvTimeField::segmentLabel(QvTimeSegment segment, const QWidget* context)
{
    const auto texts = QuorvelLocalizations::ofOrEnglish(context);
    switch (segment) {
    case QvTimeSegment::hour: return texts->timeFieldHour();
    case QvTimeSegment::minute: return texts->timeFieldMinutes();
    case QvTimeSegment::second: return texts->timeFieldSeconds();
    case QvTimeSegment::period: return texts->timeFieldPeriod();
    }
    return {};
}

// The one place here that changes m_value after construction. An equal value returns early, which
// spares an owner that echoes the current time a rebuild and a second announcement.
void QvTimeField::setValue(QvTimeValue value)
{
    if (m_value == value)
        return;
    m_value = value;
    rebuild();
    announceValue();
}

void QvTimeField::setOnChanged(std::function<void(QvTimeValue)> onChanged)
{
    m_onChanged = std::move(onChanged);
    // Read after the new callback is stored, so the segments are set up for the new state and not
    // the old one.
    const bool enabled = isFieldEnabled();
    for (QvTimeFieldSegment* s : m_segments) {
        s->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
        s->setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
        // A segment that keeps the focus would go on receiving keys. Clearing it calls
        // segmentFocusChanged through the focus-out event.
        if (!enabled && s->hasFocus())
            s->clearFocus();
        s->update();
    }
    if (!enabled) {
        clearBuffer();
        m_focused.reset();
    }
    update();
}

void QvTimeField::setUse24HourFormat(bool use24HourFormat)
{
    if (m_use24 == use24HourFormat)
        return;
    m_use24 = use24HourFormat;
    // A digit typed under the old format was judged by the old range and must not be completed
    // under the new one.
    clearBuffer();
    rebuild();
}

void QvTimeField::setSemanticLabel(const QString& label)
{
    m_semanticLabel = label;
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

QvTimeFieldRules QvTimeField::rules() const
{
    // Built anew on each call, so a change of language or format takes effect at the next use with
    // no cache to refresh.
    return QvTimeFieldRules::forContext(this, m_use24);
}

QvTimeFieldSegment* QvTimeField::segmentWidget(QvTimeSegment segment) const
{
    return m_segments[std::size_t(segment)];
}

QString QvTimeField::segmentText(QvTimeSegment segment) const
{
    // The buffer belongs to one segment; the others get an empty string and show their stored
    // number.
    return rules().segmentText(m_value, segment, m_bufferSegment == segment ? m_buffer : QString());
}

// Reports a time without storing it. Callers rebuild afterwards in any case, since the owner may
// ignore the time and the display must then return to the stored one.
void QvTimeField::commit(const QvTimeValue& value)
{
    if (!m_onChanged || value == m_value)
        return;
    const auto onChanged = m_onChanged; // the owner may replace the callback while it runs
    onChanged(value);
}

// Both members are reset together: a segment left behind would claim an empty buffer, and text
// left behind could join the next entry.
void QvTimeField::clearBuffer()
{
    m_buffer.clear();
    m_bufferSegment.reset();
}

void QvTimeField::step(QvTimeSegment segment, int delta)
{
    if (!isFieldEnabled())
        return;
    // Stepping starts from the stored value, so half-typed digits have no further use.
    clearBuffer();
    commit(rules().stepped(m_value, segment, delta));
    rebuild();
}

// Takes one digit and reports it at once when it is in range, without waiting for a second. In the
// 24-hour clock "2" reports 2 and waits, and "3" then makes 23 and moves on. A first "3" moves on
// straight away, since no hour begins with it.
void QvTimeField::typeDigit(QvTimeSegment segment, int digit)
{
    if (!isFieldEnabled() || !isNumeric(segment))
        return;
    const QvTimeFieldRules r = rules();
    const int low = r.minimum(segment);
    const int high = r.maximum(segment);
    QString text = m_bufferSegment == segment ? m_buffer : QString();
    text += QString::number(digit);
    int n = text.toInt();
    // A second digit that leaves the range starts the segment again from this digit.
    if (text.size() >= 2 && n > high) {
        text = QString::number(digit);
        n = digit;
    }
    // Complete means no further digit could fit. On the 12-hour clock 1 * 10 = 10 isn't above 12,
    // so "1" waits; 2 * 10 = 20 is, so "2" is finished.
    const bool complete = text.size() >= 2 || n * 10 > high;
    // A "0" in the 12-hour clock is below the minimum and isn't reported, but stays in the buffer
    // so that "09" can become 9.
    if (low <= n && n <= high)
        commit(r.withSegment(m_value, segment, n));
    if (complete) {
        // Comes before the focus moves, so the next segment starts with no digits.
        clearBuffer();
        const auto shown = r.segments();
        const auto at = std::find(shown.begin(), shown.end(), segment);
        if (at != shown.end() && at + 1 != shown.end())
            focusSegment(*(at + 1));
        else
            rebuild();
    } else {
        // Stored after commit, so during the owner's callback the buffer still holds what was
        // there before this digit.
        m_buffer = text;
        m_bufferSegment = segment;
        rebuild();
    }
}

// Decides what a key means without acting on it. Both wouldHandleKey and handleKey rely on it, so
// a key claimed from the shortcuts is also one that gets handled.
QvTimeField::KeyAction QvTimeField::keyAction(QvTimeSegment segment, const QKeyEvent* event) const
{
    if (!isFieldEnabled())
        return KeyAction::none;
    // Shift isn't in the list, because a colon needs it on many keyboards.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return KeyAction::none;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyAction::none; // left to the enclosing form or dialog
    case Qt::Key_Up: return KeyAction::stepUp;
    case Qt::Key_Down: return KeyAction::stepDown;
    case Qt::Key_Left: return KeyAction::previous;
    case Qt::Key_Right: return KeyAction::next;
    case Qt::Key_Home: return KeyAction::toMinimum;
    case Qt::Key_End: return KeyAction::toMaximum;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return KeyAction::clear;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return KeyAction::none;
    if (isNumeric(segment)) {
        if (text.size() == 1 && text.at(0).isDigit() && text.at(0).digitValue() >= 0)
            return KeyAction::digit;
        // A separator moves on like the right arrow, so "9:30" can be typed as it is written.
        if (text == u":" || text == u".")
            return KeyAction::next;
        return KeyAction::none;
    }
    const QString typed = text.toLower();
    const QvTimeFieldRules r = rules();
    // Latin "a" and "p" work beside the locale's own texts. The am test runs first, so a beginning
    // that both texts share selects am.
    if (typed == u"a" || r.amText.toLower().startsWith(typed))
        return KeyAction::am;
    if (typed == u"p" || r.pmText.toLower().startsWith(typed))
        return KeyAction::pm;
    return KeyAction::none;
}

bool QvTimeField::wouldHandleKey(QvTimeSegment segment, const QKeyEvent* event) const
{
    return keyAction(segment, event) != KeyAction::none;
}

bool QvTimeField::handleKey(QvTimeSegment segment, QKeyEvent* event)
{
    const KeyAction action = keyAction(segment, event);
    const QvTimeFieldRules r = rules();
    const auto shown = r.segments();
    // The segment's place in display order, for the neighbours used below; it is checked against
    // the end before use because a hidden segment isn't in the list.
    const auto at = std::find(shown.begin(), shown.end(), segment);
    switch (action) {
    case KeyAction::none:
        return false;
    case KeyAction::stepUp:
        step(segment, 1);
        break;
    case KeyAction::stepDown:
        step(segment, -1);
        break;
    // At either end of the row the key does nothing but still counts as handled, so it doesn't
    // travel on to the parent.
    case KeyAction::previous:
        if (at != shown.end() && at != shown.begin())
            focusSegment(*(at - 1));
        break;
    case KeyAction::next:
        if (at != shown.end() && at + 1 != shown.end())
            focusSegment(*(at + 1));
        break;
    case KeyAction::toMinimum:
        clearBuffer();
        // On the period segment the minimum is am and the maximum pm. On a 12-hour hour at 3 PM,
        // Home gives 1 PM and End gives 12 PM.
        commit(r.withSegment(m_value, segment, r.minimum(segment)));
        rebuild();
        break;
    case KeyAction::toMaximum:
        clearBuffer();
        commit(r.withSegment(m_value, segment, r.maximum(segment)));
        rebuild();
        break;
    case KeyAction::clear:
        clearBuffer();
        // A number is emptied to its minimum; the period has no empty state and keeps its value.
        if (isNumeric(segment))
            commit(r.withSegment(m_value, segment, r.minimum(segment)));
        rebuild();
        break;
    case KeyAction::digit:
        typeDigit(segment, event->text().at(0).digitValue());
        break;
    case KeyAction::am:
        commit(r.withSegment(m_value, QvTimeSegment::period, 0));
        rebuild();
        break;
    case KeyAction::pm:
        commit(r.withSegment(m_value, QvTimeSegment::period, 1));
        rebuild();
        break;
    }
    return true;
}

void QvTimeField::focusSegment(std::optional<QvTimeSegment> segment)
{
    if (segment)
        segmentWidget(*segment)->setFocus(Qt::OtherFocusReason);
    rebuild();
}

// Keeps m_focused and the buffer in step with the keyboard focus. Dropping the buffer loses no
// accepted number, because typeDigit has already reported each one in range.
void QvTimeField::segmentFocusChanged(QvTimeSegment segment, bool in)
{
    if (in) {
        if (m_focused != segment)
            clearBuffer();
        // A focus-out from a segment that is no longer the current one falls through both
        // branches, so it can't wipe a newer segment's state.
        m_focused = segment;
    } else if (m_focused == segment) {
        clearBuffer();
        m_focused.reset();
    }
    rebuild();
}

// Derives everything visible from the current rules and value, so it may run at any time and more
// than once.
void QvTimeField::rebuild()
{
    const auto shown = rules().segments();
    for (QvTimeSegment segment : kAllSegments) {
        QvTimeFieldSegment* w = segmentWidget(segment);
        const bool visible = std::find(shown.begin(), shown.end(), segment) != shown.end();
        // Focus is dropped before hiding, so that keys don't go to an invisible segment. This
        // re-enters rebuild through the focus-out event, but the segment has lost the focus by
        // then and the recursion ends.
        if (!visible && w->hasFocus())
            w->clearFocus();
        w->setVisible(visible);
        w->setObjectName(segmentKey(segment));
    }
    // Tab and Shift+Tab walk the shown segments in display order.
    for (std::size_t i = 1; i < shown.size(); ++i)
        QWidget::setTabOrder(segmentWidget(shown[i - 1]), segmentWidget(shown[i]));
    // Focusing the field itself lands on the first shown segment, which changes with the format
    // and the locale.
    setFocusProxy(segmentWidget(shown.front()));
    updateGeometry();
    layOutSegments();
    for (QvTimeFieldSegment* s : m_segments)
        s->update();
    update();
}

double QvTimeField::segmentWidth(QvTimeSegment segment) const
{
    const QFontMetricsF metrics(textStyle14(this).font);
    double text = 0;
    if (segment == QvTimeSegment::period) {
        const QvTimeFieldRules r = rules();
        // Takes the wider of the two texts, so switching between them moves nothing.
        text = qMax(metrics.horizontalAdvance(r.amText), metrics.horizontalAdvance(r.pmText));
    } else {
        // Room for any digits of the text's length, so typing never moves the field's content;
        // the unpadded hour of the 12-hour clock takes only the room of its own digits.
        double digit = 0;
        for (char d = '0'; d <= '9'; ++d)
            digit = qMax(digit, metrics.horizontalAdvance(QLatin1Char(d)));
        const bool unpadded = segment == QvTimeSegment::hour && !m_use24;
        // The unpadded hour is measured by the text now shown: "9" takes one digit's room, "12" or
        // a typed "01" takes two.
        text = digit * (unpadded ? segmentText(segment).size() : 2);
    }
    return std::ceil(text + 2 * style().segmentPadding);
}

QSize QvTimeField::sizeHint() const
{
    const QvTimeFieldStyle& s = style();
    const QFontMetricsF metrics(textStyle14(this).font);
    const auto shown = rules().segments();
    double width = 2 * s.paddingHorizontal;
    // Adds up the same widths and gaps as layOutSegments; the two must change together, or the
    // segments would no longer fill the hinted width.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0)
            width += isNumeric(shown[i - 1]) && isNumeric(shown[i]) ? metrics.horizontalAdvance(u':') : s.periodGap;
        width += segmentWidth(shown[i]);
    }
    const double height = qMax(s.minHeight, metrics.height() + 2 * s.segmentPadding);
    return QSize(qCeil(width), qCeil(height));
}

void QvTimeField::layOutSegments()
{
    const QvTimeFieldStyle& s = style();
    const QFontMetricsF metrics(textStyle14(this).font);
    const auto shown = rules().segments();
    const double segmentHeight = std::ceil(metrics.height() + 2 * s.segmentPadding);
    double x = s.paddingHorizontal;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Between two numbers the gap is as wide as the colon painted in it; next to the period it
        // is a plain space.
        if (i > 0)
            x += isNumeric(shown[i - 1]) && isNumeric(shown[i]) ? metrics.horizontalAdvance(u':') : s.periodGap;
        const double w = segmentWidth(shown[i]);
        segmentWidget(shown[i])->setGeometry(QRectF(x, (height() - segmentHeight) / 2, w, segmentHeight).toRect());
        x += w;
    }
}

void QvTimeField::announceValue()
{
    QAccessibleValueChangeEvent e(this, spokenValue());
    QAccessible::updateAccessibility(&e);
}

bool QvTimeField::event(QEvent* e)
{
    // Each of these can change the period texts, their order or the font metrics, and with them
    // the segments' widths.
    switch (e->type()) {
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        rebuild();
        break;
    default:
        if (e->type() == OvTreeChangeEvent::eventType())
            rebuild();
        break;
    }
    return QWidget::event(e);
}

void QvTimeField::resizeEvent(QResizeEvent*)
{
    // The segments are centred vertically, so their position depends on the height.
    layOutSegments();
}

void QvTimeField::paintEvent(QPaintEvent*)
{
    const QvTimeFieldStyle& s = style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    const bool enabled = isFieldEnabled();
    const bool focused = m_focused.has_value();
    QvBoxDecoration box;
    box.fill = enabled ? t.background : t.controlHover;
    // High contrast takes precedence over the accent colour, so there the focus shows by the
    // border's width alone.
    box.border = t.highContrast ? t.textPrimary : focused ? t.accent : t.controlOutline;
    if (!enabled)
        box.border = withAlpha(box.border, box.border.a * 0.5);
    box.borderWidth = focused ? 2 : 1;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBoxDecoration(p, QRectF(rect()), box, s.radius);

    // The colons between two numeric segments.
    const OvTextStyle colon = textStyle14(this);
    p.setFont(colon.font);
    p.setPen(t.textSecondary.toQColor());
    const auto shown = rules().segments();
    for (std::size_t i = 1; i < shown.size(); ++i) {
        if (!isNumeric(shown[i - 1]) || !isNumeric(shown[i]))
            continue;
        const QRect left = segmentWidget(shown[i - 1])->geometry();
        const QRect right = segmentWidget(shown[i])->geometry();
        // QRect::right() is the last pixel inside, hence the ones: a segment at 10 with width 20
        // has right() 29, so with its neighbour at 34 the colon's room starts at 30 and is 34 - 29
        // - 1 = 4 wide.
        p.drawText(QRectF(left.right() + 1, left.top(), right.left() - left.right() - 1, left.height()),
                   Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral(":"));
    }
}

// --- segment ---

QvTimeFieldSegment::QvTimeFieldSegment(QvTimeField* field, QvTimeSegment segment)
    : QWidget(field), m_field(field), m_segment(segment)
{
    setObjectName(QvTimeField::segmentKey(segment));
}

bool QvTimeFieldSegment::event(QEvent* e)
{
    // The keys the segment uses go to it before any application shortcut; the others
    // (Control+Z, Enter, Escape, plain letters in a number) reach the shortcuts untouched.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (m_field->wouldHandleKey(m_segment, key)) {
            // Accepting claims the key without acting on it; Qt then delivers it as an ordinary
            // key press, which is where the value changes.
            key->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void QvTimeFieldSegment::keyPressEvent(QKeyEvent* e)
{
    // An ignored key goes on to the parent widgets, which is how Enter reaches an enclosing
    // dialog.
    if (m_field->handleKey(m_segment, e))
        e->accept();
    else
        e->ignore();
}

void QvTimeFieldSegment::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_field->segmentFocusChanged(m_segment, true);
}

void QvTimeFieldSegment::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_field->segmentFocusChanged(m_segment, false);
}

void QvTimeFieldSegment::paintEvent(QPaintEvent*)
{
    const QvTimeFieldStyle& s = QvTimeField::style();
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Follows the field's record of the focus, not hasFocus(), so the highlight agrees with the
    // field's border.
    if (m_field->focusedSegment() == m_segment) {
        p.setPen(Qt::NoPen);
        p.setBrush(selectedOverlayColor(t).toQColor());
        p.drawRoundedRect(QRectF(rect()), s.segmentRadius, s.segmentRadius);
    }
    const OvTextStyle text = textStyle(this, 14, m_field->isFieldEnabled() ? t.textPrimary : t.textSecondary);
    p.setFont(text.font);
    p.setPen(text.color->toQColor());
    // Asks the field and not the rules, so digits still being typed are shown.
    p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_field->segmentText(m_segment));
}

} // namespace orvanta
