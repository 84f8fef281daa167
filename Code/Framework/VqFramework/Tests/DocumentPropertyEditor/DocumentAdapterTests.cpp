/*
 * Checks how document adapters build, cache, patch and announce their DOM document, and how the
 * messages tied to one are sent, stored and matched. A small adapter with changeable labels counts
 * its generations, and a listener records the resets, patches and messages it hears, so a test
 * changes the adapter, notifies it and compares what arrived. A soft reset sends a difference only
 * when a document is already cached, so the order of reading and notifying matters. The last cases
 * change the adapter from inside a listener, where delivery order decides whether a mirrored view
 * stays equal to its source.
 */
#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/DOM/DomUtils.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"
#include "DocumentPropertyEditor/AdapterCallbackMatrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace DocumentAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    //! A document of labelled rows; `m_nested` puts the labels into rows inside one outer row.
    class LabelAdapter : public DocumentAdapter
    {
    public:
        // Each label becomes a row whose first child is the label, so unnested the text "b" sits
        // at /1/0/Value.
        std::vector<std::string> m_labels{ "a", "b" };
        bool m_nested = false;
        // Counts the calls of GenerateContents, which is how the tests tell a cached answer from a
        // fresh one.
        int m_generated = 0;
        bool m_produceNothing = false;

    protected:
        Value GenerateContents() override
        {
            ++m_generated;
            // The count above goes up even when nothing is produced. The null value returned here
            // is what the base class turns into its fallback label.
            if (m_produceNothing)
            {
                return Value();
            }
            AdapterBuilder builder;
            builder.BeginAdapter();
            // With nesting the labels move one level down: "b" is then at /0/1/0/Value, and the
            // adapter has a single child.
            if (m_nested)
            {
                builder.BeginRow();
            }
            for (const std::string& label : m_labels)
            {
                builder.BeginRow();
                builder.Label(label);
                builder.EndRow();
            }
            if (m_nested)
            {
                builder.EndRow();
            }
            builder.EndAdapter();
            return builder.FinishAndTakeResult();
        }
    };

    // Records what an adapter announces. The handlers capture this, so a listener must stay where
    // it was built. Declare it after its adapter, so that it goes first.
    struct Listener
    {
        // The handlers have their initializers below and are therefore complete before this body
        // connects them.
        explicit Listener(DocumentAdapter& adapter)
        {
            adapter.ConnectResetHandler(m_reset);
            adapter.ConnectChangedHandler(m_changed);
            adapter.ConnectMessageHandler(m_message);
        }
        int m_resets = 0;
        std::vector<VQ::Dom::Patch> m_patches;
        int m_messages = 0;
        DocumentAdapter::ResetEvent::Handler m_reset{ [this] { ++m_resets; } };
        // Stores a copy of the patch, so a test can still apply it after the notification has
        // returned.
        DocumentAdapter::ChangedEvent::Handler m_changed{ [this](const VQ::Dom::Patch& patch) { m_patches.push_back(patch); } };
        // Writes 5 as the result, so a sender that gets 5 back knows the answer came from this
        // listener.
        DocumentAdapter::MessageEvent::Handler m_message{ [this](const AdapterMessage&, Value& result) {
            ++m_messages;
            result = Value(5);
        } };
    };

    TEST(DocumentAdapter, GeneratesOnceBetweenInvalidations)
    {
        LabelAdapter adapter;
        adapter.GetContents();
        adapter.GetContents();
        // Two reads with no notification between them share one generation. The hard reset below
        // drops that document, so the next read brings the count to 2.
        EXPECT_EQ(adapter.m_generated, 1);
        EXPECT_FALSE(adapter.IsEmpty());
        adapter.NotifyResetDocument(DocumentResetType::HardReset);
        adapter.GetContents();
        EXPECT_EQ(adapter.m_generated, 2);
    }

    TEST(DocumentAdapter, ANullDocumentIsReplacedByTheFallbackLabel)
    {
        LabelAdapter adapter;
        adapter.m_produceNothing = true;
        const Value contents = adapter.GetContents();
        // The path is the first row, its first child, then that label's Value: the fallback is a
        // complete document and not a bare string.
        EXPECT_EQ(contents[0][0][VQ::Name(std::string_view("Value"))].GetString(),
            "Failed to create DocumentAdapter, please report this as a bug!");
    }

    TEST(DocumentAdapter, AnAdapterThatStopsProducingItsDocumentShowsTheFallbackThroughItsPatch)
    {
        LabelAdapter adapter;
        Listener listener(adapter);
        // Reading first does two things: it fills the cache that a soft reset compares with, and
        // it keeps the old document the patch must be applied to.
        Value view = adapter.GetContents();
        adapter.m_produceNothing = true;
        adapter.NotifyResetDocument(DocumentResetType::SoftReset);
        ASSERT_EQ(listener.m_patches.size(), 1u);
        ASSERT_TRUE(listener.m_patches[0].ApplyInPlace(view, &VQ::Dom::PatchApplicationStrategy::HaltOnFailure).IsSuccess());
        // A view that follows the patches shows what a view reading the document afresh shows.
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view, adapter.GetContents()));
        // The root must still be a node after the patch; the null value the adapter produced must
        // not reach the view.
        ASSERT_TRUE(view.IsNode());
        EXPECT_EQ(view[0][0][VQ::Name(std::string_view("Value"))].GetString(),
            "Failed to create DocumentAdapter, please report this as a bug!");
    }

    TEST(DocumentAdapter, SoftResetWithoutACacheActsAsAHardReset)
    {
        LabelAdapter adapter;
        Listener listener(adapter);
        // Nothing has read the contents yet, so there is no old document to compare with and
        // listeners get a reset in place of a patch.
        adapter.NotifyResetDocument(DocumentResetType::SoftReset);
        EXPECT_EQ(listener.m_resets, 1);
        EXPECT_TRUE(listener.m_patches.empty());
    }

    TEST(DocumentAdapter, SoftResetSendsTheDifference)
    {
        LabelAdapter adapter;
        adapter.m_nested = true;
        adapter.m_labels = { "a", "b", "c", "d" };
        Listener listener(adapter);
        // Keeps the document as it was before the label change, since the second patch describes
        // the step from exactly this state.
        const Value before = adapter.GetContents();

        // Nothing changed, yet a patch is still announced: one notification that holds no
        // operations.
        adapter.NotifyResetDocument(DocumentResetType::SoftReset);
        ASSERT_EQ(listener.m_patches.size(), 1u);
        EXPECT_EQ(listener.m_patches[0].Size(), 0u);

        adapter.m_labels = { "A", "B", "C", "D" };
        adapter.NotifyResetDocument(DocumentResetType::SoftReset);
        ASSERT_EQ(listener.m_patches.size(), 2u);
        const VQ::Dom::Patch& patch = listener.m_patches[1];
        // Without this check an empty patch would pass the loop below without testing anything.
        ASSERT_GT(patch.Size(), 0u);
        for (const VQ::Dom::PatchOperation& operation : patch)
        {
            // The outer row holds rows, so it is never replaced whole.
            EXPECT_GT(operation.GetDestinationPath().Size(), 1u) << operation.GetDestinationPath().ToString();
        }
        Value patched = before;

        // Halting on failure makes an operation that does not fit fail the test, where a lenient
        // strategy could hide it.
        ASSERT_TRUE(patch.ApplyInPlace(patched, &VQ::Dom::PatchApplicationStrategy::HaltOnFailure).IsSuccess());
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(patched, adapter.GetContents()));
        EXPECT_EQ(listener.m_resets, 0);
    }

    TEST(DocumentAdapter, APatchThatDoesNotApplyEmptiesTheCache)
    {
        VqTest::RecordingTrace trace;
        LabelAdapter adapter;
        Listener listener(adapter);
        adapter.GetContents();
        // The document has two rows, /0 and /1, so /9/9 names nothing and the removal cannot be
        // applied.
        const VQ::Dom::Patch bad{ VQ::Dom::PatchOperation::RemoveOperation(VQ::Dom::Path(std::string_view("/9/9"))) };
        adapter.NotifyContentsChanged(bad);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the appended error text open.
        EXPECT_EQ(trace.Warnings()[0].rfind("DPE: DocumentAdapter::NotifyContentsChanged: Failed to apply DOM patches: ", 0), 0u);
        // Listeners are told of the patch even though the adapter's own cache could not take it.
        // The next read then generates a second time.
        EXPECT_EQ(listener.m_patches.size(), 1u);
        adapter.GetContents();
        EXPECT_EQ(adapter.m_generated, 2);
    }

    TEST(DocumentAdapter, DebugModeChecksPatchesAgainstTheGeneratedDocument)
    {
        VqTest::RecordingTrace trace;
        LabelAdapter adapter;
        adapter.GetContents();
        // Debug mode is a static setting shared by all adapters, so it is switched off again
        // before the checks and does not reach other tests.
        DocumentAdapter::SetDebugModeEnabled(true);
        // Changes the cached label "a" to "z" while m_labels still says "a", so a newly generated
        // document must differ from the patched one.
        const VQ::Dom::Patch rename{ VQ::Dom::PatchOperation::ReplaceOperation(
            VQ::Dom::Path(std::string_view("/0/0/Value")), Value(std::string_view("z"), true)) };
        adapter.NotifyContentsChanged(rename);
        DocumentAdapter::SetDebugModeEnabled(false);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "DPE: DocumentAdapter::NotifyContentsChanged: DOM patches applied, but the new "
                                                               "model contents don't match the result of GenerateContents" }));
        // The mismatch is only reported: the patched document stays in the cache and is what
        // readers get.
        EXPECT_EQ(adapter.GetContents()[0][0][VQ::Name(std::string_view("Value"))].GetString(), "z");
    }

    TEST(DocumentAdapter, MessagesGoThroughTheHandlerAndTheListeners)
    {
        LabelAdapter adapter;
        Listener listener(adapter);
        // Even a message with no name or parameters reaches the listeners, and what a listener
        // writes to the result is returned to the sender.
        EXPECT_EQ(adapter.SendAdapterMessage({}).GetInt64(), 5);
        EXPECT_EQ(listener.m_messages, 1);
    }

    TEST(BoundAdapterMessage, RoundTripsThroughItsDomForm)
    {
        LabelAdapter adapter;
        BoundAdapterMessage message;
        message.m_adapter = &adapter;
        message.m_messageName = VQ::Name(std::string_view("OnChanged"));
        message.m_messageOrigin = VQ::Dom::Path(std::string_view("/0/1"));
        message.m_contextData = Value(3);
        const Value form = message.MarshalToDom();
        // The origin path is stored as text in the DOM form and parsed back into a path on
        // reading.
        EXPECT_EQ(form[VQ::Name(std::string_view("messageOrigin"))].GetString(), "/0/1");

        const auto read = BoundAdapterMessage::TryMarshalFromDom(form);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->m_adapter, &adapter);
        EXPECT_EQ(read->m_messageName, message.m_messageName);
        EXPECT_EQ(read->m_messageOrigin, message.m_messageOrigin);
        EXPECT_EQ(read->m_contextData, message.m_contextData);

        // A message without an adapter also survives the round trip. Invoking it has nobody to ask
        // and gives a null value.
        BoundAdapterMessage orphan;
        const auto readOrphan = BoundAdapterMessage::TryMarshalFromDom(orphan.MarshalToDom());
        ASSERT_TRUE(readOrphan.has_value());
        EXPECT_EQ(readOrphan->m_adapter, nullptr);
        EXPECT_TRUE((*readOrphan)(Value(VQ::Dom::Type::Array)).IsNull());

        // The $type member decides what is accepted: another type name or a bare string is
        // refused, while an object with the right $type and no other member is read.
        Value other(VQ::Dom::Type::Object);
        other.AddMember(std::string_view("$type"), Value(std::string_view("Other"), true));
        EXPECT_FALSE(BoundAdapterMessage::TryMarshalFromDom(other).has_value());
        EXPECT_FALSE(BoundAdapterMessage::TryMarshalFromDom(Value(std::string_view("BoundAdapterMessage"), true)).has_value());
        Value typeOnly(VQ::Dom::Type::Object);
        typeOnly.AddMember(std::string_view("$type"), Value(std::string_view("BoundAdapterMessage"), true));
        EXPECT_TRUE(BoundAdapterMessage::TryMarshalFromDom(typeOnly).has_value());
    }

    TEST(BasicAdapter, ServesAndPatchesItsDocument)
    {
        AdapterBuilder builder;
        builder.BeginAdapter();
        builder.EndAdapter();
        BasicAdapter adapter(builder.FinishAndTakeResult());
        Listener listener(adapter);
        EXPECT_TRUE(adapter.IsEmpty());

        const VQ::Dom::Patch bad{ VQ::Dom::PatchOperation::RemoveOperation(VQ::Dom::Path(std::string_view("/4"))) };
        VqTest::RecordingTrace trace;
        // The document has no children, so /4 cannot be removed. The caller gets the failure, and
        // the listener still hears of the patch.
        EXPECT_FALSE(adapter.RequestContentChange(bad).IsSuccess());
        EXPECT_EQ(listener.m_patches.size(), 1u);
        EXPECT_TRUE(DocumentAdapter::IsRow(Value::CreateNode(std::string_view("Row"))));
        EXPECT_FALSE(DocumentAdapter::IsRow(Value::CreateNode(std::string_view("Label"))));
    }
} // namespace DocumentAdapterTests

