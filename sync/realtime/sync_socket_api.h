#pragma once
// Opens the account's realtime socket: the socket address of "/v1/sync/<scope>/ws" with the
// header "Authorization: Bearer <token>", inside the account service's authorised sync call.
#include "sync/realtime/realtime_socket.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace orvanta {

class AccountService;
class CloudApiClient;

// The token comes from AccountService::authorizedSync. A handshake refused with 401 renews the
// token through the service's expired-token path and tries once more; a second refusal is a
// network failure (the link retries later), never a sign-out. A renewal the server refuses
// throws SyncSessionLostException, nobody signed in SyncSignedOutException.
QCoro::Task<std::unique_ptr<RealtimeSocket>> openSyncSocket(AccountService& account, const CloudApiClient& cloud,
                                                            QString scope, SyncSocketOptions options,
                                                            std::shared_ptr<RealtimeOpenAbort> abort = nullptr);

} // namespace orvanta
