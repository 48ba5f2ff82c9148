#pragma once
// The accessibility tree as assistive technology reads it, one line per labelled node: the
// label, its hint in parentheses, and whether it is a heading, a button or selected.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

namespace orvanta {

// Keeps the application's accessibility switched on while it lives (observers hear it turn on,
// and off again at the end when nothing else had it on).
class DevSemanticsHandle {
public:
    DevSemanticsHandle();
    ~DevSemanticsHandle();
    DevSemanticsHandle(const DevSemanticsHandle&) = delete;
    DevSemanticsHandle& operator=(const DevSemanticsHandle&) = delete;

private:
    bool switchedOn_ = false;
};

// `first` (when shown), then every other shown top-level widget in the order their windows
// were made.
QList<QWidget*> devSemanticsRoots(QWidget* first);

// The lines of the nodes under `node` (itself first), depth first with children in order. A
// hidden node and everything under it is not read; a node without a label gives no line.
QStringList devSemanticsLines(QAccessibleInterface* node);
QStringList devSemanticsLines(const QList<QWidget*>& roots);

// {"count": every line, "labels": the lines that contain `contains` (all for an empty text)}.
QJsonObject devSemanticsAnswer(const QStringList& lines, const QString& contains);

} // namespace orvanta
