#pragma once
// Read-back helpers for the reflection tests of the scene data types: what a
// class declared to a serialize, edit or behavior context.

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/Serialization/ClassData.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace SceneDataTest
{
    //! The ids an object's type queries answer for, in the order it enumerates them.
    template<class Object>
    std::vector<VQ::Uuid> TypeHierarchy(Object& object)
    {
        std::vector<VQ::Uuid> types;
        object.RTTI_EnumTypes([](const VQ::Uuid& id, void* userData) { static_cast<std::vector<VQ::Uuid>*>(userData)->push_back(id); }, &types);
        return types;
    }

    //! The serialized field names of a class, in order.
    inline std::vector<std::string> FieldNames(const VQ::SerializeContext& context, const VQ::Uuid& typeId)
    {
        std::vector<std::string> names;
        if (const VQ::Serialize::ClassData* data = context.FindClassData(typeId))
        {
            for (const VQ::Serialize::ClassElement& element : data->m_elements)
            {
                names.emplace_back(element.m_name);
            }
        }
        return names;
    }

    //! The class's script attribute of the given id read as T; false when absent or of another type.
    template<class T>
    bool ReadClassAttribute(const VQ::BehaviorClass& behaviorClass, VQ::u32 id, T& value)
    {
        return VQ::Internal::ReadBehaviorAttribute(VQ::Internal::FindBehaviorAttribute(behaviorClass.m_attributes, id), value);
    }

    //! Checks the scope 3 and module "scene" every scene data script class carries.
    inline void ExpectSceneScriptClass(const VQ::BehaviorClass& behaviorClass)
    {
        VQ::Script::Attributes::ScopeFlags scope{};
        ASSERT_TRUE(ReadClassAttribute(behaviorClass, VQ::Script::Attributes::Scope, scope)) << behaviorClass.m_name;
        EXPECT_EQ(scope, VQ::Script::Attributes::ScopeFlags::Common) << behaviorClass.m_name;
        const char* module = nullptr;
        ASSERT_TRUE(ReadClassAttribute(behaviorClass, VQ::Script::Attributes::Module, module)) << behaviorClass.m_name;
        EXPECT_STREQ(module, "scene") << behaviorClass.m_name;
    }

    inline std::vector<std::string> MethodNames(const VQ::BehaviorClass& behaviorClass)
    {
        std::vector<std::string> names;
        for (const auto& [name, method] : behaviorClass.m_methods)
        {
            names.emplace_back(name.c_str());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    //! The labels (names) of a class's edit data elements, in order; UI elements give "".
    inline std::vector<std::string> EditLabels(const VQ::SerializeContext& context, const VQ::Uuid& typeId)
    {
        std::vector<std::string> labels;
        const VQ::Serialize::ClassData* data = context.FindClassData(typeId);
        if (!data || !data->m_editData)
        {
            return labels;
        }
        for (const VQ::Edit::ElementData& element : data->m_editData->m_elements)
        {
            if (element.m_serializeClassElement)
            {
                labels.emplace_back(element.m_name ? element.m_name : "");
            }
        }
        return labels;
    }

    //! A script argument standing for the value; pass a pointer variable for an object.
    template<class T>
    VQ::BehaviorArgument Argument(T& value)
    {
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<T>());
        argument.m_value = &value;
        return argument;
    }

    //! Calls a script method as a script would and stores its result in the given variable.
    template<class R>
    bool CallScript(const VQ::BehaviorMethod& method, R& result, std::vector<VQ::BehaviorArgument> arguments)
    {
        VQ::BehaviorArgument resultArgument = Argument(result);
        return method.Call(VQStd::span<VQ::BehaviorArgument>(arguments.data(), arguments.size()), &resultArgument);
    }
} // namespace SceneDataTest
