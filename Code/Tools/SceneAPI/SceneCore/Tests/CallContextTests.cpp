/*
 * Tests how answers to an event combine, how a binder runs its list of bindings, and what the
 * context objects hold. The binder classes here fill the list with bindings that write to the
 * binder's own log, which a test then compares with the order it expects. Calling Process on a
 * binder runs its bindings directly, connected or not, while the free function Process reaches a
 * binder only after ActivateBindings. The context tests compare addresses where an object is held
 * by reference, and contents where a folder is copied.
 */
#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Events/CallProcessorBinder.h>
#include <SceneCore/Events/ExportEventContext.h>
#include <SceneCore/Events/ExportProductList.h>
#include <SceneCore/Events/GenerateEventContext.h>
#include <SceneCore/Events/ImportEventContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace CallContextTests
{
    using namespace VQ::SceneAPI::Events;
    using VQ::SceneAPI::Containers::Scene;

    constexpr auto I = ProcessingResult::Ignored;
    constexpr auto S = ProcessingResult::Success;
    constexpr auto F = ProcessingResult::Failure;

    // Assigning to a combiner folds the answer in just as += does; it does not overwrite. With S,
    // F, S the result goes Success, Failure and stays Failure. The value 7 after S leaves Success,
    // and 9 given to a fresh combiner leaves its starting result, Ignored.
    TEST(ProcessingResultCombiner, FailureStaysSuccessBeatsIgnoredAndUnknownValuesChangeNothing)
    {
        struct Case
        {
            std::vector<ProcessingResult> answers;
            ProcessingResult combined;
        };
        const Case cases[] = { { {}, I }, { { S, F, S }, F }, { { I, S, I }, S }, { { S, static_cast<ProcessingResult>(7) }, S },
            { { F, static_cast<ProcessingResult>(0) }, F }, { { static_cast<ProcessingResult>(9) }, I } };
        for (const Case& c : cases)
        {
            ProcessingResultCombiner assigned;
            ProcessingResultCombiner added;
            for (ProcessingResult answer : c.answers)
            {
                assigned = answer;
                added += answer;
            }
            EXPECT_EQ(assigned.GetResult(), c.combined);
            EXPECT_EQ(added.GetResult(), c.combined);
        }
    }

    // A binder whose bindings answer from a script, recording which ran.
    class ScriptedBinder : public CallProcessorBinder
    {
    public:
        class Answer : public Binding
        {
        public:
            Answer(std::vector<int>& log, int index, ProcessingResult answer)
                : m_log(log), m_index(index), m_answer(answer)
            {
            }
            ProcessingResult Process(CallProcessorBinder*, ICallContext*) override
            {
                m_log.push_back(m_index);
                return m_answer;
            }
            // Refers to the binder's log instead of copying it, so Process may run only while that
            // binder is alive.
            std::vector<int>& m_log;
            int m_index;
            ProcessingResult m_answer;
        };

        // The index counts calls of Add and is not reset by ClearBindings, so a number is never
        // reused: with binding 0 cleared, the next one logs 1.
        void Add(ProcessingResult answer) { AddBinding(std::make_unique<Answer>(m_log, m_added++, answer)); }
        ProcessingResult OnPreImport(PreImportEventContext& context)
        {
            m_seenFolders.push_back(context.GetInputDirectory().c_str());
            return S;
        }
        // The parameter type of OnPreImport decides which contexts this binding answers.
        void BindPreImport() { BindToCall(&ScriptedBinder::OnPreImport); }

        using CallProcessorBinder::ActivateBindings;
        using CallProcessorBinder::ClearBindings;
        using CallProcessorBinder::DeactivateBindings;

        std::vector<int> m_log;
        std::vector<std::string> m_seenFolders;
        int m_added = 0;
    };

    // An empty list answers Ignored. The failure of binding 1 does not end the run: binding 2 is
    // still called, which the log shows, and its success does not lift the combined result.
    TEST(CallProcessorBinder, EveryBindingRunsInOrderAndTheAnswersCombine)
    {
        ScriptedBinder binder;
        PreImportEventContext context("in");
        EXPECT_EQ(binder.Process(&context), I);
        binder.Add(S);
        binder.Add(F);
        binder.Add(S);
        EXPECT_EQ(binder.Process(&context), F);
        EXPECT_EQ(binder.m_log, (std::vector<int>{ 0, 1, 2 }));
    }

    // A context of another type and a null context are both passed over as Ignored without calling
    // the method, so only the matching context leaves a folder in m_seenFolders.
    TEST(CallProcessorBinder, AMemberBindingAnswersOnlyItsOwnContextType)
    {
        ScriptedBinder binder;
        binder.BindPreImport();
        Scene scene("s");
        PostImportEventContext other(scene);
        PreImportEventContext mine(VQStd::string("folder"));
        EXPECT_EQ(binder.Process(&other), I);
        EXPECT_EQ(binder.Process(nullptr), I);
        EXPECT_EQ(binder.Process(&mine), S);
        EXPECT_EQ(binder.m_seenFolders, (std::vector<std::string>{ "folder" }));
    }

    // Deactivating a binder that was never connected is allowed, and so is activating it twice.
    // ClearBindings empties the list but keeps the connection, so the bus then gets Ignored from a
    // binder that is still there.
    TEST(CallProcessorBinder, ConnectionAndBindingsAreIndependent)
    {
        ScriptedBinder binder;
        binder.Add(S);
        PreImportEventContext context("in");
        binder.DeactivateBindings();
        EXPECT_FALSE(binder.BusIsConnected());
        binder.ActivateBindings();
        binder.ActivateBindings();
        EXPECT_EQ(Process(context), S);
        EXPECT_EQ(binder.m_log.size(), 1u) << "connected twice would run the binding twice";
        binder.ClearBindings();
        EXPECT_TRUE(binder.BusIsConnected());
        EXPECT_EQ(Process(context), I);
        binder.DeactivateBindings();
        EXPECT_FALSE(binder.BusIsConnected());
    }

    // A binding that changes its binder's list while it runs.
    class ChangingBinding : public CallProcessorBinder::Binding
    {
    public:
        ChangingBinding(std::vector<int>& log, std::function<void()> change)
            : m_log(log), m_change(std::move(change))
        {
        }
        // Returns a constant and works from a local copy of the function, because the binder may
        // drop its bindings during the change.
        ProcessingResult Process(CallProcessorBinder*, ICallContext*) override
        {
            // The change may delete this binding: nothing of it is read afterwards.
            std::function<void()> change = std::move(m_change);
            // Logged before the change, as m_log is a member and may not be reachable after it.
            // The -1 cannot be mistaken for an Answer, whose indices start at 0.
            m_log.push_back(-1);
            // On a second run the function has already been moved out, and calling an empty
            // std::function throws.
            if (change)
            {
                change();
            }
            return S;
        }
        std::vector<int>& m_log;
        std::function<void()> m_change;
    };

    class ChangeableBinder : public ScriptedBinder
    {
    public:
        void AddChanging(std::function<void()> change) { AddBinding(std::make_unique<ChangingBinding>(m_log, std::move(change))); }
    };

    // A run covers the bindings that were in the list when it began, less those cleared meanwhile.
    // In the third case binding 0 is cleared before its turn, so the first run logs only -1; the
    // two added bindings get indices 1 and 2 and first run with the second context.
    TEST(CallProcessorBinder, ABindingMayChangeTheListWhileItRuns)
    {
        struct Case
        {
            const char* name;
            bool clears;
            int adds;
            std::vector<int> first;
            std::vector<int> second;
        };
        const Case cases[] = {
            { "adds bindings", false, 20, { -1, 0 }, { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 } },
            { "clears the list", true, 0, { -1 }, {} },
            { "clears the list and adds bindings", true, 2, { -1 }, { 1, 2 } },
        };
        for (const Case& c : cases)
        {
            ChangeableBinder binder;
            binder.AddChanging(
                [&binder, clears = c.clears, adds = c.adds]
                {
                    if (clears)
                    {
                        binder.ClearBindings();
                    }
                    for (int i = 0; i < adds; ++i)
                    {
                        binder.Add(I);
                    }
                });
            // Added after the changing binding, so it shows whether the rest of the list still
            // runs once the change is done.
            binder.Add(S);
            PreImportEventContext context("in");
            // Success holds even when the list was cleared, because the changing binding itself
            // answers it.
            EXPECT_EQ(binder.Process(&context), S) << c.name;
            EXPECT_EQ(binder.m_log, c.first) << c.name << ": bindings added meanwhile wait for the next context";
            binder.m_log.clear();
            binder.Process(&context);
            EXPECT_EQ(binder.m_log, c.second) << c.name;
        }
    }

    TEST(CallContexts, ContextsKeepWhatTheyAreGiven)
    {
        Scene scene("s");
        ExportProductList products;
        const char* platform = "pc";
        VQStd::string folder = "out";

        ImportEventContext import("in", scene);
        EXPECT_EQ(import.GetInputDirectory(), "in");
        EXPECT_EQ(&import.GetScene(), &scene);
        GenerateEventBaseContext generate(scene, platform);
        EXPECT_EQ(&generate.GetScene(), &scene);
        EXPECT_EQ(generate.GetPlatformIdentifier(), platform);

        PreExportEventContext preExport(products, folder, scene, platform, true);
        EXPECT_TRUE(preExport.GetDebug());
        EXPECT_EQ(&preExport.GetProductList(), &products);
        EXPECT_EQ(&preExport.GetScene(), &scene);
        ExportEventContext exportContext(products, VQStd::string("moved"), scene, platform);
        EXPECT_EQ(exportContext.GetOutputDirectory(), "moved");
        EXPECT_EQ(exportContext.GetPlatformIdentifier(), platform);
        // Changed only after preExport was built, so a context that merely referred to the folder
        // would now show "changed". The postExport below is built later and does start from the
        // new value.
        folder = "changed";
        EXPECT_EQ(preExport.GetOutputDirectory(), "out") << "the context copies the folder";

        PostExportEventContext postExport(products, folder, platform);
        VQStd::string copy = postExport.GetOutputDirectory();
        // Altering the string obtained from the getter must not reach the context.
        copy = "elsewhere";
        EXPECT_EQ(postExport.GetOutputDirectory(), "changed");
        EXPECT_EQ(&postExport.GetProductList(), &products);
    }

    // Contexts for neighbouring steps are siblings: PreExportEventContext is an ICallContext but
    // not an ExportEventContext, so a handler bound to one is not called for the other.
    TEST(CallContexts, AContextIsOfItsOwnTypeAndOfTheBaseOnly)
    {
        Scene scene("s");
        ExportProductList products;
        PreExportEventContext context(products, VQStd::string("out"), scene, "pc", false);
        EXPECT_TRUE(context.RTTI_IsTypeOf(PreExportEventContext::RTTI_Type()));
        EXPECT_TRUE(context.RTTI_IsTypeOf(ICallContext::RTTI_Type()));
        EXPECT_FALSE(context.RTTI_IsTypeOf(ExportEventContext::RTTI_Type()));
        EXPECT_STREQ(context.RTTI_GetTypeName(), "PreExportEventContext");
    }
} // namespace CallContextTests
