#pragma once
// The AI disclaimer: a dialog that tells the user, once per computer, that what AI fills in is
// automatic and must be checked. It informs and never asks: whoever waits for it goes on however
// it was closed. One disclaimer at a time: a request while one is on screen waits for that one.
#include <QCoro/QCoroTask>
#include <memory>

class QWidget;

namespace orvanta {

class PreferencesStore;

// Shows the disclaimer over `context`'s window and completes when it closes, however it is
// closed (at once without a window).
QCoro::Task<> showAiDisclaimer(QWidget* context);

// Completes when the user may go on: unless `force` is set, at once when the disclaimer was seen
// on this computer; otherwise, while `context` still exists, after the disclaimer was shown and
// closed and the seen flag was stored. Without the context nothing is shown or written. Failures
// of the preferences reach the caller.
QCoro::Task<> ensureAiDisclaimer(QWidget* context, std::shared_ptr<PreferencesStore> store, bool force = false);

} // namespace orvanta
