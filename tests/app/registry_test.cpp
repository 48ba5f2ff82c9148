// The service registry: singletons, factories, names, second keys, refusal and replacement.
#include "app/startup/service_registry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Registered and looked up by this base type while the builders return PlainGreeter, so the tests
// also cover the conversion to the registered type.
struct Greeter {
    virtual ~Greeter() = default;
    virtual std::string greet() const = 0;
};

// The word tells which builder produced the object a lookup returned.
struct PlainGreeter : Greeter {
    explicit PlainGreeter(std::string word = "hello") : word(std::move(word)) {}
    std::string greet() const override { return word; }
    std::string word;
};

struct Reader {
    virtual ~Reader() = default;
    virtual int read() const = 0;
};

// Reachable through its own type and, with a second key, through Reader.
struct Vault : Reader {
    int read() const override { return 7; }
};

struct UseCase {
    int serial = 0;
};

// Writes a line when built and another when destroyed, which lets a test read off the order of
// both. It holds the log by reference, so the log must outlive every recorder.
struct Recorder {
    explicit Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name))
    {
        // Needs this-> because the parameter of the same name hides the member and has already
        // been moved from.
        log.push_back("built " + this->name);
    }
    ~Recorder() { log.push_back("destroyed " + name); }
    std::vector<std::string>& log;
    std::string name;
};

// A distinct type with the same behaviour, so that two recorders can be registered under different
// keys.
struct OtherRecorder : Recorder {
    using Recorder::Recorder;
};

// Not registered by the tests; it exists to be looked up in vain.
struct Missing {};

// Registering must not run the builder: the count goes from 0 to 1 at the first lookup and stays
// there at the second, which returns the same object.
TEST(ServiceRegistry, LazySingletonIsBuiltOnFirstLookupAndThenShared)
{
    ServiceRegistry registry;
    int builds = 0;
    registry.registerLazySingleton<Greeter>([&](ServiceRegistry&) {
        ++builds;
        return std::make_shared<PlainGreeter>();
    });
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(registry.isBuilt<Greeter>());
    auto first = registry.get<Greeter>();
    auto second = registry.get<Greeter>();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->greet(), "hello");
    EXPECT_TRUE(registry.isBuilt<Greeter>());
}

TEST(ServiceRegistry, FactoryGivesAFreshObjectOnEveryLookup)
{
    ServiceRegistry registry;
    int serial = 0;
    // Numbers the products 1, 2 and so on, so each lookup is shown to have run the builder once.
    registry.registerFactory<UseCase>([&](ServiceRegistry&) { return std::make_shared<UseCase>(UseCase{++serial}); });
    auto a = registry.get<UseCase>();
    auto b = registry.get<UseCase>();
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->serial, 1);
    EXPECT_EQ(b->serial, 2);
    // The caller owns the product: the registry keeps none of them.
    std::weak_ptr<UseCase> weak = a;
    // With the caller's pointer gone the object must die at once; a reference kept by the registry
    // would hold the weak pointer open.
    a.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(ServiceRegistry, NamedRegistrationsAreSeparateKeys)
{
    ServiceRegistry registry;
    registry.registerLazySingleton<Greeter>([](ServiceRegistry&) { return std::make_shared<PlainGreeter>("google"); },
                                            "google");
    registry.registerLazySingleton<Greeter>([](ServiceRegistry&) { return std::make_shared<PlainGreeter>("apple"); },
                                            "apple");
    EXPECT_EQ(registry.get<Greeter>("google")->greet(), "google");
    EXPECT_EQ(registry.get<Greeter>("apple")->greet(), "apple");
    EXPECT_NE(registry.get<Greeter>("google").get(), registry.get<Greeter>("apple").get());
    // A registration under a name does not answer for the type without a name, and an unknown name
    // does not fall back to a known one.
    EXPECT_FALSE(registry.isRegistered<Greeter>());
    EXPECT_THROW(registry.get<Greeter>(), ServiceNotRegistered);
    EXPECT_THROW(registry.get<Greeter>("microsoft"), ServiceNotRegistered);
}

TEST(ServiceRegistry, SecondKeyAnswersWithTheSameObject)
{
    ServiceRegistry registry;
    registry.registerLazySingleton<Vault>([](ServiceRegistry&) { return std::make_shared<Vault>(); });
    registry.registerSecondKey<Reader, Vault>();
    auto reader = registry.get<Reader>();
    // The vault pointer is converted to Reader before the comparison, so both sides are addresses
    // of the same base object.
    EXPECT_EQ(static_cast<Reader*>(registry.get<Vault>().get()), reader.get());
    EXPECT_EQ(reader->read(), 7);
}

