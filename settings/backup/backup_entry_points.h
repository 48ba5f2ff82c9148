#pragma once
// Where a person starts a backup in the main window: the drop of a backup file anywhere on the
// window, and the import and export that the window's File menu runs (disabled while one runs).
// The main window puts its content inside; the settings' data page calls the same controller.
#include <QWidget>
#include <functional>
#include <memory>

namespace orvanta {

class BackupController;
class QvDropArea;

class BackupEntryPoints : public QWidget {
    Q_OBJECT
public:
    // The controller is asked for when a backup command is first used, so the start-up builds
    // nothing of it.
    using ControllerProvider = std::function<std::shared_ptr<BackupController>()>;

    BackupEntryPoints(ControllerProvider provider, QWidget* content, QWidget* parent = nullptr);
    ~BackupEntryPoints() override;

    // Whether a backup runs now (the menu's import and export are disabled meanwhile).
    bool busy() const;
    // Each runs on by itself and reports its outcome on screen; nothing while a backup runs.
    void importBackup();
    void exportBackup();

    QvDropArea* dropArea() const { return m_dropArea; }
    QWidget* content() const { return m_content; }

signals:
    void busyChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    BackupController& controller();

    ControllerProvider m_provider;
    std::shared_ptr<BackupController> m_controller;
    QWidget* m_content;
    QvDropArea* m_dropArea;
};

} // namespace orvanta
