/*
 * Checks the document that SettingsRegistryAdapter builds from a settings registry, and how edits
 * get back into that registry. The fixture fills a registry, puts an origin tracker on it and the
 * adapter on top. Editor fetches the document, FindRow picks rows out of it by label, and Edit
 * calls the write-back message a row carries. The write reaches the registry, whose notifiers may
 * answer it, and the adapter reports the outcome as patches collected in m_patches. The later
 * tests change, regenerate or destroy the adapter from inside that path.
 */
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/SettingsRegistryAdapter.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include "Common/NameDictionaryScope.h"
#include "Common/ReflectionApplicationStub.h"
#include <Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SettingsRegistryAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Patch;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    VQ::Name Key(std::string_view text)
    {
        return VQ::Name(text);
    }

    // Looks only at the direct children of row, so nested keys are reached one level at a time:
    // first "Editor", then "Width" within it. The first match wins and null means there is no such
    // row. The result points into row, so it is good only while row lives unchanged.
    const Value* FindRow(const Value& row, std::string_view label)
    {
        for (const Value& child : row.GetArray())
        {
            // IsRow is asked first, because children that are not rows, such as the label and the
            // editor, need not have a child 0 to look into.
            if (DocumentAdapter::IsRow(child) && child[0][Key("Value")].GetString() == label)
            {
                return &child;
            }
        }
        return nullptr;
    }

    class SettingsRegistryAdapterTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Big is 2^64 - 1, more than a signed 64-bit integer can hold, so it tests the
            // unsigned case.
            m_registry.MergeSettings(R"({"Editor": {"Width": 3, "Big": 18446744073709551615, "Ratio": 0.5, "Name": "main", "On": true, "List": [1, 2]}})",
                VQ::SettingsRegistryInterface::Format::JsonMergePatch);
            // A merge patch would drop a null: it is added as a patch operation.
            m_registry.MergeSettings(R"([{"op": "add", "path": "/Editor/Nothing", "value": null}])", VQ::SettingsRegistryInterface::Format::JsonPatch);
            // The settings are merged from text and not from a file, so the origin of Width is
            // recorded by hand.
            m_tracker.AddOrigin("/Editor/Width", VQ::IO::PathView("user/editor.setreg"));
            // Created once the registry is filled and connected after that, so the merges above
            // leave nothing in m_patches.
            m_adapter = std::make_unique<SettingsRegistryAdapter>(&m_tracker);
            m_adapter->ConnectChangedHandler(m_changed);
        }

        // Copies the document into m_document and returns a reference into that copy. The next
        // call overwrites it, so a test that needs a row beyond that call has to copy the row
        // first.
        const Value& Editor()
        {
            m_document = m_adapter->GetContents();
            const Value* editor = FindRow(m_document[0], "Editor");
            EXPECT_NE(editor, nullptr);
            return *editor;
        }

        // Acts as a view would: the message under OnChanged in column 1 is unmarshalled and called
        // with an array of two, the value and then the change type as an unsigned number. A failed
        // ASSERT leaves only this method, and the calling test goes on.
        void Edit(const Value& row, Value value, Nodes::ValueChangeType type)
        {
            const auto bound = BoundAdapterMessage::TryMarshalFromDom(row[1][Key("OnChanged")]);
            ASSERT_TRUE(bound.has_value());
            Value arguments(VQ::Dom::Type::Array);
            arguments.ArrayPushBack(std::move(value));
            arguments.ArrayPushBack(Value(static_cast<VQ::u64>(type)));
            (*bound)(arguments);
        }

        // The string editors name their value type through the application's reflection.
        VqTest::ReflectionApplicationStub m_application;
        // Declaration order matters here: the tracker is built on the registry and the adapter on
        // the tracker, and destruction runs the other way, adapter first.
        VQ::SettingsRegistryImpl m_registry;
        VQ::SettingsRegistryOriginTracker m_tracker{ m_registry };
        // Held by pointer so that a test can replace or destroy the adapter while the registry
        // lives on.
        std::unique_ptr<SettingsRegistryAdapter> m_adapter;
        Value m_document;
        // Declared before the handler that appends to it, and so destroyed after it.
        std::vector<Patch> m_patches;
        DocumentAdapter::ChangedEvent::Handler m_changed{ [this](const Patch& patch) { m_patches.push_back(patch); } };
    };

    TEST_F(SettingsRegistryAdapterTest, EveryKeyIsARowWithItsEditorAndOrigin)
    {
        const Value& editor = Editor();
        // Column 1 of a row holds its editor. A node without a type gives an empty text, which
        // then fails the comparison.
        const auto type = [&](std::string_view key) { return std::string(Nodes::PropertyEditor::Type.ReadFromNode((*FindRow(editor, key))[1]).value_or("")); };
        EXPECT_EQ(type("Width"), "SpinBox");
        EXPECT_EQ(type("Big"), "SpinBox");
        EXPECT_EQ((*FindRow(editor, "Big"))[1][Key("Value")].GetType(), VQ::Dom::Type::Uint64);
        EXPECT_EQ(type("Ratio"), "SpinBox");
        EXPECT_EQ(type("Name"), "LineEdit");
        EXPECT_TRUE((*FindRow(editor, "Name"))[1].HasMember(Key("ValueType")));
        EXPECT_EQ(type("On"), "CheckBox");
        // Column 2 names the origin, here the path recorded in SetUp.
        EXPECT_EQ((*FindRow(editor, "Width"))[2][Key("Value")].GetString(), "user/editor.setreg");
        ASSERT_NE(FindRow(editor, "Nothing"), nullptr);
        EXPECT_EQ(FindRow(editor, "Nothing")->ArraySize(), 1u) << "a null key holds only its name";

        // The elements of an array become rows labelled with their index.
        const Value& list = *FindRow(editor, "List");
        EXPECT_NE(FindRow(list, "0"), nullptr);
        EXPECT_NE(FindRow(list, "1"), nullptr);
    }

    TEST_F(SettingsRegistryAdapterTest, FinishedEditsAreWrittenBackAndAnsweredWithOnePatch)
    {
        // A copy of the row, so that its write-back message can be called three times while the
        // adapter's document changes.
        const Value width = *FindRow(Editor(), "Width");
        // An edit in progress has to leave the registry at 3 and report nothing; only the finished
        // edit below writes.
        Edit(width, Value(VQ::s64(8)), Nodes::ValueChangeType::InProgressEdit);
        VQ::s64 stored = 0;
        ASSERT_TRUE(m_registry.Get(stored, "/Editor/Width"));
        EXPECT_EQ(stored, 3);
        EXPECT_TRUE(m_patches.empty());

        Edit(width, Value(VQ::s64(8)), Nodes::ValueChangeType::FinishedEdit);
        ASSERT_TRUE(m_registry.Get(stored, "/Editor/Width"));
        EXPECT_EQ(stored, 8);
        ASSERT_EQ(m_patches.size(), 1u);
        ASSERT_EQ(m_patches[0].Size(), 1u);
        EXPECT_EQ(m_patches[0][0].GetValue().GetInt64(), 8);

        // A value of another kind writes nothing, and the editor goes back to what the registry holds.
        Edit(width, Value(2.5), Nodes::ValueChangeType::FinishedEdit);
        ASSERT_TRUE(m_registry.Get(stored, "/Editor/Width"));
        EXPECT_EQ(stored, 8);
        // The 2.5 that was not written still gets a patch. It carries the Int64 8, which sets an
        // editor showing 2.5 back.
        ASSERT_EQ(m_patches.size(), 2u);
        ASSERT_EQ(m_patches[1][0].GetValue().GetType(), VQ::Dom::Type::Int64);
        EXPECT_EQ(m_patches[1][0].GetValue().GetInt64(), 8);
    }

    TEST_F(SettingsRegistryAdapterTest, ChangesMadeElsewhereRegenerateTheDocument)
    {
        // Called only to have the document generated, so that the change below finds one to
        // update.
        Editor();
        m_registry.Set("/Editor/Name", VQStd::string_view("other"));
        ASSERT_EQ(m_patches.size(), 1u);
        // The number of operations is left open; what counts is that one patch arrives and the
        // document shows the new name.
        EXPECT_GE(m_patches[0].Size(), 1u);
        EXPECT_EQ((*FindRow(Editor(), "Name"))[1][Key("Value")].GetString(), "other");
    }

    TEST_F(SettingsRegistryAdapterTest, ChangesOtherCodeMakesInAnswerToAnEditAreShown)
    {
        // Other code answers a new width: by deriving the ratio from it, or by holding the width to at most 5.
        struct Case
        {
            const char* m_name;
            bool m_clamp;
            VQ::s64 m_width;
            double m_ratio;
        };
        // In the first case Ratio becomes 8 / 32 = 0.25 and Width stays 8. In the second 8 is cut
        // to 5 and Ratio keeps its 0.5. Both fractions are exact in binary, so EXPECT_EQ can
        // compare them.
        for (const Case& test : { Case{ "another key", false, 8, 0.25 }, Case{ "the edited key", true, 5, 0.5 } })
        {
            SCOPED_TRACE(test.m_name);
            auto answer = m_registry.RegisterNotifier(
                [this, clamp = test.m_clamp](const VQ::SettingsRegistryInterface::NotifyEventArgs& args)
                {
                    VQ::s64 width = 0;
                    // The notifier's own writes notify it again. A change of Ratio is turned away
                    // by its path, and a Width of 5 is not above 5, so it goes no deeper.
                    if (args.m_jsonKeyPath != "/Editor/Width" || !m_registry.Get(width, "/Editor/Width"))
                    {
                        return;
                    }
                    if (!clamp)
                    {
                        m_registry.Set("/Editor/Ratio", static_cast<double>(width) / 32.0);
                    }
                    else if (width > 5)
                    {
                        m_registry.Set("/Editor/Width", VQ::s64(5));
                    }
                });
            Edit(*FindRow(Editor(), "Width"), Value(VQ::s64(8)), Nodes::ValueChangeType::FinishedEdit);
            const Value& editor = Editor();
            EXPECT_EQ((*FindRow(editor, "Width"))[1][Key("Value")].GetInt64(), test.m_width);
            EXPECT_EQ((*FindRow(editor, "Ratio"))[1][Key("Value")].GetDouble(), test.m_ratio);
            // The notifier is still registered, so the order counts: in the first case setting
            // Width to 3 makes it write 3 / 32 to Ratio. The 0.5 has to come afterwards, since the
            // second case expects it.
            m_registry.Set("/Editor/Width", VQ::s64(3));
            m_registry.Set("/Editor/Ratio", 0.5);
        }
    }

    TEST_F(SettingsRegistryAdapterTest, WhatANotifierDoesWhileAnEditIsWrittenLeavesNoFreedWriteBack)
    {
        // Other code answers the adapter's own write: by regenerating its document (which replaces the
        // write-back being run), by editing the same key again through it, or by closing the editor.
        enum class Answer
        {
            Regenerate,
            EditAgain,
            Close,
        };
        for (const Answer answer : { Answer::Regenerate, Answer::EditAgain, Answer::Close })
        {
            SCOPED_TRACE(static_cast<int>(answer));
            m_registry.Set("/Editor/Width", VQ::s64(3));
            // Each answer is tried on a new adapter over the same registry. m_changed is connected
            // again because the new adapter has its own event.
            m_adapter = std::make_unique<SettingsRegistryAdapter>(&m_tracker);
            m_adapter->ConnectChangedHandler(m_changed);
            m_patches.clear();
            const Value width = *FindRow(Editor(), "Width");
            bool answered = false;
            auto notifier = m_registry.RegisterNotifier(
                [&](const VQ::SettingsRegistryInterface::NotifyEventArgs& args)
                {
                    if (answered || args.m_jsonKeyPath != "/Editor/Width")
                    {
                        return;
                    }
                    // Set before answering: editing again writes the same key and notifies again,
                    // and the flag makes that inner call return at once.
                    answered = true;
                    switch (answer)
                    {
                    case Answer::Regenerate:
                        // Resetting and fetching right away generates the rows and their messages
                        // anew while the outer write-back is still running.
                        m_adapter->NotifyResetDocument(DocumentResetType::HardReset);
                        (void)m_adapter->GetContents();
                        break;
                    case Answer::EditAgain:
                        Edit(width, Value(VQ::s64(9)), Nodes::ValueChangeType::FinishedEdit);
                        break;
                    case Answer::Close:
                        // Destroys the adapter inside its own write-back. The registry belongs to
                        // the fixture and lives on.
                        m_adapter.reset();
                        break;
                    }
                });
            Edit(width, Value(VQ::s64(8)), Nodes::ValueChangeType::FinishedEdit);
            // Without this check a round could pass although the notifier had never answered.
            EXPECT_TRUE(answered);
            VQ::s64 stored = 0;
            ASSERT_TRUE(m_registry.Get(stored, "/Editor/Width"));
            // With the adapter closed there is no document to compare, but the 8 must have stayed
            // in the registry.
            if (!m_adapter)
            {
                EXPECT_EQ(stored, 8);
                continue;
            }
            EXPECT_EQ((*FindRow(Editor(), "Width"))[1][Key("Value")].GetInt64(), stored) << "the editor shows what the registry holds";
            // The adapter still works: a later edit is written and answered.
            m_patches.clear();
            // The row is fetched again, since the earlier copy may carry a message from a document
            // that has been replaced.
            Edit(*FindRow(Editor(), "Width"), Value(VQ::s64(4)), Nodes::ValueChangeType::FinishedEdit);
            ASSERT_TRUE(m_registry.Get(stored, "/Editor/Width"));
            EXPECT_EQ(stored, 4);
            EXPECT_FALSE(m_patches.empty());
        }
    }

    TEST_F(SettingsRegistryAdapterTest, WhatAListenerDoesWhileAnEditIsAnsweredLeavesTheAdapterWorking)
    {
        VqTest::CallbackCalls<SettingsRegistryAdapter> calls;
        // Builds an adapter beside the fixture's own, on the same tracker, and fetches its
        // document so that it exists before a listener is added.
        calls.make = [this]
        {
            auto adapter = std::make_unique<SettingsRegistryAdapter>(&m_tracker);
            (void)adapter->GetContents();
            return adapter;
        };
        // The shared_ptr<void> owns the handler and still runs its real destructor, so whoever
        // holds it decides how long the handler lives.
        calls.subscribe = [](SettingsRegistryAdapter& adapter, std::function<void()> callback) -> std::shared_ptr<void>
        {
            auto handler = std::make_shared<DocumentAdapter::ChangedEvent::Handler>([callback](const Patch&) { callback(); });
            adapter.ConnectChangedHandler(*handler);
            return handler;
        };
        // The counter lives in the mutable lambda and goes up before use, so successive calls
        // write 11, 12, 13 and no write repeats the one before it.
        calls.trigger = [this, width = VQ::s64(10)](SettingsRegistryAdapter& adapter) mutable
        {
            // A copy, so the row stays valid through Edit even if the listener resets the adapter.
            const Value contents = adapter.GetContents();
            Edit(*FindRow(*FindRow(contents[0], "Editor"), "Width"), Value(++width), Nodes::ValueChangeType::FinishedEdit);
        };
        calls.ask = [](SettingsRegistryAdapter& adapter) { (void)adapter.GetContents(); };
        calls.clear = [](SettingsRegistryAdapter& adapter) { adapter.NotifyResetDocument(DocumentResetType::HardReset); };
        VqTest::RunCallbackMatrix(calls);
    }

    // Needs no fixture: with a null tracker GetContents still returns a document, with the
    // fallback text in the first column of its first row.
    TEST(SettingsRegistryAdapter, WithoutATrackerItShowsTheFallback)
    {
        SettingsRegistryAdapter adapter(nullptr);
        EXPECT_EQ(adapter.GetSettingsRegistryOriginTracker(), nullptr);
        EXPECT_EQ(adapter.GetContents()[0][0][Key("Value")].GetString(), "Failed to create DocumentAdapter, please report this as a bug!");
    }
} // namespace SettingsRegistryAdapterTests
