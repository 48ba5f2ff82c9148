/*
 * Copies text either to Qt's clipboard or over the content of a file, and throws when no clipboard
 * is there or the file cannot be written.
 */
#include "app/host/clipboard_service.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <stdexcept>

namespace orvanta {

void SystemClipboardService::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error("no clipboard");
    clipboard->setText(text, QClipboard::Clipboard);
}

void FileClipboardService::copyText(const QString& text)
{
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = text.toUtf8();
    // Sizes are compared in bytes, as "é" is one QChar but two UTF-8 bytes; the flush brings a
    // late write error out here.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace orvanta
