/*
 * Shows one month as a grid of day buttons under a painted title and weekday row, and slides to
 * another month when its data changes. Taps, arrow buttons and swipes report through callbacks
 * without touching the data; the view changes when the owner answers with setData() or jumpTo().
 * Both end in rebuild(), which makes or refreshes the grid, starts the slide and height animations
 * and lays everything out. During a slide two grids exist, and the old one is kept inert until it
 * is discarded. Mouse events of the day cells pass through an event filter that follows the drag.
 */
#include "design/pickers/ov_month_calendar.h"

#include "design/theme/ov_haptics.h"
#include "design/controls/ov_icon_button.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "design/interaction/qv_interactive.h"
#include "l10n/date_formatting.h"
#include "l10n/draskel_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDate>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>
#include <QVariantAnimation>

namespace orvanta {

using namespace std::chrono;

namespace {

// local_days counts calendar days with no time zone, so the conversion can't shift the date.
QDate toQDate(local_days day)
{
    const year_month_day ymd{day};
    return QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
}

year_month monthOf(local_days day)
{
    const year_month_day ymd{day};
    return ymd.year() / ymd.month();
}

QString isoDate(local_days day)
{
    return toQDate(day).toString(Qt::ISODate);
}

QString capitalizedFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The first character may be a surrogate pair; QString::toUpper handles the whole text.
    const int firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(firstLength).toUpper() + text.mid(firstLength);
}

// Curves of the grid area: the incoming grid and the height follow the curve, the outgoing
// grid its mirror image.
QEasingCurve slideCurve() { return ovmotion::cubicCurve(0.215, 0.61, 0.355, 1.0); }
QEasingCurve slideOutCurve() { return ovmotion::flippedCurve(0.215, 0.61, 0.355, 1.0); }

constexpr std::chrono::milliseconds kSlideDuration{250};
constexpr std::chrono::milliseconds kCellChange{150};

// A dot drawn once per colour, size and pixel ratio: a frame draws up to 126 of them.
QPixmap dotPixmap(const OvColor& color, double size, double dpr)
{
    static QHash<quint64, QPixmap> cache;
    // The colour fills the upper 32 bits and the device size, in 64ths of a pixel, the lower ones.
    // A 5 px dot at ratio 1.5 gives 480, and its bitmap is 8 px wide because 7.5 is rounded up.
    const quint64 key = (quint64(color.toArgb32()) << 32) | quint32(qRound(size * dpr * 64));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap dot(QSize(qCeil(size * dpr), qCeil(size * dpr)));
    dot.setDevicePixelRatio(dpr);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color.toQColor());
    p.drawEllipse(QRectF(0, 0, size, size));
    p.end();
    // Emptying the whole cache keeps it bounded at 257 entries; the pixmap to return is held by
    // `dot`, so clearing does not touch it.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, dot);
    return dot;
}

} // namespace

// One day of the grid: the day number in its box and the dot row. A button for assistive
// technology, labelled with the full date.
class OvMonthDayCell : public QvInteractive {
public:
    struct Look {
        bool dimmed = false;
        bool selected = false;
        bool today = false;
        bool hasDots = false;
        QList<OvColor> dots; // at most three, already dimmed
        bool operator==(const Look&) const = default;
    };

    OvMonthDayCell(OvMonthCalendar* calendar, QWidget* parent)
        : QvInteractive(parent), m_calendar(calendar), m_box(new QvDecorationAnimator(this, kCellChange)),
          m_dotsShown(new QvDecorationAnimator(this, kCellChange))
    {
        setOnPressed([this] { m_calendar->selectDate(m_date); });
    }

    // Called for each day when the grid is refreshed. An unchanged date and look cause no repaint
    // here, and an unchanged label is not set again.
    void set(local_days date, const Look& look, const QString& label)
    {
        const bool changed = date != m_date || !(look == m_look);
        // An empty text marks the kept layout as stale; paintEvent() lays the new number out when
        // it next draws.
        if (date != m_date)
            m_number.setText({});
        m_date = date;
        m_look = look;
        setObjectName(isoDate(date));
        if (semanticLabel() != label)
            setSemanticLabel(label);
        setSelected(look.selected);
        if (changed)
            update();
    }

