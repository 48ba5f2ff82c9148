#include "app/host/long_task.h"

namespace orvanta {

QCoro::Task<> LongTaskRunner::finish(std::optional<std::int64_t> token, std::exception_ptr failure)
{
    if (token) {
        if (!failure) {
            co_await keepAwake_.end(*token);
        } else {
            try {
                co_await keepAwake_.end(*token);
            } catch (...) {
                // The task's own failure is what the caller needs to see.
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvanta
