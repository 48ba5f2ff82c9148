#include "sync/realtime/sync_socket_api.h"

#include "sync/account/account_service.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/cloud/cloud_endpoints.h"

namespace orvanta {

using SocketHandle = std::shared_ptr<std::unique_ptr<RealtimeSocket>>;

QCoro::Task<std::unique_ptr<RealtimeSocket>> openSyncSocket(AccountService& account, const CloudApiClient& cloud,
                                                            QString scope, SyncSocketOptions options,
                                                            std::shared_ptr<RealtimeOpenAbort> abort)
{
    if (!cloud.isConfigured())
        throw SyncApiException(503, QStringLiteral("not_configured"), QStringLiteral("cloud_not_configured"));
    const QUrl address = cloud.socketUriFor(cloud_endpoints::syncPath(scope, "ws"));
    if (!isSecureOrLoopback(address))
        throw SyncNetworkException(QStringLiteral("tls"), QStringLiteral("the socket address is not secure"));
    auto attempts = std::make_shared<int>(0);
    // The authorised call hands a task's value over by copy; the socket travels in a shared slot.
    std::function<QCoro::Task<SocketHandle>(QString)> open = [address, options, abort,
                                                              attempts](QString token) -> QCoro::Task<SocketHandle> {
        ++*attempts;
        const RealtimeHeaders headers{{QByteArray("Authorization"), "Bearer " + token.toUtf8()}};
        try {
            QCoro::Task<std::unique_ptr<RealtimeSocket>> opening = openRealtimeSocket(options, address, headers, abort);
            co_return std::make_shared<std::unique_ptr<RealtimeSocket>>(co_await std::move(opening));
        } catch (const RealtimeHandshakeRefusedException& refusal) {
            if (refusal.status() != 401 || *attempts > 1)
                throw;
        }
        // The handshake tells no reason: take the first refusal for an expired token, so the
        // service renews it and this runs once more.
        throw SyncApiException(401, QStringLiteral("unauthorized"), QStringLiteral("token_expired"));
    };
    QCoro::Task<SocketHandle> authorized = account.authorizedSync<SocketHandle>(std::move(open));
    const SocketHandle socket = co_await std::move(authorized);
    co_return std::move(*socket);
}

} // namespace orvanta