    local_days date() const { return m_date; }
    const Look& look() const { return m_look; }

    // Only the selected day is reached with Tab; the arrows move between the days.
    void setTabStop(bool stop) { setFocusPolicy(stop ? Qt::TabFocus : Qt::ClickFocus); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvMonthCalendarStyle& s = OvMonthCalendar::style();
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        const OvThemeTokens& t = *tokens;
        const QvInteractionStates states = interactionState();

        // The target is the state to reach; what gets painted is m_box's answer to it, so the box
        // can pass through values in between over kCellChange.
        QvBoxDecoration target;
        if (m_look.selected) {
            target.fill = t.dateSelectedBackground;
            if (t.highContrast) {
                target.border = t.dateSelectedBackground;
                target.borderWidth = 2;
            }
        } else if (m_look.today) {
            target.fill = m_look.dimmed ? withAlpha(t.dateTodayBackground, t.dateTodayBackground.a * 0.35)
                                        : t.dateTodayBackground;
        }
        if (!m_look.selected && states.testFlag(QvInteractionState::pressed))
            target.fill = blendOver(pressedOverlayColor(t), target.fill);
        else if (!m_look.selected && states.testFlag(QvInteractionState::hovered))
            target.fill = blendOver(hoverOverlayColor(t), target.fill);
        const QvBoxDecoration box = m_box->follow(target);
        // The dot row fades in and out with the same timing; its opacity rides on a decoration.
        const double dotsOpacity =
            m_dotsShown->follow({m_look.hasDots ? ovcolors::white : ovcolors::transparent, {}, 0}).fill.a;

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double contentHeight = s.dayBox + s.dotRowGap + s.dotSize;
        // Box and dot row are centred as one block. The space for the dots counts even on a day
        // without any, so the numbers of a row stay level.
        const double top = (height() - contentHeight) / 2;
        const QRectF boxRect((width() - s.dayBox) / 2, top, s.dayBox, s.dayBox);
        if (t.highContrast && box.borderWidth > 0) {
            // A ring with 2 px of padding around a smaller filled box.
            paintBoxDecoration(p, boxRect, {ovcolors::transparent, box.border, box.borderWidth}, s.dayBoxRadius);
            // At the full border width of 2 the inset is 4, so the inner box is 8 px narrower than
            // the ring.
            const double inset = box.borderWidth + 2;
            paintBoxDecoration(p, boxRect.adjusted(inset, inset, -inset, -inset), {box.fill, {}, 0}, 6);
        } else {
            paintBoxDecoration(p, boxRect, {box.fill, {}, 0}, s.dayBoxRadius);
        }

        OvColor number = t.dateText;
        if (m_look.selected)
            number = t.dateSelectedText;
        else if (m_look.dimmed)
            number = withAlpha(t.dateText, t.dateText.a * 0.35);
        const QFont font = textStyle(this, 16, number, 700).font;
        // Besides a new date, a changed font also forces a new layout; a changed colour alone does
        // not, as the pen supplies it.
        if (m_numberFont != font || m_number.text().isEmpty()) {
            // The laid-out number is kept: laying text out is the costliest part of a frame.
            m_numberFont = font;
            m_number.setText(QString::number(unsigned(year_month_day{m_date}.day())));
            m_number.prepare(QTransform(), font);
        }
        p.setFont(font);
        p.setPen(number.toQColor());
        const QSizeF numberSize = m_number.size();
        p.drawStaticText(QPointF(boxRect.center().x() - numberSize.width() / 2,
                                 boxRect.center().y() - numberSize.height() / 2),
                         m_number);

        if (dotsOpacity > 0 && !m_look.dots.isEmpty()) {
            const int n = int(m_look.dots.size());
            const double rowWidth = n * s.dotSize + (n - 1) * s.dotGap;
            double x = (width() - rowWidth) / 2;
            const double y = boxRect.bottom() + s.dotRowGap;
            p.setOpacity(dotsOpacity);
            for (const OvColor& dot : m_look.dots) {
                p.drawPixmap(QPointF(x, y), dotPixmap(dot, s.dotSize, p.device()->devicePixelRatioF()));
                x += s.dotSize + s.dotGap;
            }
            p.setOpacity(1);
        }
        // On the selected day's dark box the ring gets an inner line in the number's colour.
        if (states.testFlag(QvInteractionState::focused))
            paintFocusRingOver(p, boxRect, t, s.dayBoxRadius, box.fill, number);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        int step = 0;
        switch (event->key()) {
        // Steps count positions in reading order. In a right-to-left layout the next day lies to
        // the left, so Left gives +1 there.
        case Qt::Key_Left: step = layoutDirection() == Qt::RightToLeft ? 1 : -1; break;
        case Qt::Key_Right: step = layoutDirection() == Qt::RightToLeft ? -1 : 1; break;
        case Qt::Key_Up: step = -7; break;
        case Qt::Key_Down: step = 7; break;
        default: break;
        }
        if (step != 0 && event->modifiers() == Qt::NoModifier) {
            // The position among the grid's children is the day's place in the grid, as refresh()
            // adds and removes cells at the end. Up from index 3 gives -4, outside the list: focus
            // stays, yet the key is still accepted and doesn't reach the parent.
            const QList<OvMonthDayCell*> siblings = parentWidget()->findChildren<OvMonthDayCell*>(Qt::FindDirectChildrenOnly);
            const qsizetype index = siblings.indexOf(this) + step;
            if (index >= 0 && index < siblings.size())
                siblings[index]->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
        QvInteractive::keyPressEvent(event);
    }

private:
    OvMonthCalendar* m_calendar;
    local_days m_date{};
    Look m_look;
    QStaticText m_number;
    QFont m_numberFont;
    QvDecorationAnimator* m_box;
    QvDecorationAnimator* m_dotsShown;
};

// The grid of one month: one row of seven cells per week, laid out at the top.
class OvMonthGrid : public QWidget {
public:
    OvMonthGrid(OvMonthCalendar* calendar, year_month month, QWidget* parent)
        : QWidget(parent), m_calendar(calendar), m_month(month)
    {
        setObjectName(QStringLiteral("ov-month-calendar-%1-%2").arg(int(month.year())).arg(unsigned(month.month())));
    }

