#pragma once
// The content of the release-notes dialog: the introduction, then each version that has notes
// for the interface language (its region's notes first, then the language's, then English),
// newest first, with its date and bullet items; the empty text when nothing can be shown.
#include "settings/dialog/release_notes.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace orvanta {

class OvText;
class ServiceRegistry;

class ReleaseNotesView : public QWidget {
    Q_OBJECT
public:
    // Loads once, when first shown, through the registry's LoadReleaseNotesUseCase.
    explicit ReleaseNotesView(ServiceRegistry& registry, QWidget* parent = nullptr);

    bool isLoaded() const { return m_notes.has_value(); }
    // The versions drawn now (after the load), in order.
    QStringList shownVersions() const { return m_shown; }
    void load();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    ServiceRegistry& m_registry;
    std::optional<ReleaseNotes> m_notes;
    QStringList m_shown;
    QWidget* m_body = nullptr;
    bool m_loadScheduled = false;
};

// The release notes in a medium dialog with one close button; the app menu opens the same.
QCoro::Task<> showReleaseNotes(QWidget* context);
QCoro::Task<> showReleaseNotes(QWidget* context, ServiceRegistry& registry);

} // namespace orvanta
