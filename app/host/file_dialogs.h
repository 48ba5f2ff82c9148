#pragma once
// The system's open and save panels for JSON files (the backup feature's files).
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file's path, or absent when the user cancelled or the panel failed.
    virtual QCoro::Task<std::optional<QString>> openJson() = 0;
    virtual QCoro::Task<std::optional<QString>> saveJson(QString suggestedName) = 0;
};

// QFileDialog panels, window-modal on the given parent (the main window), never exec().
class SystemFileDialogs final : public FileDialogs {
public:
    using ParentProvider = std::function<QWidget*()>;
    explicit SystemFileDialogs(ParentProvider parent = {});

    QCoro::Task<std::optional<QString>> openJson() override;
    QCoro::Task<std::optional<QString>> saveJson(QString suggestedName) override;

private:
    ParentProvider parent_;
};

// Test builds: answers the preset paths (empty means no file) and counts the requests.
class ScriptedFileDialogs final : public FileDialogs {
public:
    ScriptedFileDialogs(QString openPath = {}, QString savePath = {});

    QCoro::Task<std::optional<QString>> openJson() override;
    QCoro::Task<std::optional<QString>> saveJson(QString suggestedName) override;

    // The path the next open panel gives, once: the one after it answers as a cancelled panel
    // again (or the preset path). None forgets a path set before.
    void setNextOpenPath(std::optional<QString> path) { nextOpenPath_ = std::move(path); }
    bool hasNextOpenPath() const { return nextOpenPath_.has_value(); }

    int openRequests() const { return openRequests_; }
    int saveRequests() const { return saveRequests_; }

private:
    QString openPath_;
    QString savePath_;
    std::optional<QString> nextOpenPath_;
    int openRequests_ = 0;
    int saveRequests_ = 0;
};

} // namespace orvanta
