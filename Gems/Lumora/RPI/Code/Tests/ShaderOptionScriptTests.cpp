/*
 * Checks what scripts see of the option types, by reflecting them into a behavior context and
 * using them through it. The fixture registers the types, Class finds a reflected class by its
 * type id, and Call wraps native objects in argument slots, runs a method by its script name and
 * returns what it wrote. The tests compare the registered names and attributes with fixed tables,
 * then make calls whose effects are checked on the native objects.
 */
#include <Tests/RPI/ShaderOptionTestFixture.h>

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    namespace Attributes = VQ::Script::Attributes;

    //! An argument slot that refers to a native value.
    template<class T>
    VQ::BehaviorArgument Refer(T& value)
    {
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<T&>());
        // The slot keeps just the address, so the value must outlive the call. The pointer member
        // is not const, hence the cast.
        argument.m_value = const_cast<std::remove_const_t<T>*>(&value);
        return argument;
    }

    // Each test gets its own context, filled in the constructor. The descriptor and the option
    // handles have no Reflect call here although the tests look them up: they are registered along
    // with the three types named.
    class ShaderOptionScriptTest : public RpiTest::ShaderOptionTest
    {
    protected:
        ShaderOptionScriptTest()
        {
            ShaderOptionGroupLayout::Reflect(&m_behavior);
            ShaderOptionGroup::Reflect(&m_behavior);
            ShaderVariantId::Reflect(&m_behavior);
        }

        template<class T>
        VQ::BehaviorClass* Class()
        {
            return m_behavior.FindClassByTypeId(VQ::VqTypeInfo<T>::Uuid());
        }

        //! Calls a method whose first argument is the object and reads back its result.
        template<class R, class Object, class... Arguments>
        R Call(VQ::BehaviorClass* behaviorClass, const char* name, Object& object, Arguments&... arguments)
        {
            // If the class or method is missing, the check below fails and this empty result is
            // returned, so the test goes on without following a null pointer.
            R result{};
            VQ::BehaviorMethod* method = behaviorClass ? behaviorClass->FindMethodByReflectedName(name) : nullptr;
            EXPECT_NE(method, nullptr) << name;
            if (method)
            {
                VQ::BehaviorObject self(const_cast<std::remove_const_t<Object>*>(&object), VQ::VqTypeInfo<std::remove_const_t<Object>>::Uuid());
                // The object has to come first, followed by the arguments in their order. The
                // slots point at the caller's variables, which is why arguments are taken by
                // reference and must be named variables, not literals.
                VQ::BehaviorArgument slots[] = { VQ::BehaviorArgument(&self), Refer(arguments)... };
                VQ::BehaviorArgument resultSlot;
                resultSlot.Set(VQ::Internal::DescribeBehaviorParameter<R>());
                // The method writes straight into the local result through this address.
                resultSlot.m_value = &result;
                EXPECT_TRUE(method->Call(slots, static_cast<VQ::u32>(sizeof...(Arguments) + 1), &resultSlot)) << name;
            }
            return result;
        }

        VQ::BehaviorContext m_behavior;
    };

    TEST_F(ShaderOptionScriptTest, AutomationScriptsSeeTheOptionTypesUnderTheShaderModule)
    {
        struct Case
        {
            const char* m_type;
            VQ::BehaviorClass* m_class;
            std::vector<const char*> m_methods;
        };
        const Case cases[] = {
            { "group", Class<ShaderOptionGroup>(), { "GetValueByOptionName", "GetShaderOptionDescriptors", "GetShaderVariantId", "ClearValue" } },
            { "descriptor", Class<ShaderOptionDescriptor>(),
                { "GetName", "GetDefaultValue", "GetValueName", "FindValue", "GetMinValue", "GetMaxValue", "GetValuesCount", "GetType",
                    "GetValueNameByIndex", "GetOrder", "GetCostEstimate" } },
            { "layout", Class<ShaderOptionGroupLayout>(), { "GetShaderOptions" } },
            { "variant id", Class<ShaderVariantId>(), { "Equal", "IsEmpty" } },
        };
        for (const Case& c : cases)
        {
            ASSERT_NE(c.m_class, nullptr) << c.m_type;
            // Comparing the counts also catches extra methods, so a newly reflected one has to be
            // added to the table.
            EXPECT_EQ(c.m_class->m_methods.size(), c.m_methods.size()) << c.m_type;
            for (const char* method : c.m_methods)
            {
                EXPECT_NE(c.m_class->FindMethodByReflectedName(method), nullptr) << c.m_type << " " << method;
            }
            // The starting values differ from the expected ones, so a read that writes nothing
            // cannot pass.
            const char* category = "";
            const char* module = "";
            Attributes::ScopeFlags scope = Attributes::ScopeFlags::Common;
            EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(c.m_class->FindAttribute(Attributes::Category), category)) << c.m_type;
            EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(c.m_class->FindAttribute(Attributes::Module), module)) << c.m_type;
            EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(c.m_class->FindAttribute(Attributes::Scope), scope)) << c.m_type;
            EXPECT_STREQ(category, "Shader") << c.m_type;
            EXPECT_STREQ(module, "shader") << c.m_type;
            EXPECT_EQ(scope, Attributes::ScopeFlags::Automation) << c.m_type;
            // Only the descriptor says who owns it.
            EXPECT_EQ(c.m_class->HasAttribute(Attributes::Storage), c.m_class == Class<ShaderOptionDescriptor>()) << c.m_type;
        }

        Attributes::StorageType storage = Attributes::StorageType::Value;
        EXPECT_TRUE(VQ::Internal::ReadBehaviorAttribute(Class<ShaderOptionDescriptor>()->FindAttribute(Attributes::Storage), storage));
        EXPECT_EQ(storage, Attributes::StorageType::RuntimeOwn);

        // The option handles come with the descriptor, for the values its methods return.
        for (const VQ::Uuid& handle : { VQ::VqTypeInfo<ShaderOptionValue>::Uuid(), VQ::VqTypeInfo<ShaderOptionIndex>::Uuid() })
        {
            VQ::BehaviorClass* behaviorClass = m_behavior.FindClassByTypeId(handle);
            ASSERT_NE(behaviorClass, nullptr);
            EXPECT_NE(behaviorClass->FindMethodByReflectedName("IsValid"), nullptr);
            EXPECT_NE(behaviorClass->FindMethodByReflectedName("GetIndex"), nullptr);
        }
    }

    TEST_F(ShaderOptionScriptTest, EqualIsTheScriptEqualityOfVariantIds)
    {
        VQ::BehaviorMethod* equal = Class<ShaderVariantId>()->FindMethodByReflectedName("Equal");
        ASSERT_NE(equal, nullptr);
        bool isOperator = false;
        for (const auto& [id, attribute] : equal->m_attributes)
        {
            // Starting from Add keeps a failed read from looking like Equal. The id is compared
            // first, so attributes of other kinds are not read as an operator type.
            Attributes::OperatorType type = Attributes::OperatorType::Add;
            isOperator |= id == VQ::Crc32(Attributes::Operator) && VQ::Internal::ReadBehaviorAttribute(attribute, type) &&
                type == Attributes::OperatorType::Equal;
        }
        EXPECT_TRUE(isOperator);

        // All three ids have mask 1, so bit 0 alone decides. The keys 1 and 3 differ in bit 1,
        // outside the mask, and count as equal; the key 0 differs in bit 0 and does not.
        ShaderVariantId a(MakeShaderVariantKey(1), MakeShaderVariantKey(1));
        ShaderVariantId sameBits(MakeShaderVariantKey(3), MakeShaderVariantKey(1));
        ShaderVariantId other(MakeShaderVariantKey(0), MakeShaderVariantKey(1));
        EXPECT_TRUE(Call<bool>(Class<ShaderVariantId>(), "Equal", a, sameBits));
        EXPECT_FALSE(Call<bool>(Class<ShaderVariantId>(), "Equal", a, other));
        ShaderVariantId empty;
        EXPECT_TRUE(Call<bool>(Class<ShaderVariantId>(), "IsEmpty", empty));
        EXPECT_FALSE(Call<bool>(Class<ShaderVariantId>(), "IsEmpty", a));
    }

    TEST_F(ShaderOptionScriptTest, ScriptCallsReadAndClearAGroupsValuesAndDescribeItsOptions)
    {
        ShaderOptionGroup group(Layout({ Bool("o_fog", 0, 0), Enum("o_quality", 1, 1, { "Low", "Mid", "High" }) }));
        ASSERT_TRUE(group.SetValue(VQ::Name("o_quality"), VQ::Name("High")));
        VQ::BehaviorClass* groupClass = Class<ShaderOptionGroup>();
        VQ::Name quality("o_quality");
        EXPECT_EQ(Call<ShaderOptionValue>(groupClass, "GetValueByOptionName", group, quality).GetIndex(), 2u);
        VQ::Name unknown("o_missing");
        EXPECT_FALSE(Call<ShaderOptionValue>(groupClass, "GetValueByOptionName", group, unknown).IsValid());
        // A script asking for an unknown name gets a null value and leaves the same error as a
        // native call.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderOption: ShaderOption 'o_missing' does not exist" });

        // The call works on this very group through its address, so the native object shows the
        // change.
        EXPECT_TRUE(Call<bool>(groupClass, "ClearValue", group, quality));
        EXPECT_TRUE(group.IsEmpty());

        // The order puts o_quality second. The reference is const, which Call accepts by casting
        // that away for the object slot.
        const ShaderOptionDescriptor& option = group.GetShaderOptionDescriptors()[1];
        VQ::BehaviorClass* descriptorClass = Class<ShaderOptionDescriptor>();
        VQ::Name high("High");
        EXPECT_EQ(Call<ShaderOptionValue>(descriptorClass, "FindValue", option, high).GetIndex(), 2u);
        uint32_t raw = 1;
        EXPECT_EQ(Call<VQ::Name>(descriptorClass, "GetValueNameByIndex", option, raw), VQ::Name("Mid"));
        EXPECT_EQ(Call<uint32_t>(descriptorClass, "GetValuesCount", option), 3u);
        EXPECT_EQ(Call<ShaderOptionType>(descriptorClass, "GetType", option), ShaderOptionType::Enumeration);
        EXPECT_EQ(Call<VQ::Name>(descriptorClass, "GetDefaultValue", option), VQ::Name("Low"));
    }
} // namespace