    year_month month() const { return m_month; }
    bool isOutgoing() const { return m_outgoing; }
    int rows() const { return int(m_cells.size()) / 7; }

    // The outgoing grid ignores input and is hidden from assistive technology.
    void setOutgoing()
    {
        m_outgoing = true;
        setAttribute(Qt::WA_TransparentForMouseEvents);
        for (OvMonthDayCell* cell : m_cells) {
            cell->setFocusPolicy(Qt::NoFocus);
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Removing the focus policy does not take focus away from a cell that has it. Handing it
        // to the calendar keeps the keyboard focus off a grid that is about to be deleted.
        if (hasFocus() || isAncestorOf(QApplication::focusWidget()))
            m_calendar->setFocus();
    }

    // Brings the existing cells up to date instead of making new ones, so a cell keeps its focus
    // and its animators. Cells are added or deleted at the end to match the number of days.
    void refresh(const OvMonthCalendarData& data, const QString& localeName)
    {
        const QList<local_days> days = monthGridDays(m_month, data.firstDayOfWeek);
        while (m_cells.size() > days.size())
            delete m_cells.takeLast();
        while (m_cells.size() < days.size()) {
            auto* cell = new OvMonthDayCell(m_calendar, this);
            // Mouse events of a drag go to the cell where it began, so each cell has to be
            // watched.
            m_calendar->watchForSwipes(cell);
            cell->show();
            m_cells.append(cell);
        }
        const DateFormat label = DateFormat::fromSkeleton(QStringLiteral("MMMMEEEEd"), localeName);
        const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
        for (qsizetype i = 0; i < days.size(); ++i) {
            const local_days day = days[i];
            OvMonthDayCell::Look look;
            look.selected = day == data.selectedDate;
            look.today = day == data.today;
            // A selected day from a neighbouring month is shown at full strength; the others
            // outside the month are dimmed.
            look.dimmed = monthOf(day) != m_month && !look.selected;
            if (auto entry = data.dotColors.find(day); entry != data.dotColors.end()) {
                look.hasDots = true;
                // A date present with an empty list still gets one dot, in the muted colour; a
                // longer list is cut to its first three. On a dimmed day the dots fade by the same
                // factor as the number: alpha 0.8 becomes 0.28.
                const QList<OvColor> colors =
                    entry->second.isEmpty() ? QList<OvColor>{tokens->dateMuted} : entry->second.first(qMin<qsizetype>(3, entry->second.size()));
                for (const OvColor& c : colors)
                    look.dots.append(look.dimmed ? withAlpha(c, c.a * 0.35) : c);
            }
            m_cells[i]->set(day, look, label.format(toQDate(day)));
            if (!m_outgoing)
                m_cells[i]->setTabStop(look.selected);
        }
        // One cell has to take Tab, or the keyboard could not enter the days; focusSelectedDay()
        // looks for that same cell.
        if (!m_outgoing && std::none_of(m_cells.begin(), m_cells.end(), [](auto* c) { return c->look().selected; }) &&
            !m_cells.isEmpty()) {
            // Without the selection on screen the month's first day takes Tab.
            for (OvMonthDayCell* cell : m_cells)
                if (monthOf(cell->date()) == m_month) {
                    cell->setTabStop(true);
                    break;
                }
        }
        const double rowHeight = OvMonthCalendar::style().rowHeight;
        resize(width(), qCeil(rows() * rowHeight));
        // The resize alone is not enough: with an unchanged size no resizeEvent() follows, and new
        // cells would stay unplaced.
        layoutCells();
    }

    QList<OvMonthDayCell*> cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent*) override { layoutCells(); }

private:
    void layoutCells()
    {
        const double rowHeight = OvMonthCalendar::style().rowHeight;
        const double column = width() / 7.0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            const int c = int(i % 7);
            const int r = int(i / 7);
            const int col = rtl ? 6 - c : c;
            // Both edges are rounded from the same column width, so neighbours share an edge
            // without gap or overlap. At width 310 a column is 44.29: the first cell spans 0 to
            // 44, the second 44 to 89.
            const int left = qRound(col * column);
            const int right = qRound((col + 1) * column);
            m_cells[i]->setGeometry(left, qRound(r * rowHeight), right - left, qRound(rowHeight));
        }
    }

