#pragma once
// The backup flows on screen through the kit: toasts of the toast centre, the import question and
// the nothing-new dialog as small dialogs, and the progress dialog.
#include "settings/backup/backup_presenter.h"

#include <memory>

namespace orvanta {

class ToastCenter;

std::shared_ptr<BackupPresenter> makeKitBackupPresenter(std::shared_ptr<ToastCenter> toasts);

} // namespace orvanta
