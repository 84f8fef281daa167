/*
 * Exercises the template registry and the services that its activation publishes. The early tests
 * use a system that is not activated and look at ids, path lookup, renaming and removal notices,
 * with reported errors read from a recording trace. The later ones activate it and look at which
 * interfaces and buses are served, also after repeated activation or after a service is destroyed
 * while registered. Those tests share the global interface registry, so each has to leave it empty
 * for the next.
 */
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicRequestBus.h>
#include <VqToolsFramework/Undo/UndoCacheInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>
#include <VqToolsFramework/Prefab/Instance/InstanceDomGenerator.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplatePropagator.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutor.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoader.h>
#include <VqToolsFramework/Prefab/PrefabLoader/ScriptingPrefabLoader.h>

#include "PrefabTestDom.h"
#include "PrefabTestSettings.h"

#include <Common/RecordingTrace.h>
#include <Component/PublishedComponentLifecycle.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;

    // Listens from construction to destruction and keeps the removal notices: the ids of single
    // removals in order, and a count of the notices for all templates at once.
    class NotificationRecorder : public PrefabPublicNotificationBus::Handler
    {
    public:
        NotificationRecorder() { BusConnect(); }
        ~NotificationRecorder() override { BusDisconnect(); }
        void OnTemplateRemoved(TemplateId templateId) override { m_removed.push_back(templateId); }
        void OnAllTemplatesRemoved() override { ++m_allRemoved; }

        std::vector<TemplateId> m_removed;
        int m_allRemoved = 0;
    };

    // Builds the smallest document these tests add as a template. For "a.prefab" it gives
    // {"Source":"a.prefab","Entities":{}}. The path is pasted in without escaping, so it must not
    // contain quotes or backslashes.
    PrefabDom SourceDom(const char* path)
    {
        return ParsePrefabDom((std::string(R"({"Source":")") + path + R"(","Entities":{}})").c_str());
    }

    //! Takes the live services out of the registry, lets a short-lived one register and die, and tells what
    //! it left behind: an interface still handed out, or a live service the registry then refuses.
    template <class... Interfaces>
    std::string LeftBehindByADestroyedService(const std::function<void()>& registerAndDestroy)
    {
        // Holds what is registered at the moment, one pointer per interface, null where nothing is
        // published. The line after it empties those slots, so the short-lived service has a free
        // place to register in.
        const std::tuple<Interfaces*...> live{ VQ::Interface<Interfaces>::Get()... };
        (VQ::Interface<Interfaces>::Unregister(std::get<Interfaces*>(live)), ...);
        // The callback must both register the service and let it die before returning, since the
        // registry is examined straight afterwards.
        registerAndDestroy();
        std::string left;
        // Runs once per interface, with what the registry hands out now and what it held before.
        // An empty result means the slot was free and the earlier service went back in.
        const auto check = [&left](auto* stale, auto* liveService, const char* name)
        {
            using Interface = std::remove_pointer_t<decltype(liveService)>;
            // A pointer found here belongs to an object already destroyed. It is taken out by
            // address, so that the live service can be put back and later tests do not meet it.
            if (stale)
            {
                left += std::string(name) + " hands out the destroyed service; ";
                VQ::Interface<Interface>::Unregister(stale);
            }
            // An interface that had no live service is skipped. Otherwise this registration does
            // two jobs: it restores the earlier state, and its failure is itself a finding.
            if (liveService && !VQ::Interface<Interface>::Register(liveService).IsSuccess())
            {
                left += std::string(name) + " refuses the live service; ";
            }
        };
        (check(VQ::Interface<Interfaces>::Get(), std::get<Interfaces*>(live), VQ::VqTypeInfo<Interfaces>::Name()), ...);
        return left;
    }

    // The trace is declared before the system, so it is destroyed after it and still records what
    // the system's destructor reports. The system is not activated here; tests that need its
    // services do so themselves.
    class PrefabSystemComponentTest : public ::testing::Test
    {
    protected:
        VqTest::RecordingTrace m_trace;
        PrefabSystemComponent m_system;
    };

    TEST_F(PrefabSystemComponentTest, IdsCountUpAndAreNeverReused)
    {
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab")), 0u);
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("b.prefab"), SourceDom("b.prefab")), 1u);
        m_system.RemoveTemplate(0);
        // The path is free again after the removal, but the id is not: the template gets 2, and id
        // 0 stays unknown.
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab")), 2u);
        // Link ids have a counter of their own, which starts at 0 although three template ids have
        // been given out.
        EXPECT_EQ(m_system.CreateUniqueLinkId(), 0u);
        EXPECT_EQ(m_system.CreateUniqueLinkId(), 1u);
        EXPECT_FALSE(m_system.FindTemplate(0).has_value());
        EXPECT_TRUE(m_system.FindTemplate(2).has_value());
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), 2u);
    }

    TEST_F(PrefabSystemComponentTest, InvalidTemplatesAreRefusedAndStillConsumeAnId)
    {
        struct Case
        {
            const char* path;
            const char* json;
        };
        // Three ways to be invalid: a document without a source, an empty path with an empty
        // source, and a document that is a string and not an object.
        const Case cases[] = {
            { "a.prefab", R"({"Entities":{}})" },
            { "", R"({"Source":""})" },
            { "a.prefab", R"("text")" },
        };
        // Follows the id each refused call uses up. The three cases take 0, 1 and 2, so the valid
        // template added after the loop gets 3.
        TemplateId expectedNext = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.json);
            m_trace.Clear();
            EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path(c.path), ParsePrefabDom(c.json)), InvalidTemplateId);
            EXPECT_TRUE(m_trace.Saw(std::string("Prefab - PrefabSystemComponent::AddTemplate - Can't add this new Template on file path '") +
                c.path + "' since it is invalid."));
            EXPECT_FALSE(m_system.FindTemplate(expectedNext++).has_value());
        }
        // A refused template must not leave its path behind, or the valid one added next could not
        // claim it.
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab")), 3u);
    }

    TEST_F(PrefabSystemComponentTest, SecondTemplateOnAPathDoesNotTakeThePath)
    {
        const TemplateId first = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        const TemplateId second = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        // A second template on the same path is accepted and can be found by id, but a lookup by
        // path still answers with the first.
        EXPECT_NE(second, InvalidTemplateId);
        EXPECT_TRUE(m_system.FindTemplate(second).has_value());
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), first);
    }

    TEST_F(PrefabSystemComponentTest, TheSecondTemplateOnAPathLeavesThePathToTheFirstWhenItGoes)
    {
        // The two ways in which the second template can leave the path: being removed, or being
        // moved to another file.
        const std::function<void(PrefabSystemComponent&, TemplateId)> goes[] = {
            [](PrefabSystemComponent& system, TemplateId second) { system.RemoveTemplate(second); },
            [](PrefabSystemComponent& system, TemplateId second) { system.UpdateTemplateFilePath(second, "b.prefab"); },
        };
        for (const auto& go : goes)
        {
            // A fresh system for each way, so the templates of one round cannot hold the paths of
            // the next.
            PrefabSystemComponent system;
            m_trace.Clear();
            const TemplateId first = system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
            const TemplateId second = system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
            go(system, second);
            // The second template never owned the mapping, so its departure must not erase it.
            // Erasing by path alone would lose the first template here.
            EXPECT_EQ(system.GetTemplateIdFromFilePath("a.prefab"), first) << "the first template is still there";
            EXPECT_TRUE(m_trace.Asserts().empty());
            // Removing the first one looks for its own mapping; the absence of asserts shows that
            // the mapping was still in place.
            system.RemoveTemplate(first);
            EXPECT_TRUE(m_trace.Asserts().empty()) << "the first template's path was still mapped to it";
        }
    }

    TEST_F(PrefabSystemComponentTest, AbsolutePathLookupAssertsAndFindsNothing)
    {
        m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        // The leading slash makes the path absolute. It is not reduced to the relative "a.prefab",
        // although a template with that path exists.
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("/a.prefab"), InvalidTemplateId);
        EXPECT_TRUE(m_trace.Saw("Prefab - GetTemplateIdFromFilePath was passed an absolute path. Prefabs use paths relative to the project folder."));
    }

    TEST_F(PrefabSystemComponentTest, UpdateTemplateFilePathMovesPathAndSource)
    {
        const TemplateId a = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        m_system.AddTemplate(VQ::IO::Path("b.prefab"), SourceDom("b.prefab"));

        struct Case
        {
            TemplateId id;
            const char* path;
            const char* error; // empty: no report
        };
        // Renaming to the path it already has is a silent no-op, while the other three are
        // reported: an absolute path, a path held by another template, and an id that was not
        // handed out.
        const Case refused[] = {
            { a, "a.prefab", "" },
            { a, "/abs/c.prefab", "Prefab: Provided filePath '/abs/c.prefab' must be relative." },
            { a, "b.prefab", "Prefab: Provided filePath 'b.prefab' already exists." },
            { 99, "c.prefab", "Prefab: Template associated by given Id '99' doesn't exist in PrefabSystemComponent." },
        };
        for (const Case& c : refused)
        {
            SCOPED_TRACE(c.path);
            m_trace.Clear();
            m_system.UpdateTemplateFilePath(c.id, c.path);
            // An empty error text stands for no report at all, so the expected list is then empty
            // and not a list with one empty string.
            const std::vector<std::string> expected = *c.error ? std::vector<std::string>{ c.error } : std::vector<std::string>{};
            EXPECT_EQ(m_trace.Errors(), expected);
            // After each refusal, the path lookup and the stored source must both still name the
            // old file, so a rename cannot stop halfway.
            EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), a);
            EXPECT_STREQ(m_system.FindTemplateDom(a)["Source"].GetString(), "a.prefab");
        }

        m_system.UpdateTemplateFilePath(a, "Moved/c.prefab");
        // A successful move changes four places together: the old path is released, the new one is
        // mapped, and both the document's source and the template's own path follow.
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("Moved/c.prefab"), a);
        EXPECT_STREQ(m_system.FindTemplateDom(a)["Source"].GetString(), "Moved/c.prefab");
        EXPECT_EQ(m_system.FindTemplate(a)->get().GetFilePath(), VQ::IO::PathView("Moved/c.prefab"));
        // The source was rewritten in the document, yet the template does not count as having
        // unsaved changes.
        EXPECT_FALSE(m_system.FindTemplate(a)->get().IsDirty());
    }

    TEST_F(PrefabSystemComponentTest, RemovalNotifiesOncePerTemplateOrOnceForAll)
    {
        NotificationRecorder recorder;
        // Listeners are told even though there was no template to remove.
        m_system.RemoveAllTemplates();
        EXPECT_EQ(recorder.m_allRemoved, 1);

        const TemplateId a = m_system.AddTemplate(VQ::IO::Path("a.prefab"), SourceDom("a.prefab"));
        m_system.AddTemplate(VQ::IO::Path("b.prefab"), SourceDom("b.prefab"));
        m_system.AddTemplate(VQ::IO::Path("c.prefab"), SourceDom("c.prefab"));
        m_system.RemoveTemplate(a);
        EXPECT_EQ(recorder.m_removed, std::vector<TemplateId>{ a });
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("a.prefab"), InvalidTemplateId);

        // The second removal of the same id ends in a warning, and no further notice goes out: the
        // recorder still holds one id at the end.
        m_system.RemoveTemplate(a);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Prefab: PrefabSystemComponent::RemoveTemplate - Template associated by given Id '0' doesn't exist in PrefabSystemComponent." });

        // The two remaining templates go with a single notice for all, so the list of single
        // removals does not grow.
        m_system.RemoveAllTemplates();
        EXPECT_EQ(recorder.m_removed.size(), 1u);
        EXPECT_EQ(recorder.m_allRemoved, 2);
        EXPECT_FALSE(m_system.FindTemplate(1).has_value());
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("c.prefab"), InvalidTemplateId);
    }

    TEST_F(PrefabSystemComponentTest, ActivationPublishesTheRegistry)
    {
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), nullptr);
        m_system.Activate();
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), &m_system);
        m_system.Deactivate();
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), nullptr);
    }

    TEST_F(PrefabSystemComponentTest, ActivateAndDeactivateInEveryOrder)
    {
        VqTest::ScopedSettingsRegistry settings{ "/project" };
        auto calls = VqTest::PublishedComponentCalls<PrefabSystemComponent, PrefabSystemComponentInterface>();
        // Describes the registry as text, so that states compare as strings. With everything
        // served it reads "published, public handler, focus". The first part compares addresses,
        // so another instance being registered counts as not published.
        calls.state = [](PrefabSystemComponent& c)
        {
            return std::string(VQ::Interface<PrefabSystemComponentInterface>::Get() == &c ? "published" : "not published") +
                (VQ::Interface<PrefabPublicInterface>::Get() ? ", public handler" : "") +
                (VQ::Interface<PrefabFocusInterface>::Get() ? ", focus" : "");
        };
        VqTest::RunLifecycleMatrix(calls);
        // The extra parentheses keep the commas of the template argument list from being taken as
        // macro argument separators.
        EXPECT_TRUE((VqTest::NothingLeftPublished<PrefabSystemComponentInterface, PrefabPublicInterface, PrefabFocusInterface>()))
            << "a component destroyed while active left its services published";
        // The fixture's own system takes the slot after the whole matrix has run, which works only
        // if none of those instances still holds it.
        m_system.Activate();
        EXPECT_EQ(VQ::Interface<PrefabSystemComponentInterface>::Get(), &m_system);
        m_system.Deactivate();
    }

    TEST_F(PrefabSystemComponentTest, AServiceDestroyedWhileRegisteredLeavesNoInterfaceBehind)
    {
        VqTest::ScopedSettingsRegistry settings{ "/project" };
        {
            // The loader serves the scripts on a bus of one handler: it stands alone beside the bare registry.
            ASSERT_TRUE(VQ::Interface<PrefabSystemComponentInterface>::Register(&m_system).IsSuccess());
            // The loader is a temporary: it dies at the end of its statement while still
            // registered, which is the situation under test. The other services below are
            // destroyed in the same way.
            EXPECT_EQ(LeftBehindByADestroyedService<PrefabLoaderInterface>([] { PrefabLoader().RegisterPrefabLoaderInterface(); }), "");
            // The slot is freed by hand, because activation is about to register the same system
            // itself.
            VQ::Interface<PrefabSystemComponentInterface>::Unregister(&m_system);
        }
        // From here on live services exist, so the helper also has to take them out and put them
        // back around each short-lived one.
        m_system.Activate();
        struct Case
        {
            const char* m_name;
            std::function<std::string()> m_run;
        };
        // The propagator's case covers the dom generator's interface as well, so one left
        // published along with the propagator would be noticed too.
        const Case cases[] = {
            { "propagator",
                [] {
                    return LeftBehindByADestroyedService<InstanceToTemplateInterface, InstanceDomGeneratorInterface>(
                        [] { InstanceToTemplatePropagator().RegisterInstanceToTemplateInterface(); });
                } },
            { "dom generator",
                [] {
                    return LeftBehindByADestroyedService<InstanceDomGeneratorInterface>(
                        [] { InstanceDomGenerator().RegisterInstanceDomGeneratorInterface(); });
                } },
            { "update executor",
                [] {
                    return LeftBehindByADestroyedService<InstanceUpdateExecutorInterface>(
                        [] { InstanceUpdateExecutor().RegisterInstanceUpdateExecutorInterface(); });
                } },
        };
        for (const Case& c : cases)
        {
            // The empty string is the helper's answer for nothing left behind; otherwise the text
            // names the interface and what went wrong with it.
            EXPECT_EQ(c.m_run(), "") << c.m_name;
        }
        // Deactivation withdraws the live services, which relies on the helper having restored
        // them after every case.
        m_system.Deactivate();
        EXPECT_TRUE((VqTest::NothingLeftPublished<PrefabLoaderInterface, InstanceToTemplateInterface, InstanceDomGeneratorInterface,
                        InstanceUpdateExecutorInterface>()));
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(PrefabSystemComponentTest, ALoaderTheRegistryRefusesLeavesTheScriptsToTheRegisteredOne)
    {
        VqTest::ScopedSettingsRegistry settings{ "/project" };
        m_system.Activate();
        PrefabLoaderInterface* const registered = VQ::Interface<PrefabLoaderInterface>::Get();
        ASSERT_NE(registered, nullptr);
        {
            // The inner block ends the refused loader's life before the bus is looked at. Its
            // destructor must not disconnect the handler that belongs to the registered loader.
            PrefabLoader refused;
            refused.RegisterPrefabLoaderInterface();
            EXPECT_EQ(VQ::Interface<PrefabLoaderInterface>::Get(), registered);
        }
        EXPECT_TRUE(PrefabLoaderScriptingBus::HasHandlers()) << "the scripts lost the registered loader to the refused one";
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        m_system.Deactivate();
        EXPECT_FALSE(PrefabLoaderScriptingBus::HasHandlers());
    }

    TEST_F(PrefabSystemComponentTest, ActivationPublishesThePublicHandlerAndServesScriptRequestsThroughIt)
    {
        VqTest::ScopedSettingsRegistry settings{ "/project" };
        // The second round shows that deactivation leaves nothing that would block or double a
        // later activation.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            m_system.Activate();
            auto* publicInterface = VQ::Interface<PrefabPublicInterface>::Get();
            ASSERT_NE(publicInterface, nullptr);
            EXPECT_STREQ(publicInterface->RTTI_GetTypeName(), "PrefabPublicHandler");
            EXPECT_NE(VQ::Interface<PrefabFocusInterface>::Get(), nullptr);
            EXPECT_NE(VQ::Interface<VqToolsFramework::UndoSystem::UndoCacheInterface>::Get(), nullptr);
            EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();

            // The public handler's own refusal, so the answer cannot be the bus's default.
            PrefabOperationResult detached = PrefabOperationResult::Success();
            // The answer travels from the bus through the request handler to the public interface,
            // so one call covers the whole path. The invalid id is enough to get a refusal without
            // any prefab being loaded.
            PrefabPublicRequestBus::BroadcastResult(detached, &PrefabPublicRequests::DetachPrefab, VQ::EntityId());
            ASSERT_FALSE(detached.IsSuccess());
            EXPECT_EQ(detached.GetError(), "Cannot detach Prefab Instance with invalid container entity.");

            m_system.Deactivate();
            // All three interfaces and the request bus must be empty again before the next round,
            // since a leftover would make its checks pass or fail for the wrong reason.
            EXPECT_EQ(VQ::Interface<PrefabPublicInterface>::Get(), nullptr);
            EXPECT_EQ(VQ::Interface<PrefabFocusInterface>::Get(), nullptr);
            EXPECT_EQ(VQ::Interface<VqToolsFramework::UndoSystem::UndoCacheInterface>::Get(), nullptr);
            EXPECT_FALSE(PrefabPublicRequestBus::HasHandlers());
            EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        }
    }
} // namespace
