#pragma once
// The keyboard-first time-of-day input: a bordered box with one focusable segment per part of
// the time (hour, minutes and, on the 12-hour clock, AM/PM). Digits are typed, arrows step, "a"
// and "p" choose the half of the day. The field holds no time of its own: it shows the value it
// is given and reports every change through onChanged; the owner sets the new value.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace orvanta {

class Locale;

struct QvTimeValue {
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const QvTimeValue&) const = default;
    // "09:05:00".
    QString toString() const;
};

enum class QvTimeSegment { hour, minute, second, period };
QString enumName(QvTimeSegment segment);

// The rules of the field for one clock and locale, without any widget: ranges, texts, the value
// with one segment replaced. Shared by the widget and its tests.
struct QvTimeFieldRules {
    bool use24HourFormat = true;
    bool periodFirst = false;
    QString amText = QStringLiteral("AM");
    QString pmText = QStringLiteral("PM");

    // For the locale of `context` (AM/PM texts and the position of the period from its date data).
    static QvTimeFieldRules forContext(const QWidget* context, bool use24HourFormat);
    static QvTimeFieldRules forLocale(const Locale& locale, bool use24HourFormat);

    // The segments shown, in display order (never `second`).
    std::vector<QvTimeSegment> segments() const;
    int minimum(QvTimeSegment segment) const;
    int maximum(QvTimeSegment segment) const;
    // The number a segment shows for `value` (12-hour form on the 12-hour clock; period 0/1).
    int number(const QvTimeValue& value, QvTimeSegment segment) const;
    // `value` with one segment set to `v` (the 12-hour hour keeps the half of the day).
    QvTimeValue withSegment(const QvTimeValue& value, QvTimeSegment segment, int v) const;
    // `value` stepped by +1 or -1 in one segment, wrapping inside its range.
    QvTimeValue stepped(const QvTimeValue& value, QvTimeSegment segment, int delta) const;
    // What a segment shows: the period text, the typing buffer padded to two, else the number.
    QString segmentText(const QvTimeValue& value, QvTimeSegment segment, const QString& buffer = {}) const;
    // The value text of a segment for assistive technology (period text, or the unpadded number).
    QString spokenSegment(const QvTimeValue& value, QvTimeSegment segment) const;
    // The whole time as read aloud: "9:05 AM", "午前 9:05", "09:05".
    QString spokenValue(const QvTimeValue& value) const;
};

// Whether the period stands before the hour for `locale`: its 12-hour pattern puts it first, or
// its language is Japanese, Chinese or Korean.
bool qvTimePeriodFirst(const Locale& locale);

class QvTimeFieldSegment;

struct QvTimeFieldStyle {
    double paddingHorizontal = 8;
    double minHeight = 32;
    double radius = 6;
    double segmentPadding = 2;
    double segmentRadius = 4;
    double periodGap = 4;
};

class QvTimeField : public QWidget {
    Q_OBJECT
public:
    QvTimeField(QvTimeValue value = {}, std::function<void(QvTimeValue)> onChanged = {}, bool use24HourFormat = true,
                QWidget* parent = nullptr);
    ~QvTimeField() override;

    static const QvTimeFieldStyle& style();
    // "qv-time-field-" + the segment's name.
    static QString segmentKey(QvTimeSegment segment);
    static QString segmentLabel(QvTimeSegment segment, const QWidget* context);

    void setValue(QvTimeValue value);
    QvTimeValue value() const { return m_value; }
    // Without a callback the field is disabled: no focus, no key or click changes anything.
    void setOnChanged(std::function<void(QvTimeValue)> onChanged);
    bool isFieldEnabled() const { return bool(m_onChanged); }
    void setUse24HourFormat(bool use24HourFormat);
    bool use24HourFormat() const { return m_use24; }
    void setSemanticLabel(const QString& label);
    QString semanticLabel() const { return m_semanticLabel; }

    // The rules for the field's clock and its place's locale.
    QvTimeFieldRules rules() const;
    std::vector<QvTimeSegment> segments() const { return rules().segments(); }
    QvTimeFieldSegment* segmentWidget(QvTimeSegment segment) const;
    // The segment with the focus, and the typing buffer (with the segment it belongs to).
    std::optional<QvTimeSegment> focusedSegment() const { return m_focused; }
    QString buffer() const { return m_buffer; }
    QString segmentText(QvTimeSegment segment) const;
    QString spokenValue() const { return rules().spokenValue(m_value); }

    // The operations of the keyboard (also used by assistive technology's actions).
    void step(QvTimeSegment segment, int delta);
    void typeDigit(QvTimeSegment segment, int digit);
    // Handles a key pressed in `segment`; false when the key is left to the enclosing widgets.
    bool handleKey(QvTimeSegment segment, QKeyEvent* event);
    // Whether handleKey would take the key (asked before application shortcuts see it).
    bool wouldHandleKey(QvTimeSegment segment, const QKeyEvent* event) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class QvTimeFieldSegment;
    enum class KeyAction { none, stepUp, stepDown, previous, next, toMinimum, toMaximum, clear, digit, am, pm };
    KeyAction keyAction(QvTimeSegment segment, const QKeyEvent* event) const;
    void commit(const QvTimeValue& value);
    void clearBuffer();
    void focusSegment(std::optional<QvTimeSegment> segment);
    void segmentFocusChanged(QvTimeSegment segment, bool in);
    void rebuild();
    void layOutSegments();
    double segmentWidth(QvTimeSegment segment) const;
    void announceValue();

    QvTimeValue m_value;
    std::function<void(QvTimeValue)> m_onChanged;
    bool m_use24;
    QString m_semanticLabel;
    std::array<QvTimeFieldSegment*, 4> m_segments{};
    QString m_buffer;
    std::optional<QvTimeSegment> m_bufferSegment;
    std::optional<QvTimeSegment> m_focused;
};

// One segment of a time field: it takes the focus and the keys, draws its text and, while focused,
// the selected overlay behind it.
class QvTimeFieldSegment : public QWidget {
    Q_OBJECT
public:
    QvTimeFieldSegment(QvTimeField* field, QvTimeSegment segment);

    QvTimeSegment segment() const { return m_segment; }
    QvTimeField* field() const { return m_field; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QvTimeField* m_field;
    QvTimeSegment m_segment;
};

} // namespace orvanta
