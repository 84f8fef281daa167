/*
 * Puts a component that registers handlers for four asset types, and a holder that owns one such
 * handler, through activation, repetition, withdrawal and the loss of the asset manager. The
 * expected types come from one table, and the tests read the result back through the manager's
 * handler lookup, the type-information bus and the catalog. Manager and bus are shared by the
 * whole process, so what one step leaves registered is visible to the next, and the order of calls
 * is the real subject. The later tests vary which of manager, handler, running load and held asset
 * ends first, then compare the asserts recorded by the fixture's trace.
 */
#include <VqFramework/Asset/AssetCatalog.h>
#include <VqFramework/Asset/Benchmark/BenchmarkAsset.h>
#include <VqFramework/Asset/Benchmark/BenchmarkCommands.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/Asset/XmlSchemaAsset.h>
#include <VqFramework/FileTag/FileTag.h>

#include "AssetTypesFixture.h"

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Asset/HeldAssetHandler.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqFramework;

    // The using-declarations bring both lifecycle calls into public access, so a test can call
    // them on a plain local object with no entity around it.
    class ExposedComponent : public CustomAssetTypeComponent
    {
    public:
        using CustomAssetTypeComponent::Activate;
        using CustomAssetTypeComponent::Deactivate;
    };

    // What one asset type must report: the id it is registered under, and the name, group and
    // extension that the type-information bus gives for that id.
    struct TypeRow
    {
        // This id serves twice, as the key for the manager's handler lookup and as the address on
        // the type-information bus.
        VQ::Uuid m_type;
        const char* m_displayName;
        const char* m_group;
        const char* m_extension;
    };

    // The order of the rows matters: the first test gathers the extensions row by row and compares
    // the sequence with the catalog's list. Moving a row therefore fails that test even though the
    // same four types are served.
    std::vector<TypeRow> TypeTable()
    {
        return {
            { XmlSchemaAsset::RTTI_Type(), "XML Schema", "XmlSchema", "xmlschema" },
            { FileTag::FileTagAsset::RTTI_Type(), "File Tag", "FileTag", "filetag" },
            { BenchmarkSettingsAsset::RTTI_Type(), "Benchmark Settings Asset", "Other", "benchmarksettings" },
            { BenchmarkAsset::RTTI_Type(), "Benchmark Asset", "Other", "benchmark" },
        };
    }

    using CustomAssetTypeComponentTest = VqFrameworkTest::AssetTypesTest;

    // Checks every row while the component is active, then the same rows after Deactivate, so that
    // registration and withdrawal are proven for the same set of types.
    TEST_F(CustomAssetTypeComponentTest, ActiveComponentServesTheFourTypesAndDeactivationWithdrawsThem)
    {
        ExposedComponent component;
        component.Activate();
        std::vector<std::string> expectedExtensions;
        for (const TypeRow& row : TypeTable())
        {
            expectedExtensions.push_back(row.m_extension);
            VQ::Data::AssetHandler* handler = VQ::Data::AssetManager::Instance().GetHandler(row.m_type);
            // Fatal on purpose, because the following check calls through the pointer.
            ASSERT_NE(handler, nullptr) << row.m_extension;
            EXPECT_TRUE(handler->RTTI_IsTypeOf(GenericAssetHandlerBase::RTTI_Type()));
            // Both pointers start as null, so a query that nobody answers fails the text
            // comparison instead of reading an indeterminate pointer.
            const char* displayName = nullptr;
            const char* group = nullptr;
            VQStd::vector<VQStd::string> extensions;
            VQ::AssetTypeInfoBus::EventResult(displayName, row.m_type, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            VQ::AssetTypeInfoBus::EventResult(group, row.m_type, &VQ::AssetTypeInfo::GetGroup);
            VQ::AssetTypeInfoBus::Event(row.m_type, &VQ::AssetTypeInfo::GetAssetTypeExtensions, extensions);
            EXPECT_STREQ(displayName, row.m_displayName);
            EXPECT_STREQ(group, row.m_group);
            EXPECT_EQ(extensions, VQStd::vector<VQStd::string>{ row.m_extension });
        }
        // The whole list is compared, so an extra entry, a duplicate or another order counts as a
        // failure. The list must read xmlschema, filetag, benchmarksettings, benchmark.
        EXPECT_EQ(m_catalog->Extensions(), expectedExtensions);

        component.Deactivate();
        for (const TypeRow& row : TypeTable())
        {
            // Manager and bus are checked separately, since a handler could leave one and stay
            // reachable through the other.
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(row.m_type), nullptr) << row.m_extension;
            EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(row.m_type)) << row.m_extension;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Repeats Activate with no Deactivate between, so the second call meets the handlers of the
    // first. The component must end with one set of handlers, not two.
    TEST_F(CustomAssetTypeComponentTest, ActivatingTwiceLeavesOneHandlerPerType)
    {
        ExposedComponent component;
        component.Activate();
        component.Activate();
        for (const TypeRow& row : TypeTable())
        {
            VQ::Data::AssetHandler* handler = VQ::Data::AssetManager::Instance().GetHandler(row.m_type);
            ASSERT_NE(handler, nullptr) << row.m_extension;
            EXPECT_EQ(handler->GetHandledTypeCount(), 1) << row.m_extension;
        }
        // The bus total is compared with the number of rows, 4. If the handlers of both
        // activations had stayed connected it would be 8, which the check of each type on its own
        // would not show.
        EXPECT_EQ(VQ::AssetTypeInfoBus::GetTotalNumOfEventHandlers(), TypeTable().size());
        EXPECT_TRUE(m_trace.Errors().empty()) << "no second registration was refused";
        component.Deactivate();
    }

    // The asset manager deletes the handlers still registered when it goes; the component deleted them again
    // when it was deactivated after that. It serves the types with the next manager.
    TEST_F(CustomAssetTypeComponentTest, AnAssetManagerDestroyedWhileActiveLeavesTheComponentUsable)
    {
        // The same object is used through the whole sequence, because what it remembers about
        // handlers of the earlier manager is what the test is after.
        ExposedComponent component;
        component.Activate();
        // The manager goes while the four handlers are registered. The Deactivate that follows
        // meets a new manager that never knew them, and the next Activate must build and register
        // fresh ones there.
        ReplaceAssetManager();
        component.Deactivate();
        component.Activate();
        for (const TypeRow& row : TypeTable())
        {
            EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(row.m_type), nullptr) << row.m_extension;
        }
        component.Deactivate();
        for (const TypeRow& row : TypeTable())
        {
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(row.m_type), nullptr) << row.m_extension;
        }
        // Comparing with an empty vector makes a failure print the recorded asserts, which a bare
        // empty() check would not.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Uses a real framework catalog in place of the fixture's own, and follows one registered
    // asset through type lookup, handler acceptance, stream information and the benchmark list.
    TEST_F(CustomAssetTypeComponentTest, TheFrameworkCatalogServesTheTypesTheComponentEnables)
    {
        m_catalog->BusDisconnect(); // the framework's catalog alone answers
        VQ::Data::AssetCatalog* address = nullptr; // compared only, once the catalog is gone
        {
            // The inner scope ends the catalog before the last check of the test. The component is
            // declared after the catalog, so it is destroyed first and never outlives it.
            AssetCatalog catalog(true);
            address = &catalog;
            ExposedComponent component;
            component.Activate();
            component.Activate();

            VQ::Data::AssetTypeList served;
            catalog.GetHandledAssetTypes(served);
            // The component was activated twice, yet the list must hold four types, so enabling a
            // type again may not add a second entry.
            EXPECT_EQ(served.size(), TypeTable().size());
            for (const TypeRow& row : TypeTable())
            {
                // Builds a path for each row, for example "products/some.filetag". No asset with
                // such a path is registered, so the extension has to be enough for the answer.
                EXPECT_TRUE(catalog.IsTrackedAssetType((std::string("products/some.") + row.m_extension).c_str())) << row.m_extension;
                EXPECT_EQ(catalog.GetAssetTypeByDisplayName(row.m_displayName), row.m_type) << row.m_displayName;
            }
            EXPECT_TRUE(catalog.GetAssetTypeByDisplayName("xml schema").IsNull()) << "display names compare case-sensitively";

            VQ::Data::AssetInfo info;
            info.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateName("tree.benchmark"), 0);
            info.m_assetType = BenchmarkAsset::RTTI_Type();
            info.m_relativePath = "benchmarks/tree.benchmark";
            info.m_sizeBytes = 77;
            // The checks that follow depend on this entry: they pass in only the id, the type or
            // the path, and expect back what was registered here.
            catalog.RegisterAsset(info.m_assetId, info);
            VQ::Data::AssetHandler* handler = VQ::Data::AssetManager::Instance().GetHandler(BenchmarkAsset::RTTI_Type());
            EXPECT_TRUE(handler->AcceptsAsset(info.m_assetId));
            // The counterpart to the line above: the same id offered to the handler of another
            // type has to be refused, so acceptance depends on the registered type and not on the
            // id being known.
            EXPECT_FALSE(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type())->AcceptsAsset(info.m_assetId));

            const VQ::Data::AssetStreamInfo stream = catalog.GetStreamInfoForLoad(info.m_assetId, info.m_assetType);
            // Name and length must repeat the registered path and its 77 bytes, which shows that
            // they come from the entry.
            EXPECT_EQ(stream.m_streamName, "benchmarks/tree.benchmark");
            EXPECT_EQ(stream.m_streamFlags, 9u);
            EXPECT_EQ(stream.m_dataLen, 77u);

            // The benchmark list belongs to free functions, not to an object of this test. It is
            // emptied first so that the count of 1 is due to the path added here, and emptied
            // again afterwards so that no entry stays behind.
            AssetBenchmark::BenchmarkClearAssetList({});
            AssetBenchmark::BenchmarkAddAssetsToList({ "benchmarks/tree.benchmark" });
            // Fatal, because the next line reads element 0.
            ASSERT_EQ(AssetBenchmark::GetBenchmarkAssetList().size(), 1u);
            EXPECT_EQ(AssetBenchmark::GetBenchmarkAssetList()[0].first, info.m_assetId);
            AssetBenchmark::BenchmarkClearAssetList({});
            component.Deactivate();
            EXPECT_TRUE(m_trace.Asserts().empty());
            EXPECT_TRUE(m_trace.Errors().empty()) << "enabling a type twice for one catalog is no conflict";
        }
        VQ::Data::AssetTypeList left;
        VQ::Data::AssetManager::Instance().GetHandledAssetTypes(address, left);
        EXPECT_TRUE(left.empty()) << "a destroyed catalog is withdrawn from the manager";
        // Pairs with the disconnect at the start of the test, so the fixture's catalog answers on
        // the bus again.
        m_catalog->BusConnect();
    }

    // Reflects the component into a context of its own, then walks the edit data of the benchmark
    // settings class and collects labels and storage values in the order in which they are stored.
    TEST_F(CustomAssetTypeComponentTest, EditorReflectionIsCleanAndOffersTheStorageFormsInOrder)
    {
        VQ::SerializeContext context(true, true);
        VQ::Data::AssetData::Reflect(&context);
        CustomAssetTypeComponent::Reflect(&context);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());

        const VQ::Serialize::ClassData* settings = context.FindClassData(BenchmarkSettingsAsset::RTTI_Type());
        // Both checks are fatal, since the loop reads through settings and through its edit data.
        ASSERT_NE(settings, nullptr);
        ASSERT_NE(settings->m_editData, nullptr);
        std::vector<std::string> labels;
        std::vector<VQ::u32> forms;
        for (const VQ::Edit::ElementData& element : settings->m_editData->m_elements)
        {
            // Elements without a name are passed over, because building a std::string from a null
            // pointer is undefined behaviour.
            if (!element.m_name)
            {
                continue;
            }
            labels.push_back(element.m_name);
            for (const auto& [id, attribute] : element.m_attributes)
            {
                // Two conditions pick the attribute. The cast gives null for an attribute that
                // holds another kind of value, and the id then selects one attribute among those
                // that hold such pairs. Only the number of each pair is kept; its text is not
                // compared.
                if (auto* value = VQ::RttiCast<VQ::AttributeData<VQStd::pair<VQ::u32, const char*>>>(attribute); value && static_cast<VQ::u32>(id) == 0x7A28C4BCu)
                {
                    forms.push_back(value->Get(nullptr).first);
                }
            }
        }
        EXPECT_EQ(labels, (std::vector<std::string>{ "Asset Buffer Size", "Dependent Asset Buffer Size", "Dependency Depth", "Assets Per Dependency",
                              "Asset Storage" }));
        // The sequence is part of the expectation: 2 is offered first, then 0 and 1. Sorting the
        // entries by value would fail here.
        EXPECT_EQ(forms, (std::vector<VQ::u32>{ 2, 0, 1 }));
    }

    // Works in two directions: each listed class must be found in the fixture's serialize context,
    // while reflecting the component into a behavior context must add nothing to it.
    TEST_F(CustomAssetTypeComponentTest, ReflectionRegistersEveryClassWithTheSerializeContextOnly)
    {
        for (const VQ::Uuid& id : { CustomAssetTypeComponent::RTTI_Type(), VQ::VqTypeInfo<VersionSearchRule>::Uuid(),
                 VQ::VqTypeInfo<MatchingRule>::Uuid(), VQ::VqTypeInfo<XmlSchemaAttribute>::Uuid(), VQ::VqTypeInfo<XmlSchemaElement>::Uuid(),
                 VQ::VqTypeInfo<SearchRuleDefinition>::Uuid(), VQ::VqTypeInfo<DependencySearchRule>::Uuid(), XmlSchemaAsset::RTTI_Type(),
                 FileTag::FileTagAsset::RTTI_Type(), BenchmarkAsset::RTTI_Type(), BenchmarkSettingsAsset::RTTI_Type() })
        {
            EXPECT_NE(m_context.FindClassData(id), nullptr) << id.ToFixedString().c_str();
        }
        // Pins the component's serialized version, so a change of that number has to be made here
        // as well.
        EXPECT_EQ(m_context.FindClassData(CustomAssetTypeComponent::RTTI_Type())->m_version, 2u);

        VQ::BehaviorContext behavior;
        // The counts are taken after construction and before Reflect, so entries that a new
        // behavior context may hold of its own do not disturb the comparison.
        const std::size_t classes = behavior.m_classesByTypeId.size();
        const std::size_t buses = behavior.m_eBusesByName.size();
        CustomAssetTypeComponent::Reflect(&behavior);
        EXPECT_EQ(behavior.m_classesByTypeId.size(), classes);
        EXPECT_EQ(behavior.m_eBusesByName.size(), buses);
        EXPECT_EQ(behavior.FindClassByTypeId(XmlSchemaAsset::RTTI_Type()), nullptr);
    }

    //! Which of the four types the asset manager has a handler for and how many types each handles, whether
    //! anyone answers for each type on the type-information bus, and how many answer there in all.
    std::string ServedTypes()
    {
        // The result is one line of text, so two states can be compared with a single equality
        // check and a mismatch shows which type differs.
        std::string text;
        for (const TypeRow& row : TypeTable())
        {
            // The manager is asked for only when it is ready, because this function is also called
            // while none exists. Each type then reads "none", just as it does with a manager that
            // has no handler for it.
            VQ::Data::AssetHandler* handler =
                VQ::Data::AssetManager::IsReady() ? VQ::Data::AssetManager::Instance().GetHandler(row.m_type) : nullptr;
            // A served type gives "xmlschema: 1 handled, informed; " and an unserved one gives
            // "xmlschema: none handled, uninformed; ".
            text += std::string(row.m_extension) + ": " + (handler ? std::to_string(handler->GetHandledTypeCount()) : std::string("none")) +
                " handled, " + (VQ::AssetTypeInfoBus::HasHandlers(row.m_type) ? "informed" : "uninformed") + "; ";
        }
        // The total shows what the yes or no per type hides: two handlers answering for one type
        // still read "informed", but raise this number.
        return text + std::to_string(VQ::AssetTypeInfoBus::GetTotalNumOfEventHandlers()) + " informing";
    }

    // Describes the component to the shared lifecycle matrix through five callbacks, which let it
    // create, start, stop and inspect a component and launch work on one.
    TEST_F(CustomAssetTypeComponentTest, ActivatingAndDeactivatingInEveryOrderServesEachTypeOnceOrNotAtAll)
    {
        // The product is not a schema: the load in flight fails, which still runs the handler on a job.
        const VQ::Data::AssetId product = AddProduct("broken.xmlschema", "not an object stream", XmlSchemaAsset::RTTI_Type());
        VqTest::LifecycleCalls<ExposedComponent> calls;
        calls.make = [] { return std::make_unique<ExposedComponent>(); };
        // Success is judged from outside the component, by whether the manager now has a handler
        // for one of the types. XmlSchemaAsset is the type chosen because the launched load uses
        // it too.
        calls.start = [](ExposedComponent& component)
        {
            component.Activate();
            return VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()) != nullptr;
        };
        calls.stop = [](ExposedComponent& component) { component.Deactivate(); };
        // The component itself is ignored, since the state lives in the manager and on the bus.
        // This allows the check after the matrix to ask for it with a component that was never
        // activated.
        calls.state = [](ExposedComponent&) { return ServedTypes(); };
        calls.launchWork = [product](ExposedComponent&)
        {
            // The returned asset is dropped at once, so the test keeps no reference to it while
            // the load runs. The product id is captured by value and does not depend on the
            // enclosing scope.
            VQ::Data::AssetManager::Instance().GetAsset(product, XmlSchemaAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(ServedTypes(), calls.state(*calls.make())) << "every component left the manager as it found it";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // An application that ends the asset manager for good before the component, or starts the component without
    // one: the component serves nothing, reports each type it could not register, and leaves no handler behind.
    TEST_F(CustomAssetTypeComponentTest, WithoutAnAssetManagerTheComponentLeavesNothingBehind)
    {
        // The baseline, taken before this test activates anything. It stays valid after the
        // manager is destroyed, because ServedTypes prints the same text for no manager as for one
        // without these handlers.
        const std::string nothingServed = [] { return ServedTypes(); }();
        for (const bool activeWhenItGoes : { true, false })
        {
            SCOPED_TRACE(activeWhenItGoes ? "the manager ended while active" : "the component started without a manager");
            // Each pass destroys the manager, so the second pass has to create one before it can
            // start.
            if (!VQ::Data::AssetManager::IsReady())
            {
                VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            }
            // Cleared on each pass, so that the exact list of asserts compared below holds only
            // what this pass caused.
            m_trace.Clear();
            auto component = std::make_unique<ExposedComponent>();
            if (activeWhenItGoes)
            {
                component->Activate();
            }
            VQ::Data::AssetManager::Instance().UnregisterCatalog(m_catalog);
            VQ::Data::AssetManager::Destroy();
            if (!activeWhenItGoes)
            {
                component->Activate();
                // Expects one assert per type, so four copies of the same text. A component that
                // gave up after the first refusal would report only one.
                EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(TypeTable().size(), "AssetManager isn't ready!"));
            }
            component->Deactivate();
            // The second call finds nothing left to withdraw and must change nothing.
            component->Deactivate();
            EXPECT_EQ(ServedTypes(), nothingServed);
            // Activated once more without a manager and then destroyed with no Deactivate, so
            // destruction alone has to clear up.
            component->Activate();
            component.reset();
            EXPECT_EQ(ServedTypes(), nothingServed);
            // The bus exists independently of the manager, so a handler that could not be
            // registered might still be connected there. The total must be zero.
            EXPECT_EQ(VQ::AssetTypeInfoBus::GetTotalNumOfEventHandlers(), 0u);
        }
    }

    // A handler held without a component, against the manager it is registered with: the manager destroyed
    // first, with or without a load of the handler's type in flight or an asset of it still held, and a load
    // that completes after its handler let go.
    TEST_F(CustomAssetTypeComponentTest, AHeldHandlerOutlivesOrPrecedesItsManagerInEveryOrder)
    {
        using Held = VQ::Data::HeldAssetHandler<GenericAssetHandler<XmlSchemaAsset>>;
        // Names which side ends first and what is alive at that moment: nothing else, a running
        // load, or an asset held by the test.
        enum class Order
        {
            ManagerFirst,
            ManagerFirstWhileLoading,
            ManagerFirstWhileAnAssetIsHeld,
            HandlerFirstWhileLoading,
            HandlerFirstWhileAnAssetIsHeld,
        };
        const struct
        {
            const char* m_row;
            Order m_order;
        } rows[] = {
            { "the manager destroyed first", Order::ManagerFirst },
            { "the manager destroyed while a load of the type is in flight", Order::ManagerFirstWhileLoading },
            { "the manager destroyed while an asset of the type is held", Order::ManagerFirstWhileAnAssetIsHeld },
            { "the handler let go while a load of its type is in flight", Order::HandlerFirstWhileLoading },
            { "the handler let go while an asset of its type is held", Order::HandlerFirstWhileAnAssetIsHeld },
        };
        const VQ::Data::AssetId product = AddProduct("held.xmlschema", "not an object stream", XmlSchemaAsset::RTTI_Type());
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            // The trace gathers asserts over all rows, so the present count marks where the
            // reports of this row begin.
            const std::size_t asserts = m_trace.Asserts().size();
            // Repeated for each row, because an earlier row may have replaced the manager.
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, XmlSchemaAsset::RTTI_Type());
            auto held = std::make_unique<Held>();
            held->Emplace("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context).Register();
            ASSERT_EQ(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()), held->Find());
            VQ::Data::Asset<VQ::Data::AssetData> asset;
            if (row.m_order == Order::ManagerFirstWhileLoading || row.m_order == Order::HandlerFirstWhileLoading)
            {
                asset = VQ::Data::AssetManager::Instance().GetAsset(product, XmlSchemaAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            }
            else if (row.m_order != Order::ManagerFirst)
            {
                // A random id gives each row an asset of its own, so nothing left under an earlier
                // id can be picked up.
                asset = VQ::Data::AssetManager::Instance().CreateAsset(
                    VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), XmlSchemaAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
                ASSERT_TRUE(asset);
            }
            const bool managerFirst = row.m_order == Order::ManagerFirst || row.m_order == Order::ManagerFirstWhileLoading ||
                row.m_order == Order::ManagerFirstWhileAnAssetIsHeld;
            if (managerFirst)
            {
                // The handler is still registered and, depending on the row, a load is running or
                // an asset is held. This manager is gone before anything else is let go.
                ReplaceAssetManager();
                EXPECT_EQ(held->Find(), nullptr) << "the manager deleted the handler, and the holder forgot it";
                EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(XmlSchemaAsset::RTTI_Type()));
                // Let go only after the manager that made it has ended. In the rows with an asset
                // this leads to the single report counted below.
                asset = {};
                // The next use makes a new handler, which the new manager serves.
                held->Emplace("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context).Register();
                EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()), held->Find());
                // Destroys the holder without a Reset before it, so its destructor has to withdraw
                // the second handler.
                held.reset();
            }
            else
            {
                // The handler goes first, and only then are the queued events dispatched, so the
                // end of a running load is delivered with no handler registered. The asset
                // follows, and the holder is destroyed last, when it is already empty.
                held->Reset();
                VQ::Data::AssetManager::Instance().DispatchEvents();
                asset = {};
                held.reset();
            }
            // Delivers what is still queued before the final checks, so that it counts for this
            // row and not for the next.
            VQ::Data::AssetManager::Instance().DispatchEvents();
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()), nullptr);
            EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(XmlSchemaAsset::RTTI_Type()));
            // An asset let go after its handler, or after the manager that made it, is the caller's slip, which
            // the manager reports as it deletes the data; nothing else is reported.
            std::vector<std::string> reported = m_trace.Asserts();
            // Drops the reports of earlier rows. With 2 asserts noted at the start and 3 recorded
            // now, the first 2 are erased and one remains for this row.
            reported.erase(reported.begin(), reported.begin() + static_cast<std::ptrdiff_t>(asserts));
            // The plain ManagerFirst row never obtains an asset and expects no report. The other
            // four rows let an asset go too late and expect one each.
            EXPECT_EQ(reported.size(), row.m_order == Order::ManagerFirst ? 0u : 1u);
            for (const std::string& report : reported)
            {
                // rfind with position 0 tests for a prefix only, so the text after it may differ.
                EXPECT_EQ(report.rfind("No handler was registered for asset of type", 0), 0u) << report;
            }
        }
    }

    //! A handler whose load waits to be let go; the waits and the count it keeps belong to the test, so that a
    //! handler taken apart too early touches nothing freed.
    class WaitingHandler : public GenericAssetHandler<XmlSchemaAsset>
    {
    public:
        using GenericAssetHandler::GenericAssetHandler;

        // Announces that the load has arrived, then blocks until the test releases it, and only
        // then lets the base class do the loading. A promise can be fulfilled only once and throws
        // the second time, so each promise serves a single load.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& filter) override
        {
            m_entered->set_value();
            m_release->wait();
            return GenericAssetHandler::LoadAssetData(asset, std::move(stream), filter);
        }
        void InitAsset(const VQ::Data::Asset<VQ::Data::AssetData>& asset, bool loadStageSucceeded, bool isReload) override
        {
            // Counted before the base class is called. If the object had already been reduced to
            // its base, the virtual call would go straight to GenericAssetHandler and the count
            // would stay 0.
            ++*m_inits;
            GenericAssetHandler::InitAsset(asset, loadStageSucceeded, isReload);
        }

        // The three pointers are null until the test sets them and are used without a check, so
        // they must be in place before a load can reach the handler. The handler does not own what
        // they point to.
        std::promise<void>* m_entered = nullptr;
        std::shared_future<void>* m_release = nullptr;
        std::atomic<int>* m_inits = nullptr;
    };

    // The holder lets its handler go while a load is inside it: the load ends with the handler whole, its own
    // functions to the last, and only then is the handler taken apart.
    TEST_F(CustomAssetTypeComponentTest, AHeldHandlerLetGoDuringALoadFinishesTheLoadWhole)
    {
        VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, XmlSchemaAsset::RTTI_Type());
        const VQ::Data::AssetId product = AddProduct("waiting.xmlschema", "not an object stream", XmlSchemaAsset::RTTI_Type());
        // The promises, the future and the counter are declared before the holder. Locals are
        // destroyed in reverse order, so they outlive the handler that points to them.
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> inits{ 0 };
        VQ::Data::HeldAssetHandler<WaitingHandler> held;
        WaitingHandler& handler = held.Emplace("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context);
        handler.m_entered = &entered;
        handler.m_release = &released;
        handler.m_inits = &inits;
        // Registered last: from here on the manager can call the handler from a job, which needs
        // the three pointers set above.
        handler.Register();
        VQ::Data::Asset<VQ::Data::AssetData> asset =
            VQ::Data::AssetManager::Instance().GetAsset(product, XmlSchemaAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        // Goes on only when the load is inside the handler. Without this wait, Reset could run
        // before the load begins and the test would no longer cover the overlap.
        ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // Let go a while after the holder has begun to end the handler, so the load finishes during that end.
        std::thread releaser(
            [&release]
            {
                // During this pause the load is still blocked in LoadAssetData while the main
                // thread is in Reset. A holder that did not wait would take the handler apart now.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                release.set_value();
            });
        // Has to wait for the load, and the load waits for the release. That is why the release
        // comes from another thread: this one could not give it while blocked here.
        held.Reset();
        // Joined before the checks, since destroying a std::thread that is still joinable
        // terminates the program.
        releaser.join();
        EXPECT_EQ(inits.load(), 1) << "the load's end reached the handler's own InitAsset";
        EXPECT_EQ(held.Find(), nullptr);
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()), nullptr);
        asset = {};
        VQ::Data::AssetManager::Instance().DispatchEvents();
    }

    // Started twice, the holder keeps only the second handler; let go twice, the second time finds nothing.
    TEST_F(CustomAssetTypeComponentTest, AHeldHandlerEmplacedAgainOrResetTwiceKeepsOneHandlerOrNone)
    {
        VQ::Data::HeldAssetHandler<GenericAssetHandler<XmlSchemaAsset>> held;
        held.Emplace("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context).Register();
        // Kept as an address to compare with. The next Emplace replaces the handler it points to,
        // so it is not dereferenced after that.
        const auto* first = held.Find();
        held.Emplace("XML Schema", "XmlSchema", "xmlschema", VQ::Uuid(), &m_context).Register();
        ASSERT_NE(held.Find(), nullptr);
        EXPECT_NE(held.Find(), first);
        // Holder and manager must agree on the second handler, which also shows that the first no
        // longer occupies the type.
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()), held.Find());
        held.Reset();
        held.Reset();
        EXPECT_EQ(held.Find(), nullptr);
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(XmlSchemaAsset::RTTI_Type()), nullptr);
        EXPECT_FALSE(VQ::AssetTypeInfoBus::HasHandlers(XmlSchemaAsset::RTTI_Type()));
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }
} // namespace

