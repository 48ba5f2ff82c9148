// Catalogue lookups, unsupported-locale errors, delegates and the localisation scope.
#include "l10n/app_languages.h"
#include "l10n/app_localizations_languages.h"
#include "l10n/draskel_localizations_languages.h"
#include "l10n/quorvel_localizations_languages.h"
#include "l10n/localizations.h"
#include "l10n/toolkit_texts.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// A requested locale with the name of the language class that must answer it.
struct LookupRow {
    Locale locale;
    const char* localeName; // empty: unsupported
};

class LookupTest : public ::testing::TestWithParam<LookupRow> {};

// An empty name means that support is denied and that all five lookups throw. Otherwise the name
// of the returned class is compared, which shows how a region is dropped or kept.
TEST_P(LookupTest, EveryCatalogueAnswersTheLanguageClassOfTheLocale)
{
    const LookupRow& row = GetParam();
    const QString expected = QString::fromUtf8(row.localeName);
    // The support query and the lookups must agree, since callers may ask the one before using the
    // other.
    EXPECT_EQ(isSupportedLanguage(row.locale), !expected.isEmpty());
    if (expected.isEmpty()) {
        EXPECT_THROW(lookupAppLocalizations(row.locale), UnsupportedLocaleError);
        EXPECT_THROW(lookupOrvantaCoreLocalizations(row.locale), UnsupportedLocaleError);
        EXPECT_THROW(lookupVeradyneSyncLocalizations(row.locale), UnsupportedLocaleError);
        EXPECT_THROW(lookupQuorvelLocalizations(row.locale), UnsupportedLocaleError);
        EXPECT_THROW(lookupDraskelLocalizations(row.locale), UnsupportedLocaleError);
        // The lookups below would throw for an unsupported locale, so the row ends here.
        return;
    }
    EXPECT_EQ(lookupAppLocalizations(row.locale)->localeName(), expected);
    EXPECT_EQ(lookupOrvantaCoreLocalizations(row.locale)->localeName(), expected);
    EXPECT_EQ(lookupVeradyneSyncLocalizations(row.locale)->localeName(), expected);
}

// A region without a class of its own falls back to the language: de_CH and de_AT give "de". Just
// pt with BR has a separate class, and the numeric region 076 does not count as BR. The code iw is
// replaced by he, which has no catalogue either, so both rows are unsupported.
INSTANTIATE_TEST_SUITE_P(
    Locales, LookupTest,
    ::testing::Values(LookupRow{Locale("pt", "BR"), "pt_BR"}, LookupRow{Locale("pt", "PT"), "pt"},
                      LookupRow{Locale("pt"), "pt"}, LookupRow{Locale("de", "CH"), "de"},
                      LookupRow{Locale("de", "AT"), "de"}, LookupRow{Locale("en", "US"), "en"},
                      LookupRow{Locale("eo"), "eo"}, LookupRow{Locale("es"), "es"}, LookupRow{Locale("fi"), "fi"},
                      LookupRow{Locale("fr"), "fr"}, LookupRow{Locale("it"), "it"}, LookupRow{Locale("ja"), "ja"},
                      LookupRow{Locale("nl"), "nl"}, LookupRow{Locale("pl"), "pl"}, LookupRow{Locale("ru"), "ru"},
                      LookupRow{Locale("tr"), "tr"}, LookupRow{Locale("uk"), "uk"},
                      LookupRow{Locale::fromSubtags("zh", "Hant", "TW"), ""}, LookupRow{Locale("zh"), ""},
                      LookupRow{Locale("iw"), ""}, LookupRow{Locale("he"), ""},
                      // Only deprecated subtags are replaced: three-letter and numeric codes that
                      // stand for a supported one are not that code.
                      LookupRow{Locale("deu"), ""}, LookupRow{Locale("eng"), ""}, LookupRow{Locale("fre"), ""},
                      LookupRow{Locale("pt", "076"), "pt"}));

