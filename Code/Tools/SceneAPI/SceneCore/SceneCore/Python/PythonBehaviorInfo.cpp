/*
 * Turns the reflected methods and properties of one behavior class into signature text for
 * scripts. The constructor walks both tables of the class once, filters the methods through
 * IsMemberLike, and stores one finished line per entry; the two Build functions share the helpers
 * that supply type and argument texts. Reflect then offers the finished lists to automation
 * scripts, which read them but cannot set them. Because type texts are resolved during
 * construction, a console registered later does not change an existing object.
 */
#include <SceneCore/Python/PythonBehaviorInfo.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>

#include <cstdio>

namespace VQ::Python
{
    namespace
    {
        // Looked up per parameter: the console may come and go while an editor runs.
        VQStd::string TypeText(const VQ::BehaviorParameter& parameter)
        {
            if (auto* console = VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Get())
            {
                return console->GetPythonTypeName(parameter);
            }
            return "None";
        }

        // Falls back to the position when a parameter has no name or an empty one. The fallback
        // starts with a space, so index 2 reads "self,x, arg2" in the finished line.
        VQStd::string ArgumentName(const VQ::BehaviorMethod& method, std::size_t index)
        {
            const VQStd::string* name = method.GetArgumentName(index);
            if (name && !name->empty())
            {
                return *name;
            }
            // Large enough for the longest case: four characters, the 20 digits of a 64-bit index
            // and the terminator make 25.
            char text[32];
            std::snprintf(text, sizeof(text), " arg%zu", index);
            return text;
        }
    } // namespace

    PythonBehaviorInfo::PythonBehaviorInfo(const VQ::BehaviorClass* behaviorClass)
        : m_behaviorClass(behaviorClass)
    {
        VQ_Assert(m_behaviorClass, "PythonBehaviorInfo requires a valid behaviorClass pointer");
        // The assert reports the null pointer; this test keeps the loops below from using it where
        // execution goes on, and leaves both lists empty.
        if (!m_behaviorClass)
        {
            return;
        }
        for (const auto& [name, method] : m_behaviorClass->m_methods)
        {
            if (method && IsMemberLike(*method))
            {
                m_methodList.push_back(BuildMethodLine(name, *method));
            }
        }
        for (const auto& [name, property] : m_behaviorClass->m_properties)
        {
            if (property)
            {
                m_propertyList.push_back(BuildPropertyLine(name, *property));
            }
        }
    }

    bool PythonBehaviorInfo::IsMemberLike(const VQ::BehaviorMethod& method) const
    {
        if (method.IsMember())
        {
            return true;
        }
        // A free function that takes the object first reads like a method to a script.
        const VQ::BehaviorParameter* first = method.GetNumArguments() > 0 ? method.GetArgument(0) : nullptr;
        // The type ids have to be equal, so a free function whose first parameter is a base of the
        // class is left out.
        return first && first->m_typeId == m_behaviorClass->m_typeId;
    }

    VQStd::string PythonBehaviorInfo::BuildMethodLine(const VQStd::string& name, const VQ::BehaviorMethod& method) const
    {
        VQStd::string line = "def " + name + "(";
        VQStd::vector<VQStd::string> arguments{ "self" };
        // Argument 0 is the object in both cases IsMemberLike accepts, and "self" already stands
        // for it. A method Scale taking the object and a float x, and returning bool, becomes "def
        // Scale(self,x: float) -> bool".
        for (std::size_t index = 1; index < method.GetNumArguments(); ++index)
        {
            VQStd::string argument = ArgumentName(method, index);
            if (const VQ::BehaviorParameter* parameter = method.GetArgument(index))
            {
                VQStd::string type = TypeText(*parameter);
                // An empty type text leaves the bare argument name, without a dangling colon.
                if (!type.empty())
                {
                    argument += ": " + type;
                }
            }
            arguments.push_back(std::move(argument));
        }
        for (std::size_t index = 0; index < arguments.size(); ++index)
        {
            line += (index == 0 ? "" : ",") + arguments[index];
        }
        line += ") -> ";
        const VQ::BehaviorParameter* result = method.HasResult() ? method.GetResult() : nullptr;
        line += result ? TypeText(*result) : VQStd::string("None");
        return line;
    }

    // The value type stands in the parentheses and the getter's result after the arrow, so the
    // shape shows the access: "size(float)->float" can be read and written, "size()->float" only
    // read, "size(float)" only written.
    VQStd::string PythonBehaviorInfo::BuildPropertyLine(const VQStd::string& name, const VQ::BehaviorProperty& property) const
    {
        VQStd::string line = name + "(";
        if (property.m_setter)
        {
            // Argument 0 of a setter is the object; the value comes second.
            if (const VQ::BehaviorParameter* value = property.m_setter->GetArgument(1))
            {
                line += TypeText(*value);
            }
        }
        line += ")";
        if (property.m_getter)
        {
            if (const VQ::BehaviorParameter* result = property.m_getter->GetResult())
            {
                line += "->" + TypeText(*result);
            }
        }
        return line;
    }

    void PythonBehaviorInfo::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        // Every property gets a null setter and is thus read-only to scripts. The list getters
        // return by value, so a script works on a copy and cannot alter the object's own lists.
        behavior->Class<PythonBehaviorInfo>()
            ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
            ->Attribute(VQ::Script::Attributes::Storage, VQ::Script::Attributes::StorageType::RuntimeOwn)
            ->Attribute(VQ::Script::Attributes::Module, "scene.graph")
            ->Property("className", +[](const PythonBehaviorInfo* info) { return info->m_behaviorClass->m_name; }, nullptr)
            ->Property("classUuid", +[](const PythonBehaviorInfo* info) { return VQStd::string(info->m_behaviorClass->m_typeId.ToString<VQStd::string>().c_str()); },
                nullptr)
            ->Property("methodList", +[](const PythonBehaviorInfo* info) { return info->m_methodList; }, nullptr)
            ->Property("propertyList", +[](const PythonBehaviorInfo* info) { return info->m_propertyList; }, nullptr);
    }
} // namespace VQ::Python
