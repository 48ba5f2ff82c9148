/*
 * Asks for a JSON file to open or save and yields its path or nothing. The system variant looks up
 * its parent widget at each request, starts runPanel and passes the task through guarded, which
 * turns a thrown failure into a logged warning and an empty answer. The scripted variant shows no
 * panel and answers from stored paths while counting requests.
 */
#include "app/host/file_dialogs.h"

#include "app/host/host_channel_clients.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QPointer>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcFiles, "orvanta.app.files")

const QString jsonFilter = QStringLiteral("JSON (*.json)");

QCoro::Task<std::optional<QString>> runPanel(QWidget* parent, QFileDialog::AcceptMode mode, QString suggestedName)
{
    // Not WA_DeleteOnClose: the dialog must outlive the queued "finished" that resumes us.
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilter(jsonFilter);
    if (mode == QFileDialog::AcceptSave) {
        dialog->setDefaultSuffix(QStringLiteral("json"));
        dialog->selectFile(suggestedName);
    }
    // open() returns at once, so the event loop keeps running while the coroutine waits for
    // finished.
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    // Destroying the parent also deletes the dialog, so the pointer is checked again after the
    // wait.
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return QString(files.first());
}

// Awaiting the task inside the try rethrows what the panel threw. The caller gets the same nullopt
// as for a cancel; the warning is what tells the two apart.
QCoro::Task<std::optional<QString>> guarded(QCoro::Task<std::optional<QString>> panel, QString logPrefix)
{
    std::exception_ptr failure;
    std::optional<QString> path;
    try {
        path = co_await panel;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return path;
    qCWarning(lcFiles).noquote() << logPrefix + errorTypeName(failure);
    co_return std::nullopt;
}

} // namespace

SystemFileDialogs::SystemFileDialogs(ParentProvider parent) : parent_(std::move(parent)) {}

QCoro::Task<std::optional<QString>> SystemFileDialogs::openJson()
{
    QWidget* parent = parent_ ? parent_() : nullptr;
    return guarded(runPanel(parent, QFileDialog::AcceptOpen, {}),
                   QStringLiteral("arquivos: o diálogo de abrir falhou: "));
}

QCoro::Task<std::optional<QString>> SystemFileDialogs::saveJson(QString suggestedName)
{
    QWidget* parent = parent_ ? parent_() : nullptr;
    return guarded(runPanel(parent, QFileDialog::AcceptSave, std::move(suggestedName)),
                   QStringLiteral("arquivos: o diálogo de salvar falhou: "));
}

ScriptedFileDialogs::ScriptedFileDialogs(QString openPath, QString savePath)
    : openPath_(std::move(openPath)), savePath_(std::move(savePath))
{
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::openJson()
{
    ++openRequests_;
    // The one-time path wins over openPath_ and is copied out before the reset clears it: with
    // next "a.json" and openPath_ "b.json", two calls give a.json, then b.json.
    if (nextOpenPath_) {
        const QString next = *nextOpenPath_;
        nextOpenPath_.reset();
        co_return next;
    }
    co_return openPath_.isEmpty() ? std::nullopt : std::optional<QString>(openPath_);
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveJson(QString)
{
    ++saveRequests_;
    co_return savePath_.isEmpty() ? std::nullopt : std::optional<QString>(savePath_);
}

} // namespace orvanta
