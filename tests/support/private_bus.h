#pragma once
// A private D-Bus session daemon for tests of code that talks to desktop services: fakes of
// those services register on it from a connection of their own, the code under test gets
// another connection (or, in a child process, the address).
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvanta::testing {

class PrivateBus {
public:
    // Starts the daemon and waits for its address (at most 5 s): a session bus, or one set up by
    // `configFile` (a bus without the desktop's activatable services, say).
    explicit PrivateBus(const QString& configFile = {});
    // Disconnects every connection made by connect() and stops the daemon.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return !address_.isEmpty(); }
    // The address for QDBusConnection::connectToBus or a child's DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return address_; }
    // Why the daemon did not start (empty when it did).
    const QString& failure() const { return failure_; }

    // A new connection to the bus; `role` only makes its Qt connection name readable.
    QDBusConnection connect(const QString& role = QStringLiteral("connection"));

    // One round trip on `connection`: the daemon has then seen everything it sent before
    // (its match rules, say, before a test emits a signal).
    static void sync(QDBusConnection& connection);

private:
    QProcess daemon_;
    QString address_;
    QString failure_;
    QStringList connections_;
};

// A fixture with a fresh private bus for each test. When the daemon cannot start, the test is
// skipped and the program reports itself skipped to ctest (see test_support.h). A subclass that
// overrides SetUp calls PrivateBusTest::SetUp() first and returns when IsSkipped().
class PrivateBusTest : public ::testing::Test {
protected:
    ~PrivateBusTest() override;
    void SetUp() override;

    PrivateBus& bus() { return *bus_; }

private:
    std::unique_ptr<PrivateBus> bus_;
};

// For tests that make a PrivateBus of their own: skips the test (and marks the program skipped)
// when it did not start. Use as `SKIP_UNLESS_BUS_STARTED(bus);`.
#define SKIP_UNLESS_BUS_STARTED(bus)                                                                                  \
    if (!(bus).started()) {                                                                                           \
        ::orvanta::testing::markSkippedForMissingFacility(QStringLiteral("a D-Bus daemon"));                          \
        GTEST_SKIP() << "no private D-Bus: " << (bus).failure().toStdString();                                        \
    }

} // namespace orvanta::testing