namespace
{
    using namespace VqFramework;

    // Activated again while assets of its types are held, the component replaces the handlers that made
    // them: each asset must still be destroyed, once, when its last holder lets go.
    TEST_F(CustomAssetTypeComponentTest, ActivatingAgainWhileAssetsAreHeldDestroysEachAssetOnceItIsLetGo)
    {
        ExposedComponent component;
        component.Activate();
        // Holds one asset of each type, so that every handler has an asset outstanding when it is
        // replaced.
        std::vector<VQ::Data::Asset<VQ::Data::AssetData>> held;
        for (const TypeRow& row : TypeTable())
        {
            // The ids are derived from the extension, so the lookup after the release can rebuild
            // the same ids without storing them.
            held.push_back(VQ::Data::AssetManager::Instance().CreateAsset(
                VQ::Data::AssetId(VQ::Uuid::CreateName(row.m_extension), 0), row.m_type, VQ::Data::AssetLoadBehavior::Default));
            ASSERT_NE(held.back().Get(), nullptr) << row.m_extension;
        }
        component.Activate();
        // Cleared after the second activation, so the final check covers only the release of the
        // assets and the deactivation.
        m_trace.Clear();
        // Drops the last references the test holds. The events are dispatched next, so that queued
        // work from the release is done before the lookup.
        held.clear();
        VQ::Data::AssetManager::Instance().DispatchEvents();
        for (const TypeRow& row : TypeTable())
        {
            // An asset that can still be found would mean it was not destroyed when its last
            // holder let it go.
            EXPECT_FALSE(VQ::Data::AssetManager::Instance().FindAsset(
                VQ::Data::AssetId(VQ::Uuid::CreateName(row.m_extension), 0), VQ::Data::AssetLoadBehavior::Default))
                << row.m_extension;
        }
        component.Deactivate();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