// Checks the dynamic types, which localeName alone could not show: the pt_BR object is also a pt
// object, while the pt object is not a pt_BR one. The last lines check the same selection in two
// further catalogues.
TEST(LookupClasses, PtBrDerivesFromPtAndOverridesOnlyItsOwnTexts)
{
    const auto ptBr = lookupAppLocalizations(Locale("pt", "BR"));
    const auto pt = lookupAppLocalizations(Locale("pt"));
    EXPECT_NE(dynamic_cast<const AppLocalizationsPtBr*>(ptBr.get()), nullptr);
    EXPECT_NE(dynamic_cast<const AppLocalizationsPt*>(ptBr.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const AppLocalizationsPtBr*>(pt.get()), nullptr);
    EXPECT_NE(dynamic_cast<const AppLocalizationsPt*>(pt.get()), nullptr);
    EXPECT_NE(dynamic_cast<const QuorvelLocalizationsPtBr*>(lookupQuorvelLocalizations(Locale("pt", "BR")).get()), nullptr);
    EXPECT_NE(dynamic_cast<const DraskelLocalizationsDe*>(lookupDraskelLocalizations(Locale("de", "CH")).get()), nullptr);
    EXPECT_NE(dynamic_cast<const DraskelLocalizationsEo*>(lookupDraskelLocalizations(Locale("eo")).get()), nullptr);
}

// Both objects are held at the same time. If the first had been released, the second could get the
// same address and the comparison would say nothing.
TEST(LookupClasses, EveryLookupBuildsANewInstance)
{
    const auto first = lookupAppLocalizations(Locale("en"));
    const auto second = lookupAppLocalizations(Locale("en"));
    EXPECT_NE(first.get(), second.get());
}

// The message must show the locale after replacement of deprecated codes, not as the caller wrote
// it: iw with IL appears as he_IL, and ko with BU as ko_MM. Codes that are not deprecated, such as
// deu or the region 156, appear unchanged.
TEST(UnsupportedLocale, ErrorTextNamesTheCatalogueAndTheCanonicalLocale)
{
    const QString ending = QStringLiteral(". This is likely an issue with the localizations generation tool.");
    struct Row {
        Locale locale;
        QString shown;
    };
    const Row rows[] = {
        {Locale("iw"), QStringLiteral("he")},
        {Locale("zh"), QStringLiteral("zh")},
        {Locale("iw", "IL"), QStringLiteral("he_IL")},
        {Locale::fromSubtags("zh", "Hant", "TW"), QStringLiteral("zh_Hant_TW")},
        {Locale("ko", "BU"), QStringLiteral("ko_MM")},
        {Locale("deu"), QStringLiteral("deu")},
        {Locale("cmn"), QStringLiteral("cmn")},
        {Locale("zh", "156"), QStringLiteral("zh_156")},
        {Locale("aam"), QStringLiteral("aas")}, // a deprecated three-letter code
    };
    for (const Row& row : rows) {
        try {
            lookupAppLocalizations(row.locale);
            // Reached when the lookup did not throw. FAIL returns from the test, so the remaining
            // rows are not tried.
            FAIL() << "no error for " << row.shown.toStdString();
        } catch (const UnsupportedLocaleError& error) {
            const QString text = QString::fromStdString(error.what());
            // Compares the beginning of the message, so text after the quoted sentence is allowed.
            EXPECT_TRUE(text.startsWith(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"")
                                        + row.shown + u'"' + ending))
                << text.toStdString();
        }
    }
    // The lookups have different return types, so each is wrapped in a call without a result to
    // fit in one table with its catalogue name.
    const std::pair<QString, std::function<void()>> catalogues[] = {
        {QStringLiteral("OrvantaCoreLocalizations"), [] { lookupOrvantaCoreLocalizations(Locale("zh")); }},
        {QStringLiteral("QuorvelLocalizations"), [] { lookupQuorvelLocalizations(Locale("zh")); }},
        {QStringLiteral("DraskelLocalizations"), [] { lookupDraskelLocalizations(Locale("zh")); }},
        {QStringLiteral("VeradyneSyncLocalizations"), [] { lookupVeradyneSyncLocalizations(Locale("zh")); }},
    };
    for (const auto& [name, call] : catalogues) {
        try {
            call();
            FAIL() << "no error for " << name.toStdString();
        } catch (const UnsupportedLocaleError& error) {
            EXPECT_TRUE(QString::fromStdString(error.what())
                            .startsWith(name + QStringLiteral(".delegate failed to load unsupported locale \"zh\"")
                                        + ending));
        }
    }
}

