#pragma once

#include "l10n/localizations_delegate.h"

#include <QString>
#include <memory>

class QTranslator;

namespace orvanta {

// One of Qt's own catalogues of control texts (dialog buttons, the text-editing menu, the date
// picker) in one language. A null translator means Qt's built-in English texts.
struct ToolkitTexts {
    QString domain;
    Locale locale;
    std::shared_ptr<QTranslator> translator;

    static QString catalogueType(const QString& domain) { return QStringLiteral("ToolkitTexts:") + domain; }
};

// The toolkit's own delegate: Qt's translation file of the domain for the locale, if one is
// installed; English (no translator) otherwise.
class ToolkitTextsDelegate final : public LocalizationsDelegate<ToolkitTexts> {
public:
    explicit ToolkitTextsDelegate(QString domain);
    QString catalogueType() const override { return ToolkitTexts::catalogueType(m_domain); }
    bool supports(const Locale& locale) const override;
    QFuture<std::shared_ptr<const ToolkitTexts>> load(const Locale& locale) const override;
    bool needsReload(const LocalizationsDelegateBase& old) const override { return false; }
    const QString& domain() const { return m_domain; }

private:
    QString m_domain;
};

// Qt has no Esperanto control texts: for an Esperanto interface this delegate, registered before
// the toolkit's own, answers the toolkit's English texts while the app's catalogues speak Esperanto.
class ToolkitTextsFallbackDelegate final : public LocalizationsDelegate<ToolkitTexts> {
public:
    explicit ToolkitTextsFallbackDelegate(const ToolkitTextsDelegate& toolkit);
    QString catalogueType() const override { return m_toolkit.catalogueType(); }
    bool supports(const Locale& locale) const override;
    QFuture<std::shared_ptr<const ToolkitTexts>> load(const Locale& locale) const override;
    bool needsReload(const LocalizationsDelegateBase& old) const override { return false; }

private:
    const ToolkitTextsDelegate& m_toolkit;
};

// The toolkit catalogues of control texts this build uses (Qt keeps them all in "qtbase").
const QStringList& toolkitTextDomains();
const ToolkitTextsDelegate& toolkitTextsDelegate(const QString& domain);
const ToolkitTextsFallbackDelegate& toolkitTextsFallbackDelegate(const QString& domain);

} // namespace orvanta
