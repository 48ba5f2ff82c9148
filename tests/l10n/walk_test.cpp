// Every language class answers every member of the five catalogues with its placeholders filled and
// its plural forms chosen by the right rule; languages marked complete show no English left.
#include "l10n/localizations.h"
#include "tests/l10n/catalogue_support.h"

#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvanta;

namespace {

using namespace orvanta::testing;

// Languages whose translation is finished: every member of the five catalogues has a text of the
// language's own, and no text reads as the English one unless the list below allows it. A
// translator adds the language here once the generator's report shows it with 0 missing.
const QStringList kCompleteLanguages = {QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
                                         QStringLiteral("it"), QStringLiteral("ru"), QStringLiteral("uk"),
                                         QStringLiteral("pl"), QStringLiteral("tr"), QStringLiteral("fi"),
                                         QStringLiteral("pt"), QStringLiteral("pt_BR"), QStringLiteral("nl"),
                                         QStringLiteral("eo"), QStringLiteral("ja")};

// Members whose text is, on purpose, the same as the English one in a complete language, as
// "catalogue.member" (texts made only of names, numbers and signs need no entry). Each entry is
// listed with its reason in the translator's closing note.
const QHash<QString, QStringList> kSameAsEnglish = {
    {QStringLiteral("de"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("orvanta_core.languageEsperanto"),
      QStringLiteral("veradyne_sync.syncStatusLabel"), QStringLiteral("app.aiPrompt"), QStringLiteral("app.aboutVersionLine"),
      QStringLiteral("app.releaseNotesVersion"), QStringLiteral("app.aboutVersion"),
      QStringLiteral("app.themeVariantRose"), QStringLiteral("app.themeVariantMint"),
      QStringLiteral("app.themeVariantSand"), QStringLiteral("app.themeVariantAmethyst"),
      QStringLiteral("app.themeVariantPetrol")}},
    {QStringLiteral("fr"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("quorvel.timeFieldMinutes"), QStringLiteral("draskel.colorSaturation"),
      QStringLiteral("app.aiPrompt"), QStringLiteral("app.panelNotes"),
      QStringLiteral("app.settingsSectionFormats"), QStringLiteral("app.settingsSectionNotifications"),
      QStringLiteral("app.releaseNotesVersion"), QStringLiteral("app.aboutVersion"), QStringLiteral("app.themeVariantRose")}},
    {QStringLiteral("es"),
     {QStringLiteral("orvanta_core.languageEsperanto"), QStringLiteral("app.aiPrompt"), QStringLiteral("app.eventColorLabel"),
      QStringLiteral("app.themeVariantChocolate")}},
    {QStringLiteral("it"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("quorvel.menuFile"), QStringLiteral("orvanta_core.languageEsperanto"),
      QStringLiteral("app.aiPrompt"), QStringLiteral("app.account"),
      QStringLiteral("app.settingsSectionAccount"), QStringLiteral("app.themeVariantTerracotta")}},
    {QStringLiteral("pl"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("app.aiPrompt"), QStringLiteral("app.providerModelLabel"),
      QStringLiteral("app.importTitle"), QStringLiteral("app.themeVariantOcean")}},
    {QStringLiteral("tr"),
     {QStringLiteral("orvanta_core.languageEsperanto"),
      QStringLiteral("app.providerModelLabel")}},
    {QStringLiteral("fi"), {QStringLiteral("quorvel.ok")}},
    {QStringLiteral("pt"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("orvanta_core.languageEsperanto"), QStringLiteral("app.aiPrompt"), QStringLiteral("app.themeVariantChocolate")}},
    {QStringLiteral("pt_BR"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("orvanta_core.languageEsperanto"),
      QStringLiteral("veradyne_sync.syncStatusLabel"), QStringLiteral("app.aiPrompt"), QStringLiteral("app.themeVariantChocolate")}},
    {QStringLiteral("nl"),
     {QStringLiteral("quorvel.ok"), QStringLiteral("quorvel.menuHelp"), QStringLiteral("draskel.recentColors"),
      QStringLiteral("orvanta_core.languageEsperanto"), QStringLiteral("veradyne_sync.syncStatusLabel"),
      QStringLiteral("app.account"), QStringLiteral("app.settingsSectionAccount"), QStringLiteral("app.credits"),
      QStringLiteral("app.viewWeek"), QStringLiteral("app.menuViewWeek"), QStringLiteral("app.contactTitle"),
      QStringLiteral("app.providerModelLabel"), QStringLiteral("app.aiPrompt"), QStringLiteral("app.themeVariantRose"),
      QStringLiteral("app.themeVariantTerracotta"), QStringLiteral("app.themeVariantAmber"),
      QStringLiteral("app.themeVariantPetrol")}},
    {QStringLiteral("eo"),
     {QStringLiteral("orvanta_core.languageEsperanto")}},
    {QStringLiteral("ja"),
     {QStringLiteral("quorvel.ok")}},
};

// The quotation marks each language uses (typographic apostrophes are not quotation marks).
// Checked for complete languages: a mark outside the language's set is a slip.
const QHash<QString, QString> kQuotationMarks = {
    {QStringLiteral("de"), QStringLiteral("„“‚‘")},
    {QStringLiteral("en"), QStringLiteral("“”\"")},
    {QStringLiteral("eo"), QStringLiteral("„“”«»")},
    {QStringLiteral("es"), QStringLiteral("«»“”")},
    {QStringLiteral("fi"), QStringLiteral("”’")},
    {QStringLiteral("fr"), QStringLiteral("«»“”")},
    {QStringLiteral("it"), QStringLiteral("«»“”")},
    {QStringLiteral("ja"), QStringLiteral("「」『』")},
    {QStringLiteral("nl"), QStringLiteral("“”‘\"")},
    {QStringLiteral("pl"), QStringLiteral("„”«»")},
    {QStringLiteral("pt"), QStringLiteral("«»“”\"")},
    {QStringLiteral("pt_BR"), QStringLiteral("«»“”\"")},
    {QStringLiteral("ru"), QStringLiteral("«»„“")},
    {QStringLiteral("tr"), QStringLiteral("“”\"")},
    {QStringLiteral("uk"), QStringLiteral("«»„“")},
};
const QString kAllQuotationMarks = QStringLiteral("\"“”„‟«»‹›「」『』‚‘");

// Units that a language keeps on the line of their number with a no-break space ("10 Min.",
// "50 %"). Checked for complete languages: a plain space before one of them is a slip.
const QHash<QString, QStringList> kNoBreakBefore = {
    {QStringLiteral("de"), {QStringLiteral("Min."), QStringLiteral("Std."), QStringLiteral("%")}},
    {QStringLiteral("fr"), {QStringLiteral("min"), QStringLiteral("%")}},
    {QStringLiteral("es"), {QStringLiteral("min"), QStringLiteral("%")}},
    {QStringLiteral("it"), {QStringLiteral("min")}},
    {QStringLiteral("ru"), {QStringLiteral("%")}},
    {QStringLiteral("uk"), {QStringLiteral("%")}},
    {QStringLiteral("fi"), {QStringLiteral("%")}},
    {QStringLiteral("eo"), {QStringLiteral("min")}},
};

const int kCounts[] = {0, 1, 2, 5, 21, 22, 101};

// The CLDR category of each of kCounts under a language's rule, written out here so that the test
// does not lean on the formatting library it checks. Esperanto has no rule of its own.
QStringList categoriesOf(const QString& language)
{
    const QString one = QStringLiteral("one"), few = QStringLiteral("few"), many = QStringLiteral("many"),
                  other = QStringLiteral("other");
    if (language == u"ru" || language == u"uk")
        return {many, one, few, many, one, few, one};
    if (language == u"pl")
        return {many, one, few, many, many, few, many};
    if (language == u"fr" || language == u"pt" || language == u"pt_BR")
        return {one, one, other, other, other, other, other};
    if (language == u"ja" || language == u"eo")
        return {other, other, other, other, other, other, other};
    return {other, one, other, other, other, other, other};
}

// The form a plural text shows for `count`: an exact 0, 1 or 2 takes its own form where given,
// otherwise the rule's category, a missing form falling back (two to few, everything to other).
std::string formFor(const Json& forms, int count, const QString& category)
{
    if (count == 0 && forms.contains("zero"))
        return "zero";
    if (count == 1 && forms.contains("one"))
        return "one";
    if (count == 2 && forms.contains("two"))
        return "two";
    const std::string wanted = category.toStdString();
    if (forms.contains(wanted))
        return wanted;
    if (wanted == "two" && forms.contains("few"))
        return "few";
    return "other";
}

// Arguments that can be told apart in the output: texts in corner brackets, distinct numbers.
QVariantMap sampleArguments(const Json& meta)
{
    QVariantMap args;
    int next = 0;
    const int numbers[] = {3, 20, 16};
    for (const auto& param : meta.value("params", Json::array())) {
        const QString name = QString::fromStdString(param["name"].get<std::string>());
        if (param["type"] == "int")
            args.insert(name, numbers[next++ % 3]);
        else
            args.insert(name, QStringLiteral("⟦") + name + QStringLiteral("⟧"));
    }
    return args;
}

bool containsNumber(const QString& text, int number)
{
    return text.contains(QRegularExpression(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(number)));
}

// A text made only of names, numbers and signs reads the same in every language.
bool hasNoWords(QString text, const QVariantMap& args)
{
    for (const QVariant& value : args)
        text.remove(value.toString());
    static const QRegularExpression names(
        QStringLiteral("Orvanta|Veradyne|Quorvel|Draskel|Reddit|Google|Mac|Windows|Linux"));
    text.remove(names);
    return !text.contains(QRegularExpression(QStringLiteral("\\p{L}\\p{L}")));
}

Json languageSource(const QString& catalogue, const QString& language)
{
    Json own = readJson(catalogueDir(catalogue) + u'/' + language + QStringLiteral(".json"));
    if (!own.is_object())
        own = Json::object();
    if (language == u"pt_BR") {
        Json merged = readJson(catalogueDir(catalogue) + QStringLiteral("/pt.json"));
        for (const auto& [key, value] : own.items())
            merged[key] = value;
        return merged;
    }
    return own;
}

void checkPlaceholders(const std::string& where, const QString& text, const QVariantMap& args, const QString& count,
                       int n)
{
    for (auto it = args.begin(); it != args.end(); ++it) {
        EXPECT_FALSE(text.contains(u'{' + it.key() + u'}'))
            << where << ": placeholder {" << it.key().toStdString() << "} left";
        if (it.key() == count) {
            if (n >= 2) {
                EXPECT_TRUE(containsNumber(text, n))
                    << where << ": the count is missing from \"" << text.toStdString() << "\"";
            }
        } else if (it.value().typeId() == QMetaType::Int) {
            EXPECT_TRUE(containsNumber(text, it.value().toInt())) << where << ": {" << it.key().toStdString()
                                                                 << "} is missing from \"" << text.toStdString() << "\"";
        } else {
            EXPECT_TRUE(text.contains(it.value().toString())) << where << ": {" << it.key().toStdString()
                                                              << "} is missing from \"" << text.toStdString() << "\"";
        }
    }
}

void checkTypography(const std::string& where, const QString& language, const QString& text, const QString& english)
{
    EXPECT_FALSE(text.contains(QStringLiteral("..."))) << where << ": three full stops instead of …";
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << where << ": two spaces in \"" << text.toStdString() << "\"";
    // Japanese puts no space between words, so its joining pieces ("、") drop the English spaces.
    if (language != u"ja") {
        EXPECT_EQ(text.startsWith(u' '), english.startsWith(u' ')) << where << ": leading space";
        EXPECT_EQ(text.endsWith(u' '), english.endsWith(u' ')) << where << ": trailing space";
    } else {
        EXPECT_FALSE(text.startsWith(u' ') || text.endsWith(u' ')) << where << ": a space at the edge";
    }
    for (const QString& unit : kNoBreakBefore.value(language)) {
        static const QString digitThenSpace = QStringLiteral("[0-9] ");
        EXPECT_FALSE(text.contains(QRegularExpression(digitThenSpace + QRegularExpression::escape(unit))))
            << where << ": a plain space before \"" << unit.toStdString() << "\" (write U+00A0): \""
            << text.toStdString() << "\"";
    }
    const QString allowed = kQuotationMarks.value(language);
    for (QChar ch : text) {
        if (kAllQuotationMarks.contains(ch) && !allowed.contains(ch))
            ADD_FAILURE() << where << ": the quotation mark " << QString(ch).toStdString() << " is not used in "
                          << language.toStdString() << " (see GLOSSARY.md): \"" << text.toStdString() << "\"";
    }
}

TEST(Walk, EveryLanguageAnswersEveryMember)
{
    const Locale en(QStringLiteral("en"));
    int walked = 0;
    for (const Locale& locale : supportedLocales()) {
        const QString language = locale.toString();
        const bool complete = language == u"en" || kCompleteLanguages.contains(language);
        for (const char* catalogueName : kCatalogues) {
            const QString catalogue = QString::fromLatin1(catalogueName);
            const Json english = readJson(catalogueDir(catalogue) + QStringLiteral("/en.json"));
            const Json own = language == u"en" ? english : languageSource(catalogue, language);
            ASSERT_TRUE(english.is_object()) << catalogueName;
            for (const auto& [key, englishValue] : english.items()) {
                if (key.front() == '@')
                    continue;
                const QString member = QString::fromStdString(key);
                const std::string where = std::string(catalogueName) + "." + key + " [" + language.toStdString() + "]";
                const Json& meta = english.at("@" + key);
                QVariantMap args = sampleArguments(meta);
                const bool translated = own.contains(key);
                if (complete) {
                    EXPECT_TRUE(translated) << where << ": no text of the language (shown in English)";
                }
                // An untranslated text is English and follows the English plural rule.
                const Json& source = translated ? own.at(key) : englishValue;
                const QString rule = translated ? language : QStringLiteral("en");
                const QString count = QString::fromStdString(meta.value("plural", std::string()));
                QList<int> counts{-1};
                if (!count.isEmpty())
                    counts = QList<int>(std::begin(kCounts), std::end(kCounts));
                bool sameAsEnglish = true;
                for (qsizetype i = 0; i < counts.size(); ++i) {
                    const int n = counts[i];
                    const std::string at = n < 0 ? where : where + " count " + std::to_string(n);
                    std::string form = "text";
                    if (n >= 0) {
                        args.insert(count, n);
                        form = formFor(source, n, categoriesOf(rule).at(i));
                    }
                    QString text;
                    QString englishText;
                    try {
                        text = invoke(catalogue, locale, member, args);
                        englishText = invoke(catalogue, en, member, args);
                    } catch (const std::exception& error) {
                        ADD_FAILURE() << at << ": " << error.what();
                        continue;
                    }
                    const Json& pattern = n < 0 ? source : source.at(form);
                    const std::string expected = fill(QString::fromStdString(pattern.get<std::string>()), args).toStdString();
                    EXPECT_EQ(text.toStdString(), expected) << at << " (form " << form << ")";
                    checkPlaceholders(at, text, args, count, n);
                    if (text != englishText || hasNoWords(text, args))
                        sameAsEnglish = false;
                    if (complete)
                        checkTypography(at, language, text, englishText);
                }
                if (complete && language != u"en" && sameAsEnglish) {
                    EXPECT_TRUE(kSameAsEnglish.value(language).contains(catalogue + u'.' + member))
                        << where << ": reads as the English text; translate it or list it in kSameAsEnglish";
                }
                ++walked;
            }
        }
    }
    EXPECT_GT(walked, 15 * 600);
}

// A text that falls back to English must also choose its form by the English rule: Ukrainian,
// Russian and Polish count 21, 22, 25 and 101 differently from English, and their one forms would
// otherwise show "1 event imported" for 21 events.
TEST(Fallback, UntranslatedPluralTextsFollowTheEnglishRule)
{
    int checked = 0;
    for (const char* language : {"uk", "ru", "pl"}) {
        const Locale locale(QString::fromLatin1(language));
        for (const char* catalogue : kCatalogues) {
            const QString name = QString::fromLatin1(catalogue);
            const Json english = readJson(catalogueDir(name) + QStringLiteral("/en.json"));
            const Json translated = readJson(catalogueDir(name) + u'/' + locale.toString() + QStringLiteral(".json"));
            for (const auto& [member, meta] : english.items()) {
                if (member.front() != '@' || !meta.contains("plural") || translated.contains(member.substr(1)))
                    continue;
                const QString memberName = QString::fromStdString(member.substr(1));
                const QString count = QString::fromStdString(meta["plural"].get<std::string>());
                for (int n : {1, 2, 5, 21, 22, 25, 101}) {
                    QVariantMap args{{count, n}};
                    for (const auto& param : meta["params"]) {
                        const QString paramName = QString::fromStdString(param["name"].get<std::string>());
                        if (paramName != count)
                            args.insert(paramName, QStringLiteral("09:00"));
                    }
                    EXPECT_EQ(invoke(name, locale, memberName, args).toStdString(),
                              invoke(name, Locale(QStringLiteral("en")), memberName, args).toStdString())
                        << catalogue << "." << memberName.toStdString() << " [" << language << "] count " << n;
                }
                ++checked;
            }
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "uk, ru and pl translate every plural member; the generator test covers the fallback";
}

} // namespace