    OvMonthCalendar* m_calendar;
    year_month m_month;
    bool m_outgoing = false;
    QList<OvMonthDayCell*> m_cells;
};

namespace {

// The outgoing grid has no accessible children and counts as invisible.
class OvMonthGridAccessible : public QAccessibleWidget {
public:
    explicit OvMonthGridAccessible(OvMonthGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    OvMonthGrid* grid() const { return static_cast<OvMonthGrid*>(widget()); }
    int childCount() const override { return grid()->isOutgoing() ? 0 : QAccessibleWidget::childCount(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (grid()->isOutgoing())
            s.invisible = true;
        return s;
    }
};

QAccessibleInterface* gridAccessibleFactory(const QString&, QObject* object)
{
    // OvMonthGrid has no Q_OBJECT, so qobject_cast cannot pick it out; dynamic_cast can.
    if (auto* grid = dynamic_cast<OvMonthGrid*>(object))
        return new OvMonthGridAccessible(grid);
    return nullptr;
}

} // namespace

OvMonthCalendar::OvMonthCalendar(const OvMonthCalendarData& data, QWidget* parent)
    : QWidget(parent), m_data(data), m_area(new QWidget(this)), m_slide(new QVariantAnimation(this)),
      m_height(new QVariantAnimation(this))
{
    static const bool factory = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);

