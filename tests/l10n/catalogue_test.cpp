// The generated catalogues reproduce their sources: every English text and every translation row
// of the fixture, through the real language classes.
#include "l10n/catalogue_dispatch.h"
#include "l10n/localizations.h"
#include "tests/l10n/catalogue_support.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvanta;

namespace {

using namespace orvanta::testing;

// Treats en.json as the truth: arguments are made up from the metadata of each member, the source
// text is filled with them, and the generated class must return the same string.
TEST(EnglishCatalogues, EveryMemberAnswersItsSourceText)
{
    const Locale en(QStringLiteral("en"));
    for (const char* catalogue : kCatalogues) {
        const QString name = QString::fromLatin1(catalogue);
        const Json source = readJson(catalogueDir(name) + QStringLiteral("/en.json"));
        ASSERT_TRUE(source.is_object()) << catalogue;
        // Collects the members without their "@" entries, to be compared with the declaration
        // order of the class once the whole file has been read.
        QStringList order;
        for (const auto& [member, value] : source.items()) {
            // Keys starting with "@" hold the metadata of the member named after the sign and have
            // no generated method of their own.
            if (member.front() == '@')
                continue;
            order << QString::fromStdString(member);
            // A member without metadata gets an empty object here, so it is called with no
            // arguments and has no plural parameter.
            const Json meta = source.value("@" + member, Json::object());
            QVariantMap args;
            std::string plural = meta.value("plural", std::string());
            for (const auto& param : meta.value("params", Json::array())) {
                const QString paramName = QString::fromStdString(param["name"].get<std::string>());
                // An int gets 1234 and a String gets its own name in guillemets, such as «when»,
                // so swapped String arguments show up in the result. Since fill writes the number
                // as plain "1234", a member that grouped its digits would fail.
                if (param["type"] == "int")
                    args.insert(paramName, 1234);
                else
                    args.insert(paramName, QStringLiteral("«") + paramName + QStringLiteral("»"));
            }
            const QString memberName = QString::fromStdString(member);
            if (value.is_string()) {
                EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value), args))
                    << catalogue << "." << member;
                // A plain text has no forms to look up, so the indexing by "other" below must not
                // be reached for it.
                continue;
            }
            // Plural: 1234 takes "other" in English; an exact 1 its "one" form where given.
            EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value["other"]), args))
                << catalogue << "." << member;
            if (value.contains("one")) {
                // Inserting under the existing key replaces the 1234 and leaves the other
                // arguments alone, so the same map serves the next form.
                args.insert(QString::fromStdString(plural), 1);
                EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value["one"]), args))
                    << catalogue << "." << member;
            }
            // The zero form is checked where the source gives one. MembersMatchTheReferenceList
            // also covers a count of 0 without such a form.
            if (value.contains("zero")) {
                args.insert(QString::fromStdString(plural), 0);
                EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value["zero"]), args))
                    << catalogue << "." << member;
            }
        }
        // Both lists must agree in content and in sequence, so a member that is missing, added or
        // moved in the generated class fails here.
        EXPECT_EQ(names(name), order) << catalogue << ": members in source order";
    }
}

