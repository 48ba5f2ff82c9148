#pragma once
// What the AI gate needs of a dictation recorder: whether recording can work, checked without
// recording. A recorder serves one check or one dictation; a new one is made for each.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvanta {

enum class DictationRecorderProblem { permissionDenied, noInputDevice, missingTools, unsupported };
QString enumName(DictationRecorderProblem problem);

struct RecorderCheck {
    // none: recording can work.
    std::optional<DictationRecorderProblem> problem;
    // The recording tools not found; empty unless the problem is missingTools.
    QStringList missingTools;

    bool isReady() const { return !problem.has_value(); }
    bool operator==(const RecorderCheck&) const = default;
};

class DictationRecorder {
public:
    virtual ~DictationRecorder() = default;
    virtual QCoro::Task<RecorderCheck> check() = 0;
    // Releases what the recorder holds; called after every check, also a failed one.
    virtual QCoro::Task<> dispose() = 0;
};

} // namespace orvanta
