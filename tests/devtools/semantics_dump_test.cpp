// The accessibility dump over real widgets (offscreen): what gives a line, what each line says,
// the order of the walk, and the filter that keeps the count of every line.
#include "design/controls/ov_text.h"
#include "devtools/semantics_dump.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orvanta {
namespace {

// Turns a JSON array into a list that one EXPECT_EQ can compare. An entry that is not a string
// comes out as an empty string rather than being skipped, so it still shows up as a mismatch.
QStringList texts(const QJsonArray& array)
{
    QStringList list;
    for (const QJsonValue& value : array)
        list.append(value.toString());
    return list;
}

// A small screen: a heading, a button with a hint, a hidden button, a node with only a hint, a
// nested group, and a list with one selected row.
struct Screen {
    // Owns the whole tree: each widget added to a layout gets a parent under this window, so the
    // bare `new` calls below are freed with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    // The order of the addWidget calls is the order the walk test expects its lines in, so a
    // widget added or moved here changes that test's expected list.
    Screen()
    {
        auto* layout = new QVBoxLayout(window.get());
        auto* heading = new OvText(QStringLiteral("Agenda"), textStyle14Semibold);
        heading->setAccessibleRole(QAccessible::Heading);
        layout->addWidget(heading);
        auto* today = new QPushButton(QStringLiteral("Hoje"));
        today->setAccessibleDescription(QStringLiteral("Ir para hoje"));
        layout->addWidget(today);
        auto* hidden = new QPushButton(QStringLiteral("Escondido"));
        layout->addWidget(hidden);
        // Has a description but no text and no accessible name, so it shows that a hint alone does
        // not earn a line.
        auto* hintOnly = new QLabel;
        hintOnly->setAccessibleDescription(QStringLiteral("só uma dica"));
        layout->addWidget(hintOnly);
        auto* group = new QWidget;
        // The name is what gives this plain container a line. Without it, only the label inside
        // would be listed.
        group->setAccessibleName(QStringLiteral("Grupo"));
        auto* inner = new QVBoxLayout(group);
        inner->addWidget(new QLabel(QStringLiteral("Dentro")));
        layout->addWidget(group);
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("Alfa"), QStringLiteral("Beta")});
        // Making row 1 current also selects it, which is where the "[selecionado]" mark on Beta
        // comes from. Alfa stays unmarked.
        list->setCurrentRow(1);
        layout->addWidget(list);
        layout->addWidget(new QLabel(QStringLiteral("Fim")));
        window->show();
        // The button stays in the layout and the widget tree, so its absence from the dump comes
        // from the walk passing over hidden widgets.
        hidden->hide();
    }
};

TEST(SemanticsDumpTest, LabelledNodesGiveLinesInWalkOrder)
{
    Screen screen;
    const QStringList lines = devSemanticsLines(QList<QWidget*>{screen.window.get()});
    // The hidden button, the label-less hint and the unlabelled containers give no line; a
    // group comes before what it holds.
    const QStringList expected = {QStringLiteral("Agenda [cabeçalho]"), QStringLiteral("Hoje (Ir para hoje) [botão]"),
                                  QStringLiteral("Grupo"), QStringLiteral("Dentro")};
    // The three extra lines are Alfa, Beta and Fim, which makes at least seven. It is a lower
    // bound, so lines the list widget may add of its own do not fail the test, and it stops before
    // last() could run on an empty list.
    ASSERT_GE(lines.size(), expected.size() + 3) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Alfa"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Beta [selecionado]"))) << lines.join(QLatin1Char('|')).toStdString();
    // indexOf gives -1 for a missing line, which would pass as "earlier"; the two contains checks
    // above rule that out.
    EXPECT_LT(lines.indexOf(QStringLiteral("Alfa")), lines.indexOf(QStringLiteral("Beta [selecionado]")));
    EXPECT_EQ(lines.last(), QStringLiteral("Fim"));
    // Searches inside each line, because the hidden text or the lone hint could also turn up as
    // part of another widget's line.
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("Escondido"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("só uma dica"))) << line.toStdString();
    }
}

