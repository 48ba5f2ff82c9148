/*
 * Keeps a modal progress dialog in step with a model that the task's owner holds. The owner
 * changes the model, the model emits changed, and the dialog answers by rewriting its message and
 * cancel button. Cancelling runs the other way: Escape or the button marks the model and then
 * calls the owner's callback, while the dialog stays up. The model can close the dialog only after
 * attach has given it the overlay entry, so presenting comes first.
 */
#include "design/overlays/qv_progress_dialog.h"

#include "design/controls/ov_progress_bar.h"
#include "design/overlays/qv_overlay_layer.h"
#include "l10n/quorvel_localizations.h"

#include <QVBoxLayout>

namespace orvanta {

ProgressDialogModel::ProgressDialogModel(QString message, QObject* parent) : QObject(parent), m_message(std::move(message)) {}

ProgressDialogModel::~ProgressDialogModel() = default;

void ProgressDialogModel::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit changed();
}

void ProgressDialogModel::markCancelled()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit changed();
}

void ProgressDialogModel::close()
{
    // Null before attach and after the entry has closed, so an extra call does nothing.
    if (m_entry)
        m_entry->pop();
}

void ProgressDialogModel::attach(QvOverlayEntry* entry)
{
    m_entry = entry;
    m_open = true;
    // The entry may outlive the model, hence the guarded pointer. Both fields are reset before
    // changed goes out, so listeners already read the dialog as closed.
    entry->addCloseHook([guard = QPointer<ProgressDialogModel>(this)] {
        if (!guard)
            return;
        guard->m_open = false;
        guard->m_entry = nullptr;
        emit guard->changed();
    });
    emit changed();
}

namespace {

// The indeterminate bar under the message, named with the title for assistive technology.
QWidget* progressContent(const QString& title)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new OvProgressBar(title, {}, content);
    bar->setObjectName(QStringLiteral("qv-progress-dialog-bar"));
    column->addWidget(bar);
    return content;
}

} // namespace

QvProgressDialog::QvProgressDialog(std::shared_ptr<ProgressDialogModel> model, const QString& title,
                                   std::function<void()> onCancel, QWidget* parent)
    : QvDialog([&] {
          // The base class is initialised before the members, so model is still intact here; it is
          // moved into m_model only afterwards.
          QvDialogParams p;
          p.title = title;
          p.message = model->message();
          p.size = QvDialogSize::small;
          p.showCloseButton = false;
          p.content = progressContent(title);
          return p;
      }(),
               parent),
      m_model(std::move(model)), m_onCancel(std::move(onCancel)), m_bar(content()->findChild<OvProgressBar*>())
{
    setObjectName(QStringLiteral("qv-progress-dialog"));
    // Escape is the cancel step, never a close.
    setOnDismiss([this] { cancel(); });
    connect(m_model.get(), &ProgressDialogModel::changed, this, [this] { rebuild(); });
    rebuild();
}

void QvProgressDialog::cancel()
{
    if (!m_onCancel || m_model->isCancelled())
        return;
    // Marking first makes a repeated or nested call return above, and the button already shows the
    // cancelling label when onCancel runs.
    m_model->markCancelled();
    m_onCancel();
}

void QvProgressDialog::rebuild()
{
    setMessage(m_model->message());
    if (!m_onCancel)
        return;
    const auto texts = QuorvelLocalizations::ofOrEnglish(this);
    const bool cancelled = m_model->isCancelled();
    const QString label = cancelled ? texts->cancelling() : texts->cancel();
    // The label stands for the button's state: a mere message change finds it equal and leaves the
    // button alone.
    if (!actions().empty() && actions().front().label == label)
        return;
    std::function<void()> press;
    if (!cancelled)
        press = [this] { cancel(); };
    setActions({{label, std::move(press), QvButtonKind::secondary, false}});
}

QvOverlayEntry* showQvProgressDialog(QWidget* context, std::shared_ptr<ProgressDialogModel> model, QString title,
                                     std::function<void()> onCancel)
{
    auto* dialog = new QvProgressDialog(model, title, std::move(onCancel));
    QvOverlayEntry* entry = presentQvDialog(context, dialog, false);
    if (!entry)
        return nullptr;
    entry->setPopRefused(true);
    model->attach(entry);
    return entry;
}

} // namespace orvanta