    const auto texts = DraskelLocalizations::ofOrEnglish(this);
    m_previous = new OvIconButton(OvIcons::chevronLeft, texts->previousMonth(), [this] { changeMonth(-1); },
                                  OvButtonSizeType::xxs, false, this);
    m_next = new OvIconButton(OvIcons::chevronRight, texts->nextMonth(), [this] { changeMonth(+1); },
                              OvButtonSizeType::xxs, false, this);
    m_today = new OvIconButton(OvIcons::calendarToday, texts->calendarToday(),
                               [this] {
                                   requestHapticFeedback(OvHapticFeedback::selectionClick);
                                   if (onTodayPressed)
                                       onTodayPressed();
                               },
                               OvButtonSizeType::xxs, false, this);
    m_previous->setObjectName(QStringLiteral("ov-month-calendar-previous"));
    m_next->setObjectName(QStringLiteral("ov-month-calendar-next"));
    m_today->setObjectName(QStringLiteral("ov-month-calendar-today"));

    // m_slide runs linearly from 0 to 1; the easing is applied in layoutChildren(), because the
    // two grids use different curves. m_height carries its own curve.
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { layoutChildren(); });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        discard(m_outgoing);
        // Layout after the discard finds no outgoing grid and puts the current one at offset 0.
        layoutChildren();
    });
    m_height->setStartValue(0.0);
    m_height->setEndValue(1.0);
    m_height->setEasingCurve(slideCurve());
    connect(m_height, &QVariantAnimation::valueChanged, this, [this] {
        // The size hint depends on the animated height, so the parent's layout is told on each
        // step.
        updateGeometry();
        layoutChildren();
    });
    watchForSwipes(m_area);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild(m_data, true);
}

OvMonthCalendar::~OvMonthCalendar() = default;

const OvMonthCalendarStyle& OvMonthCalendar::style()
{
    static const OvMonthCalendarStyle s;
    return s;
}

void OvMonthCalendar::setData(const OvMonthCalendarData& data)
{
    if (data == m_data)
        return;
    const OvMonthCalendarData previous = m_data;
    m_data = data;
    rebuild(previous, false);
}

// Shows new data without sliding: passing true makes rebuild() stop a running slide and build a
// new grid, even for the same month.
void OvMonthCalendar::jumpTo(const OvMonthCalendarData& data)
{
    if (data == m_data && m_grid)
        return;
    const OvMonthCalendarData previous = m_data;
    m_data = data;
    rebuild(previous, true);
}

// Leaves m_data alone and reports to the owner. For a day of another month the month is reported
// before the date. Tapping the selected day again in the month shown gives no haptic feedback but
// is still reported.
void OvMonthCalendar::selectDate(local_days date)
{
    const bool otherMonth = monthOf(date) != m_data.displayedMonth;
    if (date != m_data.selectedDate || otherMonth)
        requestHapticFeedback(OvHapticFeedback::selectionClick);
    if (otherMonth && onMonthChanged)
        onMonthChanged(local_days{monthOf(date) / 1});
    if (onDateSelected)
        onDateSelected(date);
}

void OvMonthCalendar::changeMonth(int delta)
{
    requestHapticFeedback(OvHapticFeedback::selectionClick);
    // Month arithmetic carries into the year: December plus one is January of the next year. The
    // month is reported as its first day.
    if (onMonthChanged)
        onMonthChanged(local_days{(m_data.displayedMonth + months{delta}) / 1});
}

int OvMonthCalendar::rowCount() const
{
    return m_grid ? m_grid->rows() : 0;
}

// The value of m_height is already eased: going from 240 to 200, an eased value of 0.25 gives 230.
// When the animation is idle m_heightTo counts at once, which is how a change without animation
// takes effect.
double OvMonthCalendar::gridAreaHeight() const
{
    if (m_height->state() != QAbstractAnimation::Running)
        return m_heightTo;
    const double t = m_height->currentValue().toDouble();
    return m_heightFrom + (m_heightTo - m_heightFrom) * t;
}

double OvMonthCalendar::gridTop() const
{
    const OvMonthCalendarStyle& s = style();
    return s.headerHeight + s.headerGap + s.weekdayRowHeight + s.weekdayGap;
}

QString OvMonthCalendar::localeName() const
{
    return LocalizationScope::nearest(this).locale().toString();
}

QString OvMonthCalendar::titleText() const
{
    const DateFormat format = DateFormat::fromSkeleton(QStringLiteral("yMMMM"), localeName());
    return capitalizedFirst(format.format(toQDate(local_days{m_data.displayedMonth / 1})));
}

