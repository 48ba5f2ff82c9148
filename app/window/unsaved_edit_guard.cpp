/*
 * Keeps one editor's callbacks and runs them on request; with none registered, both coroutines
 * finish at once.
 */
#include "app/window/unsaved_edit_guard.h"

namespace orvanta {

void UnsavedEditGuard::registerEditor(const void* owner, Confirm confirm, Close close)
{
    owner_ = owner;
    confirm_ = std::move(confirm);
    close_ = std::move(close);
}

void UnsavedEditGuard::release(const void* owner)
{
    // A late release from an editor already replaced must not clear its successor's callbacks;
    // null never counts as an owner.
    if (!owner || owner != owner_)
        return;
    owner_ = nullptr;
    confirm_ = {};
    close_ = {};
}

QCoro::Task<bool> UnsavedEditGuard::confirmNoPendingEdits()
{
    if (!confirm_)
        co_return true;
    // A copy: the callback may release the guard while it runs.
    Confirm confirm = confirm_;
    co_return co_await confirm();
}

QCoro::Task<> UnsavedEditGuard::closeEditor()
{
    if (!close_)
        co_return;
    Close close = close_;
    co_await close();
}

} // namespace orvanta
