#include "ReflectionFixture.h"

#include <VqCore/DOM/DomUtils.h>

namespace
{
    using namespace VqTest::Reflected;

    class LegacyReflectionAttributes : public ReflectionFixture
    {
    protected:
        LegacyReflectionAttributes()
        {
            VQ::Reflection::VisitLegacyInMemoryInstance(&m_visitor, &m_tuned, VQ::VqTypeInfo<Tuned>::Uuid(), &m_application.Serialize());
        }

        const VQ::Dom::Value* At(const std::string& path, const std::string& name)
        {
            auto record = m_visitor.m_attributes.find(path);
            if (record == m_visitor.m_attributes.end())
            {
                return nullptr;
            }
            auto value = record->second.find(name);
            return value == record->second.end() ? nullptr : &value->second;
        }

        VQ::u32 Visibility(const std::string& path)
        {
            const VQ::Dom::Value* value = At(path, "Visibility");
            return value ? static_cast<VQ::u32>(value->GetUint64()) : 0;
        }

        Tuned m_tuned;
        RecordingVisitor m_visitor;
    };

    TEST_F(LegacyReflectionAttributes, TheFirstAttributeOfANameWins)
    {
        ASSERT_NE(At("/level", "Min"), nullptr);
        EXPECT_EQ(At("/level", "Min")->GetInt64(), 5);
    }

    TEST_F(LegacyReflectionAttributes, VisibilityNumbersShowOrHideAndHiddenValuesHideTheirChildren)
    {
        EXPECT_EQ(Visibility("/level"), 0xa43c82ddu);
        EXPECT_EQ(Visibility("/hidden"), 0x32ab90f7u);
        EXPECT_EQ(Visibility("/hidden/count"), 0x32ab90f7u);
        EXPECT_EQ(Visibility("/locked/count"), 0xa43c82ddu);
    }

    TEST_F(LegacyReflectionAttributes, ReadOnlyValuesAreDisabledAndTheirChildrenKnowIt)
    {
        ASSERT_NE(At("/locked", "Disabled"), nullptr);
        EXPECT_TRUE(At("/locked", "Disabled")->GetBool());
        EXPECT_EQ(At("/locked", "AncestorDisabled"), nullptr);
        ASSERT_NE(At("/locked/count", "AncestorDisabled"), nullptr);
        EXPECT_EQ(At("/locked/count", "Disabled"), nullptr);
        EXPECT_EQ(At("/level", "Disabled"), nullptr);
    }

    TEST_F(LegacyReflectionAttributes, ChildrenRunTheirParentsChangeNotifyBeforeTheirOwn)
    {
        const VQ::Dom::Value* parent = At("/notified", "ChangeNotify");
        const VQ::Dom::Value* child = At("/notified/count", "ChangeNotify");
        const VQ::Dom::Value* alone = At("/level", "ChangeNotify");
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(parent->IsArray());
        ASSERT_TRUE(child->IsArray());
        ASSERT_EQ(child->ArraySize(), 2u);
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(child->GetArray()[0], *parent));
        EXPECT_FALSE(VQ::Dom::Utils::DeepCompareIsEqual(child->GetArray()[1], *parent));
        EXPECT_EQ(alone, nullptr);
    }

    TEST_F(LegacyReflectionAttributes, ContainersDecideOverTheirElements)
    {
        ASSERT_NE(At("/fixed/1", "ParentContainerCanBeModified"), nullptr);
        EXPECT_FALSE(At("/fixed/1", "ParentContainerCanBeModified")->GetBool());
        EXPECT_EQ(At("/named/0", "ParentContainerCanBeModified"), nullptr);
        EXPECT_EQ(At("/fixed/1", "Label")->GetString(), "[1]");
        ASSERT_NE(At("/named/0", "Label"), nullptr);
        EXPECT_EQ(At("/named/0", "Label")->GetString(), "slot 1");
    }
} // namespace