QStringList OvMonthCalendar::weekdayInitials() const
{
    const DateFormat format = DateFormat::fromPattern(QStringLiteral("EEEEE"), localeName());
    // The headings are formatted from the first seven days of the grid itself, so they match its
    // columns for any first day of the week.
    const QList<local_days> days = monthGridDays(m_data.displayedMonth, m_data.firstDayOfWeek);
    QStringList initials;
    for (qsizetype i = 0; i < 7 && i < days.size(); ++i)
        initials << format.format(toQDate(days[i]));
    return initials;
}

// Order matters here: the current height is read before the grid is replaced, the grid is settled
// before its row count sets the new height, and layout comes last, when slide and height are
// known.
void OvMonthCalendar::rebuild(const OvMonthCalendarData& previous, bool first)
{
    const OvMonthCalendarStyle& s = style();
    const bool newArea = first || previous.firstDayOfWeek != m_data.firstDayOfWeek;
    const bool newMonth = !first && previous.displayedMonth != m_data.displayedMonth;
    if (newMonth)
        m_forward = m_data.displayedMonth > previous.displayedMonth;

    // Read while m_height may still be running, so a new change continues from the height on
    // screen instead of jumping.
    const double oldHeight = gridAreaHeight();
    if (newArea) {
        // Another first day of the week replaces the whole area, without a transition.
        m_slide->stop();
        discard(m_outgoing);
        discard(m_grid);
        m_area->setObjectName(enumName(m_data.firstDayOfWeek));
    }
    if (!m_grid || m_grid->month() != m_data.displayedMonth) {
        OvMonthGrid* outgoing = m_grid;
        m_grid = new OvMonthGrid(this, m_data.displayedMonth, m_area);
        // The area's width is taken over first so that refresh() places the cells in columns of
        // the real width.
        m_grid->resize(m_area->width(), m_grid->height());
        watchForSwipes(m_grid);
        m_grid->refresh(m_data, localeName());
        m_grid->show();
        if (outgoing)
            startMonthSlide(outgoing);
    } else {
        m_grid->refresh(m_data, localeName());
    }
    // A leaving grid that is still on screen takes the new data too, so a new selection shows in
    // both.
    if (m_outgoing)
        m_outgoing->refresh(m_data, localeName());

    // The area's height follows the number of weeks.
    const double target = m_grid->rows() * s.rowHeight;
    if (target != m_heightTo) {
        // A zero duration leaves m_height stopped, and gridAreaHeight() returns the target from
        // then on.
        const int ms = first || newArea ? 0 : int(motionDuration(this, kSlideDuration).count());
        m_height->stop();
        m_heightFrom = first ? target : oldHeight;
        m_heightTo = target;
        if (ms > 0) {
            m_height->setDuration(ms);
            m_height->start();
        }
        updateGeometry();
    }

    m_title = titleText();
    m_initials = weekdayInitials();
    // The painted title reaches assistive technology as the calendar's name.
    setAccessibleName(m_title);
    const bool showToday = m_data.selectedDate != m_data.today || m_data.displayedMonth != monthOf(m_data.today);
    m_today->setVisible(showToday);
    layoutChildren();
    update();
}

void OvMonthCalendar::startMonthSlide(OvMonthGrid* outgoing)
{
    // A second change during a slide ends the first one. stop() emits no finished(), so the older
    // grid is discarded here and at most two grids stay visible.
    m_slide->stop();
    discard(m_outgoing);
    m_outgoing = outgoing;
    m_outgoing->setOutgoing();
    const int ms = int(motionDuration(this, kSlideDuration).count());
    // With no duration the old grid goes at once, since no animation would end and discard it.
    if (ms <= 0) {
        discard(m_outgoing);
        return;
    }
    m_slide->setDuration(ms);
    m_slide->start();
}

// Takes the pointer by reference and clears it, so layout no longer touches the grid while it
// waits for deletion.
void OvMonthCalendar::discard(OvMonthGrid*& grid)
{
    // Later: the grid may be handling the very tap or swipe that replaced it.
    if (!grid)
        return;
    grid->hide();
    grid->deleteLater();
    grid = nullptr;
}

