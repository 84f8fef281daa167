#include "PrefabHierarchyFixture.h"

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideHandler.h>

namespace
{
    using namespace VqToolsFramework::Prefab;

    class PrefabOverrideHandlerTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            m_carLink = m_car->GetLinkId();
            m_system.FindLink(m_carLink)->get().SetLinkPatches(VqTest::ParsePrefabDom(R"([
                {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"},
                {"op":"add","path":"/Entities/Entity_[9]","value":{"Id":"Entity_[9]"}},
                {"op":"remove","path":"/Entities/Entity_[8]"},
                {"op":"move","from":"/Entities/Entity_[2]/A","path":"/Entities/Entity_[2]/B"},
                {"path":"/Entities/Entity_[2]/C","value":1}])"));
        }
        LinkId m_carLink = InvalidLinkId;
    };

    TEST_F(PrefabOverrideHandlerTest, PatchTypesComeFromTheOverrideAtThePathOrBelowIt)
    {
        PrefabOverrideHandler handler;
        struct Case
        {
            const char* path;
            std::optional<PatchType> type;
            bool present;
        };
        const Case cases[] = {
            { "/Entities/Entity_[2]/Name", PatchType::Edit, true },
            { "/Entities/Entity_[2]", PatchType::Edit, true },     // overrides below only
            { "/Entities", PatchType::Edit, true },
            { "/Entities/Entity_[9]", PatchType::Add, true },
            { "/Entities/Entity_[8]", PatchType::Remove, true },
            { "/Entities/Entity_[2]/B", std::nullopt, true },      // "move" is no override kind
            { "/Entities/Entity_[2]/C", std::nullopt, true },      // no "op" at all
            { "/Entities/Entity_[7]", std::nullopt, false },       // a sibling with nothing below
            { "/Entities/Entity_[2]/Name/Deeper", std::nullopt, false }, // below an override does not count
        };
        for (const Case& c : cases)
        {
            const VQ::Dom::Path path(c.path);
            EXPECT_EQ(handler.GetPatchType(path, m_carLink), c.type) << c.path;
            EXPECT_EQ(handler.AreOverridesPresent(path, m_carLink), c.present) << c.path;
        }
        EXPECT_FALSE(handler.GetPatchType(VQ::Dom::Path("/Entities"), LinkId(4242)).has_value());
        EXPECT_FALSE(handler.AreOverridesPresent(VQ::Dom::Path("/Entities"), LinkId(4242)));
    }
} // namespace