// Replacement happens when the locale is built, separately for language and region, so the
// accessors already give the current code. Case is normalised as well: "DEU" becomes "deu" and
// "br" becomes "BR".
TEST(LocaleCodes, DeprecatedSubtagsAreReplaced)
{
    EXPECT_EQ(Locale("iw").languageCode(), u"he");
    EXPECT_EQ(Locale("in").languageCode(), u"id");
    EXPECT_EQ(Locale("ji").languageCode(), u"yi");
    EXPECT_EQ(Locale("jw").languageCode(), u"jv");
    EXPECT_EQ(Locale("mo").languageCode(), u"ro");
    EXPECT_EQ(Locale("de", "DD").countryCode(), u"DE");
    EXPECT_EQ(Locale("fr", "FX").countryCode(), u"FR");
    EXPECT_EQ(Locale("en", "TP").countryCode(), u"TL");
    EXPECT_EQ(Locale("ar", "YD").countryCode(), u"YE");
    EXPECT_EQ(Locale("fr", "ZR").countryCode(), u"CD");
    EXPECT_EQ(Locale("kzj").languageCode(), u"dtp");
    EXPECT_EQ(Locale("pt", "br").countryCode(), u"BR");
    // Codes that are merely other names are kept as they are.
    EXPECT_EQ(Locale("deu").languageCode(), u"deu");
    EXPECT_EQ(Locale("DEU").languageCode(), u"deu");
    EXPECT_EQ(Locale("de", "276").countryCode(), u"276");
    EXPECT_EQ(Locale("de", "DEU").countryCode(), u"DEU");
    // Text form and parser must be inverse to each other for the supported locales, including
    // pt_BR with its region.
    for (const Locale& locale : supportedLocales())
        EXPECT_EQ(Locale::fromTag(locale.toString()), locale);
}

// The locales number fifteen, but the language codes are fourteen because pt and pt_BR share one.
// The joined strings pin the order as well as the content.
TEST(SupportedLocales, FifteenInAnnouncedOrder)
{
    QStringList names;
    for (const Locale& locale : supportedLocales())
        names << locale.toString();
    EXPECT_EQ(names.join(u' '), u"de en eo es fi fr it ja nl pl pt pt_BR ru tr uk");
    EXPECT_EQ(supportedLanguageCodes().join(u' '), u"de en eo es fi fr it ja nl pl pt ru tr uk");
}

TEST(Delegates, SupportLoadSynchronouslyAndNeverForceAReload)
{
    const auto& delegate = AppLocalizations::delegate();
    EXPECT_TRUE(delegate.supports(Locale("pt", "PT")));
    EXPECT_TRUE(delegate.supports(Locale("en", "US")));
    EXPECT_FALSE(delegate.supports(Locale("zh", "CN")));
    const auto future = delegate.load(Locale("pt", "BR"));
    // Loading has to be complete on return. The fatal check comes before result(), which would
    // otherwise wait for an unfinished future.
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result()->localeName(), u"pt_BR");
    EXPECT_FALSE(delegate.needsReload(delegate));
    // The accessor returns the same object on every call, so delegates can be compared and listed
    // by address.
    EXPECT_EQ(&delegate, &AppLocalizations::delegate());

    const auto& delegates = standardLocalizationDelegates();
    QStringList types;
    for (const auto* d : delegates)
        types << d->catalogueType();
    // The order is part of the check. Two delegates carry the type ToolkitTexts:qtbase, and the
    // first one that supports the locale is the one to serve it.
    EXPECT_EQ(types.join(u' '), u"AppLocalizations OrvantaCoreLocalizations QuorvelLocalizations DraskelLocalizations "
                                 u"VeradyneSyncLocalizations ToolkitTexts:qtbase ToolkitTexts:qtbase");
}

