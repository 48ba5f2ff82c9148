/*
 * Runs the start-up steps in a fixed order and decides which failures end the start. Failed
 * bindings, service registration or root view show the window plainly and return failed; failures
 * in the other steps are logged and the sequence goes on. The launch response from
 * startNotifications is carried on to the snooze check and the root view.
 */
#include "app/startup/startup_sequence.h"

#include "app/startup/service_registry.h"
#include "app/startup/shell_log.h"
#include "engine/type_names.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <exception>
#include <typeinfo>

namespace orvanta {

namespace {

void logFailure(const char* what)
{
    // Works only inside a catch handler, where current_exception() is set. The log gets the
    // exception's type name, not its message.
    qCWarning(lcShell).noquote() << QString::fromUtf8(what) + errorTypeName(std::current_exception());
}

} // namespace

QCoro::Task<StartupOutcome> runStartup(StartupSteps& steps)
{
    try {
        steps.initializeBindings();
    } catch (...) {
        logFailure("app: falha ao iniciar as ligações da interface: ");
        steps.showWindowPlainly();
        co_return StartupOutcome::failed;
    }
    // The computer name only names this device to the cloud: without it the client identity
    // uses its fallbacks.
    try {
        co_await steps.readComputerName();
    } catch (...) {
        logFailure("aparelho: falha ao ler o nome do computador: ");
    }
    try {
        steps.configureServices();
        // Yield once to the event loop before the services are used.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    } catch (...) {
        logFailure("app: falha ao registrar os serviços: ");
        steps.showWindowPlainly();
        co_return StartupOutcome::failed;
    }

    try {
        steps.sweepDictationFolder();
    } catch (...) {
        logFailure("app: falha ao limpar a pasta de ditado: ");
    }
    try {
        // Both calls share one try block, so a failure in the first also skips the licence
        // registration.
        steps.disableRuntimeFontFetching();
        steps.registerFontLicenses();
    } catch (...) {
        logFailure("app: falha ao registrar as licenças das fontes: ");
    }
    try {
        co_await steps.initializeDateFormatting();
    } catch (...) {
        logFailure("app: falha ao preparar as datas: ");
    }
    try {
        co_await steps.readStartupSettings();
    } catch (...) {
        logFailure("app: falha ao ler as preferências de início: ");
    }
    try {
        co_await steps.warmUpFont();
    } catch (...) {
        logFailure("app: falha ao carregar a fonte: ");
    }

    // Stays empty when the notifications fail to start; the launch is then treated as an ordinary
    // one and the window is not hidden for a snooze.
    std::optional<NotificationResponse> launchResponse;
    try {
        launchResponse = co_await steps.startNotifications();
    } catch (...) {
        logFailure("app: falha ao iniciar as notificações: ");
    }
    try {
        co_await steps.loadWindowLayout();
    } catch (...) {
        logFailure("app: falha ao ler o leiaute da janela: ");
    }
    try {
        co_await steps.setUpWindow();
    } catch (...) {
        logFailure("app: falha ao preparar a janela: ");
        // A failed window set-up is not fatal: the window is shown plainly and the root view is
        // still built.
        steps.showWindowPlainly();
    }
    // Comes after the window set-up, so that the hiding is applied last. A plain tap, with an
    // absent or empty action, leaves the window alone.
    if (launchedBySnoozeAction(launchResponse)) {
        try {
            co_await steps.hideWindow();
        } catch (...) {
            logFailure("app: falha ao esconder a janela: ");
        }
    }
    try {
        co_await steps.watchAccessibility();
    } catch (...) {
        logFailure("app: falha ao ler a acessibilidade: ");
    }

    try {
        steps.runRootView(launchResponse);
    } catch (...) {
        logFailure("app: falha ao montar a interface: ");
        steps.showWindowPlainly();
        co_return StartupOutcome::failed;
    }
    // Completed means the root view was started; optional steps may still have failed along the
    // way.
    co_return StartupOutcome::completed;
}

} // namespace orvanta
