/*
 * Holds one context per thread; nested scopes must end in reverse order, as each restores its
 * predecessor.
 */
#include "database/db_context.h"

namespace orvanta {

namespace {
thread_local DbContext current;
}

const DbContext& currentDbContext() { return current; }

DbContextScope::DbContextScope(DbContext context) : previous_(std::move(current)) { current = std::move(context); }

DbContextScope::~DbContextScope() { current = std::move(previous_); }

} // namespace orvanta