#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

namespace DocumentAdapterTests
{
    // Builds a message from a name and its parameters alone; the other fields keep their defaults.
    AdapterMessage Message(std::string_view name, Value parameters)
    {
        AdapterMessage message;
        message.m_messageName = VQ::Name(name);
        message.m_messageParameters = std::move(parameters);
        return message;
    }

    TEST(AdapterMessage, MatchesCallbacksByNameAndArguments)
    {
        int activations = 0;
        // Starts as a number, so the null found after the first match shows that a callback
        // returning nothing overwrites the result.
        Value result(1);
        EXPECT_TRUE(Message("OnActivate", Value(VQ::Dom::Type::Array)).MatchCallback(Nodes::GenericButton::OnActivate, result, [&] { ++activations; }));
        EXPECT_EQ(activations, 1);
        EXPECT_TRUE(result.IsNull());
        // Parameters must be an array even for a callback without arguments, so a null value does
        // not match an otherwise right name.
        EXPECT_FALSE(Message("OnActivate", Value()).MatchCallback(Nodes::GenericButton::OnActivate, result, [&] { ++activations; }));
        EXPECT_FALSE(Message("Other", Value(VQ::Dom::Type::Array)).MatchCallback(Nodes::GenericButton::OnActivate, result, [&] { ++activations; }));
        EXPECT_EQ(activations, 1);

        Value one(VQ::Dom::Type::Array);
        one.ArrayPushBack(Value(3));
        // Adds both arguments to the counter, so a call that should have been refused would show
        // up in the final sum.
        const auto onChanged = [&](const Value& value, Nodes::ValueChangeType type) {
            activations += static_cast<int>(value.GetInt64()) + static_cast<int>(type);
        };
        EXPECT_FALSE(Message("OnChanged", one).MatchCallback(Nodes::PropertyEditor::OnChanged, result, onChanged));
        // The count of arguments is right here, but text does not convert to the enum parameter,
        // so the callback is not run.
        Value withText = one;
        withText.ArrayPushBack(Value(std::string_view("finished"), true));
        EXPECT_FALSE(Message("OnChanged", withText).MatchCallback(Nodes::PropertyEditor::OnChanged, result, onChanged));
        Value two = one;
        two.ArrayPushBack(Value(1u));
        EXPECT_TRUE(Message("OnChanged", two).MatchCallback(Nodes::PropertyEditor::OnChanged, result, onChanged));
        // One activation from before, plus the value 3 and the enum value 1, makes 5. The two
        // refused messages added nothing.
        EXPECT_EQ(activations, 5);

        Value index(VQ::Dom::Type::Array);
        index.ArrayPushBack(Value(2u));
        // The callback's return value is converted into the result: the argument 2 comes back as
        // the string "entry 2".
        EXPECT_TRUE(Message("IndexedChildNameLabelOverride", index)
                        .MatchCallback(Nodes::Container::IndexedChildNameLabelOverride, result,
                            [](std::size_t i) { return VQStd::string("entry ") + std::to_string(i).c_str(); }));
        EXPECT_EQ(result.GetString(), "entry 2");
    }

