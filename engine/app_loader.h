#pragma once
// Loads the application library and finds its entry.
#include "engine/engine_context.h"

#include <QString>
#include <memory>

class QLibrary;

namespace orvanta {

class AppLoader {
public:
    AppLoader();
    ~AppLoader();

    // The places the library is looked for: next to the executable, then the install path.
    static QStringList candidatePaths(const QString& executableDir);

    // Loads the first candidate that exists (or exactly `path` when given). On failure returns false
    // and errorText() tells what went wrong in one line.
    bool load(const QStringList& candidates);
    QString errorText() const { return error_; }
    QString loadedPath() const { return path_; }

    // Calls the entry; returns its result.
    int start(EngineContext& context);

private:
    std::unique_ptr<QLibrary> library_;
    AppEntryFunction entry_ = nullptr;
    QString error_;
    QString path_;
};

} // namespace orvanta
