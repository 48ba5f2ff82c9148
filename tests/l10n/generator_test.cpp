// The catalogue generator accepts sound sources and refuses each kind of broken one.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The outcome of one generator process. The exit code stays -1 unless the process ended normally.
struct GeneratorRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real generator as a child process on catalogues written to a temporary directory. A
// test first writes the sound sources, may then replace or add a file, and finally calls generate
// or expectRejected. The test framework builds a new fixture for every test, so no test sees the
// files or the output of another.
class GeneratorTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is written without a
    // valid directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Opening for writing truncates the file, so a second call with the same name replaces the
    // earlier content completely. A failed assertion leaves this helper but not the test that
    // called it.
    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("catalogues/") + relative);
        // Opening a file does not create its folders, so the catalogue folder has to exist first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope on return, before the generator
        // process can read it.
        file.write(content);
    }

    // A small sound catalogue; tests break one file at a time.
    void writeSound()
    {
        // Six members that cover the kinds of source: plain texts, an ellipsis, a product name
        // with a placeholder, a typographic apostrophe, mixed parameter types and a plural. The
        // metadata of openIn stands apart from its member on purpose of no test but shows that the
        // two need not be neighbours. Counts and member lists in the tests below depend on this
        // text.
        write(QStringLiteral("quorvel/en.json"), R"({
  "close": "Close",
  "@close": {"description": "Tooltip of every close button."},
  "settingsItem": "Settings…",
  "@settingsItem": {"description": "Menu item that opens the settings."},
  "openIn": "Open in Orvanta · {place}",
  "leaveTitle": "Your changes haven’t been saved",
  "@leaveTitle": {"description": "Title of the leave dialog."},
  "tabPosition": "{label}, tab {position} of {count}",
  "@tabPosition": {"description": "Tab label. {label}: the tab's label.",
                   "params": [{"name": "label", "type": "String"}, {"name": "position", "type": "int"},
                              {"name": "count", "type": "int"}]},
  "@openIn": {"description": "Open action. {place}: where.", "params": [{"name": "place", "type": "String"}]},
  "changes": {"one": "1 change · {when}", "other": "{count} changes · {when}"},
  "@changes": {"description": "Pending changes. {count}: how many; {when}: since when.",
               "params": [{"name": "count", "type": "int"}, {"name": "when", "type": "String"}], "plural": "count"}
})");
        // Translates three of the six members, which leaves settingsItem, leaveTitle and
        // tabPosition missing.
        write(QStringLiteral("quorvel/de.json"), R"({
  "close": "Schließen",
  "openIn": "In Orvanta öffnen · {place}",
  "changes": {"one": "1 Änderung · {when}", "other": "{count} Änderungen · {when}"}
})");
        // Russian has to give all four of these forms; the MissingManyForm case shows that leaving
        // one out is refused.
        write(QStringLiteral("quorvel/ru.json"), R"({
  "changes": {"one": "{count} изменение · {when}", "few": "{count} изменения · {when}",
              "many": "{count} изменений · {when}", "other": "{count} изменения · {when}"}
})");
        // For Japanese the "other" form alone is a complete plural.
        write(QStringLiteral("quorvel/ja.json"), R"({"changes": {"other": "{count}件の変更 · {when}"}})");
        // There is no pt.json in the sound set, so whatever pt_BR lacks here ends up in English.
        write(QStringLiteral("quorvel/pt_BR.json"), R"({"close": "Fechar"})");
    }

    // Runs the generator to its end and collects what it printed. Extra arguments go after the
    // fixed ones, and the output directory is the same on every call within a test.
    GeneratorRun generate(QStringList extra = {})
    {
        QProcess process;
        QStringList args{QStringLiteral(ORVANTA_L10N_GENERATOR), QStringLiteral("--catalogues"),
                         dir.filePath(QStringLiteral("catalogues")), QStringLiteral("--out"),
                         dir.filePath(QStringLiteral("out"))};
        process.start(QStringLiteral(ORVANTA_PYTHON), args + extra);
        // Waits up to 60 seconds. Running out of time is recorded as a failure, but the function
        // still returns what it has.
        EXPECT_TRUE(process.waitForFinished(60000));
        GeneratorRun run;
        // The exit code has no meaning after a crash, so -1 stands in for it and matches neither
        // the 0 nor the 1 that the tests expect.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // A refusal means exit code 1, the given fragment in the error output and no generated header.
    // The fragment is needed because Python also exits with 1 on an uncaught exception, which
    // would otherwise look like a proper refusal.
    void expectRejected(const QString& fragment)
    {
        const GeneratorRun run = generate();
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(fragment)) << run.err.toStdString();
        // This proves something because the output directory starts out absent in every test, so a
        // header found here could come just from this run.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations.h"))))
            << "a refused source generates nothing";
    }

    // Removed together with its contents when the fixture is destroyed after the test.
    QTemporaryDir dir;
};