// The declaration of `member` in the generated header of `catalogue`: "int count, const QString& time".
QString declaredParameters(const QString& catalogue, const QString& member)
{
    // Keeps the header texts for the whole test run, so each file is read once however many rows
    // refer to it. A header that cannot be opened is stored as an empty string, and its members
    // then come back as "<not declared>".
    static QHash<QString, QString> headers;
    if (!headers.contains(catalogue)) {
        QFile file(QStringLiteral(ORVANTA_L10N_GENERATED_DIR "/") + catalogue + QStringLiteral("_localizations.h"));
        headers.insert(catalogue, file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    // The capture takes what stands between the parentheses, up to the first closing one. The
    // member name goes into the pattern unescaped, so it has to be a plain identifier.
    const QRegularExpression declaration(QStringLiteral("virtual QString ") + member
                                         + QStringLiteral("\\(([^)]*)\\) const = 0;"));
    const auto match = declaration.match(headers.value(catalogue));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<not declared>");
}

// Every documented member with its parameters in order and its English text or plural forms, kept in
// tests/l10n/fixtures/english.json independently of the catalogue sources.
TEST(EnglishCatalogues, MembersMatchTheReferenceList)
{
    const Json rows = readJson(orvanta::testing::sourceDir() + QStringLiteral("/tests/l10n/fixtures/english.json"));
    ASSERT_TRUE(rows.is_array());
    // Guards against a truncated fixture, which would otherwise pass with few rows checked.
    EXPECT_GT(rows.size(), 500u);
    const Locale en(QStringLiteral("en"));
    for (const auto& row : rows) {
        // This reading of the row lies outside the try block below, so a row that lacks one of
        // these keys ends the whole test with an exception.
        const QString catalogue = QString::fromStdString(row.at("catalogue").get<std::string>());
        const QString member = QString::fromStdString(row.at("member").get<std::string>());
        const std::string where = catalogue.toStdString() + "." + member.toStdString();
        QStringList parameters;
        QVariantMap args;
        for (const auto& param : row.at("params")) {
            const QString name = QString::fromStdString(param.at("name").get<std::string>());
            const bool isInt = param.at("type") == "int";
            // Rebuilds the C++ parameter list as the generator writes it: an int named count
            // followed by a String named time gives "int count, const QString& time".
            parameters << (isInt ? QStringLiteral("int ") : QStringLiteral("const QString& ")) + name;
            if (isInt)
                args.insert(name, 1234);
            else
                args.insert(name, QStringLiteral("«") + name + QStringLiteral("»"));
        }
        const QString declared = declaredParameters(catalogue, member);
        // A mismatch is recorded without stopping, so the texts of the row are still compared.
        EXPECT_EQ(declared.toStdString(), parameters.join(QStringLiteral(", ")).toStdString()) << where;
        // An exception from the call or from a missing key is reported against this row, and the
        // loop goes on with the next one.
        try {
            if (row.contains("text")) {
                EXPECT_EQ(invoke(catalogue, en, member, args).toStdString(),
                          fill(QString::fromStdString(row["text"]), args).toStdString())
                    << where;
                continue;
            }
            const Json& forms = row.at("forms");
            const QString count = QString::fromStdString(row.at("plural").get<std::string>());
            EXPECT_EQ(invoke(catalogue, en, member, args).toStdString(),
                      fill(QString::fromStdString(forms.at("other")), args).toStdString())
                << where << " (other)";
            // Tries the exact counts 1 and 0 for every plural. Where the reference has no such
            // form, the "other" text is expected with that count filled in: with just "one" and
            // "other" given, a count of 0 must read like "0 changes".
            for (const auto& [form, exact] : {std::pair<std::string, int>{"one", 1}, {"zero", 0}}) {
                args.insert(count, exact);
                const std::string text = forms.contains(form) ? forms[form] : forms["other"];
                EXPECT_EQ(invoke(catalogue, en, member, args).toStdString(),
                          fill(QString::fromStdString(text), args).toStdString())
                    << where << " (" << form << ")";
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << where << ": " << error.what();
        }
    }
}

// Members defined to share their texts read the same in every language class.
TEST(Translations, TiedMembersAgreeInEveryLanguage)
{
    // A pair of members in one catalogue. Both are called with an empty argument map, so neither
    // may take parameters.
    struct Tie {
        const char* catalogue;
        const char* member;
        const char* sameAs;
    };
    const Tie ties[] = {
        {"orvanta_core", "repeatChoiceDaily", "everyDay"},
        {"orvanta_core", "repeatChoiceWeekly", "repeatEveryWeek"},
        {"orvanta_core", "repeatChoiceMonthly", "everyMonth"},
        {"orvanta_core", "repeatChoiceYearly", "everyYear"},
        {"app", "menuToday", "today"},
        {"draskel", "hueSliderLabel", "colorHue"},
    };
    for (const Locale& locale : supportedLocales()) {
        for (const Tie& tie : ties) {
            const QString catalogue = QString::fromLatin1(tie.catalogue);
            EXPECT_EQ(invoke(catalogue, locale, QString::fromLatin1(tie.member), {}).toStdString(),
                      invoke(catalogue, locale, QString::fromLatin1(tie.sameAs), {}).toStdString())
                << tie.member << " [" << locale.toString().toStdString() << "]";
        }
        // The signed-out row takes the texts of the sync heading in every language.
        EXPECT_EQ(invoke(QStringLiteral("veradyne_sync"), locale, QStringLiteral("signedOutRowLabel"), {}),
                  invoke(QStringLiteral("veradyne_sync"), locale, QStringLiteral("syncHeading"), {}))
            << locale.toString().toStdString();
        // The view switcher's day and the event panel's day differ only in Japanese.
        const QString viewDay = invoke(QStringLiteral("app"), locale, QStringLiteral("viewDay"), {});
        const QString panelDay = invoke(QStringLiteral("app"), locale, QStringLiteral("panelDay"), {});
        // Japanese must differ and all other languages must agree, so a translation that breaks
        // the pairing in either direction is caught.
        if (locale.languageCode() == u"ja")
            EXPECT_NE(viewDay, panelDay);
        else
            EXPECT_EQ(viewDay, panelDay) << locale.toString().toStdString();
    }
}

// Checks the order in which a Brazilian Portuguese text is found: its own, then the one from pt,
// then the English one. The members that pt_BR.json does not give are the ones of interest here.
TEST(Translations, MissingTextsShowEnglishAndPtBrFallsBackToPt)
{
    const Json ptBr = readJson(catalogueDir(QStringLiteral("app")) + QStringLiteral("/pt_BR.json"));
    const Json pt = readJson(catalogueDir(QStringLiteral("app")) + QStringLiteral("/pt.json"));
    const Json en = readJson(catalogueDir(QStringLiteral("app")) + QStringLiteral("/en.json"));
    const auto ptBrClass = lookupAppLocalizations(Locale(QStringLiteral("pt"), QStringLiteral("BR")));
    // Counts the members that pass the filter. If en.json could not be read, the loop would have
    // nothing to run over and the check after it would fail.
    int checked = 0;
    for (const auto& [member, value] : en.items()) {
        // The order of these conditions matters: the metadata lookup needs an existing "@" entry,
        // so keys that are metadata themselves must be sorted out first. Plurals and members with
        // parameters are skipped because the call below passes no arguments.
        if (member.front() == '@' || !value.is_string() || en["@" + member].contains("params") || ptBr.contains(member))
            continue;
        const QString expected = QString::fromStdString(pt.contains(member) ? pt[member] : value);
        EXPECT_EQ(invokeMember(*ptBrClass, QString::fromStdString(member), {}), expected) << member;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(Translations, EveryFixtureRowIsReproducedExactly)
{
    const QString path = orvanta::testing::sourceDir() + QStringLiteral("/tests/l10n/fixtures/translations.json");
    // A missing fixture skips the test, while one that exists but does not hold an array fails it.
    if (!QFile::exists(path))
        GTEST_SKIP() << "no translation fixture yet";
    const Json rows = readJson(path);
    ASSERT_TRUE(rows.is_array());
    EXPECT_FALSE(rows.empty());
    for (const auto& row : rows) {
        const QString catalogue = QString::fromStdString(row.at("catalogue").get<std::string>());
        const QString member = QString::fromStdString(row.at("member").get<std::string>());
        const QString language = QString::fromStdString(row.at("language").get<std::string>());
        QVariantMap args;
        if (row.contains("args")) {
            for (const auto& [key, value] : row["args"].items()) {
                // Integers are tested first because is_number is true for them as well. Without
                // this order a count would reach the member as a double.
                if (value.is_number_integer())
                    args.insert(QString::fromStdString(key), value.get<int>());
                else if (value.is_number())
                    args.insert(QString::fromStdString(key), value.get<double>());
                else
                    args.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
            }
        }
        const QString expected = QString::fromStdString(row.at("text").get<std::string>());
        try {
            // The tag may carry a region, as in pt_BR, so the row is looked up through the same
            // locale handling as in the application.
            EXPECT_EQ(invoke(catalogue, Locale::fromTag(language), member, args), expected)
                << catalogue.toStdString() << "." << member.toStdString() << " [" << language.toStdString() << "]";
        } catch (const std::exception& error) {
            ADD_FAILURE() << catalogue.toStdString() << "." << member.toStdString() << " [" << language.toStdString()
                          << "]: " << error.what();
        }
    }
}

} // namespace
