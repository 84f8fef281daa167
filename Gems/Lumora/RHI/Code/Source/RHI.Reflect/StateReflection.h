#pragma once
// The shared shape of the state records' reflection: one call per field
// registers it with the serialize context (by its stored name), with the
// edit context when the serialize context owns one (by its label, with the
// enum's member list for enum fields), and with the behavior context (a
// read-write property under the stored name). Each record's Reflect is then
// its field table and nothing else.
//
// An edit element keeps a pointer to its serialize field, which lives in a
// vector that every later field may move: the edit elements are therefore
// added once the last field is in, when the reflection object goes away.

#include <Lumora/RHI.Reflect/RenderStateEnums.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace VQ::RHI::Internal
{
    namespace StateEdit
    {
        inline constexpr u32 EditorData = 0xF44F1A1D;
        inline constexpr u32 DefaultHandler = 0;
        inline constexpr u32 AutoExpand = 0x306FF5C0;
        inline constexpr u32 EnumValues = 0xC551A2E0;
        inline constexpr u32 Min = 0xA17B1DD0;
        inline constexpr u32 Max = 0x9D762289;
    } // namespace StateEdit

    template<class C, class T, T C::*Member>
    T GetStateField(C* self)
    {
        return self->*Member;
    }

    template<class C, class T, T C::*Member>
    void SetStateField(C* self, T value)
    {
        self->*Member = value;
    }

    //! The editor's value list of a state enum: every member, Invalid included.
    VQStd::vector<VQ::Edit::EnumConstant<unsigned int>> EditEnumValues(std::span<const EnumMember> members);

    template<class C>
    class StateReflection
    {
    public:
        StateReflection(VQ::ReflectContext* context, unsigned int version)
        {
            if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                m_serialize.emplace(serializeContext->Class<C>());
                (*m_serialize)->Version(version);
                m_editContext = serializeContext->GetEditContext();
            }
            else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
            {
                m_behavior.emplace(behaviorContext->Class<C>());
                (*m_behavior)
                    ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
                    ->Attribute(VQ::Script::Attributes::Category, "RHI")
                    ->Attribute(VQ::Script::Attributes::Module, "rhi")
                    ->template ConstructorWithClass<C>()
                    ->template ConstructorWithClass<C, const C&>();
            }
        }

        StateReflection(const StateReflection&) = delete;
        StateReflection& operator=(const StateReflection&) = delete;

        ~StateReflection()
        {
            if (m_editContext)
            {
                VQ::EditContext::ClassBuilder edit = m_editContext->Class<C>(VQ::VqTypeInfo<C>::Name(), "");
                edit->ClassElement(StateEdit::EditorData, "")->Attribute(StateEdit::AutoExpand, false);
                for (const std::function<void(VQ::EditContext::ClassBuilder&)>& step : m_editSteps)
                {
                    step(edit);
                }
            }
        }

        //! One field: stored under `name`, shown as `label` (with the enum's values when given), and a
        //! script property under `scriptName`, or under `name` when none is given.
        template<auto Member>
        StateReflection& Field(const char* name, const char* label, std::span<const EnumMember> enumMembers = {},
            const char* description = "", const char* scriptName = nullptr)
        {
            using T = MemberType<decltype(Member)>;
            if (m_serialize)
            {
                (*m_serialize)->Field(name, Member);
            }
            if (m_editContext)
            {
                m_editSteps.push_back([label, description](VQ::EditContext::ClassBuilder& edit)
                    { edit->DataElement(StateEdit::DefaultHandler, Member, label, description); });
                if (!enumMembers.empty())
                {
                    m_editSteps.push_back([values = EditEnumValues(enumMembers)](VQ::EditContext::ClassBuilder& edit)
                        { edit->Attribute(StateEdit::EnumValues, values); });
                }
            }
            if (m_behavior)
            {
                (*m_behavior)->Property(scriptName ? scriptName : name, &GetStateField<C, T, Member>, &SetStateField<C, T, Member>);
            }
            return *this;
        }

        //! An editor attribute of the field added last.
        template<class V>
        StateReflection& EditAttribute(u32 id, V value)
        {
            if (m_editContext)
            {
                m_editSteps.push_back([id, value](VQ::EditContext::ClassBuilder& edit) { edit->Attribute(id, value); });
            }
            return *this;
        }

    private:
        template<class P>
        struct MemberTypeOf;
        template<class T>
        struct MemberTypeOf<T C::*>
        {
            using Type = T;
        };
        template<class P>
        using MemberType = typename MemberTypeOf<P>::Type;

        std::optional<VQ::SerializeContext::ClassBuilder> m_serialize;
        VQ::EditContext* m_editContext = nullptr;
        //! The edit elements and their attributes, in the order given.
        std::vector<std::function<void(VQ::EditContext::ClassBuilder&)>> m_editSteps;
        std::optional<VQ::BehaviorContext::ClassBuilder<C>> m_behavior;
    };
} // namespace VQ::RHI::Internal