TEST_F(GeneratorTest, SoundSourcesGenerateAndReportMissingTranslations)
{
    writeSound();
    const GeneratorRun run = generate();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("QuorvelLocalizations: 6 English members"))) << run.out.toStdString();
    // The figures are missing members: German translates 3 of 6, and Esperanto has no file at all,
    // so it lacks all 6. The trailing comma keeps "de 3" from matching a longer number such as 34.
    EXPECT_TRUE(run.out.contains(QStringLiteral("de 3,"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("eo 6,"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("pt_BR overrides 1"))) << run.out.toStdString();

    QFile header(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations.h")));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString declarations = QString::fromUtf8(header.readAll());
    // Parameters keep the order of the metadata; a String becomes a const reference and an int is
    // passed by value.
    EXPECT_TRUE(declarations.contains(
        QStringLiteral("virtual QString tabPosition(const QString& label, int position, int count) const = 0;")));
    EXPECT_TRUE(declarations.contains(QStringLiteral("virtual QString changes(int count, const QString& when) const = 0;")));

    QFile german(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations_de.cpp")));
    ASSERT_TRUE(german.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(german.readAll());
    // The generated source writes characters outside ASCII as escapes, so the search is for the
    // backslash sequence itself and not for the letter.
    EXPECT_TRUE(source.contains(QStringLiteral("Schlie\\u00dfen")));
    EXPECT_TRUE(source.contains(QStringLiteral("Settings\\u2026"))) << "a missing text falls back to English";

    QFile languages(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations_languages.h")));
    ASSERT_TRUE(languages.open(QIODevice::ReadOnly));
    const QString classes = QString::fromUtf8(languages.readAll());
    // The base class is what lets pt_BR take a text from pt without repeating it.
    EXPECT_TRUE(classes.contains(QStringLiteral("class QuorvelLocalizationsPtBr final : public QuorvelLocalizationsPt")));
}

// Plural texts that fall back to English choose their form by the English rule, not the
// language's: Ukrainian would otherwise show "1 change" for 21 changes.
TEST_F(GeneratorTest, EnglishFallbackKeepsTheEnglishPluralRule)
{
    writeSound();
    ASSERT_EQ(generate().exitCode, 0);
    // Cuts the changes method out of the generated source, from its qualified name to the first
    // closing brace at the start of a line. Without the cut, a language tag in another method
    // could satisfy the checks.
    auto body = [this](const QString& language) {
        QFile file(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations_%1.cpp").arg(language)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        const qsizetype start = source.indexOf(QStringLiteral("::changes("));
        return source.mid(start, source.indexOf(QStringLiteral("\n}\n"), start) - start);
    };
    // Ukrainian has no file in the sound set, so its text is English and the tag passed after the
    // count must be "en". Russian and German bring their own forms and keep their own tags.
    EXPECT_TRUE(body(QStringLiteral("uk")).contains(QStringLiteral("count,\n        QStringLiteral(\"en\"),")))
        << body(QStringLiteral("uk")).toStdString();
    EXPECT_TRUE(body(QStringLiteral("ru")).contains(QStringLiteral("count,\n        QStringLiteral(\"ru\"),")))
        << body(QStringLiteral("ru")).toStdString();
    EXPECT_TRUE(body(QStringLiteral("de")).contains(QStringLiteral("count,\n        QStringLiteral(\"de\"),")));
}

// The report file lists what each translator still has to do, and what pt_BR takes from pt.
TEST_F(GeneratorTest, ReportListsTheMissingMembersOfEveryLanguage)
{
    writeSound();
    // Adds the parent language, so that leaveTitle has a source between pt_BR and English.
    write(QStringLiteral("quorvel/pt.json"), R"({"close": "Fechar", "leaveTitle": "As alterações não foram guardadas"})");
    write(QStringLiteral("quorvel/pt_BR.json"), R"({"close": "Fechar"})");
    const GeneratorRun run = generate({QStringLiteral("--report"), dir.filePath(QStringLiteral("report.txt"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The three figures add up to the six members: close is its own, leaveTitle comes from pt, and
    // settingsItem, openIn, tabPosition and changes remain English.
    EXPECT_TRUE(run.out.contains(QStringLiteral("pt_BR overrides 1, takes 1 from pt and shows 4 in English")))
        << run.out.toStdString();
    QFile file(dir.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    // Members are listed in the order of en.json. The line break at the end of the fragment makes
    // sure that nothing follows the last name.
    EXPECT_TRUE(report.contains(QStringLiteral("QuorvelLocalizations de missing (3): settingsItem, leaveTitle, tabPosition\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("QuorvelLocalizations ja missing (5): close, settingsItem, openIn, leaveTitle, tabPosition\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("QuorvelLocalizations pt_BR takes from pt (1): leaveTitle\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("QuorvelLocalizations pt_BR missing (4): settingsItem, openIn, tabPosition, changes\n")));
}

// Just the quorvel catalogue exists here. The same sources are accepted without the option, as the
// first test shows, so the refusal comes from the option alone.
TEST_F(GeneratorTest, RequireAllNamesAMissingCatalogue)
{
    writeSound();
    const GeneratorRun run = generate({QStringLiteral("--require-all")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("the catalogue AppLocalizations is missing"))) << run.err.toStdString();
}

// One broken source: the file to write over the sound set, its content and a fragment of the
// expected error. The name becomes part of the test name, so it has to be unique and made of
// letters, digits or underscores.
struct Broken {
    const char* name;
    const char* file;
    const char* content;
    const char* message;
};

// Combines the fixture and its helpers with a parameter, so the cases share the code of the plain
// generator tests.
class BrokenSourceTest : public GeneratorTest, public ::testing::WithParamInterface<Broken> {};

// Writes the sound set first, so the file of the case is the one thing that differs from sources
// known to be accepted.
TEST_P(BrokenSourceTest, IsRefused)
{
    writeSound();
    const Broken& broken = GetParam();
    write(QString::fromLatin1(broken.file), QByteArray(broken.content));
    expectRejected(QString::fromUtf8(broken.message));
}

// Each case replaces or adds one whole file. A case for en.json therefore also removes the other
// English members, and the translations left from the sound set then have members without an
// English source; the check looks for the fragment anywhere in the error output, so further
// messages do no harm. DroppedPluralArgument, for instance, keeps {count} but loses {when}, and
// OtherFormWithoutCount does the reverse.
INSTANTIATE_TEST_SUITE_P(
    Sources, BrokenSourceTest,
    ::testing::Values(
        Broken{"ExtraMember", "quorvel/de.json", R"({"closeAll": "Alle schließen"})", "extra member"},
        Broken{"RenamedPlaceholder", "quorvel/de.json", R"({"openIn": "In Orvanta öffnen · {ort}"})",
               "placeholder {ort} is not a parameter"},
        Broken{"DroppedPlaceholder", "quorvel/de.json", R"({"openIn": "In Orvanta öffnen ·"})",
               "differ from the English"},
        Broken{"DroppedPluralArgument", "quorvel/de.json", R"({"changes": {"one": "1 Änderung", "other": "{count} Änderungen"}})",
               "differ from the English"},
        Broken{"OtherFormWithoutCount", "quorvel/de.json", R"({"changes": {"other": "Änderungen · {when}"}})",
               "must show the count"},
        Broken{"PluralBecameText", "quorvel/de.json", R"({"changes": "{count} Änderungen · {when}"})",
               "plural parameter changed"},
        Broken{"TextBecamePlural", "quorvel/de.json", R"({"close": {"other": "Schließen"}})",
               "plural parameter changed"},
        Broken{"UnknownPluralForm", "quorvel/pl.json", R"({"changes": {"several": "x", "other": "{count} · {when}"}})",
               "unknown plural form \"several\""},
        Broken{"MissingOtherForm", "quorvel/ru.json", R"({"changes": {"one": "{count} изменение · {when}"}})",
               "\"other\" plural form is required"},
        Broken{"MissingManyForm", "quorvel/ru.json",
               R"({"changes": {"one": "{count} изменение · {when}", "few": "{count} изменения · {when}", "other": "{count} изменений · {when}"}})",
               "lacks the form(s) many; \"ru\" needs one, few, many, other"},
        Broken{"MissingFewAndMany", "quorvel/pl.json", R"({"changes": {"one": "1 zmiana · {when}", "other": "{count} zmian · {when}"}})",
               "lacks the form(s) few, many"},
        Broken{"MissingOneForm", "quorvel/tr.json", R"({"changes": {"other": "{count} değişiklik · {when}"}})",
               "lacks the form(s) one; \"tr\" needs one, other"},
        Broken{"EnglishWithoutOneForm", "quorvel/en.json",
               R"({"changes": {"other": "{count} changes"}, "@changes": {"description": "d", "params": [{"name": "count", "type": "int"}], "plural": "count"}})",
               "lacks the form(s) one"},
        Broken{"MissingDescription", "quorvel/en.json", R"({"close": "Close", "@close": {"params": []}})",
               "needs a \"description\" for translators"},
        Broken{"MemberWithoutMetadata", "quorvel/en.json", R"({"close": "Close"})", "needs a \"description\""},
        Broken{"DroppedProductName", "quorvel/fr.json", R"({"openIn": "Ouvrir dans l’app · {place}"})",
               "the name \"Orvanta\""},
        Broken{"DroppedEllipsis", "quorvel/fr.json", R"({"settingsItem": "Réglages..."})", "ellipsis"},
        Broken{"DroppedMiddleDot", "quorvel/fr.json", R"({"openIn": "Ouvrir dans Orvanta - {place}"})", "middle dot"},
        Broken{"StraightApostrophe", "quorvel/it.json", R"({"leaveTitle": "Le modifiche non sono state salvate, l'app"})",
               "straight apostrophe"},
        Broken{"MetadataInTranslation", "quorvel/de.json", R"({"@close": {"params": []}})", "metadata belongs in en.json"},
        Broken{"UnknownLanguage", "quorvel/zh.json", R"({})", "not one of the 15 languages"},
        Broken{"DuplicateKey", "quorvel/de.json", R"({"close": "A", "close": "B"})", "duplicate key"},
        Broken{"UndeclaredEnglishPlaceholder", "quorvel/en.json", R"({"close": "Close {what}", "@close": {"description": "d"}})",
               "is not a declared parameter"},
        Broken{"LoneBrace", "quorvel/en.json", R"({"close": "Close {", "@close": {"description": "d"}})", "malformed placeholder"},
        Broken{"PluralOnAText", "quorvel/en.json",
               R"({"close": "Close", "@close": {"description": "d", "params": [{"name": "n", "type": "String"}], "plural": "n"}})",
               "must be one of its int parameters"},
        Broken{"KeywordMember", "quorvel/en.json", R"({"delete": "Delete"})", "reserved"},
        Broken{"UnknownType", "quorvel/en.json",
               R"({"close": "Close {n}", "@close": {"description": "d", "params": [{"name": "n", "type": "Date"}]}})", "unknown type"},
        Broken{"NotJson", "quorvel/de.json", "{\"close\": ", "cannot read JSON"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

} // namespace