// Runs the filter over a fixed list without any widgets, so only the matching and the counting are
// under test.
TEST(SemanticsDumpTest, TheFilterKeepsMatchingLinesAndCountsAll)
{
    const QStringList lines = {QStringLiteral("Hoje [botão]"), QStringLiteral("Agenda [cabeçalho]"),
                               QStringLiteral("hoje à noite"), QStringLiteral("Novo evento [botão]")};
    struct Case {
        QString contains;
        QStringList kept;
    };
    const std::vector<Case> cases = {
        {QString(), lines},
        {QStringLiteral("[botão]"), {QStringLiteral("Hoje [botão]"), QStringLiteral("Novo evento [botão]")}},
        // Exact and case-sensitive.
        {QStringLiteral("Hoje"), {QStringLiteral("Hoje [botão]")}},
        {QStringLiteral("nada disso"), {}},
    };
    for (const Case& c : cases) {
        const QJsonObject answer = devSemanticsAnswer(lines, c.contains);
        // The count is that of the lines before filtering: "nada disso" keeps no label and still
        // answers 4, which tells a filter that matched nothing from an empty screen.
        EXPECT_EQ(answer.value(QStringLiteral("count")).toInt(), 4) << c.contains.toStdString();
        EXPECT_EQ(texts(answer.value(QStringLiteral("labels")).toArray()), c.kept) << c.contains.toStdString();
    }
}

TEST(SemanticsDumpTest, RootsAreTheFirstWindowThenOtherShownWindows)
{
    QWidget main;
    main.setAccessibleName(QStringLiteral("Principal"));
    QWidget other;
    other.setAccessibleName(QStringLiteral("Outra"));
    QWidget hiddenWindow;
    hiddenWindow.setAccessibleName(QStringLiteral("Fechada"));
    // The other window is shown before the main one, so finding `main` at index 0 cannot be a
    // result of the order of showing.
    other.show();
    main.show();
    const QList<QWidget*> roots = devSemanticsRoots(&main);
    // A lower bound, since the list covers the windows of the whole application and not just the
    // ones made here.
    ASSERT_GE(roots.size(), 2);
    EXPECT_EQ(roots.at(0), &main);
    // `main` is both the window passed in and a shown window, so it qualifies twice and must still
    // be listed once.
    EXPECT_EQ(roots.count(&main), 1);
    EXPECT_TRUE(roots.contains(&other));
    EXPECT_FALSE(roots.contains(&hiddenWindow));
    const QStringList lines = devSemanticsLines(roots);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("Principal"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Outra")));

    // A hidden first window is no root.
    main.hide();
    EXPECT_FALSE(devSemanticsRoots(&main).contains(&main));
}

TEST(SemanticsDumpTest, TheHandleSwitchesAccessibilityOnForItsLifetime)
{
    // Keeps every activation change in order, so a repeated or missing switch shows up as well as
    // a wrong final state.
    struct Observer : QAccessible::ActivationObserver {
        QList<bool> heard;
        void accessibilityActiveChanged(bool active) override { heard.append(active); }
    } observer;
    // With accessibility already active the handle causes no change, and the observer would have
    // nothing to hear.
    if (QAccessible::isActive())
        GTEST_SKIP() << "assistive technology is already on here; the handle leaves it alone";
    QAccessible::installActivationObserver(&observer);
    {
        const DevSemanticsHandle handle;
        EXPECT_EQ(observer.heard, QList<bool>{true});
    }
    // The second entry comes from the handle's destructor at the end of the block above.
    EXPECT_EQ(observer.heard, (QList<bool>{true, false}));
    // Qt keeps the bare pointer to this local observer, so it has to be taken out before the test
    // returns.
    QAccessible::removeActivationObserver(&observer);
}

} // namespace
} // namespace orvanta
