// The catalogue generator accepts sound sources and refuses each kind of broken one.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct GeneratorRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("catalogues/") + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A small sound catalogue; tests break one file at a time.
    void writeSound()
    {
        write(QStringLiteral("quorvel/en.json"), R"({
  "close": "Close",
  "settingsItem": "Settings…",
  "openIn": "Open in Orvanta · {place}",
  "leaveTitle": "Your changes haven’t been saved",
  "tabPosition": "{label}, tab {position} of {count}",
  "@tabPosition": {"params": [{"name": "label", "type": "String"}, {"name": "position", "type": "int"},
                              {"name": "count", "type": "int"}]},
  "@openIn": {"params": [{"name": "place", "type": "String"}]},
  "changes": {"one": "1 change", "other": "{count} changes · {when}"},
  "@changes": {"params": [{"name": "count", "type": "int"}, {"name": "when", "type": "String"}], "plural": "count"}
})");
        write(QStringLiteral("quorvel/de.json"), R"({
  "close": "Schließen",
  "openIn": "In Orvanta öffnen · {place}",
  "changes": {"one": "1 Änderung", "other": "{count} Änderungen · {when}"}
})");
        write(QStringLiteral("quorvel/pt_BR.json"), R"({"close": "Fechar"})");
    }

    GeneratorRun generate(QStringList extra = {})
    {
        QProcess process;
        QStringList args{QStringLiteral(ORVANTA_L10N_GENERATOR), QStringLiteral("--catalogues"),
                         dir.filePath(QStringLiteral("catalogues")), QStringLiteral("--out"),
                         dir.filePath(QStringLiteral("out"))};
        process.start(QStringLiteral(ORVANTA_PYTHON), args + extra);
        EXPECT_TRUE(process.waitForFinished(60000));
        GeneratorRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    void expectRejected(const QString& fragment)
    {
        const GeneratorRun run = generate();
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(fragment)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations.h"))))
            << "a refused source generates nothing";
    }

    QTemporaryDir dir;
};

TEST_F(GeneratorTest, SoundSourcesGenerateAndReportMissingTranslations)
{
    writeSound();
    const GeneratorRun run = generate();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("QuorvelLocalizations: 6 English members"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("de 3,"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("eo 6,"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("pt_BR overrides 1"))) << run.out.toStdString();

    QFile header(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations.h")));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString declarations = QString::fromUtf8(header.readAll());
    EXPECT_TRUE(declarations.contains(
        QStringLiteral("virtual QString tabPosition(const QString& label, int position, int count) const = 0;")));
    EXPECT_TRUE(declarations.contains(QStringLiteral("virtual QString changes(int count, const QString& when) const = 0;")));

    QFile german(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations_de.cpp")));
    ASSERT_TRUE(german.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(german.readAll());
    EXPECT_TRUE(source.contains(QStringLiteral("Schlie\\u00dfen")));
    EXPECT_TRUE(source.contains(QStringLiteral("Settings\\u2026"))) << "a missing text falls back to English";

    QFile languages(dir.filePath(QStringLiteral("out/l10n/quorvel_localizations_languages.h")));
    ASSERT_TRUE(languages.open(QIODevice::ReadOnly));
    const QString classes = QString::fromUtf8(languages.readAll());
    EXPECT_TRUE(classes.contains(QStringLiteral("class QuorvelLocalizationsPtBr final : public QuorvelLocalizationsPt")));
}

TEST_F(GeneratorTest, RequireAllNamesAMissingCatalogue)
{
    writeSound();
    const GeneratorRun run = generate({QStringLiteral("--require-all")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("the catalogue AppLocalizations is missing"))) << run.err.toStdString();
}

struct Broken {
    const char* name;
    const char* file;
    const char* content;
    const char* message;
};

class BrokenSourceTest : public GeneratorTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenSourceTest, IsRefused)
{
    writeSound();
    const Broken& broken = GetParam();
    write(QString::fromLatin1(broken.file), QByteArray(broken.content));
    expectRejected(QString::fromUtf8(broken.message));
}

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
        Broken{"DroppedProductName", "quorvel/fr.json", R"({"openIn": "Ouvrir dans l’app · {place}"})",
               "the name \"Orvanta\""},
        Broken{"DroppedEllipsis", "quorvel/fr.json", R"({"settingsItem": "Réglages..."})", "ellipsis"},
        Broken{"DroppedMiddleDot", "quorvel/fr.json", R"({"openIn": "Ouvrir dans Orvanta - {place}"})", "middle dot"},
        Broken{"StraightApostrophe", "quorvel/it.json", R"({"leaveTitle": "Le modifiche non sono state salvate, l'app"})",
               "straight apostrophe"},
        Broken{"MetadataInTranslation", "quorvel/de.json", R"({"@close": {"params": []}})", "metadata belongs in en.json"},
        Broken{"UnknownLanguage", "quorvel/zh.json", R"({})", "not one of the 15 languages"},
        Broken{"DuplicateKey", "quorvel/de.json", R"({"close": "A", "close": "B"})", "duplicate key"},
        Broken{"UndeclaredEnglishPlaceholder", "quorvel/en.json", R"({"close": "Close {what}"})",
               "is not a declared parameter"},
        Broken{"LoneBrace", "quorvel/en.json", R"({"close": "Close {"})", "malformed placeholder"},
        Broken{"PluralOnAText", "quorvel/en.json",
               R"({"close": "Close", "@close": {"params": [{"name": "n", "type": "String"}], "plural": "n"}})",
               "must be one of its int parameters"},
        Broken{"KeywordMember", "quorvel/en.json", R"({"delete": "Delete"})", "reserved"},
        Broken{"UnknownType", "quorvel/en.json",
               R"({"close": "Close {n}", "@close": {"params": [{"name": "n", "type": "Date"}]}})", "unknown type"},
        Broken{"NotJson", "quorvel/de.json", "{\"close\": ", "cannot read JSON"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

} // namespace
