#include "ReflectionFixture.h"

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

namespace
{
    using namespace VqTest::Reflected;

    enum class Finish : unsigned char
    {
        Matte = 1,
        Gloss = 4,
    };
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Finish>) { return VQ::Uuid::CreateString("{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D51}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Finish>) { return VQ::TypeNameString("Finish"); }

    struct Painted
    {
        VQ_TYPE_INFO(Painted, "{3B8E2F61-7C4A-4D19-9E05-6A1F2B3C4D52}")
        Finish m_finish = Finish::Gloss;
    };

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

    TEST_F(LegacyReflectionAttributes, AnEnumReflectedToTheSerializeContextAloneOffersItsConstants)
    {
        m_application.Serialize().Enum<Finish>()->Value("Matte", Finish::Matte)->Value("Gloss", Finish::Gloss);
        m_application.Serialize().Class<Painted>()->Field("finish", &Painted::m_finish);
        m_edit->Class<Painted>("Painted", "")->DataElement(0, &Painted::m_finish, "Finish", "");
        // The walk hands an enumeration to the visitor as its underlying integer.
        struct ConstantsVisitor : VQ::Reflection::IRead
        {
            void Visit(long long, const VQ::Reflection::IEnumAccess&, const VQ::Reflection::IAttributes&) override {}
            void Visit(unsigned char, const VQ::Reflection::IAttributes& attributes) override
            {
                if (const VQ::Dom::Value* list = attributes.Find(VQ::Name(std::string_view("GenericValueList"))))
                {
                    m_list = *list;
                }
            }
            VQ::Dom::Value m_list;
        } visitor;
        Painted painted;
        VQ::Reflection::VisitLegacyInMemoryInstance(&visitor, &painted, VQ::VqTypeInfo<Painted>::Uuid(), &m_application.Serialize());

        ASSERT_TRUE(visitor.m_list.IsArray());
        std::vector<std::pair<VQ::u64, std::string>> constants;
        for (const VQ::Dom::Value& entry : visitor.m_list.GetArray())
        {
            ASSERT_TRUE(entry.IsObject());
            constants.emplace_back(entry["value"].GetUint64(), std::string(entry["description"].GetString()));
        }
        EXPECT_EQ(constants, (std::vector<std::pair<VQ::u64, std::string>>{ { 1u, "Matte" }, { 4u, "Gloss" } }));
    }
} // namespace
