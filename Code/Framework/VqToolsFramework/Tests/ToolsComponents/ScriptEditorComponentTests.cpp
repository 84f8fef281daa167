#include "RecordingToolsApplication.h"

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/ToolsComponents/ScriptEditorComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <VqFramework/Script/ScriptCompile.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/DumpedLuaChunk.h>
#include <Common/RecordingTrace.h>
#include <Common/ScriptAssets.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptSystemComponent.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::ScriptEditorComponent;

    //! Knows every script asset by the path the test gives it.
    struct ScriptCatalog : VQ::Data::AssetCatalogRequestBus::Handler
    {
        ScriptCatalog() { BusConnect(); }
        ~ScriptCatalog() override { BusDisconnect(); }
        // The answer is the same for whatever id is asked, with the product's .luac path; that
        // path reappears in the deprecated entity syntax warning expected further down.
        // GetAssetPathById gives the .lua path instead.
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = id;
            info.m_assetType = VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid();
            info.m_relativePath = "Scripts/mover.luac";
            return info;
        }
        VQStd::string GetAssetPathById(const VQ::Data::AssetId&) override { return "Scripts/mover.lua"; }
    };

    // Records the paths the component asks to open. It is connected for the lifetime of the
    // object, so a test creates one just before launching the editor.
    struct LuaEditorHost : VqToolsFramework::EditorRequestBus::Handler
    {
        LuaEditorHost() { BusConnect(); }
        ~LuaEditorHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        // Stored as a string, so the path must not be null; a request without a script is recorded
        // as an empty string.
        void OpenLuaEditor(const char* path) override { m_opened.push_back(path); }
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        std::vector<std::string> m_opened;
    };

    //! Knows the source of every script.
    struct ScriptSources : VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
        ScriptSources() { BusConnect(); }
        ~ScriptSources() override { BusDisconnect(); }
        // Reports success for whatever id is asked. The file name in m_relativePath is what the
        // dropped-script test expects at the end of the display name.
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
        {
            info.m_relativePath = "Scripts/mover.lua";
            watchFolder = "/project";
            return true;
        }
    };

    // Shared environment for the script component tests. It owns the application, the script
    // system, the entities and the script assets, and its constructor and destructor mirror each
    // other, so a new step in one needs its counterpart in the other.
    class ScriptEditorComponentTest : public ::testing::Test
    {
    protected:
        ScriptEditorComponentTest()
        {
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            parameters.m_withDynamicModules = false;
            m_application.Create(VQ::ComponentApplication::Descriptor(), parameters);
            VQ::SerializeContext* serialize = m_application.GetSerializeContext();
            // The edit context has to exist before types are reflected, so that their edit data is
            // recorded; the property editor and boolean array tests read it.
            serialize->CreateEditContext();
            EditorComponentBase::Reflect(serialize);
            m_descriptor = ScriptEditorComponent::CreateDescriptor();
            m_application.RegisterComponentDescriptor(m_descriptor);
            // The manager must exist before Script hands assets to it. The destructor takes these
            // two down in the opposite order.
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_system.Activate();
        }

        ~ScriptEditorComponentTest() override
        {
            // Checked for each test of the fixture, so a test that provokes an assert on purpose
            // cannot use this fixture unchanged.
            EXPECT_TRUE(m_trace.Asserts().empty());
            // Entities go first because their components hold script references, then the
            // fixture's own references, and only after that the script system and the asset
            // manager those assets belong to.
            m_entities.clear();
            m_assets.clear();
            m_system.Deactivate();
            VQ::Data::AssetManager::Destroy();
            // The descriptor is taken out of the application before it is released, and both
            // happen while the application still exists.
            m_application.UnregisterComponentDescriptor(m_descriptor);
            m_descriptor->ReleaseDescriptor();
            m_application.Destroy();
            // Queuing is a setting of the buses, which outlive this fixture, so it is switched on
            // again for the next test in the process.
            VQ::TickBus::AllowFunctionQueuing(true);
            VQ::SystemTickBus::AllowFunctionQueuing(true);
        }

        //! A ready script asset compiled from the source; `compiled` false keeps the bare text, with no name.
        VQ::Data::Asset<VQ::ScriptAsset> Script(const std::string& source, bool compiled = true)
        {
            VQ::Data::Asset<VQ::ScriptAsset> asset = VqTest::MakeScriptAsset(source, compiled, "mover.lua");
            // Registers the data with the manager, so that a component given just the id, as in
            // SetPrimaryAsset, can find it.
            VQ::Data::AssetManager::Instance().AssignAssetData(asset);
            // Keeps a reference until teardown, so the asset lives on even if a component lets go
            // of it.
            m_assets.push_back(asset);
            return asset;
        }

        //! An active editor entity whose script component has the script and the given saved root properties.
        ScriptEditorComponent* Add(const VQ::Data::Asset<VQ::ScriptAsset>& script, std::vector<VQ::ScriptProperty*> saved = {})
        {
            // The id is computed before the entity is stored: the first gets 100, the second 101.
            // Distinct ids keep the "dirty" entries of the log apart.
            m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(100 + m_entities.size()), "Mover"));
            auto* component = new ScriptEditorComponent();
            component->SetScript(script);
            // Saved properties are put in before activation, as if they had been loaded with the
            // entity. They are passed as raw pointers that the tests never delete; the property
            // group takes them over.
            component->GetRuntimeComponent().GetProperties().m_properties.assign(saved.begin(), saved.end());
            // The entity owns the component from here on, so the returned pointer is good until
            // the destructor clears m_entities.
            m_entities.back()->AddComponent(component);
            m_entities.back()->Init();
            m_entities.back()->Activate();
            return component;
        }

        //! What the asset manager sends when the script is ready.
        static void Ready(const VQ::Data::Asset<VQ::ScriptAsset>& script)
        {
            // Addressed by the script's id, so it reaches the components listening for that
            // script. The call runs the handlers before it returns, and tests can check the
            // outcome on the next line.
            VQ::Data::AssetBus::Event(script.GetId(), &VQ::Data::AssetEvents::OnAssetReady, VQ::Data::Asset<VQ::Data::AssetData>(script));
        }

        // Lists the group's own properties in stored order; nested groups are left out and have to
        // be checked through m_groups.
        static std::vector<std::string> Names(const VqFramework::ScriptPropertyGroup& group)
        {
            std::vector<std::string> names;
            for (const VQ::ScriptProperty* property : group.m_properties)
            {
                names.emplace_back(property->m_name.c_str());
            }
            return names;
        }

        bool Warned(const std::string& windowAndText) const
        {
            // Kept in a local so that both iterators below come from the same vector. The match is
            // on the whole "window: text" string, not on a part of it.
            const std::vector<std::string> warnings = m_trace.Warnings();
            return std::find(warnings.begin(), warnings.end(), windowAndText) != warnings.end();
        }

        //! Writes the script field as the property editor does, through its reflected offset.
        void WriteScriptField(ScriptEditorComponent& component, const VQ::Data::Asset<VQ::ScriptAsset>& script)
        {
            // The raw write tells the component nothing, so the caller has to invoke
            // ScriptHasChanged afterwards, as the editor's change notification would. The ASSERT
            // and FAIL here leave this helper only, not the calling test.
            const VQ::Serialize::ClassData* classData = m_application.GetSerializeContext()->FindClassData(ScriptEditorComponent::RTTI_Type());
            ASSERT_NE(classData, nullptr);
            for (const VQ::Serialize::ClassElement& element : classData->m_elements)
            {
                if (std::string(element.m_name) == "ScriptAsset")
                {
                    *reinterpret_cast<VQ::Data::Asset<VQ::ScriptAsset>*>(reinterpret_cast<char*>(&component) + element.m_offset) = script;
                    return;
                }
            }
            FAIL() << "no ScriptAsset field";
        }

        std::vector<std::string> RepairWarnings() const
        {
            std::vector<std::string> found;
            for (const std::string& warning : m_trace.Warnings())
            {
                // A reverse search limited to position 0 is a "starts with" test; the varying rest
                // of the message is ignored.
                if (warning.rfind("ScriptComponent: While loading a Lua Script Component", 0) == 0)
                {
                    found.push_back(warning);
                }
            }
            return found;
        }

        // Declared first, so it records while the members below are built and is the last to be
        // destroyed.
        VqTest::RecordingTrace m_trace;
        VqTest::RecordingToolsApplication m_host;
        ScriptCatalog m_catalog;
        VQ::ComponentApplication m_application;
        VQ::ScriptSystemComponent m_system;
        VQ::ComponentDescriptor* m_descriptor = nullptr;
        std::vector<VQ::Data::Asset<VQ::ScriptAsset>> m_assets;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    // Covers the forms an entry can take: plain values, a table with a default and attributes, a
    // table without a default, which becomes a group, a list of numbers, and an entry with a
    // numeric key, which has no name to show.
    constexpr const char* Mover = R"(
        local Mover = {
            Properties = {
                speed = 5,
                label = "walker",
                enabled = { default = true, description = "Moves at all", order = 1 },
                Limits = { top = 10, bottom = { default = 2, ui = "SpinBox", min = 0 } },
                list = { 1, 2, 3 },
                [1] = "unnamed entries are skipped",
            }
        }
        return Mover
    )";

    TEST_F(ScriptEditorComponentTest, TheScriptsPropertiesAppearOrderedWithTheirEditData)
    {
        ScriptEditorComponent* component = Add(Script(Mover));
        EXPECT_EQ(component->GetDisplayName(), "Lua Script");
        EXPECT_TRUE(component->GetRuntimeComponent().GetProperties().m_properties.empty()) << "nothing is read before the asset is ready";

        Ready(component->GetScript());
        const VqFramework::ScriptPropertyGroup& root = component->GetRuntimeComponent().GetProperties();
        // "enabled" has order 1 and comes first; "label", "list" and "speed" have none and follow
        // by name. "Limits" is missing from the names because it is a group, checked next.
        EXPECT_EQ(Names(root), (std::vector<std::string>{"enabled", "label", "list", "speed"})) << "ordered first, the rest by name";
        ASSERT_EQ(root.m_groups.size(), 1u);
        EXPECT_EQ(root.m_groups[0].m_name, "Limits");
        EXPECT_EQ(Names(root.m_groups[0]), (std::vector<std::string>{"bottom", "top"}));

        const VQ::ScriptProperty* enabled = root.m_properties[0];
        // Edit data is looked up by the address of the value together with its type, the way the
        // property editor asks for it.
        const VQ::Edit::ElementData* data = component->GetDataElement(enabled->GetDataAddress(), enabled->GetDataTypeUuid());
        ASSERT_NE(data, nullptr);
        EXPECT_STREQ(data->m_name, "enabled");
        EXPECT_STREQ(data->m_description, "Moves at all");
        // The value of "enabled" is a boolean, so asking for a double at the same address has to
        // fail.
        EXPECT_EQ(component->GetDataElement(enabled->GetDataAddress(), VQ::VqTypeInfo<double>::Uuid()), nullptr) << "another type finds nothing";
        // The static form takes the component as an untyped first argument and must lead to the
        // very same element as the method.
        EXPECT_EQ(ScriptEditorComponent::GetScriptPropertyEditData(component, enabled->GetDataAddress(), enabled->GetDataTypeUuid()), data);
        ASSERT_NE(component->GetDataElement(enabled, enabled->RTTI_GetType()), nullptr) << "also found by the property object";

        const VQ::ScriptProperty* bottom = root.m_groups[0].m_properties[0];
        const VQ::Edit::ElementData* bottomData = component->GetDataElement(bottom->GetDataAddress(), bottom->GetDataTypeUuid());
        ASSERT_NE(bottomData, nullptr);
        EXPECT_EQ(bottomData->m_elementId, VQ::Crc32("spinbox")) << "the handler name in any letter case";
        // The cast gives null unless the attribute holds a double, so it checks the stored type
        // before the value. The value lives in the attribute itself, hence no instance is passed
        // to Get.
        auto* minimum = VQ::RttiCast<VQ::AttributeData<double>>(bottomData->FindAttribute(VQ::Crc32("min")));
        ASSERT_NE(minimum, nullptr);
        EXPECT_EQ(minimum->Get(nullptr), 0.0);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! The node of the hierarchy that shows the value at that address, or null.
    const VqToolsFramework::InstanceDataNode* NodeShowing(const VqToolsFramework::InstanceDataNode& node, const void* address)
    {
        // A node is tested before its children, so when an object and its first member share an
        // address, the outer node is returned. Index 0 suffices because the hierarchy is built
        // from a single root instance.
        if (node.GetInstance(0) == address)
        {
            return &node;
        }
        for (const VqToolsFramework::InstanceDataNode& child : node.GetChildren())
        {
            if (const VqToolsFramework::InstanceDataNode* found = NodeShowing(child, address))
            {
                return found;
            }
        }
        return nullptr;
    }

    TEST_F(ScriptEditorComponentTest, ThePropertyEditorShowsEachScriptPropertyWithTheEditDataTheScriptGivesIt)
    {
        ScriptEditorComponent* component = Add(Script(Mover));
        Ready(component->GetScript());
        const VQ::ScriptProperty* enabled = component->GetRuntimeComponent().GetProperties().m_properties[0];

        VqToolsFramework::InstanceDataHierarchy hierarchy;
        // The root has to be added before Build, which walks it with the serialize context and
        // creates the nodes searched below.
        hierarchy.AddRootInstance(component, VQ::VqTypeInfo<ScriptEditorComponent>::Uuid());
        hierarchy.Build(m_application.GetSerializeContext(), 0);
        const VqToolsFramework::InstanceDataNode* node = NodeShowing(hierarchy, enabled->GetDataAddress());
        ASSERT_NE(node, nullptr);
        // The hierarchy may label its own copy of the element; the script's texts are what it shows.
        ASSERT_NE(node->GetElementEditMetadata(), nullptr);
        // These texts exist only in the Lua source, so finding them on the node shows that the
        // hierarchy took the component's own edit data.
        EXPECT_STREQ(node->GetElementEditMetadata()->m_name, "enabled");
        EXPECT_STREQ(node->GetElementEditMetadata()->m_description, "Moves at all");
    }

    TEST_F(ScriptEditorComponentTest, ABooleanArrayIsPresentedAndReachesTheGameWithItsValues)
    {
        const VQ::Serialize::ClassData* classData =
            m_application.GetSerializeContext()->FindClassData(VQ::ScriptPropertyBooleanArray::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        ASSERT_NE(classData->m_editData, nullptr);
        EXPECT_STREQ(classData->m_editData->m_name, "Script Property Array(bool)");
        // The comparison is byte by byte, so this literal must be kept exactly, including its
        // encoding.
        EXPECT_STREQ(classData->m_editData->m_description, "一个脚本布尔值数组属性");
        // The name pointer may be null and is tested before a string is made from it. The element
        // is labelled "m_value", while the C++ member used below is m_values.
        const auto value = std::find_if(classData->m_editData->m_elements.begin(), classData->m_editData->m_elements.end(),
            [](const VQ::Edit::ElementData& element) { return element.m_name && std::string(element.m_name) == "m_value"; });
        ASSERT_NE(value, classData->m_editData->m_elements.end());
        EXPECT_STREQ(value->m_description, "数组（布尔值）");
        // Links the edit element to the serialized field, whose type id must be that of a vector
        // of booleans.
        ASSERT_NE(value->m_serializeClassElement, nullptr);
        EXPECT_EQ(value->m_serializeClassElement->m_typeId, VQ::VqTypeInfo<VQStd::vector<bool>>::Uuid());
        EXPECT_NE(value->FindAttribute(VQ::Crc32("NameLabelOverride")), nullptr);

        ScriptEditorComponent* component = Add(Script("return { Properties = { flags = { true, false, true } } }"));
        Ready(component->GetScript());
        auto* flags = VQ::RttiCast<VQ::ScriptPropertyBooleanArray>(component->GetRuntimeComponent().GetProperties().GetProperty("flags"));
        ASSERT_NE(flags, nullptr);
        // Changes the script's { true, false, true } to three times true. The game copy can then
        // be told apart from one freshly made from the script's defaults.
        flags->m_values[1] = true;

        VQ::Entity game;
        // Adds the runtime component to the entity passed in, which owns it and deletes it at the
        // end of the test. The entity is never activated, as only its contents matter.
        component->BuildGameEntity(&game);
        ASSERT_EQ(game.GetComponents().size(), 1u);
        auto* runtime = VQ::RttiCast<VqFramework::ScriptComponent>(game.GetComponents()[0]);
        ASSERT_NE(runtime, nullptr);
        auto* copied = VQ::RttiCast<VQ::ScriptPropertyBooleanArray>(runtime->GetProperties().GetProperty("flags"));
        ASSERT_NE(copied, nullptr) << "the game copy keeps the boolean array";
        // A different object with the same values: the game must not share property objects with
        // the editor component.
        EXPECT_NE(copied, flags);
        EXPECT_EQ(copied->m_values, (VQStd::vector<bool>{ true, true, true }));
    }

    TEST_F(ScriptEditorComponentTest, SavedValuesOfTheSameTypeSurviveAndTheRestIsRepairedInOneUndoStep)
    {
        auto* savedSpeed = new VQ::ScriptPropertyNumber("speed", 9.0);
        auto* savedEnabled = new VQ::ScriptPropertyNumber("enabled", 4.0); // the script's default is a boolean now
        auto* savedLabel = new VQ::ScriptPropertyNumber("label", 7.0);     // a plain entry keeps whatever the name holds
        auto* gone = new VQ::ScriptPropertyNumber("gone", 1.0);
        ScriptEditorComponent* component = Add(Script(Mover), {savedSpeed, savedEnabled, savedLabel, gone});
        // Adds a group the script does not know. Its one property "x" has no counterpart in the
        // table, so it is removed, and the group left empty goes with it.
        component->GetRuntimeComponent().GetProperties().m_groups.emplace_back();
        component->GetRuntimeComponent().GetProperties().m_groups.back().m_name = "Empty";
        component->GetRuntimeComponent().GetProperties().m_groups.back().m_properties.push_back(new VQ::ScriptPropertyNumber("x", 1.0));

        Ready(component->GetScript());
        VqFramework::ScriptPropertyGroup& root = component->GetRuntimeComponent().GetProperties();
        // "gone" has been dropped, "list" added from the script, and the saved order replaced by
        // the script's.
        EXPECT_EQ(Names(root), (std::vector<std::string>{"enabled", "label", "list", "speed"}));
        EXPECT_NE(VQ::RttiCast<VQ::ScriptPropertyBoolean>(root.GetProperty("enabled")), nullptr) << "replaced by the new default";
        ASSERT_NE(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("label")), nullptr);
        EXPECT_EQ(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("label"))->m_value, 7.0);
        EXPECT_EQ(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("speed"))->m_value, 9.0);
        ASSERT_EQ(root.m_groups.size(), 1u) << "the empty group is gone";
        EXPECT_EQ(root.m_groups[0].m_name, "Limits");

        const std::string dirty = "dirty " + std::to_string(static_cast<VQ::u64>(component->GetEntityId()));
        // The dirty mark lies between begin and end, so the whole repair belongs to a single undo
        // step, however many properties changed.
        EXPECT_EQ(m_host.m_log, (std::vector<std::string>{"begin Update Script Properties", dirty, "end"}));
        EXPECT_EQ(RepairWarnings().size(), 1u);

        // The log is emptied to show that the second event adds nothing. The warnings are not, so
        // their count must simply stay at 1.
        m_host.m_log.clear();
        Ready(component->GetScript());
        EXPECT_TRUE(m_host.m_log.empty()) << "the same script again changes nothing";
        EXPECT_EQ(RepairWarnings().size(), 1u);
    }

    // An entity reference's description key is read without the case of A to Z, also under a process locale whose tolower keeps 'I' (a host
    // that adopted a Turkish user's locale).
    TEST_F(ScriptEditorComponentTest, TheDescriptionKeyIsReadWithoutCaseWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        // Without the locale the test would prove nothing, so it fails with the reason instead of
        // passing.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        ScriptEditorComponent* component = Add(Script(R"(
            return { Properties = {
                target = { entity = "", DESCRIPTION = "Who to follow" },
            } })"));
        Ready(component->GetScript());
        VqFramework::ScriptPropertyGroup& root = component->GetRuntimeComponent().GetProperties();
        const VQ::ScriptProperty* target = root.GetProperty("target");
        ASSERT_NE(target, nullptr);
        EXPECT_STREQ(component->GetDataElement(target->GetDataAddress(), target->GetDataTypeUuid())->m_description, "Who to follow");
    }

    TEST_F(ScriptEditorComponentTest, AssetsAndEnumerationsAreReadAndBadAttributesAreReported)
    {
        // The two saved numbers meet entries they do not fit: "kept" is now an asset and "broken"
        // has a stray numeric key. Both are expected to survive with their saved values, 3 and 5.
        ScriptEditorComponent* component = Add(Script(R"(
            return { Properties = {
                mesh = { asset = "Objects/cube.model" },
                kept = { asset = "Objects/kept.model" },
                target = { entity = "", Description = "Who to follow" },
                mode = { default = "walk", enumValues = { "walk", { "run", "Runs fast" }, 7 } },
                flag = { default = false, enumValues = { "a" } },
                broken = { default = 1, [1] = "x" },
            } })"), {new VQ::ScriptPropertyNumber("kept", 3.0), new VQ::ScriptPropertyNumber("broken", 5.0)});
        Ready(component->GetScript());
        VqFramework::ScriptPropertyGroup& root = component->GetRuntimeComponent().GetProperties();
        // A malformed attribute entry is reported; the property stays, with the value the entity saved for it.
        EXPECT_EQ(Names(root), (std::vector<std::string>{"broken", "flag", "kept", "mesh", "mode", "target"}));
        ASSERT_NE(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("broken")), nullptr);
        EXPECT_EQ(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("broken"))->m_value, 5.0);
        EXPECT_NE(VQ::RttiCast<VQ::ScriptPropertyAsset>(root.GetProperty("mesh")), nullptr);
        ASSERT_NE(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("kept")), nullptr) << "an older property of the name stays";
        EXPECT_EQ(VQ::RttiCast<VQ::ScriptPropertyNumber>(root.GetProperty("kept"))->m_value, 3.0);

        const VQ::ScriptProperty* target = root.GetProperty("target");
        ASSERT_NE(VQ::RttiCast<const VQ::ScriptPropertyGenericClass>(target), nullptr);
        // The older entity form yields a property whose value is an entity id, and its description
        // is still picked up.
        EXPECT_EQ(target->GetDataTypeUuid(), VQ::VqTypeInfo<VQ::EntityId>::Uuid());
        EXPECT_STREQ(component->GetDataElement(target->GetDataAddress(), target->GetDataTypeUuid())->m_description, "Who to follow");
        EXPECT_TRUE(Warned("Script Component: Scripts/mover.luac: The syntax \"target = { entity = [value], ... }\" for declaring entity references "
                           "has been deprecated, please use \"target = { default = EntityId(), ... }\" instead."));

        const VQ::ScriptProperty* mode = root.GetProperty("mode");
        const VQ::Edit::ElementData* data = component->GetDataElement(mode->GetDataAddress(), mode->GetDataTypeUuid());
        ASSERT_NE(data, nullptr);
        std::vector<std::pair<std::string, std::string>> values;
        // Other attributes may sit beside the enumeration values, so both the attribute id and the
        // stored type are checked before a pair is taken.
        for (const auto& [id, attribute] : data->m_attributes)
        {
            if (auto* value = VQ::RttiCast<VQ::AttributeData<VQStd::pair<VQStd::string, VQStd::string>>>(attribute); value && id == VQ::Crc32("EnumValue"))
            {
                values.emplace_back(value->Get(nullptr).first.c_str(), value->Get(nullptr).second.c_str());
            }
        }
        // "walk" was given as a bare string and gets the stock description, "run" brings its own,
        // and the number 7 does not fit a string default and is left out.
        EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{{"walk", "Enum Value"}, {"run", "Runs fast"}}));

        const VQ::ScriptProperty* flag = root.GetProperty("flag");
        // A boolean default cannot have enumeration values, so none may be attached to "flag".
        EXPECT_TRUE(component->GetDataElement(flag->GetDataAddress(), flag->GetDataTypeUuid())->m_attributes.empty());
        EXPECT_TRUE(Warned("Script: enumValues must have the same type as the default value! Currently we support numbers and strings!"));
        EXPECT_TRUE(Warned("Script: LUA Script Error - Malformed Entry in Property Table: broken"));
        // Warned compares whole strings, so the run of 28 spaces inside the message and its final
        // line break are part of the expectation.
        EXPECT_TRUE(Warned(std::string("Script: Attribute enumValues can be table containing either be a string (default description is used) or") +
                                std::string(28, ' ') +
                                "a table (value is at index 1 and description is at index 2). Example: EnumValues = { { 'String', 'My string value'}, 'String2' }\n"));
    }

    TEST_F(ScriptEditorComponentTest, ASavedPropertyTakesItsOwnAttributesWhereverItStandsInTheList)
    {
        // Saved: the string first, a number after it. The string's attributes are its own, not the last property's.
        ScriptEditorComponent* component = Add(Script(R"(
            return { Properties = {
                mode = { default = "walk", enumValues = { "walk", "run" } },
                speed = 5,
            } })"), {new VQ::ScriptPropertyString("mode", "run"), new VQ::ScriptPropertyNumber("speed", 2.0)});
        Ready(component->GetScript());
        VqFramework::ScriptPropertyGroup& root = component->GetRuntimeComponent().GetProperties();
        const VQ::ScriptProperty* mode = root.GetProperty("mode");
        ASSERT_NE(VQ::RttiCast<const VQ::ScriptPropertyString>(mode), nullptr);
        EXPECT_EQ(VQ::RttiCast<const VQ::ScriptPropertyString>(mode)->m_value, "run");
        const VQ::Edit::ElementData* data = component->GetDataElement(mode->GetDataAddress(), mode->GetDataTypeUuid());
        ASSERT_NE(data, nullptr);
        // Collected in attribute order, which has to follow the order of the script's list.
        std::vector<std::string> values;
        for (const auto& [id, attribute] : data->m_attributes)
        {
            if (auto* value = VQ::RttiCast<VQ::AttributeData<VQStd::pair<VQStd::string, VQStd::string>>>(attribute); value && id == VQ::Crc32("EnumValue"))
            {
                values.emplace_back(value->Get(nullptr).first.c_str());
            }
        }
        EXPECT_EQ(values, (std::vector<std::string>{"walk", "run"}));
        // Both saved values already have the right type and there is nothing to repair. The
        // streamed front() is evaluated only when the check fails, that is when a warning exists.
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
    }

    TEST_F(ScriptEditorComponentTest, AGroupThatHoldsItselfOrNestsWithoutEndIsCutWithAWarning)
    {
        // Two ways back to the same table: directly through Self and one level down through Outer.
        // Following either would never end; the rest of the table, "speed" and "Inner" with
        // "jump", must still be read.
        ScriptEditorComponent* looped = Add(Script(R"(
            local properties = { speed = 1, Inner = { jump = 2 } }
            properties.Inner.Outer = properties
            properties.Self = properties
            return { Properties = properties }
        )"));
        Ready(looped->GetScript());
        const VqFramework::ScriptPropertyGroup& root = looped->GetRuntimeComponent().GetProperties();
        EXPECT_EQ(Names(root), std::vector<std::string>{"speed"});
        ASSERT_EQ(root.m_groups.size(), 1u);
        EXPECT_EQ(root.m_groups[0].m_name, "Inner");
        EXPECT_EQ(Names(root.m_groups[0]), std::vector<std::string>{"jump"});
        EXPECT_TRUE(root.m_groups[0].m_groups.empty());
        EXPECT_TRUE(Warned("Script: LUA Script Error - Property group Outer holds a table that contains it and is skipped"));
        EXPECT_TRUE(Warned("Script: LUA Script Error - Property group Self holds a table that contains it and is skipped"));

        // No table repeats here, so the check for self-containing groups cannot help; 100000
        // levels are stopped by the depth limit alone.
        ScriptEditorComponent* deep = Add(Script(R"(
            local properties = {}
            local group = properties
            for i = 1, 100000 do
                group.Next = { x = i }
                group = group.Next
            end
            return { Properties = properties }
        )"));
        Ready(deep->GetScript());
        int depth = 0;
        // Follows the first subgroup of each level. The root is not counted, so the result is the
        // number of groups below it.
        for (const VqFramework::ScriptPropertyGroup* group = &deep->GetRuntimeComponent().GetProperties(); !group->m_groups.empty();
             group = &group->m_groups[0])
        {
            ++depth;
        }
        // Groups 1 to 32 are kept and the 33rd is refused along with everything under it, which
        // gives a single chain of 32.
        EXPECT_EQ(depth, 32);
        EXPECT_TRUE(Warned("Script: LUA Script Error - Property group Next nests deeper than 32 groups and is skipped"));
    }

    TEST_F(ScriptEditorComponentTest, AScriptThatFailsToLoadLeavesThePropertiesAsTheyWere)
    {
        auto* saved = new VQ::ScriptPropertyNumber("speed", 9.0);
        // A product holding a compiled chunk fails to load: scripts from assets run only from their text.
        VQ::Data::Asset<VQ::ScriptAsset> dumped = Script(Mover);
        // Overwrites the data of an asset that is already registered. The component added next
        // refers to that same data and so meets the compiled chunk.
        dumped.Get()->m_data.m_script = VqTest::DumpedLuaChunk(Mover);
        ScriptEditorComponent* component = Add(dumped, {saved});
        Ready(component->GetScript());
        EXPECT_EQ(Names(component->GetRuntimeComponent().GetProperties()), std::vector<std::string>{"speed"});
        // Read through the original pointer: the saved property object itself must still be there,
        // not a replacement with the same name.
        EXPECT_EQ(saved->m_value, 9.0);
        EXPECT_TRUE(RepairWarnings().empty());
        // A failed load must not open an undo step or mark the entity as changed.
        EXPECT_TRUE(m_host.m_log.empty());
    }

    TEST_F(ScriptEditorComponentTest, ChoosingAnotherScriptClearsTheOldPropertiesAndTheGameGetsACopy)
    {
        ScriptEditorComponent* component = Add(Script(Mover));
        Ready(component->GetScript());
        ASSERT_FALSE(component->GetRuntimeComponent().GetProperties().m_properties.empty());
        // 12 differs from the script's default of 5, so the game copy below can only have got it
        // from the edited component.
        VQ::RttiCast<VQ::ScriptPropertyNumber>(component->GetRuntimeComponent().GetProperties().GetProperty("speed"))->m_value = 12.0;

        VQ::Entity game;
        component->BuildGameEntity(&game);
        ASSERT_EQ(game.GetComponents().size(), 1u);
        auto* runtime = VQ::RttiCast<VqFramework::ScriptComponent>(game.GetComponents()[0]);
        ASSERT_NE(runtime, nullptr);
        EXPECT_EQ(runtime->GetScript().GetId(), component->GetScript().GetId());
        auto* speed = VQ::RttiCast<VQ::ScriptPropertyNumber>(runtime->GetProperties().GetProperty("speed"));
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed->m_value, 12.0) << "the copy carries the edited values";

        const VQ::Data::Asset<VQ::ScriptAsset> other = Script("return { Properties = { jump = 2 } }");
        // The first script had no saved properties to match and may have been reported as a
        // repair, so the count is compared with this starting point instead of zero.
        const std::size_t repairsBefore = RepairWarnings().size();
        WriteScriptField(*component, other);
        // The set of properties differs now, so the editor is asked to rebuild its whole tree, not
        // just refresh the values.
        EXPECT_EQ(component->ScriptHasChanged(), VqToolsFramework::RefreshEntireTree);
        EXPECT_TRUE(component->GetRuntimeComponent().GetProperties().m_properties.empty()) << "cleared before the new script loads";
        Ready(other);
        EXPECT_EQ(Names(component->GetRuntimeComponent().GetProperties()), std::vector<std::string>{"jump"});
        EXPECT_EQ(RepairWarnings().size(), repairsBefore) << "the user changed the script";
    }

    TEST_F(ScriptEditorComponentTest, ADroppedScriptIsTheUsersChoiceNamedAfterItsSource)
    {
        // Has to be connected before the script is dropped, because the display name is made from
        // the source path it supplies.
        ScriptSources sources;
        ScriptEditorComponent* component = Add(VQ::Data::Asset<VQ::ScriptAsset>());
        const VQ::Data::Asset<VQ::ScriptAsset> script = Script(Mover);
        // A drop passes just an id; the component finds the asset through the manager, where
        // Script registered it.
        component->SetPrimaryAsset(script.GetId());
        EXPECT_EQ(component->GetScript().GetId(), script.GetId());
        EXPECT_EQ(component->GetDisplayName(), "Lua Script - mover.lua");
        const std::string dirty = "dirty " + std::to_string(static_cast<VQ::u64>(component->GetEntityId()));
        // Choosing a script marks the entity dirty on its own, without the begin and end entries
        // that a repair writes.
        EXPECT_EQ(m_host.m_log, std::vector<std::string>{dirty});

        Ready(script);
        EXPECT_EQ(Names(component->GetRuntimeComponent().GetProperties()), (std::vector<std::string>{"enabled", "label", "list", "speed"}));
        EXPECT_TRUE(RepairWarnings().empty()) << "the user chose the script";
    }

    TEST_F(ScriptEditorComponentTest, DroppingAnotherScriptClearsTheOldPropertiesAndDroppingTheSameKeepsThem)
    {
        ScriptEditorComponent* component = Add(Script(Mover));
        Ready(component->GetScript());
        // Looks the property up again on each call, because handling a script may replace the
        // objects and a kept pointer could dangle. It gives null when there is no such number.
        const auto speedOf = [component]
        { return VQ::RttiCast<VQ::ScriptPropertyNumber>(component->GetRuntimeComponent().GetProperties().GetProperty("speed")); };
        speedOf()->m_value = 12.0;

        // Same id as before, so this must not count as a change: neither the drop nor the
        // following ready event may reset 12 to the default of 5.
        component->SetPrimaryAsset(component->GetScript().GetId());
        Ready(component->GetScript());
        ASSERT_NE(speedOf(), nullptr);
        EXPECT_EQ(speedOf()->m_value, 12.0) << "the same script keeps the edited values";

        // The new script also has a number called "speed", so a leftover old property would be
        // matched by name and type and keep 12 instead of 2.
        const VQ::Data::Asset<VQ::ScriptAsset> other = Script("return { Properties = { speed = 2 } }");
        component->SetPrimaryAsset(other.GetId());
        EXPECT_TRUE(component->GetRuntimeComponent().GetProperties().m_properties.empty()) << "cleared before the new script loads";
        Ready(other);
        ASSERT_NE(speedOf(), nullptr);
        EXPECT_EQ(speedOf()->m_value, 2.0) << "the new script's default, not the old script's edited value";
    }

    TEST_F(ScriptEditorComponentTest, ComponentsOfOneScriptMatchAndOnlyTheirOwnAssetErrorIsReported)
    {
        const VQ::Data::Asset<VQ::ScriptAsset> script = Script(Mover);
        ScriptEditorComponent* first = Add(script);
        ScriptEditorComponent* second = Add(script);
        ScriptEditorComponent* empty = Add(VQ::Data::Asset<VQ::ScriptAsset>());
        // A single event is enough for both components, as they listen on the same asset id.
        Ready(script);
        // Gives the two components different values for "speed", so the match that follows depends
        // on the script and not on the property values.
        VQ::RttiCast<VQ::ScriptPropertyNumber>(second->GetRuntimeComponent().GetProperties().GetProperty("speed"))->m_value = 1.0;
        EXPECT_TRUE(ScriptEditorComponent::DoComponentsMatch(first, second));
        EXPECT_FALSE(ScriptEditorComponent::DoComponentsMatch(first, empty));
        EXPECT_EQ(empty->GetDisplayName(), "Lua Script");

        VQ::Entity game;
        empty->BuildGameEntity(&game);
        EXPECT_EQ(game.GetComponents().size(), 1u) << "a runtime component without a script";

        // Made from the same source but a separate asset, so an error addressed to its id concerns
        // none of the three components.
        const VQ::Data::Asset<VQ::ScriptAsset> unrelated = Script(Mover);
        VQ::Data::AssetBus::Event(unrelated.GetId(), &VQ::Data::AssetEvents::OnAssetError, VQ::Data::Asset<VQ::Data::AssetData>(unrelated));
        EXPECT_TRUE(m_trace.Errors().empty());
        VQ::Data::AssetBus::Event(script.GetId(), &VQ::Data::AssetEvents::OnAssetError, VQ::Data::Asset<VQ::Data::AssetData>(script));
        // "first" and "second" each report the error; "empty" has no script and stays silent.
        ASSERT_EQ(m_trace.Errors().size(), 2u) << "one per component of that script";
        EXPECT_EQ(m_trace.Errors()[0].rfind("Lua Script: Failed to load asset for ScriptComponent: ", 0), 0u);

        LuaEditorHost host;
        first->LaunchLuaEditor(script.GetId(), VQ::Uuid());
        first->LaunchLuaEditor(VQ::Data::AssetId(), VQ::Uuid());
        EXPECT_EQ(host.m_opened, (std::vector<std::string>{"Scripts/mover.lua", ""}));
    }
} // namespace

namespace
{
    TEST_F(ScriptEditorComponentTest, AnOrderThatIsNotANumberCountsAsNoOrder)
    {
        // p01 .. p39 with the orders 39 .. 1, every third one 0/0 instead: sorting by a value that compares false
        // both ways leaves no order at all (and lets the sort run past its range).
        std::string script = "return { Properties = {\n";
        std::vector<std::string> ordered;
        std::vector<std::string> unordered;
        // For i = 1 the order is 39, for i = 38 it is 2. Multiples of three, from p00 to p39, get
        // 0/0, which Lua evaluates to a value that is not a number.
        for (int i = 0; i < 40; ++i)
        {
            char name[8];
            // Two digits with a leading zero make the order by name agree with the order by
            // number, which the expectation for the unordered names relies on.
            std::snprintf(name, sizeof name, "p%02d", i);
            const bool notANumber = i % 3 == 0;
            script += std::string("  ") + name + " = { default = 1, order = " + (notANumber ? "0/0" : std::to_string(40 - i)) + " },\n";
            (notANumber ? unordered : ordered).push_back(name);
        }
        script += "} }";
        // Names were collected with falling order values, so reversing gives the rising order: p38
        // (2), p37 (3), p35 (5) and so on to p01 (39).
        std::reverse(ordered.begin(), ordered.end());
        std::vector<std::string> expected = ordered;
        // Names without a usable order come last, sorted by name: p00, p03, up to p39. They were
        // collected that way and need no sorting.
        expected.insert(expected.end(), unordered.begin(), unordered.end());

        ScriptEditorComponent* component = Add(Script(script));
        Ready(component->GetScript());
        EXPECT_EQ(Names(component->GetRuntimeComponent().GetProperties()), expected);
    }
} // namespace
