#pragma once
// A caption that draws each Brazilian flag emoji of its text as a small flag picture (fonts
// rarely carry flag glyphs), centred, wrapping where it must. Read as the whole text, emoji
// included, by assistive technology.
#include <QWidget>

class QTextDocument;

namespace orvanta {

class OvFlagText : public QWidget {
    Q_OBJECT
public:
    explicit OvFlagText(const QString& text, QWidget* parent = nullptr);
    ~OvFlagText() override;

    static QString flagEmoji();
    // The pieces of the text between flags: "a 🇧🇷 b" gives ["a ", " b"].
    static QStringList pieces(const QString& text);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // How many flag pictures the text draws.
    int flagCount() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild() const;

    QString m_text;
    mutable std::unique_ptr<QTextDocument> m_document;
    mutable bool m_dirty = true;
};

} // namespace orvanta
