/*
 * Swaps in a Qt message handler for the object's lifetime and puts the former one back on
 * destruction. The lines live in one static list, which each new capture empties.
 */
#pragma once
// Collects the log lines of the application shell's category while a test runs.
#include <QLoggingCategory>
#include <QStringList>

namespace orvanta::testing {

class ShellLogCapture {
public:
    ShellLogCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler(&ShellLogCapture::handle);
    }
    ~ShellLogCapture() { qInstallMessageHandler(previous_); }

    QStringList taken() const { return lines(); }
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    // Static because Qt takes a plain function pointer, which carries no object.
    static QStringList& lines()
    {
        static QStringList stored;
        return stored;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Other categories' messages are dropped, not passed on to previous_.
        if (context.category && QByteArray(context.category) == "orvanta.app")
            lines().append(message);
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace orvanta::testing