// The regular Qt delegate refuses Esperanto and the fallback accepts it, so the two complement
// each other. The loaded texts report English as their locale, not the Esperanto that was asked
// for.
TEST(ToolkitTexts, FallbackServesEnglishControlTextsOnlyForEsperanto)
{
    const auto& fallback = toolkitTextsFallbackDelegate(QStringLiteral("qtbase"));
    EXPECT_TRUE(fallback.supports(Locale("eo")));
    EXPECT_FALSE(fallback.supports(Locale("de")));
    EXPECT_FALSE(fallback.supports(Locale("en")));
    const auto english = fallback.load(Locale("eo")).result();
    EXPECT_EQ(english->locale, Locale("en"));
    EXPECT_FALSE(toolkitTextsDelegate(QStringLiteral("qtbase")).supports(Locale("eo")));
}

// The application scope is shared by the whole process. Setting it back to English after each
// test, even a failed one, keeps a language from leaking into the next test.
class ScopeTest : public ::testing::Test {
protected:
    void TearDown() override { LocalizationScope::application().setLocale(Locale("en")); }
};

// The button box exists before the language changes, so its texts have to be updated in place. No
// event loop runs between a switch and its check, so the update must be finished when setLocale
// returns.
TEST_F(ScopeTest, ApplicationScopeSwitchesQtControlTexts)
{
    LocalizationScope::application().setLocale(Locale("en"));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    const QString english = buttons.button(QDialogButtonBox::Cancel)->text();
    // Searches within the text because a button caption may contain a mnemonic sign or other
    // additions.
    EXPECT_TRUE(english.contains(u"Cancel")) << english.toStdString();
    LocalizationScope::application().setLocale(Locale("de"));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains(u"Abbrechen"))
        << buttons.button(QDialogButtonBox::Cancel)->text().toStdString();
    LocalizationScope::application().setLocale(Locale("eo"));
    // For Esperanto the Qt controls return to exactly the English caption, while the application
    // catalogue below does answer in Esperanto.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), english);
    EXPECT_EQ(AppLocalizations::of(&buttons)->localeName(), u"eo");
    EXPECT_EQ(currentAppLocale(), Locale("eo"));
}

// A label that takes its text from the catalogue and re-texts on LanguageChange.
class CatalogueLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Counts the language events received, which lets a test show that a widget was left alone.
    int retexts = 0;

protected:
    // Looks the catalogue up again on each event instead of keeping it, so the scope must already
    // hold the new language when the event arrives. The base class gets every event afterwards and
    // keeps its own handling.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++retexts;
            setText(AppLocalizations::of(this)->menuSettings());
        }
        QLabel::changeEvent(event);
    }
};

// The label sits two levels below the window, which is never shown, so the change has to reach
// nested and hidden widgets too. After the first text nothing in the test sets the label, so each
// later text comes from its changeEvent.
TEST_F(ScopeTest, ChangingTheLanguageRetextsEveryOpenWidget)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* inner = new QWidget;
    layout->addWidget(inner);
    auto* label = new CatalogueLabel(inner);
    LocalizationScope::application().setLocale(Locale("en"));
    label->setText(AppLocalizations::of(label)->menuSettings());
    EXPECT_EQ(label->text(), u"Settings…");

    LocalizationScope::application().setLocale(Locale("pt", "BR"));
    EXPECT_EQ(label->text(), u"Configurações…");
    LocalizationScope::application().setLocale(Locale("es"));
    EXPECT_EQ(label->text(), u"Ajustes…");
    // Choosing an application language goes through the same application scope, so the label
    // follows here too.
    setCurrentAppLanguage(AppLanguages::portuguese);
    EXPECT_EQ(label->text(), u"Definições…");
    EXPECT_EQ(currentAppLocale(), Locale("pt"));
    EXPECT_GE(label->retexts, 2);
}

