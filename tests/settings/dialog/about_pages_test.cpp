// The data and more sections of the settings, the credits, the licence page and the release
// notes, on real widgets: what each row opens, the toasts when the system cannot open a link or
// the data folder, the busy state of the backup buttons, the last-export line, the registered
// licences, the release notes a reader sees; and their pictures in light and dark
// (build/screenshots/settings/).
#include "settings/dialog/data_page.h"
#include "settings/dialog/licences/bundled_licences.h"
#include "settings/dialog/licences/licence_page.h"
#include "settings/dialog/more_page.h"
#include "settings/dialog/release_notes_view.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/settings_controller.h"
#include "design/overlays/qv_settings_dialog.h"

#include "app/startup/app_folders.h"
#include "app/host/file_dialogs.h"
#include "app/host/keep_awake.h"
#include "app/host/launcher.h"
#include "app/host/long_task.h"
#include "app/startup/service_registry.h"
#include "app/window/unsaved_edit_guard.h"
#include "database/transaction_runner.h"
#include "design/theme/ov_font_family.h"
#include "design/controls/ov_text.h"
#include "design/theme/ov_theme.h"
#include "design/controls/qv_button.h"
#include "design/overlays/qv_about_dialog.h"
#include "design/overlays/qv_dialog.h"
#include "design/lists/qv_list_rows.h"
#include "design/interaction/qv_interaction.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/lists/qv_skeleton_list.h"
#include "design/overlays/toast_center.h"
#include "engine/binary_messenger.h"
#include "events/clock.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "l10n/app_languages.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations.h"
#include "settings/backup/backup_controller.h"
#include "settings/backup/backup_file_picker.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/store_fixture.h"
#include "tests/settings/backup/recording_presenter.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvanta {
namespace {

// Runs a fixed number of rounds because handling one event often posts another, such as a layout
// request followed by a repaint. The bound keeps a widget that reposts without end from hanging
// the test. Objects handed to deleteLater() may outlive this call, so tests that need them gone
// also send the DeferredDelete events themselves.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// Answers every request as told and writes each one down; may fail instead.
class ScriptedLauncher final : public Launcher {
public:
    // opened makes the call return true, refused makes it return false, and fails makes it throw.
    // The pages treat the last two alike for the reader but log only the exception.
    enum class Answer { opened, refused, fails };
    Answer answer = Answer::opened;
    QStringList links;
    QStringList folders;

    bool openFolder(const QString& path) override
    {
        // Written down before the answer is worked out, so an attempt that is refused or throws
        // still appears in the list.
        folders << path;
        return respond();
    }
    bool openLink(const QString& uri) override
    {
        links << uri;
        return respond();
    }

private:
    bool respond() const
    {
        if (answer == Answer::fails)
            throw std::runtime_error("no opener");
        return answer == Answer::opened;
    }
};

// Carries nothing but a signal, so that a coroutine can be parked on it and the test decides when
// it goes on. Because the class has Q_OBJECT inside a source file, the generated moc file is
// included at the end.
class HeldGate : public QObject {
    Q_OBJECT
signals:
    void released();
};

// The file panels: the save panel answers `savePath`; the open panel waits for the gate and is
// then cancelled.
class PanelDouble final : public FileDialogs {
public:
    QString savePath;
    HeldGate gate;

