#pragma once
// The open editor's say before other parts act on the data (sign-out, backup import): the
// calendar screen registers how to ask about unsaved changes and how to close the editor.
#include <QCoro/QCoroTask>
#include <functional>

namespace orvanta {

class UnsavedEditGuard {
public:
    // May the caller go on (the user saved or discarded), or stay.
    using Confirm = std::function<QCoro::Task<bool>()>;
    using Close = std::function<QCoro::Task<>()>;

    // Replaces whatever was registered; `owner` identifies the registration for release().
    void registerEditor(const void* owner, Confirm confirm, Close close = {});
    // Clears both callbacks when `owner` holds the registration; any other owner changes nothing.
    void release(const void* owner);

    bool hasEditor() const { return owner_ != nullptr; }
    const void* owner() const { return owner_; }

    // Runs the registered confirmation: true to go on; true when none is registered.
    QCoro::Task<bool> confirmNoPendingEdits();
    // Closes the open editor when a close callback is registered.
    QCoro::Task<> closeEditor();

private:
    const void* owner_ = nullptr;
    Confirm confirm_;
    Close close_;
};

} // namespace orvanta
