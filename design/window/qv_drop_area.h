#pragma once
// Accepts files and folders dragged from the desktop: highlights itself with a dashed outline and
// a hint while they hover over it, and reports what was dropped as QvDroppedFile records.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvanta {

class OvCustomPaint;

struct QvDroppedFile {
    QString path;             // as the system reports it
    bool isDirectory = false; // a folder

    bool operator==(const QvDroppedFile&) const = default;
    // "QvDroppedFile(" + path + ")".
    QString toString() const;
};

// The records of dropped local URLs, in the order given; other URLs are left out.
std::vector<QvDroppedFile> qvDroppedFiles(const QList<QUrl>& urls);

class QvDropArea : public QWidget {
    Q_OBJECT
public:
    using OnDrop = std::function<void(const std::vector<QvDroppedFile>& files, QPointF position)>;

    QvDropArea(QWidget* child, const QString& label, OnDrop onDrop, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setOnDrop(OnDrop onDrop) { m_onDrop = std::move(onDrop); }
    const OnDrop& onDrop() const { return m_onDrop; }

    // Set between drag entered and drag exited or drop: the highlight shows.
    bool isDragOver() const { return m_dragOver; }
    // The highlight (shown only while files hover).
    QWidget* overlay() const { return m_overlay; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDragOver(bool over);
    void retext();

    QWidget* m_child = nullptr;
    QString m_label;
    OnDrop m_onDrop;
    bool m_dragOver = false;
    QWidget* m_overlay;
};

} // namespace orvanta