    QCoro::Task<std::optional<QString>> openJson() override
    {
        // A signal is not stored: one emitted before this coroutine has started waiting is lost.
        // Tests therefore wait until the controller is busy before they emit released().
        auto released = qCoro(&gate, &HeldGate::released);
        co_await released;
        // An empty optional is how a cancelled panel answers, so the import ends here without
        // reading a file.
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> saveJson(QString) override
    {
        const QString chosen = savePath; // co_return of a member would move from it
        co_return chosen;
    }
};

class FixedClock final : public Clock {
public:
    // The two readings are separate constants, and neither is derived from the other. Moving the
    // calendar date does not move the instant.
    FloatingDateTime now() const override { return testing::at(2026, 12, 17, 9, 30); }
    Instant nowInstant() const override { return testing::instantAt(1'797'000'000); }
};

// Three versions, out of order on purpose so the view has to sort them. 0.1.0 has English notes
// only and starts with an empty item, 0.0.9 has both languages, and 0.0.5 has Portuguese only. An
// English reader therefore gets 0.1.0 and 0.0.9, while a Brazilian reader gets all three.
const QByteArray kTwoVersions = R"({"versions": [
  {"version": "0.0.9", "date": "2026-11-02", "notes": {"en": {"items": ["First steps"]}, "pt": {"items": ["Primeiros passos"]}}},
  {"version": "0.1.0", "date": "2026-12-17", "notes": {"en": {"items": ["", "Month view", "Backups"]}}},
  {"version": "0.0.5", "date": "2026-10-01", "notes": {"pt": {"items": ["Só em português"]}}}
]})";

// Builds the services the pages look up, with doubles for the launcher and the file panels. The
// registered lambdas capture the fixture and read its members when they run, so a test can change
// notesFile, supportFolder or the launcher's answer after SetUp.
class AboutPagesTest : public testing::StoreFixture {
protected:
    void SetUp() override
    {
        // With animations off a page or dialog reaches its final state within a few event rounds,
        // which settle() relies on. The switch is not tied to the window, so TearDown sets it
        // back.
        setPlatformAnimationsDisabled(true);
        supportFolder = dir.filePath(QStringLiteral("support/Orvanta"));
        // Hands out the same object the test holds, so what the pages open can be read from
        // launcher->links and launcher->folders.
        registry.registerLazySingleton<Launcher>([this](ServiceRegistry&) { return launcher; });
        registry.registerLazySingleton<AppFolders>([this](ServiceRegistry&) {
            // The folder is asked for through a callback rather than copied here. One test points
            // supportFolder somewhere else after its page is built and relies on the new value
            // being used.
            return std::make_shared<AppFolders>([this] { return supportFolder; }, [this] { return dir.filePath(QStringLiteral("tmp")); });
        });
        registry.registerLazySingleton<ToastCenter>([](ServiceRegistry&) { return std::make_shared<ToastCenter>(); });
        registry.registerFactory<ReleaseNotesSource>([this](ServiceRegistry&) {
            return std::make_shared<ReleaseNotesSource>([this] {
                // Null and empty differ here: a null QByteArray plays the missing asset and
                // throws, while any other content, valid JSON or not, goes on to the parser.
                if (notesFile.isNull())
                    throw std::runtime_error("missing");
                return notesFile;
            });
        });
        registry.registerFactory<LoadReleaseNotesUseCase>([](ServiceRegistry& r) {
            // The use case is built from the dereferenced source and shares no ownership of it.
            // The deleter captures the shared pointer, so the source lives at least until the use
            // case has been deleted.
            auto source = r.get<ReleaseNotesSource>();
            return std::shared_ptr<LoadReleaseNotesUseCase>(new LoadReleaseNotesUseCase(*source),
                                                            [source](LoadReleaseNotesUseCase* p) { delete p; });
        });
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        // The strings and the theme are installed before the window is shown and before a page is
        // placed in it, since the pages take both from the window they stand in.
        useLook(OvBrightness::light, Locale(QStringLiteral("en")));
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    void TearDown() override
    {
        // Closes dialogs a test left open while the window and the registry still exist, then lets
        // the closing run. existing() gives null when the test opened no overlay, hence the check.
        if (auto* layer = QvOverlayLayer::existing(window.get()))
            layer->popAll();
        settle();
        // Destroyed here and not with the fixture, so the pages still parented to the window go
        // before the services declared after it.
        window.reset();
        setPlatformAnimationsDisabled(false);
    }

    // May be called again within a test to switch language or brightness. The tests do so before
    // they build the next page.
    void useLook(OvBrightness brightness, const Locale& locale)
    {
        LocalizationScope::install(window.get(), locale, standardLocalizationDelegates());
        OvTheme::install(window.get(), {brightness, brightness == OvBrightness::light ? OvThemeTokens::defaultLight()
                                                                                      : OvThemeTokens::defaultDark()});
    }

    // A page placed in the window as the settings dialog's content pane would hold it.
    template <class Page> Page* place(Page* page)
    {
        // The window becomes the owner, so a page needs no delete at the end of a test. A test
        // that shows several pages in turn deletes each one itself, which also takes it out of the
        // window. Changing the parent hides a widget, so show() has to come after this.
        page->setParent(window.get());
        page->setGeometry(24, 24, 600, 640);
        page->show();
        settle();
        return page;
    }

    // Each call gives a new controller, but they share the fixture's store, preferences, panels
    // and presenter. What one controller records in the preferences is therefore there for another
    // one in the same test.
    std::shared_ptr<BackupController> makeBackups()
    {
        BackupControllerServices s;
        s.exportEvents = std::make_shared<ExportEventsUseCase>(store, clockNow);
        s.readBackupFile = std::make_shared<ReadBackupFileUseCase>(store);
        s.importEvents = std::make_shared<ImportEventsUseCase>(store, transactions, replan);
        s.preferences = preferences.store;
        // The clock is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing. The controller must not outlive the fixture.
        s.clock = std::shared_ptr<const Clock>(&clockNow, [](const Clock*) {});
        s.picker = std::make_shared<BackupFilePicker>(panels);
        s.fileDialogs = panels;
        s.launcher = launcher;
        // Comes from the registry, so the controller and the page's folder button work with the
        // same AppFolders object.
        s.folders = registry.get<AppFolders>();
        s.longTasks = longTasks;
        s.presenter = presenter;
        s.unsavedEdits = std::make_shared<UnsavedEditGuard>();
        return std::make_shared<BackupController>(std::move(s));
    }

    QStringList toastTexts() { return toastMessages(*registry.get<ToastCenter>()); }
    // Keeps the order of the centre's list. The tests count on earlier toasts still being there
    // when a later one arrives.
    static QStringList toastMessages(const ToastCenter& center)
    {
        QStringList texts;
        for (const QvToast& toast : center.toasts())
            texts << toast.message;
        return texts;
    }

    void savePicture(const QString& name, OvBrightness brightness)
    {
        settle();
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        // The render below draws only the children and leaves out the window's own background, so
        // the image is first filled with the theme's colour. Without this the gaps between widgets
        // would hold uninitialised pixels.
        image.fill(OvThemeTokens::of(window.get())->background.toQColor());
        QPainter p(&image);
        window->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString path = testing::screenshotDir(QStringLiteral("settings")) + QStringLiteral("/%1-%2.png").arg(
            name, brightness == OvBrightness::light ? QStringLiteral("light") : QStringLiteral("dark"));
        // An expectation and not an assertion: a picture that cannot be written fails the test but
        // the remaining ones are still made.
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    std::shared_ptr<const AppLocalizations> en = lookupAppLocalizations(Locale(QStringLiteral("en")));
    ServiceRegistry registry;
    std::shared_ptr<ScriptedLauncher> launcher = std::make_shared<ScriptedLauncher>();
    QString supportFolder;
    QByteArray notesFile = kTwoVersions;
    std::unique_ptr<QWidget> window;

    FixedClock clockNow;
    ReminderReplanTrigger replan;
    // Uses the database of the base fixture, which is constructed before this class's members.
    TransactionRunner transactions{db};
    testing::PreferencesFixture preferences;
    std::shared_ptr<PanelDouble> panels = std::make_shared<PanelDouble>();
    // The next three members build on one another: the keep-awake service takes the messenger's
    // app side and the task runner takes a reference to the service. Members are initialised in
    // the order of their declaration, so this order has to stay.
    EngineMessenger messenger;
    std::shared_ptr<KeepAwakeService> keepAwake = std::make_shared<KeepAwakeService>(messenger.app());
    std::shared_ptr<LongTaskRunner> longTasks = std::make_shared<LongTaskRunner>(*keepAwake);
    std::shared_ptr<testing::RecordingPresenter> presenter = std::make_shared<testing::RecordingPresenter>();
};

// --- links ---

TEST(ContactMail, SubjectIsPercentEncodedAsALinkComponent)
{
    const QString address = QStringLiteral("orvanta@kelmstead.com");
    // Without a subject argument the link ends at the address, with no question mark.
    EXPECT_EQ(contactMailUri(address), QStringLiteral("mailto:orvanta@kelmstead.com"));
    // The encoding works on UTF-8 bytes, so "ã" turns into %C3%A3 and a space into %20, not a plus
    // sign. Characters such as & = ? and # must be escaped too, or a mail program would read the
    // rest of the subject as further fields or as a fragment.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Report an issue on version 0.1.0"), QStringLiteral("Report%20an%20issue%20on%20version%200.1.0")},
        {QStringLiteral("Relatar um problema na versão 0.1.0"), QStringLiteral("Relatar%20um%20problema%20na%20vers%C3%A3o%200.1.0")},
        {QStringLiteral("a&b=c?d#e+f/g"), QStringLiteral("a%26b%3Dc%3Fd%23e%2Bf%2Fg")},
        {QStringLiteral("「問題」"), QStringLiteral("%E3%80%8C%E5%95%8F%E9%A1%8C%E3%80%8D")},
        {QString(), QString()},
    };
    // The last case passes an empty subject explicitly. That is not the same as leaving it out:
    // the link then still ends in "?subject=".
    for (const auto& [subject, encoded] : cases)
        EXPECT_EQ(contactMailUri(address, subject), QStringLiteral("mailto:orvanta@kelmstead.com?subject=") + encoded)
            << subject.toStdString();
}

TEST(CommunityLink, SecondLineIsThePathWithoutEmptySegments)
{
    // The path "/r/name/" splits into an empty part, "r", "name" and another empty part. Dropping
    // the empty ones and joining the rest gives "r/name", and a bare "/" leaves nothing.
    EXPECT_EQ(communityLinkLabel(QStringLiteral("https://www.reddit.com/r/name/")), QStringLiteral("r/name"));
    EXPECT_EQ(communityLinkLabel(QStringLiteral("https://www.reddit.com//r//name")), QStringLiteral("r/name"));
    EXPECT_EQ(communityLinkLabel(QStringLiteral("https://www.reddit.com/")), QString());
    EXPECT_EQ(communityLinkLabel(QString::fromLatin1(communityLink)), QStringLiteral("r/orvanta"));
}

TEST_F(AboutPagesTest, MorePageRowsOpenWhatTheySay)
{
    auto* page = place(new MorePage(defaultMorePageActions(registry)));
    QStringList keys;
    // findChildren() returns children in the order they were added to their parent, so the
    // comparison checks the order of the rows as well as their presence.
    for (auto* row : page->findChildren<SettingsRowButton*>())
        keys << row->objectName();
    EXPECT_EQ(keys, (QStringList{"settings-more-about", "settings-more-release-notes", "settings-more-credits",
                                 "settings-more-licenses", "settings-more-privacy", "settings-more-contact",
                                 "settings-more-report", "settings-more-reddit"}));
    // The version is written out here, in the subject of the report link below and in the licence
    // page test. A new program version has to change these expectations together.
    EXPECT_EQ(page->row("settings-more-about")->subtitle(), en->aboutVersionLine(QStringLiteral("0.1.0 (1)")));
    EXPECT_EQ(page->row("settings-more-reddit")->subtitle(), QStringLiteral("r/orvanta"));
    EXPECT_EQ(page->row("settings-more-contact")->subtitle(), QString::fromLatin1(contactAddress));

    // Privacy is not available yet: nothing to press, drawn at half opacity.
    SettingsRowButton* privacy = page->row("settings-more-privacy");
    EXPECT_FALSE(privacy->hasOnPressed());
    auto* faded = qobject_cast<QGraphicsOpacityEffect*>(privacy->graphicsEffect());
    ASSERT_TRUE(faded);
    EXPECT_DOUBLE_EQ(faded->opacity(), 0.5);

    // activate() runs the row's action directly, without a mouse event. The launcher is asked
    // before the call returns, so the links can be compared without waiting.
    page->row("settings-more-contact")->activate();
    page->row("settings-more-report")->activate();
    page->row("settings-more-reddit")->activate();
    EXPECT_EQ(launcher->links,
              (QStringList{QStringLiteral("mailto:orvanta@kelmstead.com"),
                           QStringLiteral("mailto:orvanta@kelmstead.com?subject=Report%20an%20issue%20on%20version%200.1.0"),
                           QString::fromLatin1(communityLink)}));
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(AboutPagesTest, TheAboutDialogNamesQtAndItsVersion)
{
    auto* page = place(new MorePage(defaultMorePageActions(registry)));
    page->row("settings-more-about")->activate();
    QvAboutDialog* about = nullptr;
    // The dialog may not exist yet when activate() returns. The condition looks it up again on
    // each try and keeps the pointer for the checks that follow.
    ASSERT_TRUE(testing::waitUntil([&] { return (about = window->findChild<QvAboutDialog*>()) != nullptr; }));
    QStringList details;
    for (const OvText* line : about->findChildren<OvText*>(QStringLiteral("qv-about-detail")))
        details << line->text();
    // Comparing the whole list also proves there is only one detail line. qVersion() gives the
    // version of the Qt library loaded at run time, not the one compiled against.
    EXPECT_EQ(details, QStringList{QStringLiteral("Qt ") + QString::fromLatin1(qVersion())});
    EXPECT_TRUE(details.front().startsWith(QStringLiteral("Qt 6.")));
}

TEST_F(AboutPagesTest, ALinkTheSystemCannotOpenShowsTheToastAndOnlyAFailureIsLogged)
{
    auto* page = place(new MorePage(defaultMorePageActions(registry)));
    // The toasts of the first pass are still listed in the second, so the expected count grows: 1
    // after the refusal, 2 after the exception. The order of the two answers matters for these
    // numbers.
    for (auto answer : {ScriptedLauncher::Answer::refused, ScriptedLauncher::Answer::fails}) {
        // Created anew in each pass, so the log count below covers that pass alone, unlike the
        // count of toasts.
        testing::CategoryLogCapture log("orvanta.settings");
        launcher->answer = answer;
        page->row("settings-more-reddit")->activate();
        EXPECT_EQ(toastTexts().count(en->linkOpenFailed()), answer == ScriptedLauncher::Answer::refused ? 1 : 2);
        EXPECT_EQ(registry.get<ToastCenter>()->toasts().back().kind, QvToastKind::error);
        EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao abrir um link: ")),
                  answer == ScriptedLauncher::Answer::fails ? 1 : 0);
    }
    // A place that is gone gets no toast.
    launcher->answer = ScriptedLauncher::Answer::refused;
    const int before = int(registry.get<ToastCenter>()->toasts().size());
    // The null widget stands for a page that was closed before the link was tried. The launcher
    // refuses, which would normally bring a toast, so an unchanged count shows that it was held
    // back.
    openExternalLink(nullptr, QStringLiteral("https://example.org"), registry);
    EXPECT_EQ(int(registry.get<ToastCenter>()->toasts().size()), before);
}

// --- credits and licences ---

TEST_F(AboutPagesTest, CreditsNameWhatTheBuildShipsAndOpenTheirPages)
{
    auto* credits = place(new CreditsView(registry));
    EXPECT_EQ(credits->row("credits-icons")->title(), en->creditsIconLicense());
    EXPECT_TRUE(en->creditsIconLicense().startsWith(QString::fromLatin1(iconSetName)));
    // Walks the list of families, so a font added there without a row in the credits fails here.
    // Row names end in the family's enum name, as in "credits-font-manrope".
    for (OvFontFamily family : allFontFamilies)
        EXPECT_EQ(credits->row(QStringLiteral("credits-font-") + enumName(family))->title(), fontFamilyDisplayName(family));

    const QList<LinkedComponent>& components = linkedComponents();
    QStringList names;
    for (const LinkedComponent& c : components) {
        names << c.name;
        // Component rows are named "credit-" plus the package name, while the fixed rows start
        // with "credits-". Tests that look up a row depend on this difference.
        SettingsRowButton* row = credits->row(QStringLiteral("credit-") + c.package);
        ASSERT_TRUE(row) << c.package.toStdString();
        EXPECT_EQ(row->title(), c.name);
        // Guards against a component that is listed although the build could not determine its
        // version, which would leave its row incomplete.
        EXPECT_FALSE(c.version.isEmpty()) << c.name.toStdString() << ": the build found no version";
        EXPECT_TRUE(row->subtitle().value_or(QString()).contains(c.licence)) << c.name.toStdString();
    }
    // Only the names that must be there. Further components may be added without touching this
    // list.
    for (const char* expected : {"Qt", "SQLite", "ICU", "QCoro", "QtKeychain", "JSON for Modern C++"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;

    credits->row(QStringLiteral("credit-qt6-base"))->activate();
    credits->row(QStringLiteral("credits-icons"))->activate();
    credits->row(QStringLiteral("credits-font-manrope"))->activate();
    // A component's link is made from its package name, so "qt6-base" leads to the tracker page of
    // that name. The icon and font rows open their licence links instead.
    EXPECT_EQ(launcher->links, (QStringList{QStringLiteral("https://tracker.debian.org/pkg/qt6-base"),
                                            QString::fromLatin1(iconLicenseLink), QString::fromLatin1(fontLicenseLink)}));
}

TEST_F(AboutPagesTest, ACreditWithoutAHandlerShowsTheToastOverTheCreditsDialog)
{
    auto* page = place(new MorePage(defaultMorePageActions(registry)));
    page->row("settings-more-credits")->activate();
    settle();
    auto* credits = window->findChild<CreditsView*>();
    ASSERT_TRUE(credits);
    // An enclosing overlay entry proves that the credits are shown as a dialog on the overlay
    // layer and not as a plain child of the window.
    EXPECT_TRUE(QvOverlayEntry::enclosing(credits));
    launcher->answer = ScriptedLauncher::Answer::refused;
    credits->row(QStringLiteral("credit-sqlite3"))->activate();
    settle();
    EXPECT_EQ(toastTexts(), QStringList{en->linkOpenFailed()});
    // The toasts stand above every entry, the credits dialog included.
    auto* layer = QvOverlayLayer::existing(window.get());
    ASSERT_TRUE(layer);
    ASSERT_TRUE(registry.get<ToastCenter>()->entry());
    // The last entry in the list is the topmost one.
    EXPECT_EQ(layer->entries().back(), registry.get<ToastCenter>()->entry());
    EXPECT_TRUE(layer->entries().contains(QvOverlayEntry::enclosing(credits)));
}

TEST_F(AboutPagesTest, TheLicencePageListsEveryRegisteredLicenceWithItsText)
{
    // A registry local to the test, so the shared instance stays as it was and the result does not
    // depend on which tests ran earlier.
    LicenceRegistry licences;
    registerFontLicenses(licences);
    registerBundledLicences(licences);
    const QList<LicenceEntry> entries = licences.collect();

    QvOverlayEntry* entry = showLicenses(window.get(), licences);
    ASSERT_TRUE(entry);
    settle();
    auto* page = qobject_cast<LicencePage*>(entry->content());
    ASSERT_TRUE(page);
    QStringList expected;
    // A package may belong to several entries, as Qt does with its notice and licence texts. The
    // page lists such a name once, at the place where it first appears, and the expectation is
    // built the same way.
    for (const LicenceEntry& e : entries)
        for (const QString& name : e.packages)
            if (!expected.contains(name))
                expected << name;
    QStringList listed;
    for (const LicencePackage& package : page->packages())
        listed << package.name;
    EXPECT_EQ(listed, expected);
    for (const char* name : {"Noto Sans", "IBM Plex Sans", "Manrope", "Tabler Icons", "Qt", "SQLite", "libxcb"})
        EXPECT_TRUE(listed.contains(QString::fromLatin1(name))) << name;

    for (int i = 0; i < page->packages().size(); ++i) {
        // Row i belongs to packages()[i]. Activating it has to select that index and show its
        // text.
        page->packageRow(i)->activate();
        EXPECT_EQ(page->selectedIndex(), i);
        // 200 characters is far below the length of a real licence but more than a heading alone,
        // so an empty or cut-off text is caught.
        EXPECT_GT(page->shownText().trimmed().size(), 200) << listed[i].toStdString();
    }
    // Selects by position in the list, and indexOf() gives -1 for an unknown name. The names used
    // below are among those looked for above.
    const auto textOf = [&](const char* name) {
        page->select(int(listed.indexOf(QString::fromLatin1(name))));
        return page->shownText();
    };
    // Qt: the notice of what the LGPL asks of this build, then the LGPL and the GPL it supplements.
    const QString qt = textOf("Qt");
    EXPECT_TRUE(qt.contains(QStringLiteral("replace them with a modified version of Qt")));
    EXPECT_TRUE(qt.contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(qt.contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(textOf("SQLite").contains(QStringLiteral("public domain")));
    EXPECT_TRUE(textOf("Tabler Icons").contains(QStringLiteral("MIT License")));
    EXPECT_TRUE(textOf("Noto Sans").contains(QStringLiteral("SIL Open Font License")));
    EXPECT_EQ(page->findChild<OvText*>(QStringLiteral("licence-page-program"))->text(), QStringLiteral("Orvanta 0.1.0"));
}

TEST_F(AboutPagesTest, TheLicencePageWalksByTabAndShowsTheFocusOnItsText)
{
    LicenceRegistry licences;
    registerBundledLicences(licences);
    window->activateWindow();
    // Keyboard focus is only given to widgets in an active window. Without this wait focusWidget()
    // could be null and the key clicks would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QvOverlayEntry* entry = showLicenses(window.get(), licences);
    ASSERT_TRUE(entry);
    settle();
    auto* page = qobject_cast<LicencePage*>(entry->content());
    ASSERT_TRUE(page);
    ASSERT_GT(page->packages().size(), 2);
    // The focus ring belongs to keyboard navigation, so that mode is switched on by hand here. It
    // is held by a shared instance and is switched off again at the end.
    QvInputModality::instance()->setKeyboardNavigationActive(true);
    auto* close = page->findChild<QWidget*>(QStringLiteral("licence-page-close"));
    ASSERT_TRUE(close);
    close->setFocus(Qt::TabFocusReason);
    // Tab goes from the close button to the first package: the list around is no stop of its own.
    QTest::keyClick(close, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->packageRow(0));
    // Each key goes to whatever has the focus at that moment. From row 0, one Tab fewer than there
    // are packages ends on the last row: with 5 packages, 4 presses reach row 4.
    for (int i = 1; i < page->packages().size(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page->packageRow(int(page->packages().size()) - 1));
    // Taken while the last row still has the focus, so the text area is pictured without its ring
    // for the comparison below.
    const QImage before = page->grab().toImage();
    // Then the text, which shows a ring and scrolls with the keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* text = qobject_cast<QScrollArea*>(QApplication::focusWidget());
    ASSERT_TRUE(text) << "the licence text takes the focus";
    settle();
    const QImage after = page->grab().toImage();
    // Widened by 6 pixels on each side because the ring is drawn outside the text area's own
    // rectangle.
    const QRect ring = text->geometry().adjusted(-6, -6, 6, 6);
    int changed = 0;
    for (int x = ring.left(); x <= ring.right(); ++x)
        for (int y : {ring.top(), ring.top() + 1, ring.bottom() - 1, ring.bottom()})
            changed += before.pixel(x * before.width() / page->width(), y * before.height() / page->height()) !=
                       after.pixel(x * after.width() / page->width(), y * after.height() / page->height());
    // Two pixel rows are compared at the top edge and two at the bottom, so at most four times the
    // width can change. Asking for more than one width leaves room for rounded corners and blended
    // edges, yet a few stray pixels do not pass.
    EXPECT_GT(changed, ring.width()) << "a ring around the focused text";
    int longest = 0;
    // Looks for the package with the longest text, so that Page Down has something to scroll.
    // shownText() only knows the selected package, hence the switch to the candidate and back to
    // the longest so far for each comparison.
    for (int i = 0; i < page->packages().size(); ++i) {
        page->select(i);
        const qsizetype size = page->shownText().size();
        page->select(longest);
        if (size > page->shownText().size())
            longest = i;
    }
    page->select(longest);
    settle();
    QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_GT(text->verticalScrollBar()->value(), 0) << "Page Down scrolls the text";
    QvInputModality::instance()->setKeyboardNavigationActive(false);
}

TEST_F(AboutPagesTest, TheLicencePageOpenedFromTheCreditsReturnsToThem)
{
    // The credits dialog is given no licence registry, so the page it opens reads the shared
    // instance. It is cleared first so that only the bundled licences are in it, and again at the
    // end so that nothing carries over into other tests.
    LicenceRegistry::instance().clear();
    registerBundledLicences();
    // The returned task finishes when the dialog closes. It is kept so the test can check at the
    // end that it is still pending.
    auto credits = showCredits(window.get(), registry);
    settle();
    auto* view = window->findChild<CreditsView*>();
    ASSERT_TRUE(view);
    view->row(QStringLiteral("credits-licenses"))->activate();
    settle();
    auto* page = window->findChild<LicencePage*>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->packages().isEmpty());
    QTest::keyClick(page, Qt::Key_Escape);
    settle();
    // Plain event processing here may leave objects waiting in deleteLater(). Sending these events
    // for all receivers makes sure a closed licence page is really destroyed before the search for
    // it below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(window->findChild<LicencePage*>());
    EXPECT_TRUE(window->findChild<CreditsView*>()) << "the credits dialog is still open";
    EXPECT_FALSE(credits.isReady());
    LicenceRegistry::instance().clear();
}

// --- release notes ---

TEST_F(AboutPagesTest, ReleaseNotesShowTheReadersLanguageNewestFirst)
{
    struct Case {
        const char* locale;
        QStringList versions;
        QString firstItem;
    };
    // The notes of a version fall back to English when the reader's language is missing, and a
    // version with neither is left out. The pt_BR reader thus sees the English "Month view" for
    // 0.1.0 and also gets 0.0.5, which the French reader does not. The empty first item of 0.1.0
    // is skipped. Version numbers and dates give the same order in this data, so it does not tell
    // which of them is sorted by.
    const std::vector<Case> cases = {
        {"en", {"0.1.0", "0.0.9"}, QStringLiteral("• Month view")},
        {"pt_BR", {"0.1.0", "0.0.9", "0.0.5"}, QStringLiteral("• Month view")},
        {"fr", {"0.1.0", "0.0.9"}, QStringLiteral("• Month view")},
    };
    for (const Case& c : cases) {
        useLook(OvBrightness::light, Locale::fromTag(QString::fromLatin1(c.locale)));
        auto* view = place(new ReleaseNotesView(registry));
        ASSERT_TRUE(testing::waitUntil([&] { return view->isLoaded(); }, 2000)) << c.locale;
        settle();
        EXPECT_EQ(view->shownVersions(), c.versions) << c.locale;
        EXPECT_EQ(view->findChild<OvText*>(QStringLiteral("release-notes-item"))->text(), c.firstItem) << c.locale;
        EXPECT_FALSE(view->findChild<OvText*>(QStringLiteral("release-notes-empty"))) << c.locale;
        // Removes this language's view from the window before the next one is placed at the same
        // spot.
        delete view;
    }
    // The Portuguese reader sees the Portuguese notes of 0.0.9, dated in Portuguese.
    useLook(OvBrightness::light, Locale(QStringLiteral("pt"), QStringLiteral("BR")));
    auto* view = place(new ReleaseNotesView(registry));
    ASSERT_TRUE(testing::waitUntil([&] { return view->isLoaded(); }, 2000));
    settle();
    QStringList texts;
    for (auto* text : view->findChildren<OvText*>())
        texts << text->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("• Primeiros passos"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("17 de dezembro de 2026"))) << texts.join(u'|').toStdString();
}

TEST_F(AboutPagesTest, ReleaseNotesShowThePlaceholderThenTheEmptyText)
{
    struct Case {
        const char* name;
        QByteArray file; // null: the asset is missing
        int logged;
    };
    // A file that can be read but holds nothing for this reader is normal and is not logged. A
    // file that is missing, is not JSON or has an item of the wrong type counts as a failure and
    // is logged once. The reader sees the same empty text in each case.
    const std::vector<Case> cases = {
        {"no versions", R"({"versions": []})", 0},
        {"only versions in other languages", R"({"versions": [{"version": "1", "date": "2026-01-01", "notes": {"de": {"items": ["x"]}}}]})", 0},
        {"malformed JSON", "{", 1},
        {"an item that is not text", R"({"versions": [{"version": "1", "date": "2026-01-01", "notes": {"en": {"items": [1]}}}]})", 1},
        {"missing asset", QByteArray(), 1},
    };
    for (const Case& c : cases) {
        testing::CategoryLogCapture log("orvanta.settings");
        // Set before the view is built, because the view gets its source from the registry and
        // that source reads this member when it loads.
        notesFile = c.file;
        // Built without place(), which would process events and could let the load finish. The
        // placeholder has to be checked before that.
        auto* view = new ReleaseNotesView(registry);
        EXPECT_TRUE(view->findChild<QvSkeletonList*>()) << c.name << ": the placeholder before the load";
        place(view);
        ASSERT_TRUE(testing::waitUntil([&] { return view->isLoaded(); }, 2000)) << c.name;
        settle();
        auto* empty = view->findChild<OvText*>(QStringLiteral("release-notes-empty"));
        ASSERT_TRUE(empty) << c.name;
        EXPECT_EQ(empty->text(), en->releaseNotesEmpty()) << c.name;
        EXPECT_TRUE(view->shownVersions().isEmpty()) << c.name;
        EXPECT_EQ(log.count(QStringLiteral("notas de versão: falha ao ler: ")), c.logged) << c.name;
        delete view;
    }
}

// --- data page ---

TEST(LastExportDate, MediumDateAndTwentyFourHourTimeInTheLocaleOrEnglish)
{
    const QDateTime moment(QDate(2026, 12, 17), QTime(15, 5), Qt::LocalTime);
    // Only the date follows the language. The time stays in 24-hour form even in English, where
    // the usual form would be 3:05 PM.
    EXPECT_EQ(lastExportDateText(moment, QStringLiteral("en")), QStringLiteral("Dec 17, 2026 15:05"));
    EXPECT_EQ(lastExportDateText(moment, QStringLiteral("de")), QStringLiteral("17. Dez. 2026 15:05"));
    EXPECT_EQ(lastExportDateText(moment, QStringLiteral("pt_BR")), QStringLiteral("17 de dez. de 2026 15:05"));
    // No date data for the locale: English.
    EXPECT_EQ(lastExportDateText(moment, QStringLiteral("qq")), lastExportDateText(moment, QStringLiteral("en")));
    // A moment kept in UTC is shown in local time.
    EXPECT_EQ(lastExportDateText(moment.toUTC(), QStringLiteral("en")), QStringLiteral("Dec 17, 2026 15:05"));
}

TEST_F(AboutPagesTest, DataPageFollowsTheControllerWhileItIsShown)
{
    auto backups = makeBackups();
    auto* page = place(new DataPage(*backups, defaultDataPageActions(*backups, registry)));
    // No export has been recorded in this test's preferences, so the line starts with the text for
    // no backup.
    EXPECT_EQ(page->lastExportText(), en->noBackupYet());
    EXPECT_TRUE(page->exportButton()->hasOnPressed());
    EXPECT_TRUE(page->importButton()->hasOnPressed());

    // An export finished while the page is shown changes the line without reopening.
    panels->savePath = dir.filePath(QStringLiteral("calendar.json"));
    page->exportButton()->activate();
    // Waits for both the recorded time and the end of the busy state, so the line and the buttons
    // are not read while the export is still finishing.
    ASSERT_TRUE(testing::waitUntil([&] { return backups->lastExportAt().has_value() && !backups->busy(); }, 5000));
    settle();
    EXPECT_EQ(page->lastExportText(),
              en->lastBackup(lastExportDateText(*backups->lastExportAt(), QStringLiteral("en"))));
    EXPECT_TRUE(QFile::exists(panels->savePath));

    // While an import waits in its panel both backup buttons are held; the folder still opens.
    page->importButton()->activate();
    ASSERT_TRUE(testing::waitUntil([&] { return backups->busy(); }, 2000));
    settle();
    EXPECT_FALSE(page->exportButton()->hasOnPressed());
    EXPECT_FALSE(page->importButton()->hasOnPressed());
    page->folderButton()->activate();
    EXPECT_EQ(launcher->folders, QStringList{supportFolder});
    // Lets the panel answer as cancelled. The controller leaves its busy state and the page has to
    // give both buttons their actions back.
    emit panels->gate.released();
    ASSERT_TRUE(testing::waitUntil([&] { return !backups->busy(); }, 2000));
    settle();
    EXPECT_TRUE(page->exportButton()->hasOnPressed());
    EXPECT_TRUE(page->importButton()->hasOnPressed());
}

TEST_F(AboutPagesTest, TheDataFolderIsCreatedBeforeItOpensAndAFailureShowsTheToast)
{
    auto backups = makeBackups();
    auto* page = place(new DataPage(*backups, defaultDataPageActions(*backups, registry)));
    // The fixture only names this folder and does not create it. If it existed already, the check
    // after the click would prove nothing.
    ASSERT_FALSE(QDir(supportFolder).exists());
    page->folderButton()->activate();
    EXPECT_TRUE(QDir(supportFolder).exists());
    EXPECT_EQ(launcher->folders, QStringList{supportFolder});
    EXPECT_TRUE(toastTexts().isEmpty());

    for (auto answer : {ScriptedLauncher::Answer::refused, ScriptedLauncher::Answer::fails}) {
        testing::CategoryLogCapture log("orvanta.settings");
        launcher->answer = answer;
        page->folderButton()->activate();
        // The toasts add up over the passes, 1 and then 2, while the log capture starts afresh in
        // each.
        EXPECT_EQ(toastTexts().count(en->dataFolderOpenFailed()), answer == ScriptedLauncher::Answer::refused ? 1 : 2);
        EXPECT_EQ(log.count(QStringLiteral("configurações: falha ao mostrar a pasta de dados: ")),
                  answer == ScriptedLauncher::Answer::fails ? 1 : 0);
    }
    // A data folder that cannot be made is a failure too, not a crash.
    launcher->answer = ScriptedLauncher::Answer::opened;
    // An ordinary file takes the place of the parent folder, so "blocked/Orvanta" cannot be
    // created whatever rights the test runs with. The launcher is set to succeed, so the toast can
    // only come from the failed creation.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    supportFolder = dir.filePath(QStringLiteral("blocked/Orvanta"));
    page->folderButton()->activate();
    // One toast for the refusal, one for the exception and one for the folder that could not be
    // made.
    EXPECT_EQ(toastTexts().count(en->dataFolderOpenFailed()), 3);
}

// --- in the settings dialog ---

TEST_F(AboutPagesTest, TheDialogShowsTheDataAndMorePagesInTheirSections)
{
    // The time of day is fixed at noon, so the settings do not depend on when the test runs.
    SettingsController settings{preferences.store, [] { return QTime(12, 0); }};
    SettingsDialogServices services;
    services.preferences = preferences.store;
    services.backups = makeBackups();
    services.registry = &registry;
    // Opens directly on the data section. The task stays pending while the dialog is open and is
    // checked after closing.
    auto shown = openSettings(window.get(), &settings, services, SettingsSectionId::data);
    settle();
    auto* dialog = window->findChild<SettingsDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(qobject_cast<DataPage*>(dialog->page()));
    EXPECT_EQ(dialog->updateButton(), nullptr);
    // Changing the section is itself a task, so the test waits for it to end before it looks at
    // the page.
    testing::waitForTask(dialog->state().selectSection(QStringLiteral("more")));
    settle();
    // The page is fetched again because the dialog shows a different widget for each section. The
    // pointer from before the change must not be used.
    auto* more = qobject_cast<MorePage*>(dialog->page());
    ASSERT_TRUE(more);
    more->row(QStringLiteral("settings-more-reddit"))->activate();
    EXPECT_EQ(launcher->links, QStringList{QString::fromLatin1(communityLink)});
    window->findChild<QvSettingsDialog*>()->closeNow();
    settle();
    EXPECT_TRUE(shown.isReady());
}

// --- pictures ---

TEST_F(AboutPagesTest, Pictures)
{
    LicenceRegistry licences;
    registerFontLicenses(licences);
    registerBundledLicences(licences);
    auto backups = makeBackups();
    // Replaces the made-up versions, so the picture shows the real text.
    notesFile = readAssetBytes(QString::fromLatin1(releaseNotesAsset)); // the notes this build ships
    for (OvBrightness brightness : {OvBrightness::light, OvBrightness::dark}) {
        useLook(brightness, Locale(QStringLiteral("en")));
        {
            // The page is deleted at the end of the block. Otherwise it would stay in the window
            // and could show up in the pictures that follow.
            std::unique_ptr<DataPage> page(place(new DataPage(*backups, defaultDataPageActions(*backups, registry))));
            savePicture(QStringLiteral("data-page"), brightness);
        }
        {
            std::unique_ptr<MorePage> page(place(new MorePage(defaultMorePageActions(registry))));
            savePicture(QStringLiteral("more-page"), brightness);
        }
        auto credits = showCredits(window.get(), registry);
        savePicture(QStringLiteral("credits"), brightness);
        // Each dialog is closed before the next one opens, so a picture shows one dialog and not a
        // stack of them.
        QvOverlayLayer::existing(window.get())->popAll();
        settle();
        ASSERT_TRUE(showLicenses(window.get(), licences));
        savePicture(QStringLiteral("licences"), brightness);
        QvOverlayLayer::existing(window.get())->popAll();
        settle();
        auto notes = showReleaseNotes(window.get(), registry);
        // The notes load after the dialog has opened, and a picture taken at once would show the
        // placeholder. The view is looked up inside the condition because it may not exist on the
        // first try.
        ASSERT_TRUE(testing::waitUntil([&] {
            auto* view = window->findChild<ReleaseNotesView*>();
            return view && view->isLoaded();
        }, 2000));
        savePicture(QStringLiteral("release-notes"), brightness);
        QvOverlayLayer::existing(window.get())->popAll();
        settle();
        // Destroys the closed dialogs before the dark pass. A light view left behind is already
        // loaded, so the wait above could find it and end before the new view is ready.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace orvanta

#include "about_pages_test.moc"
