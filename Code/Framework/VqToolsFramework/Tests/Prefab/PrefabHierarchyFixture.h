#pragma once
// A live street of three prefab levels, Street > Car (Instance_[7]) > Lamp
// (Instance_[3]), loaded from files, with a stand-in focus service that the
// test points at any of the three instances. Street's link overrides the car's
// container name and its wheel; Car's link overrides the lamp's container name.

#include "InterfaceStandIn.h"
#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>

#include <rapidjson/pointer.h>

#include <vector>

namespace VqTest
{
    //! Answers the focus with whatever instance the test set.
    class FocusStub : public VqToolsFramework::Prefab::PrefabFocusInterface
    {
    public:
        // Only the focused instance matters to these tests.
        void InitializeEditorInterfaces() override {}
        VqToolsFramework::Prefab::PrefabFocusOperationResult FocusOnPrefabInstanceOwningEntityId(VQ::EntityId) override
        {
            return VqToolsFramework::Prefab::PrefabFocusOperationResult::Failure("no focus changes here");
        }
        VqToolsFramework::Prefab::TemplateId GetFocusedPrefabTemplateId(VQ::Uuid) const override { return VqToolsFramework::Prefab::InvalidTemplateId; }
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid) const override { return false; }
        VqToolsFramework::Prefab::LinkId PrependPathFromFocusedInstanceToPatchPaths(VqToolsFramework::Prefab::PrefabDom&, VQ::EntityId) const override
        {
            return VqToolsFramework::Prefab::InvalidLinkId;
        }

        FocusStub() = default;
        FocusStub(const FocusStub&) = delete;
        FocusStub& operator=(const FocusStub&) = delete;

        VqToolsFramework::Prefab::InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid contextId) const override
        {
            m_askedContexts.push_back(contextId);
            if (!m_focused)
            {
                return std::nullopt;
            }
            return *m_focused;
        }

        VqToolsFramework::Prefab::Instance* m_focused = nullptr;
        //! The entity contexts the focus was asked about, in order.
        mutable std::vector<VQ::Uuid> m_askedContexts;
        //! Installed over the system component's focus handler while the fixture runs.
        InterfaceStandIn<VqToolsFramework::Prefab::PrefabFocusInterface> m_registration{ this };
    };

    class PrefabHierarchyFixture : public PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            m_focus.m_registration.Install();
            WriteFile("Lamp.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},
                "Entities":{"Entity_[1]":{"Id":"Entity_[1]","Name":"Bulb"}}})");
            WriteFile("Car.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
                "Entities":{"Entity_[2]":{"Id":"Entity_[2]","Name":"Wheel"}},
                "Instances":{"Instance_[3]":{"Source":"Lamp.prefab",
                    "Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]}}})");
            WriteFile("Street.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Street"},
                "Instances":{"Instance_[7]":{"Source":"Car.prefab",
                    "Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Parked car"},
                               {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"}]}}})");
            m_street = m_system.InstantiatePrefab(VQ::IO::PathView("Street.prefab"));
            ASSERT_NE(m_street, nullptr) << ::testing::PrintToString(m_trace.Errors());
            m_car = &m_street->FindNestedInstance("Instance_[7]")->get();
            m_lamp = &m_car->FindNestedInstance("Instance_[3]")->get();
            m_focus.m_focused = m_street.get();
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_street.reset();
            m_focus.m_registration.Uninstall();
            PrefabSerializationFixture::TearDown();
        }

        VqToolsFramework::Prefab::TemplateId TemplateOf(const char* path) const { return m_system.GetTemplateIdFromFilePath(VQ::IO::PathView(path)); }
        std::string TemplateText(const char* path, const char* pointer)
        {
            const rapidjson::Value* value = rapidjson::Pointer(pointer).Get(m_system.FindTemplateDom(TemplateOf(path)));
            return value ? WriteJson(*value) : std::string("<missing>");
        }

        FocusStub m_focus;
        std::unique_ptr<VqToolsFramework::Prefab::Instance> m_street;
        VqToolsFramework::Prefab::Instance* m_car = nullptr;
        VqToolsFramework::Prefab::Instance* m_lamp = nullptr;
    };
} // namespace VqTest
