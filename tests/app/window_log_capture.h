/*
 * Swaps Qt's message handler for the lifetime of one object and keeps the text of matching lines,
 * which a test reads back in order.
 */
#pragma once
// Collects the window area's log lines ("orvanta.janela") while a test runs.
#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace orvanta::testing {

class WindowLogCapture {
public:
    WindowLogCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler(&WindowLogCapture::handle);
    }
    ~WindowLogCapture() { qInstallMessageHandler(previous_); }
    WindowLogCapture(const WindowLogCapture&) = delete;
    WindowLogCapture& operator=(const WindowLogCapture&) = delete;

    QStringList taken() const { return lines(); }

private:
    // The handler is a plain function pointer with no object to reach, so the list is static and
    // shared between instances; the constructor empties it.
    static QStringList& lines()
    {
        static QStringList stored;
        return stored;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QByteArray(context.category) == "orvanta.janela")
            lines().append(message);
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace orvanta::testing
