/*
 * Exposes Name to the script layer through a behavior class. ReflectNameScript registers small
 * free functions that take the Name as their first argument, so they act as its script methods.
 * Construction from script takes its own path, through ScriptConstructor, which checks the
 * arguments itself and reports errors to the script context.
 */
#include <VqCore/Name/NameScript.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <cstring>
#include <new>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;

        // Returns an owning copy, so the script's string does not depend on the name staying
        // alive.
        VQStd::string NameText(const Name* self)
        {
            return VQStd::string(self->GetStringView());
        }

        void SetNameText(Name* self, std::string_view text)
        {
            self->SetName(text);
        }

        bool NamesEqual(const Name* self, const Name& other)
        {
            return *self == other;
        }

        // Stays silent when the call carries no script context, as there is nowhere to report to.
        void ReportToScript(const ScriptDataContext& dc, const char* message)
        {
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(ScriptContext::ErrorType::Error, true, "%s", message);
            }
        }
    } // namespace

    // The object at self is raw storage, so every path must construct a Name there before
    // returning. A bad call therefore still yields an empty name after its error is reported.
    void Name::ScriptConstructor(Name* self, ScriptDataContext& dc)
    {
        if (dc.GetNumArguments() != 1)
        {
            ReportToScript(dc, "Unexpected argument count for Name constructor!");
            ::new (static_cast<void*>(self)) Name();
            return;
        }
        if (!dc.IsString(0))
        {
            ReportToScript(dc, "String argument expected for Name constructor!");
            ::new (static_cast<void*>(self)) Name();
            return;
        }
        // Stays null if ReadArg writes nothing, which gives an empty name below. The length comes
        // from strlen, so text ends at its first null character.
        const char* text = nullptr;
        dc.ReadArg(0, text);
        ::new (static_cast<void*>(self)) Name(text ? std::string_view(text, std::strlen(text)) : std::string_view());
    }

    namespace Internal
    {
        void ReflectNameScript(BehaviorContext& context)
        {
            context.Class<Name>()
                ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "name")
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &Name::ScriptConstructor)
                ->ConstructorWithClass<Name, std::string_view>()
                ->Method("ToString", &NameText)
                ->Method("__repr__", &NameText)
                ->Method("Set", &SetNameText)
                ->Method("IsEmpty", &Name::IsEmpty)
                ->Method("Equal", &NamesEqual)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation);
        }
    } // namespace Internal
} // namespace VQ
