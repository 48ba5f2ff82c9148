// The generated catalogues reproduce their sources: every English text and every translation row
// of the fixture, through the real language classes.
#include "l10n/catalogue_dispatch.h"
#include "l10n/localizations.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvanta;
using Json = nlohmann::ordered_json;

namespace {

const char* const kCatalogues[] = {"app", "orvanta_core", "veradyne_sync", "quorvel", "draskel"};

Json readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}

QString catalogueDir(const QString& catalogue)
{
    return orvanta::testing::sourceDir() + QStringLiteral("/l10n/catalogues/") + catalogue;
}

// The member of `catalogue` ("app" or "AppLocalizations") in the language class of `locale`.
QString invoke(const QString& catalogue, const Locale& locale, const QString& member, const QVariantMap& args)
{
    if (catalogue == u"app" || catalogue == u"AppLocalizations")
        return invokeMember(*lookupAppLocalizations(locale), member, args);
    if (catalogue == u"orvanta_core" || catalogue == u"OrvantaCoreLocalizations")
        return invokeMember(*lookupOrvantaCoreLocalizations(locale), member, args);
    if (catalogue == u"veradyne_sync" || catalogue == u"VeradyneSyncLocalizations")
        return invokeMember(*lookupVeradyneSyncLocalizations(locale), member, args);
    if (catalogue == u"quorvel" || catalogue == u"QuorvelLocalizations")
        return invokeMember(*lookupQuorvelLocalizations(locale), member, args);
    if (catalogue == u"draskel" || catalogue == u"DraskelLocalizations")
        return invokeMember(*lookupDraskelLocalizations(locale), member, args);
    throw std::invalid_argument("unknown catalogue " + catalogue.toStdString());
}

QStringList names(const QString& catalogue)
{
    const Locale en(QStringLiteral("en"));
    if (catalogue == u"app")
        return memberNames(*lookupAppLocalizations(en));
    if (catalogue == u"orvanta_core")
        return memberNames(*lookupOrvantaCoreLocalizations(en));
    if (catalogue == u"veradyne_sync")
        return memberNames(*lookupVeradyneSyncLocalizations(en));
    if (catalogue == u"quorvel")
        return memberNames(*lookupQuorvelLocalizations(en));
    return memberNames(*lookupDraskelLocalizations(en));
}

QString fill(QString text, const QVariantMap& args)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{|\\}\\}|\\{([A-Za-z0-9_]+)\\}"));
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        if (match.captured(0) == u"{{")
            result += u'{';
        else if (match.captured(0) == u"}}")
            result += u'}';
        else
            result += args.value(match.captured(1)).toString();
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

TEST(EnglishCatalogues, EveryMemberAnswersItsSourceText)
{
    const Locale en(QStringLiteral("en"));
    for (const char* catalogue : kCatalogues) {
        const QString name = QString::fromLatin1(catalogue);
        const Json source = readJson(catalogueDir(name) + QStringLiteral("/en.json"));
        ASSERT_TRUE(source.is_object()) << catalogue;
        QStringList order;
        for (const auto& [member, value] : source.items()) {
            if (member.front() == '@')
                continue;
            order << QString::fromStdString(member);
            const Json meta = source.value("@" + member, Json::object());
            QVariantMap args;
            std::string plural = meta.value("plural", std::string());
            for (const auto& param : meta.value("params", Json::array())) {
                const QString paramName = QString::fromStdString(param["name"].get<std::string>());
                if (param["type"] == "int")
                    args.insert(paramName, 1234);
                else
                    args.insert(paramName, QStringLiteral("«") + paramName + QStringLiteral("»"));
            }
            const QString memberName = QString::fromStdString(member);
            if (value.is_string()) {
                EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value), args))
                    << catalogue << "." << member;
                continue;
            }
            // Plural: 1234 takes "other" in English; an exact 1 its "one" form where given.
            EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value["other"]), args))
                << catalogue << "." << member;
            if (value.contains("one")) {
                args.insert(QString::fromStdString(plural), 1);
                EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value["one"]), args))
                    << catalogue << "." << member;
            }
            if (value.contains("zero")) {
                args.insert(QString::fromStdString(plural), 0);
                EXPECT_EQ(invoke(name, en, memberName, args), fill(QString::fromStdString(value["zero"]), args))
                    << catalogue << "." << member;
            }
        }
        EXPECT_EQ(names(name), order) << catalogue << ": members in source order";
    }
}

TEST(Translations, MissingTextsShowEnglishAndPtBrFallsBackToPt)
{
    const Json ptBr = readJson(catalogueDir(QStringLiteral("app")) + QStringLiteral("/pt_BR.json"));
    const Json pt = readJson(catalogueDir(QStringLiteral("app")) + QStringLiteral("/pt.json"));
    const Json en = readJson(catalogueDir(QStringLiteral("app")) + QStringLiteral("/en.json"));
    const auto ptBrClass = lookupAppLocalizations(Locale(QStringLiteral("pt"), QStringLiteral("BR")));
    int checked = 0;
    for (const auto& [member, value] : en.items()) {
        if (member.front() == '@' || !value.is_string() || en.contains("@" + member) || ptBr.contains(member))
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
            EXPECT_EQ(invoke(catalogue, Locale::fromTag(language), member, args), expected)
                << catalogue.toStdString() << "." << member.toStdString() << " [" << language.toStdString() << "]";
        } catch (const std::exception& error) {
            ADD_FAILURE() << catalogue.toStdString() << "." << member.toStdString() << " [" << language.toStdString()
                          << "]: " << error.what();
        }
    }
}

} // namespace
