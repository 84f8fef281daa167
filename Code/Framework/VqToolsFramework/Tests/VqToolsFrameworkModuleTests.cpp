/*
 * Checks the tools framework's module: which component descriptors it lists, what they answer, and
 * how long they stay registered. A test constructs a module, which registers its descriptors, and
 * then compares the module's own list with what the global lookup or the editor descriptor bus
 * finds by type id. That registration is state shared by the whole process, so a test that creates
 * a descriptor by hand must release it before it ends. The later tests vary who holds a descriptor
 * and who lets go first: two modules, a test, or an application. The last test needs no module and
 * drives single components through activation and deactivation while counting handlers on their
 * buses.
 */
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Metadata/UuidUtils.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponent.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/ToolsComponents/SelectionComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/VqToolsFrameworkModule.h>
#include <VqToolsFramework/AssetBundle/AssetBundleCommandsBus.h>
#include <VqToolsFramework/AssetBundle/AssetBundleComponent.h>
#include <VqToolsFramework/Component/EditorComponentAPIBus.h>
#include <VqToolsFramework/Component/EditorComponentAPIComponent.h>
#include <VqToolsFramework/Component/EditorLevelComponentAPIBus.h>
#include <VqToolsFramework/Component/EditorLevelComponentAPIComponent.h>
#include <VqToolsFramework/Entity/EditorEntityActionComponent.h>
#include <VqToolsFramework/Entity/EditorEntityFixupComponent.h>
#include <VqToolsFramework/Entity/EditorEntitySearchBus.h>
#include <VqToolsFramework/Entity/EditorEntitySearchComponent.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Entity/EntityUtilityBus.h>
#include <VqToolsFramework/Entity/EntityUtilityComponent.h>
#include <VqToolsFramework/Script/LuaEditorSystemComponent.h>
#include <VqToolsFramework/Script/LuaSymbolsReporterBus.h>
#include <VqToolsFramework/Script/LuaSymbolsReporterSystemComponent.h>
#include <VqToolsFramework/Slice/SliceDependencyBrowserBus.h>
#include <VqToolsFramework/Slice/SliceDependencyBrowserComponent.h>
#include <VqToolsFramework/Slice/SliceRequestBus.h>
#include <VqToolsFramework/Slice/SliceRequestComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorSelectionAccentSystemComponent.h>
#include <VqToolsFramework/ToolsComponents/ToolsAssetCatalogComponent.h>
#include <Support/LifecycleMatrix.h>
#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Slice/SliceBus.h>
#include <Common/RecordingTrace.h>
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::VqToolsFrameworkModule;
    using VqToolsFramework::Components::EditorComponentDescriptor;
    using VqToolsFramework::Components::TransformComponent;

    // The module's classes in their fixed order; the commented names are not built yet.
    const std::vector<std::string> kModuleOrder = {
        "ActionManagerSystemComponent",
        "TransformComponent",
        "EditorNonUniformScaleComponent",
        "SelectionComponent",
        "GenericComponentWrapper",
        "PropertyManagerComponent",
        "ScriptEditorComponent",
        "EditorSelectionAccentSystemComponent",
        "EditorEntityContextComponent",
        "EditorEntityFixupComponent",
        "EntityUtilityComponent",
        "ContainerEntitySystemComponent",
        "ReadOnlyEntitySystemComponent",
        "FocusModeSystemComponent",
        "SliceMetadataEntityContextComponent",
        "SliceRequestComponent",
        "PrefabSystemComponent",
        "EditorPrefabComponent",
        "ProceduralPrefabSystemComponent",
        "ViewBookmarkSystemComponent",
        "LocalViewBookmarkComponent",
        "EditorEntityActionComponent",
        "EditorEntityIconComponent",
        "EditorInspectorComponent",
        "EditorLockComponent",
        "EditorPendingCompositionComponent",
        "EditorVisibilityComponent",
        "EditorDisabledCompositionComponent",
        "EditorOnlyEntityComponent",
        "EditorEntitySortComponent",
        "EditorEntityModelComponent",
        "AssetSystemComponent",
        "PerforceComponent",
        "ArchiveComponent",
        "AssetBundleComponent",
        "SliceDependencyBrowserComponent",
        "ThumbnailerComponent",
        "ThumbnailerNullComponent",
        "AssetBrowserComponent",
        "EditorInteractionSystemComponent",
        "EditorComponentAPIComponent",
        "EditorLevelComponentAPIComponent",
        "PropertyTreeEditorComponent",
        "EditorEntitySearchComponent",
        "EditorIntersectorComponent",
        "VqToolsFrameworkConfigurationSystemComponent",
        "EditorEntityUiSystemComponent",
        "LuaSymbolsReporterSystemComponent",
        "LuaEditorSystemComponent",
        "GlobalPaintBrushSettingsSystemComponent",
        "MetadataManager",
        "UuidUtilComponent",
    };

    // Turns a null descriptor, or one without a name, into the text "<null>". Building a
    // std::string from a null pointer is undefined, and a module's list can hold a null entry
    // after a type id clash, so the loops below can print and compare entries without testing them
    // first.
    std::string NameOf(const VQ::ComponentDescriptor* descriptor)
    {
        return descriptor && descriptor->GetName() ? descriptor->GetName() : "<null>";
    }

    // Returns the first entry with this name, or null when there is none. Looking up by name keeps
    // the callers independent of an entry's position; null entries read as "<null>" and so do not
    // match a class name.
    const VQ::ComponentDescriptor* EntryNamed(const VqToolsFrameworkModule& module, const std::string& name)
    {
        for (const VQ::ComponentDescriptor* descriptor : module.GetComponentDescriptors())
        {
            if (NameOf(descriptor) == name)
            {
                return descriptor;
            }
        }
        return nullptr;
    }

    TEST(VqToolsFrameworkModuleTest, ListsTheFrameworkComponentsInTheirFixedOrder)
    {
        VqToolsFrameworkModule module;
        std::vector<std::string> names;
        for (const VQ::ComponentDescriptor* descriptor : module.GetComponentDescriptors())
        {
            names.push_back(NameOf(descriptor));
        }
        // Comparing whole vectors pins length, names and order at once: a missing, extra, swapped
        // or null entry fails here. A component added to the module therefore needs its name at
        // the same place in kModuleOrder.
        EXPECT_EQ(names, kModuleOrder);

        // The module must be recognised both as its own type and as the base, because an
        // application receives its modules as VQ::Module pointers. The type id and name are pinned
        // as literals, so changing either in the module fails here.
        EXPECT_TRUE(module.RTTI_IsTypeOf(VqToolsFrameworkModule::RTTI_Type()));
        EXPECT_TRUE(module.RTTI_IsTypeOf(VQ::Module::RTTI_Type()));
        EXPECT_EQ(VqToolsFrameworkModule::RTTI_Type(), VQ::Uuid::CreateString("{FC9FEAC4-ADF5-426B-B26D-96A3413F3AF2}"));
        EXPECT_STREQ(VqToolsFrameworkModule::RTTI_TypeName(), "VqToolsFrameworkModule");
        EXPECT_TRUE(module.GetRequiredSystemComponents().empty());
    }

    TEST(VqToolsFrameworkModuleTest, GivesEditorDescriptorsOnlyToTheEditorClasses)
    {
        // GenericComponentWrapper is left out on purpose: it has a descriptor type of its own, and
        // the loop below also checks that this one is not an editor descriptor.
        const std::vector<std::string> editorClasses = {
            "TransformComponent", "EditorNonUniformScaleComponent", "ScriptEditorComponent", "EditorOnlyEntityComponent",
            "LocalViewBookmarkComponent"
        };
        VqToolsFrameworkModule module;
        for (const VQ::ComponentDescriptor* descriptor : module.GetComponentDescriptors())
        {
            // Stops the test here on a null entry, since GetUuid is called on the descriptor
            // further down.
            ASSERT_NE(descriptor, nullptr);
            const bool editor = std::find(editorClasses.begin(), editorClasses.end(), NameOf(descriptor)) != editorClasses.end();
            // Comparing the cast with the expected flag checks both directions. For
            // TransformComponent both sides must be true, for SelectionComponent both must be
            // false, so an editor class with a plain descriptor fails just as a plain class with
            // an editor descriptor does.
            EXPECT_EQ(dynamic_cast<const EditorComponentDescriptor*>(descriptor) != nullptr, editor) << NameOf(descriptor);
            EXPECT_EQ(dynamic_cast<const VqToolsFramework::Components::GenericComponentWrapperDescriptor*>(descriptor) != nullptr,
                NameOf(descriptor) == "GenericComponentWrapper")
                << NameOf(descriptor);
            // The pointer in the module's list must be the very one that the global lookup
            // returns, not merely another descriptor with the same type id.
            EXPECT_EQ(VQ::FindComponentDescriptor(descriptor->GetUuid()), descriptor) << "connected at its type id: " << NameOf(descriptor);
        }

        // Only the editor descriptor answers GetEditorComponentDescriptor.
        TransformComponent transform;
        // Both components are asked while the module above is still in scope, because the editor
        // half is reached through the descriptors it keeps registered.
        VqToolsFramework::Components::SelectionComponent selection;
        EXPECT_NE(VqToolsFramework::GetEditorComponentDescriptor(&transform), nullptr);
        EXPECT_EQ(VqToolsFramework::GetEditorComponentDescriptor(&selection), nullptr);
    }

    TEST(VqToolsFrameworkModuleTest, DescriptorsCarryTheClassesTypeIdsAndServiceLists)
    {
        // The three flags say whether a service list has entries, not which ones. Required
        // services have no flag, because the loop expects that list to be empty for each row.
        struct Case
        {
            const char* name;
            const char* typeId;
            bool provided, dependent, incompatible;
        };
        // The rows are chosen to cover different mixes of the flags: SelectionComponent has no
        // services at all, while EditorNonUniformScaleComponent has all three kinds and is the one
        // row with dependent services.
        const Case cases[] = {
            { "ActionManagerSystemComponent", "{47925132-7373-42EE-9131-F405EE4B0F1A}", true, false, false },
            { "TransformComponent", "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}", true, false, true },
            { "EditorNonUniformScaleComponent", "{2933FB4F-B3DA-4CD1-8106-F37300730777}", true, true, true },
            { "SelectionComponent", "{A7CBE7BC-9B4A-47DC-962F-1BFAE85DBF3A}", false, false, false },
            { "PropertyManagerComponent", "{0BBDF87F-DDA8-460D-9861-93260BC5C5A9}", true, false, true },
            { "ScriptEditorComponent", "{B5FC8679-FA2A-4C7C-AC42-DCC279EA613A}", false, false, false },
            { "EditorOnlyEntityComponent", "{22A16F1D-6D49-422D-AAE9-91AE45B5D3E7}", true, false, true },
        };
        VqToolsFrameworkModule module;
        for (const Case& c : cases)
        {
            const VQ::ComponentDescriptor* descriptor = EntryNamed(module, c.name);
            ASSERT_NE(descriptor, nullptr) << c.name;
            EXPECT_EQ(descriptor->GetUuid(), VQ::Uuid::CreateString(c.typeId)) << c.name;
            // Declared inside the loop so that each case starts with empty arrays; entries left
            // from an earlier row would make the emptiness checks below meaningless.
            VQ::ComponentDescriptor::DependencyArrayType provided, dependent, required, incompatible;
            descriptor->GetProvidedServices(provided, nullptr);
            descriptor->GetDependentServices(dependent, nullptr);
            descriptor->GetRequiredServices(required, nullptr);
            descriptor->GetIncompatibleServices(incompatible, nullptr);
            EXPECT_EQ(!provided.empty(), c.provided) << c.name;
            EXPECT_EQ(!dependent.empty(), c.dependent) << c.name;
            EXPECT_TRUE(required.empty()) << c.name;
            EXPECT_EQ(!incompatible.empty(), c.incompatible) << c.name;
        }

        // Here the content is checked too: both lists must hold exactly one entry, and it must be
        // the same service. Providing a service while being incompatible with it is how a
        // component class keeps a second copy of itself off an entity. The lookups need no null
        // check, since the loop above has already asserted that this name is found.
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible;
        EntryNamed(module, "PropertyManagerComponent")->GetProvidedServices(provided, nullptr);
        EntryNamed(module, "PropertyManagerComponent")->GetIncompatibleServices(incompatible, nullptr);
        EXPECT_EQ(provided, VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x63A3D7AD) });
        EXPECT_EQ(incompatible, VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x63A3D7AD) });
    }

    TEST(VqToolsFrameworkModuleTest, TransformDescriptorMatchesAndPastesOnlyTransforms)
    {
        VqTest::RecordingTrace trace;
        VqToolsFrameworkModule module;
        // The lookup gives the base descriptor type, so the cast is needed to reach the matching
        // and pasting calls. It works only while the module above keeps both descriptors
        // registered.
        auto* transformDescriptor = dynamic_cast<EditorComponentDescriptor*>(VQ::FindComponentDescriptor(TransformComponent::RTTI_Type()));
        auto* editorOnlyDescriptor = dynamic_cast<EditorComponentDescriptor*>(
            VQ::FindComponentDescriptor(VqToolsFramework::Components::EditorOnlyEntityComponent::RTTI_Type()));
        ASSERT_NE(transformDescriptor, nullptr);
        ASSERT_NE(editorOnlyDescriptor, nullptr);

        TransformComponent first, other;
        VqToolsFramework::Components::EditorOnlyEntityComponent editorOnly;
        // The first component decides whether the descriptor is the right one. With a transform
        // first, a null or a component of another class as second argument is an ordinary "no
        // match" and raises no assertion, which the empty assertion list below confirms.
        EXPECT_TRUE(transformDescriptor->DoComponentsMatch(&first, &other));
        EXPECT_FALSE(transformDescriptor->DoComponentsMatch(&first, nullptr));
        EXPECT_FALSE(transformDescriptor->DoComponentsMatch(&first, &editorOnly));
        EXPECT_TRUE(editorOnlyDescriptor->DoComponentsMatch(&editorOnly, &editorOnly)) << "any two of a class without a comparison match";
        EXPECT_TRUE(trace.Asserts().empty());
        // Must come after the check for an empty assertion list, because a first component of the
        // wrong class does raise one. The result is still true, so a caller cannot detect the
        // misuse from the return value.
        EXPECT_TRUE(transformDescriptor->DoComponentsMatch(&editorOnly, &other)) << "answered by the other component";
        EXPECT_TRUE(trace.Saw("Used the wrong descriptor to check if components match"));

        EXPECT_TRUE(transformDescriptor->CanPasteOver());
        EXPECT_FALSE(editorOnlyDescriptor->CanPasteOver());
        // The arguments are source, then destination. The single assertion counted next is the one
        // left over from the mismatched comparison above, so a count of 1 means that this paste
        // added none. Swapping the two components in the following call makes the source the wrong
        // class, and that is reported.
        transformDescriptor->PasteOverComponent(&first, &editorOnly);
        EXPECT_EQ(trace.Asserts().size(), 1u) << "a destination of another class is no misuse";
        transformDescriptor->PasteOverComponent(&editorOnly, &first);
        EXPECT_TRUE(trace.Saw("Used the wrong descriptor to attempt a paste over operation"));
    }

    TEST(VqToolsFrameworkModuleTest, TheEditorHalfIsReachedByTypeIdOnlyWhileItsDescriptorLives)
    {
        // The inspector asks the editor half by type id: it answers while a module holds the descriptor, also for
        // a paste of a component over itself and for missing components, and nobody answers once the module went.
        using VqToolsFramework::Components::EditorComponentDescriptorBus;
        using VqToolsFramework::Components::EditorComponentDescriptor;
        // Lives outside the loop, so its checks add up over both rounds: an assertion raised late
        // in the first round still fails the second round or the final check.
        VqTest::RecordingTrace trace;
        TransformComponent first, other;
        // A translation that differs from the identity, so that a paste which did nothing can be
        // told apart from one which copied the transform.
        const VQ::Transform placed = VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f));
        first.SetWorldTM(placed);
        // The second round proves that a new module can register the descriptors again after the
        // first module has taken them away.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            auto module = std::make_unique<VqToolsFrameworkModule>();
            // A bus call that reaches no handler leaves the result variable as it was. Starting
            // from false means that a true below can only have come from the descriptor.
            bool canPaste = false;
            EditorComponentDescriptorBus::EventResult(canPaste, TransformComponent::RTTI_Type(), &EditorComponentDescriptor::CanPasteOver);
            EXPECT_TRUE(canPaste);
            EditorComponentDescriptorBus::Event(TransformComponent::RTTI_Type(), &EditorComponentDescriptor::PasteOverComponent, &first, &first);
            EXPECT_TRUE(first.GetWorldTM().IsClose(placed)) << "pasted over itself";
            EditorComponentDescriptorBus::Event(TransformComponent::RTTI_Type(), &EditorComponentDescriptor::PasteOverComponent, &first, nullptr);
            EXPECT_TRUE(trace.Asserts().empty()) << "no destination is no misuse";
            EditorComponentDescriptorBus::Event(TransformComponent::RTTI_Type(), &EditorComponentDescriptor::PasteOverComponent, &first, &other);
            EXPECT_TRUE(other.GetWorldTM().IsClose(placed));
            // Undoes the paste for the next round. Without this, the second round would find the
            // placed transform already in the destination, and its check would pass even if
            // nothing had been pasted.
            other.SetWorldTM(VQ::Transform::CreateIdentity());
            // Destroys the module and with it the last hold on the descriptor; everything below
            // asks the same address again and expects silence.
            module.reset();

            // Must be cleared again: it still holds true from the first question, and an
            // unanswered call would leave that value in place and look like an answer.
            canPaste = false;
            bool matched = false;
            EditorComponentDescriptorBus::EventResult(canPaste, TransformComponent::RTTI_Type(), &EditorComponentDescriptor::CanPasteOver);
            EditorComponentDescriptorBus::EventResult(matched, TransformComponent::RTTI_Type(), &EditorComponentDescriptor::DoComponentsMatch, &first, &other);
            EXPECT_FALSE(canPaste) << "answered after the module went";
            EXPECT_FALSE(matched) << "answered after the module went";
            EXPECT_FALSE(EditorComponentDescriptorBus::HasHandlers(TransformComponent::RTTI_Type()));
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(VqToolsFrameworkModuleTest, ReusesADescriptorRegisteredBeforeAndLeavesItToItsCreator)
    {
        // Created before the module, so that the module finds this type id already taken by the
        // same class and has to share the existing descriptor. The test holds it until it calls
        // ReleaseDescriptor.
        VQ::ComponentDescriptor* own = TransformComponent::CreateDescriptor();
        {
            VqToolsFrameworkModule module;
            // Guards the index on the next line, where entry 1 is TransformComponent's place in
            // kModuleOrder.
            ASSERT_GE(module.GetComponentDescriptors().size(), 2u);
            EXPECT_EQ(module.GetComponentDescriptors()[1], own);
        }
        EXPECT_EQ(VQ::FindComponentDescriptor(TransformComponent::RTTI_Type()), own) << "the module released only its own";
        // The counterpart to the check above: nobody but the module held this descriptor, so its
        // absence shows that the module did release what it had created.
        EXPECT_EQ(VQ::FindComponentDescriptor(VqToolsFramework::UuidUtilComponent::RTTI_Type()), nullptr);
        // Gives up the last hold. The pointer must not be used after this, which is why the next
        // check asks by type id and compares with null.
        own->ReleaseDescriptor();
        EXPECT_EQ(VQ::FindComponentDescriptor(TransformComponent::RTTI_Type()), nullptr) << "gone with its last holder";
    }

    //! Two modules share every descriptor; it lives until the later of them goes, whichever that is.
    TEST(VqToolsFrameworkModuleTest, DescriptorsSharedByTwoModulesGoWithTheLaterOfThem)
    {
        for (bool firstGoesFirst : { true, false })
        {
            auto first = std::make_unique<VqToolsFrameworkModule>();
            auto second = std::make_unique<VqToolsFrameworkModule>();
            EXPECT_EQ(first->GetComponentDescriptors(), second->GetComponentDescriptors());
            // These are references to the two owners, not new owners, so resetting one destroys
            // the module that first or second holds. In the round with false, earlier is second
            // and later is first.
            std::unique_ptr<VqToolsFrameworkModule>& earlier = firstGoesFirst ? first : second;
            std::unique_ptr<VqToolsFrameworkModule>& later = firstGoesFirst ? second : first;
            earlier.reset();
            for (const VQ::ComponentDescriptor* descriptor : later->GetComponentDescriptors())
            {
                EXPECT_EQ(VQ::FindComponentDescriptor(descriptor->GetUuid()), descriptor) << NameOf(descriptor);
            }
            later.reset();
            // The list went with the module, so the check uses type ids instead of entries. The
            // two samples are the second and the last class in the module's order.
            for (const VQ::Uuid& type : { TransformComponent::RTTI_Type(), VqToolsFramework::UuidUtilComponent::RTTI_Type() })
            {
                EXPECT_EQ(VQ::FindComponentDescriptor(type), nullptr) << (firstGoesFirst ? "first module went first" : "second module went first");
            }
        }
    }

    //! Claims UuidUtilComponent's type id under another name.
    class Impostor : public VQ::Component
    {
    public:
        // The macro supplies the CreateDescriptor and RTTI_Type used in the next test. The id has
        // to stay equal to that of UuidUtilComponent, or there is no clash to test.
        VQ_COMPONENT(Impostor, "{357CAA8E-CDDB-4094-8C2A-669D3D33E308}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
    };

    TEST(VqToolsFrameworkModuleTest, ATypeIdClashLeavesANullEntryThatRegistrationAndReleaseSkip)
    {
        VqTest::RecordingTrace trace;
        // The order matters: whoever registers first keeps the type id. Created before the module,
        // the impostor wins, and the module's own UuidUtilComponent is the one refused.
        VQ::ComponentDescriptor* impostor = Impostor::CreateDescriptor();
        {
            VqToolsFrameworkModule module;
            // A refused descriptor keeps its slot as null instead of shortening the list, so the
            // other entries stay at their positions. UuidUtilComponent is last in the order, hence
            // the check on the last entry.
            ASSERT_EQ(module.GetComponentDescriptors().size(), kModuleOrder.size());
            EXPECT_EQ(module.GetComponentDescriptors().back(), nullptr);
            // An assertion rather than an expectation, because the next check reads the first
            // error. In that text, component A is the class registered earlier and component B the
            // newcomer.
            ASSERT_EQ(trace.Errors().size(), 1u);
            EXPECT_EQ(trace.Errors()[0],
                "Component: Two different components have the same UUID ({357CAA8E-CDDB-4094-8C2A-669D3D33E308}), which is not allowed.\n"
                "Change the UUID on one of them.\nComponent A: Impostor\nComponent B: UuidUtilComponent");
            // Walks the list with its null entry, which must be passed over. The count that
            // follows covers the whole trace, so constructing and registering together may give
            // one warning and no more.
            module.RegisterComponentDescriptors();
            EXPECT_EQ(trace.Warnings().size(), 1u);
        }
        EXPECT_EQ(VQ::FindComponentDescriptor(Impostor::RTTI_Type()), impostor);
        // The impostor would otherwise stay registered for the rest of the process and clash with
        // each module that a later test constructs.
        impostor->ReleaseDescriptor();
    }

    TEST(VqToolsFrameworkModuleTest, AnApplicationLoadingTheModuleReflectsItsComponentsAndReleasesThemWithIt)
    {
        VqTest::RecordingTrace trace;
        VQ::ComponentApplication application;
        VQ::ComponentApplication::StartupParameters parameters;
        // Settings registry and dynamic modules are switched off, so the callback below is what
        // brings in the module under test.
        parameters.m_withSettingsRegistry = false;
        parameters.m_withDynamicModules = false;
        // The application takes over the module allocated here; the test keeps no pointer to it
        // and does not delete it. That is what ties the descriptors' end to Destroy.
        parameters.m_onCreateStaticModules = [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new VqToolsFrameworkModule()); };
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), parameters), nullptr);

        std::vector<VQ::Uuid> typeIds;
        // The second, first and last classes in the module's order. They are kept as plain ids,
        // which stay usable after the descriptors are gone.
        for (const char* typeId : { "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}", "{47925132-7373-42EE-9131-F405EE4B0F1A}",
                 "{357CAA8E-CDDB-4094-8C2A-669D3D33E308}" })
        {
            typeIds.push_back(VQ::Uuid::CreateString(typeId));
        }
        // Belongs to the application, so it is used only before Destroy.
        VQ::SerializeContext* serialize = application.GetSerializeContext();
        ASSERT_NE(serialize, nullptr);
        for (const VQ::Uuid& typeId : typeIds)
        {
            EXPECT_NE(VQ::FindComponentDescriptor(typeId), nullptr) << typeId.ToString();
            EXPECT_NE(serialize->FindClassData(typeId), nullptr) << "reflected on registration: " << typeId.ToString();
        }
        // The streamed part is evaluated only when the expectation fails, and then there is at
        // least one error to read; with an empty list the index is never reached.
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors()[0];

        application.Destroy();
        for (const VQ::Uuid& typeId : typeIds)
        {
            EXPECT_EQ(VQ::FindComponentDescriptor(typeId), nullptr) << "released with the module: " << typeId.ToString();
        }
    }

    // A host that holds the module itself may let the application go first: the module's descriptors must still be
    // released exactly once, whichever of the two goes first.
    TEST(VqToolsFrameworkModuleTest, AModuleAHostHoldsOutlivesTheApplicationItRegisteredWith)
    {
        VqTest::RecordingTrace trace;
        // Constructed before the application and owned by the test. The startup parameters below
        // name no static module, so the application does not get a second one.
        auto module = std::make_unique<VqToolsFrameworkModule>();
        {
            VQ::ComponentApplication application;
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            parameters.m_withDynamicModules = false;
            ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), parameters), nullptr);
            // Done by hand, since this application does not know the module; a loaded module was
            // registered for the test above by the application itself.
            module->RegisterComponentDescriptors();
            EXPECT_NE(VQ::FindComponentDescriptor(TransformComponent::RTTI_Type()), nullptr);
            application.Destroy();
        }
        // The second half of the shutdown: the application is already destroyed, so the module
        // must release its descriptors without relying on it.
        module.reset();
        EXPECT_EQ(VQ::FindComponentDescriptor(TransformComponent::RTTI_Type()), nullptr);
    }

    //! The matrix over a component whose activation is the connection of its buses: one handler on each while
    //! it is active, none once it is not, and none left by one destroyed while active.
    template<class Component, class... Buses>
    void RunBusComponentMatrix()
    {
        VqTest::LifecycleCalls<Component> calls;
        calls.make = [] { return std::make_unique<Component>(); };
        // Reports whether activation worked: each listed bus must have exactly one handler. The
        // counts are for the whole bus, so a handler left over from an earlier component makes the
        // count 2 and fails just as a missing connection does.
        calls.start = [](Component& component)
        {
            component.Activate();
            return ((Buses::GetTotalNumOfEventHandlers() == 1) && ...);
        };
        calls.stop = [](Component& component) { component.Deactivate(); };
        // Ignores the component and describes the buses instead, one count after another. With a
        // single bus the text is "1 " while connected and "0 " while not, so two states can be
        // compared as strings.
        calls.state = [](Component&)
        {
            std::string state;
            ((state += std::to_string(Buses::GetTotalNumOfEventHandlers()) + " "), ...);
            return state;
        };
        VqTest::RunLifecycleMatrix(calls);
        // Runs after the matrix has finished with its components, so any handler still counted was
        // left behind by one of them.
        EXPECT_TRUE(((Buses::GetTotalNumOfEventHandlers() == 0) && ...)) << "a component destroyed while active left a bus connected";
    }

    TEST(VqToolsFrameworkModuleTest, BusComponentsActivateAndDeactivateInEveryOrder)
    {
        using namespace VqToolsFramework;
        VqTest::RecordingTrace trace; // a component that misses the application says so, and connects all the same
        // Each template instance is a separate function without arguments, so components of
        // unrelated types fit in one table of plain function pointers. A further component needs
        // one row with its class and the buses it connects to. The rows are not limited to the
        // module's list: ToolsAssetCatalogComponent is not in kModuleOrder.
        const struct
        {
            const char* name;
            void (*run)();
        } cases[] = {
            { "AssetBundleComponent", &RunBusComponentMatrix<AssetBundleComponent, AssetBundleCommandsBus> },
            { "EditorComponentAPIComponent", &RunBusComponentMatrix<Components::EditorComponentAPIComponent, EditorComponentAPIBus> },
            { "EditorLevelComponentAPIComponent",
                &RunBusComponentMatrix<Components::EditorLevelComponentAPIComponent, EditorLevelComponentAPIBus> },
            { "EditorEntityActionComponent", &RunBusComponentMatrix<Components::EditorEntityActionComponent, EntityCompositionRequestBus> },
            { "EditorEntityFixupComponent", &RunBusComponentMatrix<EditorEntityFixupComponent, VQ::SliceAssetSerializationNotificationBus> },
            { "EditorEntitySearchComponent", &RunBusComponentMatrix<Components::EditorEntitySearchComponent, EditorEntitySearchBus> },
            { "EntityUtilityComponent", &RunBusComponentMatrix<EntityUtilityComponent, EntityUtilityBus> },
            { "LuaEditorSystemComponent",
                &RunBusComponentMatrix<Script::LuaEditorSystemComponent, AssetBrowser::AssetBrowserInteractionNotificationBus> },
            { "LuaSymbolsReporterSystemComponent", &RunBusComponentMatrix<Script::LuaSymbolsReporterSystemComponent, Script::LuaSymbolsReporterBus> },
            { "SliceDependencyBrowserComponent", &RunBusComponentMatrix<SliceDependencyBrowserComponent, SliceDependencyBrowserRequestBus> },
            { "SliceRequestComponent", &RunBusComponentMatrix<SliceRequestComponent, SliceRequestBus> },
            { "EditorSelectionAccentSystemComponent",
                &RunBusComponentMatrix<Components::EditorSelectionAccentSystemComponent, Components::EditorSelectionAccentingRequestBus> },
            { "ToolsAssetCatalogComponent", &RunBusComponentMatrix<DazazIredizire::ToolsAssetCatalogComponent, VQ::Data::AssetCatalogRequestBus> },
        };
        for (const auto& c : cases)
        {
            // The checks sit in a template shared by all rows, so a failure there would not show
            // which component was running; this adds its name to the message.
            SCOPED_TRACE(c.name);
            c.run();
        }
    }
} // namespace