void OvMonthCalendar::layoutChildren()
{
    const OvMonthCalendarStyle& s = style();
    const int w = width();
    const int edge = m_previous->width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrors a header button for right-to-left: at width 308 a 24 px button with x 0 moves to
    // 284.
    auto place = [&](QWidget* widget, int x) { widget->move(rtl ? w - x - widget->width() : x, 0); };
    place(m_previous, 0);
    place(m_next, w - edge);
    if (!m_today->isHidden())
        place(m_today, w - edge - qRound(s.todayButtonGap) - m_today->width());

    const double top = gridTop();
    // The grids are children of the area, which clips them to the animated height while rows
    // appear or go.
    m_area->setGeometry(0, qRound(top), w, qCeil(gridAreaHeight()));
    const int gridHeight = qCeil(s.maxRows * s.rowHeight);
    auto placeGrid = [&](OvMonthGrid* grid, double offset) {
        if (!grid)
            return;
        grid->setGeometry(qRound(offset), 0, w, qMin(gridHeight, grid->rows() * qRound(s.rowHeight)));
    };
    if (m_slide->state() == QAbstractAnimation::Running && m_outgoing) {
        const double t = m_slide->currentValue().toDouble();
        // Forward: the new grid enters from the right, the old one leaves to the left.
        const double side = m_forward ? 1.0 : -1.0;
        // At t = 0 the new grid is one full width aside and the old one at 0; at t = 1 the new one
        // is at 0 and the old one a full width out on the other side.
        const double in = 1.0 - slideCurve().valueForProgress(t);
        const double out = 1.0 - slideOutCurve().valueForProgress(1.0 - t);
        placeGrid(m_grid, side * in * w);
        placeGrid(m_outgoing, -side * out * w);
    } else {
        placeGrid(m_grid, 0);
    }
    // The title and weekday row are painted by this widget itself, so this asks for that strip and
    // leaves the grid area to its own widgets.
    update(QRect(0, 0, w, qCeil(top)));
}

QSize OvMonthCalendar::sizeHint() const
{
    // A preferred column of 44 px gives 308, the minimum of 36 gives 252. Both hints share the
    // height, in line with the fixed vertical size policy.
    return QSize(7 * 44, qCeil(gridTop() + gridAreaHeight()));
}

QSize OvMonthCalendar::minimumSizeHint() const
{
    return QSize(7 * 36, qCeil(gridTop() + gridAreaHeight()));
}

void OvMonthCalendar::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void OvMonthCalendar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Labels, title and initials are stored texts and must be made again for the new language;
        // a repaint alone would reuse the old ones.
        const auto texts = DraskelLocalizations::ofOrEnglish(this);
        m_previous->setLabel(texts->previousMonth());
        m_next->setLabel(texts->nextMonth());
        m_today->setLabel(texts->calendarToday());
        m_grid->refresh(m_data, localeName());
        m_title = titleText();
        m_initials = weekdayInitials();
        setAccessibleName(m_title);
        update();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        layoutChildren();
    }
    QWidget::changeEvent(event);
}

void OvMonthCalendar::paintEvent(QPaintEvent*)
{
    const OvMonthCalendarStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Title: between the previous button and the today (or next) button.
    const double edge = m_previous->width();
    double trailing = edge;
    if (!m_today->isHidden())
        trailing += s.todayButtonGap + m_today->width();
    // With 24 px buttons at width 308 and the today button hidden, 260 px remain. The clamp keeps
    // a very narrow calendar from giving a negative width.
    const QRectF titleBox(edge, 0, qMax(0.0, width() - edge - trailing), s.headerHeight);
    const QRectF titleRect = layoutDirection() == Qt::RightToLeft
        ? QRectF(width() - titleBox.right(), 0, titleBox.width(), titleBox.height())
        : titleBox;
    const OvTextStyle title = textStyle(this, 16, tokens->textPrimary, 600);
    p.setFont(title.font);
    p.setPen(tokens->textPrimary.toQColor());
    const QFontMetricsF metrics(title.font);
    p.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine,
               metrics.elidedText(m_title, Qt::ElideRight, titleRect.width()));

    // The weekday initials, one per column.
    const OvColor weekday =
        tokens->highContrast ? tokens->dateText : withAlpha(tokens->dateText, tokens->dateText.a * 0.6);
    p.setFont(textStyle(this, 11, weekday).font);
    p.setPen(weekday.toQColor());
    const double top = s.headerHeight + s.headerGap;
    const double column = width() / 7.0;
    const QStringList& initials = m_initials;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < initials.size(); ++i) {
        const int col = rtl ? 6 - int(i) : int(i);
        p.drawText(QRectF(col * column, top, column, s.weekdayRowHeight), Qt::AlignCenter | Qt::TextSingleLine,
                   initials[i]);
    }
}