TEST(ServiceRegistry, BuildersTakeTheirDependenciesFromTheRegistry)
{
    ServiceRegistry registry;
    std::vector<std::string> log;
    // Registered before the recorder it depends on. This works because the dependency is looked up
    // when the builder runs, not when it is registered.
    registry.registerLazySingleton<OtherRecorder>([&](ServiceRegistry& r) {
        r.get<Recorder>(); // building this one builds its dependency first
        return std::make_shared<OtherRecorder>(log, "dependent");
    });
    registry.registerLazySingleton<Recorder>([&](ServiceRegistry&) { return std::make_shared<Recorder>(log, "base"); });
    registry.get<OtherRecorder>();
    EXPECT_EQ(log, (std::vector<std::string>{"built base", "built dependent"}));
    // Clearing destroys the dependent before the object it was built on. It also has to happen
    // here because the log is declared after the registry and is destroyed first, while the
    // recorders still write to it as they go.
    registry.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"built base", "built dependent", "destroyed dependent", "destroyed base"}));
    EXPECT_EQ(registry.size(), 0u);
}

TEST(ServiceRegistry, SecondRegistrationIsRefusedWhileReassignmentIsOff)
{
    ServiceRegistry registry;
    registry.registerLazySingleton<Greeter>([](ServiceRegistry&) { return std::make_shared<PlainGreeter>("first"); });
    try {
        // A factory collides with a singleton of the same type, so the kind of registration is not
        // part of the key. The first registration must survive the refusal.
        registry.registerFactory<Greeter>([](ServiceRegistry&) { return std::make_shared<PlainGreeter>("second"); });
        FAIL() << "a second registration was accepted";
    } catch (const ServiceAlreadyRegistered& error) {
        EXPECT_NE(std::string(error.what()).find("Greeter"), std::string::npos) << error.what();
    }
    EXPECT_EQ(registry.get<Greeter>()->greet(), "first");
    EXPECT_EQ(registry.size(), 1u);
}

TEST(ServiceRegistry, ReplacingRegistrationWinsAndTheFirstBuilderNeverRuns)
{
    ServiceRegistry registry;
    bool firstBuilderRan = false;
    registry.registerLazySingleton<Greeter>([&](ServiceRegistry&) {
        firstBuilderRan = true;
        return std::make_shared<PlainGreeter>("memory");
    });
    registry.registerLazySingleton<Reader>([](ServiceRegistry&) { return std::make_shared<Vault>(); });
    // Reassignment is on just for the one registration that replaces the greeter, which has not
    // been built yet.
    registry.setAllowReassignment(true);
    registry.registerLazySingleton<Greeter>([](ServiceRegistry&) { return std::make_shared<PlainGreeter>("database"); });
    registry.setAllowReassignment(false);
    EXPECT_EQ(registry.get<Greeter>()->greet(), "database");
    EXPECT_FALSE(firstBuilderRan);
    // The replacement keeps the key's place in the registration order.
    const auto order = registry.registrationOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_NE(order[0].find("Greeter"), std::string::npos);
    EXPECT_NE(order[1].find("Reader"), std::string::npos);
}

TEST(ServiceRegistry, MissingServiceFailsWithTheTypeName)
{
    ServiceRegistry registry;
    try {
        registry.get<Missing>();
        FAIL() << "a missing service was answered";
    } catch (const ServiceNotRegistered& error) {
        // The exact text includes the unnamed namespace this type lives in, so moving the type or
        // changing how the toolchain spells such names changes it.
        EXPECT_EQ(error.typeName(), "orvanta::(anonymous namespace)::Missing");
        EXPECT_NE(std::string(error.what()).find("Missing"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(registry.isRegistered<Missing>());
}

TEST(ServiceRegistry, FailingBuilderReachesTheCallerAndCanBeRetried)
{
    ServiceRegistry registry;
    int attempts = 0;
    registry.registerLazySingleton<Greeter>([&](ServiceRegistry&) -> std::shared_ptr<Greeter> {
        // Throws on the first attempt only. The failed build must leave nothing cached, so the
        // second lookup runs the builder again and gets a greeter.
        if (++attempts == 1)
            throw std::runtime_error("disk gone");
        return std::make_shared<PlainGreeter>();
    });
    EXPECT_THROW(registry.get<Greeter>(), std::runtime_error);
    EXPECT_FALSE(registry.isBuilt<Greeter>());
    EXPECT_EQ(registry.get<Greeter>()->greet(), "hello");
}

// The builder asks for the very service being built. The inner lookup must throw ServiceCycle,
// which passes out through the builder to the outer caller instead of recursing until the stack
// runs out.
TEST(ServiceRegistry, SingletonThatNeedsItselfFailsInsteadOfRecursing)
{
    ServiceRegistry registry;
    registry.registerLazySingleton<Greeter>([](ServiceRegistry& r) -> std::shared_ptr<Greeter> {
        r.get<Greeter>();
        return std::make_shared<PlainGreeter>();
    });
    EXPECT_THROW(registry.get<Greeter>(), ServiceCycle);
}

} // namespace
} // namespace orvanta