    TEST(BasicAdapter, WhatAListenerDoesWhileAnEditIsAnnouncedLeavesTheAdapterWorking)
    {
        // The factory hands the source back unchanged, so the adapter under test is the basic
        // adapter itself with nothing stacked on it.
        for (const VqTest::Dpe::WhatIsWalked walked : { VqTest::Dpe::WhatIsWalked::TheEditedRow, VqTest::Dpe::WhatIsWalked::TheAdaptersDocument })
        {
            VqTest::RunCallbackMatrix(VqTest::Dpe::AdapterStackCalls([](const std::shared_ptr<BasicAdapter>& source) { return source; }, walked));
        }
    }

    TEST(BasicAdapter, AChangeMadeFromInsideAListenerReachesTheLaterListenersAfterTheOneBeingSent)
    {
        const auto row = [](std::string_view label)
        {
            Value node = Value::CreateNode(std::string_view("Row"));
            node.ArrayPushBack(VqTest::Dpe::LabelNode(VqTest::Dpe::Text(label)));
            return node;
        };
        // One way for a listener to change the adapter while the adapter is still announcing an
        // edit.
        struct Case
        {
            const char* name;
            std::function<void(BasicAdapter&)> fromInside;
        };
        const Case cases[] = {
            { "remove the row being added",
                [](BasicAdapter& adapter)
                { (void)adapter.RequestContentChange(VQ::Dom::Patch{ VQ::Dom::PatchOperation::RemoveOperation(VQ::Dom::Path(std::string_view("/1"))) }); } },
            { "new contents, told as their difference",
                [&row](BasicAdapter& adapter) { adapter.SetContents(VqTest::Dpe::AdapterNode({ row("z") })); } },
            { "a hard reset", [](BasicAdapter& adapter) { adapter.NotifyResetDocument(DocumentResetType::HardReset); } },
            { "a change and then a hard reset",
                [](BasicAdapter& adapter)
                {
                    (void)adapter.RequestContentChange(VQ::Dom::Patch{ VQ::Dom::PatchOperation::RemoveOperation(VQ::Dom::Path(std::string_view("/0"))) });
                    adapter.NotifyResetDocument(DocumentResetType::HardReset);
                } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            BasicAdapter adapter(VqTest::Dpe::AdapterNode({ row("a"), row("b"), row("c") }));
            bool acted = false;
            DocumentAdapter::ChangedEvent::Handler first{ [&](const VQ::Dom::Patch&)
                {
                    // The change made inside is announced to this handler too. The flag is set
                    // before acting, so the handler acts once and does not answer its own change.
                    if (!std::exchange(acted, true))
                    {
                        test.fromInside(adapter);
                    }
                } };
            // Connected before the view, so it acts before the view has heard of the add; the
            // other order would not test anything.
            adapter.ConnectChangedHandler(first);
            // The view listens after the acting listener: it is told of the add while the change made inside waits.
            VqTest::Dpe::DocumentView view(adapter);
            (void)adapter.RequestContentChange(VQ::Dom::Patch{ VQ::Dom::PatchOperation::AddOperation(VQ::Dom::Path(std::string_view("/1")), row("x")) });
            EXPECT_TRUE(acted);
            // Adding x to a, b, c gives a, x, b, c, and removing /1 gives a, b, c again. A view
            // told of the removal first would drop b, then add x, and end with a, x, c.
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(view.m_document, adapter.GetContents()));
        }
    }
} // namespace DocumentAdapterTests