// Mouse events that a child handles don't reach the calendar's own handlers, so it sees them as
// the child's event filter.
void OvMonthCalendar::watchForSwipes(QWidget* widget)
{
    widget->installEventFilter(this);
}

// Follows a horizontal drag with the left button and returns false in every case, so the watched
// widget still gets the event. An event a child ignores may pass here again through its parent;
// the second pass adds nothing, because m_dragLast already holds that position and m_dragging is
// cleared on release.
bool OvMonthCalendar::trackSwipe(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // A drag starts where the pointer went down; its distance starts at zero.
        m_dragging = true;
        m_dragConsumesTap = false;
        m_dragged = 0;
        m_dragLast = e->globalPosition();
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_dragging || !e->buttons().testFlag(Qt::LeftButton))
            return false;
        m_dragged += e->globalPosition().x() - m_dragLast.x();
        m_dragLast = e->globalPosition();
        // Done once per drag: moving back under the threshold does not bring the tap back.
        if (!m_dragConsumesTap && qAbs(m_dragged) >= QApplication::startDragDistance()) {
            // From here on the gesture is a swipe: the day under the pointer is not tapped.
            m_dragConsumesTap = true;
            if (m_grid)
                for (OvMonthDayCell* cell : m_grid->cells())
                    cell->cancelPress();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_dragging || e->button() != Qt::LeftButton)
            return false;
        // The drag state is cleared before changeMonth(), whose callback may rebuild the calendar.
        m_dragging = false;
        const double distance = m_dragged;
        m_dragged = 0;
        // The distance is signed and net: 60 px right and then 50 px back leaves 10. A drag to the
        // right goes back a month, one to the left goes forward.
        if (qAbs(distance) >= style().swipeDistance)
            changeMonth(distance > 0 ? -1 : +1);
        return false;
    }
    default:
        return false;
    }
}

void OvMonthCalendar::focusSelectedDay(Qt::FocusReason reason)
{
    if (!m_grid)
        return;
    // The cell that takes Tab is the selected day or, without one on screen, the month's first
    // day, as set by refresh().
    for (OvMonthDayCell* cell : m_grid->cells())
        if (cell->focusPolicy() & Qt::TabFocus) {
            cell->setFocus(reason);
            return;
        }
}

bool OvMonthCalendar::eventFilter(QObject* watched, QEvent* event)
{
    // The area and the grids are watched too, so the cast limits this to day cells. The owner's
    // onDayKey sees the key before the cell does; returning true keeps it from the cell's arrow
    // handling.
    if (event->type() == QEvent::KeyPress && onDayKey && dynamic_cast<OvMonthDayCell*>(watched) &&
        onDayKey(static_cast<QKeyEvent*>(event)))
        return true;
    trackSwipe(event);
    return QWidget::eventFilter(watched, event);
}

void OvMonthCalendar::mousePressEvent(QMouseEvent* event)
{
    // Presses on the weekday row start a swipe too; the header does not.
    if (event->position().y() >= style().headerHeight)
        trackSwipe(event);
    // Accepted so that the press goes no further to the parent.
    event->accept();
}

void OvMonthCalendar::mouseMoveEvent(QMouseEvent* event)
{
    // A drag begun on the weekday row reaches the calendar directly, not through the event filter.
    trackSwipe(event);
}

void OvMonthCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    trackSwipe(event);
}

} // namespace orvanta