TEST_F(ScopeTest, NearestScopeWinsAndOnlyItsSubtreeRetexts)
{
    LocalizationScope::application().setLocale(Locale("en"));
    QWidget window;
    auto* french = new QWidget(&window);
    auto* frenchLabel = new CatalogueLabel(french);
    auto* outsideLabel = new CatalogueLabel(&window);
    // Installing a scope on a widget that already has children re-texts them at once: the French
    // label had no text until this call.
    LocalizationScope* scope = LocalizationScope::install(french, Locale("fr"), standardLocalizationDelegates());
    EXPECT_EQ(LocalizationScope::on(french), scope);
    EXPECT_EQ(frenchLabel->text(), u"Réglages…");
    EXPECT_EQ(AppLocalizations::of(outsideLabel)->localeName(), u"en");
    // The outside label was created after the application language was set, so a count of zero
    // shows that the installation did not touch widgets beyond the subtree.
    EXPECT_EQ(outsideLabel->retexts, 0);

    int announced = 0;
    QObject::connect(scope, &LocalizationScope::localeChanged, [&](const Locale& locale) {
        ++announced;
        EXPECT_EQ(locale, Locale("pt"));
    });
    scope->setLocale(Locale("pt"));
    EXPECT_EQ(frenchLabel->text(), u"Definições…");
    EXPECT_EQ(announced, 1);
    // Setting the current locale again must emit no signal, so the counter stays at 1.
    scope->setLocale(Locale("pt"));
    EXPECT_EQ(announced, 1) << "the same locale reloads nothing";
}

// The nearest scope decides alone: the root scope has two delegates, so a search for another
// catalogue ends in null there and does not go on to the application scope. The ofOrEnglish
// variant builds the English class in that case, even though the scope itself is German.
TEST_F(ScopeTest, OfOrEnglishFallsBackWhereTheScopeLacksTheCatalogue)
{
    QWidget root;
    auto* child = new QWidget(&root);
    LocalizationScope::install(&root, Locale("de"), {&AppLocalizations::delegate(), &OrvantaCoreLocalizations::delegate()});
    EXPECT_EQ(QuorvelLocalizations::of(child), nullptr);
    EXPECT_EQ(DraskelLocalizations::of(child), nullptr);
    EXPECT_EQ(VeradyneSyncLocalizations::of(child), nullptr);
    EXPECT_NE(dynamic_cast<const QuorvelLocalizationsEn*>(QuorvelLocalizations::ofOrEnglish(child).get()), nullptr);
    EXPECT_NE(dynamic_cast<const DraskelLocalizationsEn*>(DraskelLocalizations::ofOrEnglish(child).get()), nullptr);
    EXPECT_EQ(VeradyneSyncLocalizations::ofOrEnglish(child)->localeName(), u"en");
    EXPECT_EQ(AppLocalizations::of(child)->localeName(), u"de");

    // A widget without a scope of its own, or no widget at all, is answered by the application
    // scope, so Japanese and not the English fallback is expected.
    LocalizationScope::application().setLocale(Locale("ja"));
    QWidget unscoped;
    EXPECT_NE(dynamic_cast<const QuorvelLocalizationsJa*>(QuorvelLocalizations::ofOrEnglish(&unscoped).get()), nullptr);
    EXPECT_EQ(OrvantaCoreLocalizations::of(nullptr)->localeName(), u"ja");
}

TEST_F(ScopeTest, FirstSupportingDelegateOfATypeIsLoaded)
{
    // A scope whose locale the catalogue does not support simply has no such catalogue.
    QWidget root;
    // All standard delegates are present this time, but no Quorvel delegate supports zh, and the
    // result is the same null as for a delegate that was never installed.
    LocalizationScope::install(&root, Locale("zh"), standardLocalizationDelegates());
    EXPECT_EQ(QuorvelLocalizations::of(&root), nullptr);
    EXPECT_EQ(QuorvelLocalizations::ofOrEnglish(&root)->close(), u"Close");
    // App and core fall back to English rather than failing.
    EXPECT_EQ(AppLocalizations::of(&root)->localeName(), u"en");
}

} // namespace
