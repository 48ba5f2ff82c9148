/*
 * Finds and loads Qt's own translations of its standard control texts. translationFile() looks for
 * an installed file; ToolkitTextsDelegate uses it both to say whether a locale is supported and to
 * load it. The fallback delegate claims Esperanto and passes the load on to the toolkit delegate
 * as English. The accessors at the end hand out one long-lived instance of each delegate.
 */
#include "l10n/toolkit_texts.h"

#include "l10n/logging.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvanta {

namespace {

// The translation file of `domain` for the locale: region-specific first ("qtbase_pt_BR"), then
// the language ("qtbase_de"). Empty when Qt ships none.
QString translationFile(const QString& domain, const Locale& locale)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList names;
    if (!locale.countryCode().isEmpty())
        names << domain + u'_' + locale.languageCode() + u'_' + locale.countryCode();
    names << domain + u'_' + locale.languageCode();
    // The first existing file wins, so the order of names matters: for pt with country BR,
    // qtbase_pt_BR.qm is tried before qtbase_pt.qm.
    for (const QString& name : names) {
        const QString path = dir + u'/' + name + QStringLiteral(".qm");
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace

ToolkitTextsDelegate::ToolkitTextsDelegate(QString domain)
    : m_domain(std::move(domain))
{
}

bool ToolkitTextsDelegate::supports(const Locale& locale) const
{
    // English counts as supported even without a file, since Qt's source texts are English.
    return locale.languageCode() == u"en" || !translationFile(m_domain, locale).isEmpty();
}

QFuture<std::shared_ptr<const ToolkitTexts>> ToolkitTextsDelegate::load(const Locale& locale) const
{
    auto texts = std::make_shared<ToolkitTexts>();
    texts->domain = m_domain;
    texts->locale = locale;
    const QString file = translationFile(m_domain, locale);
    if (!file.isEmpty()) {
        auto translator = std::make_shared<QTranslator>();
        // A file that does not load leaves the translator null, so the caller still gets a
        // finished result, with the built-in texts.
        if (translator->load(file))
            texts->translator = std::move(translator);
        else
            qCWarning(lcL10n) << "l10n: falha ao carregar os textos do Qt" << file;
    }
    return QtFuture::makeReadyFuture(std::shared_ptr<const ToolkitTexts>(std::move(texts)));
}

ToolkitTextsFallbackDelegate::ToolkitTextsFallbackDelegate(const ToolkitTextsDelegate& toolkit)
    : m_toolkit(toolkit)
{
}

bool ToolkitTextsFallbackDelegate::supports(const Locale& locale) const
{
    return locale.languageCode() == u"eo";
}

QFuture<std::shared_ptr<const ToolkitTexts>> ToolkitTextsFallbackDelegate::load(const Locale&) const
{
    return m_toolkit.load(Locale(QStringLiteral("en")));
}

const QStringList& toolkitTextDomains()
{
    static const QStringList domains{QStringLiteral("qtbase")};
    return domains;
}

const ToolkitTextsDelegate& toolkitTextsDelegate(const QString& domain)
{
    static const ToolkitTextsDelegate qtbase(QStringLiteral("qtbase"));
    Q_ASSERT(domain == qtbase.domain());
    return qtbase;
}

const ToolkitTextsFallbackDelegate& toolkitTextsFallbackDelegate(const QString& domain)
{
    // The fallback keeps a reference to the toolkit delegate, which is valid because that one is a
    // function-local static too.
    static const ToolkitTextsFallbackDelegate qtbase(toolkitTextsDelegate(QStringLiteral("qtbase")));
    Q_ASSERT(domain == u"qtbase");
    return qtbase;
}

} // namespace orvanta
