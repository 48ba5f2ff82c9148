/*
 * Swaps in its own Qt message handler for the lifetime of an object and puts the previous one back
 * at the end. The handler is a plain function without an object, so the watched category and the
 * stored lines are static and shared by all instances. A test constructs a capture, runs the code,
 * then reads the lines.
 */
#pragma once
// Collects the log lines of one log category while a test runs.
#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

namespace orvanta::testing {

class CategoryLogCapture {
public:
    explicit CategoryLogCapture(const char* category)
    {
        // Lines of an earlier capture are dropped and the category is set before the handler goes
        // in, so the first message already meets the right filter.
        lines().clear();
        watched() = category;
        previous_ = qInstallMessageHandler(&CategoryLogCapture::handle);
    }
    ~CategoryLogCapture() { qInstallMessageHandler(previous_); }
    CategoryLogCapture(const CategoryLogCapture&) = delete;
    CategoryLogCapture& operator=(const CategoryLogCapture&) = delete;

    QStringList taken() const { return lines(); }
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    static QStringList& lines()
    {
        static QStringList stored;
        return stored;
    }
    static QByteArray& watched()
    {
        static QByteArray category;
        return category;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QByteArray(context.category) == watched())
            lines().append(message);
    }

    QtMessageHandler previous_ = nullptr;
};

// The application shell's lines ("orvanta.app").
class ShellLogCapture : public CategoryLogCapture {
public:
    ShellLogCapture() : CategoryLogCapture("orvanta.app") {}
};

// The window area's lines ("orvanta.janela").
class WindowLogCapture : public CategoryLogCapture {
public:
    WindowLogCapture() : CategoryLogCapture("orvanta.janela") {}
};

} // namespace orvanta::testing
