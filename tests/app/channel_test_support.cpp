/*
 * Installs a Qt message handler that keeps "orvanta." lines in the living capture, reached through
 * a static pointer because the handler has no object, and passes other messages on.
 */
#include "tests/app/channel_test_support.h"

namespace orvanta::testing {

LogCapture* LogCapture::current_ = nullptr;

LogCapture::LogCapture()
{
    current_ = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous_);
    current_ = nullptr;
}

QStringList LogCapture::matching(const QString& prefix) const
{
    QStringList out;
    for (const QString& line : lines_)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (current_ && context.category && QByteArray(context.category).startsWith("orvanta.")) {
        current_->lines_ << message;
        return;
    }
    // Other categories still reach the handler that was there before; Qt's default output steps in
    // when none was recorded.
    if (current_ && current_->previous_)
        current_->previous_(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace orvanta::testing
