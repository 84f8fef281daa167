// Cutting, copying and pasting components through the system clipboard (the
// offscreen platform's in-process clipboard).

#include "EntityActionFixture.h"

#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QClipboard>

namespace VqTest::EntityActions
{
    using ComponentList = VQ::Entity::ComponentArrayType;

    // Entities are filled through the action component, so a test's source is built by the same
    // path that a paste later uses. Values stored in `m_value` tell a copied component from a
    // freshly made one.
    class EntityClipboardTest : public EntityActionTest
    {
    protected:
        // gtest runs this before it constructs the first fixture object, and the constructor below
        // already reaches for the application's clipboard.
        static void SetUpTestSuite() { VqTest::EditorApplication(); }
        // The clipboard outlives a single test. Data left by an earlier one would make
        // `HasComponentsToPaste` true before anything was copied.
        EntityClipboardTest() { QApplication::clipboard()->clear(); }

        template<class T>
        static T* Make(int value)
        {
            auto* component = new T();
            component->m_value = value;
            return component;
        }
        // The cast is unchecked, so the caller must know the type. Where two components may come
        // in either order, the tests pick the right one with `RttiCast` first.
        template<class T>
        static int ValueOf(const VQ::Component* component)
        {
            return static_cast<const T*>(component)->m_value;
        }
        VQ::Entity& EntityWith(VQ::u64 id, std::initializer_list<VQ::Component*> components)
        {
            VQ::Entity& entity = MakeEntity(id, true);
            const ComponentList list(components);
            // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value
            // and this function has to return the entity.
            EXPECT_TRUE(m_actions.AddExistingComponentsToEntityById(entity.GetId(), list));
            return entity;
        }
    };

    TEST_F(EntityClipboardTest, CopiedComponentsPasteAsNewCopiesOnAnotherEntity)
    {
        VQ::Entity& source = EntityWith(1, { Make<ProvidesA>(4), Make<RequiresA>(5) });
        VQ::Entity& target = MakeEntity(2, true);
        const ComponentList copied = Own(source);
        EXPECT_FALSE(m_actions.HasComponentsToPaste());
        m_actions.CopyComponents(copied);
        EXPECT_TRUE(m_actions.HasComponentsToPaste());

        // Drops what building the entities logged, so that the front entry checked below is the
        // first thing the paste itself did.
        m_host.m_log.clear();
        m_actions.PasteComponentsToEntity(target.GetId());
        const ComponentList pasted = Own(target);
        ASSERT_EQ(pasted.size(), 2u);
        // The order of the pasted components is not part of the contract: if the first is not the
        // wanted type, the second is read.
        EXPECT_EQ(ValueOf<ProvidesA>(VQ::RttiCast<ProvidesA>(pasted[0]) ? pasted[0] : pasted[1]), 4);
        EXPECT_EQ(ValueOf<RequiresA>(VQ::RttiCast<RequiresA>(pasted[0]) ? pasted[0] : pasted[1]), 5);
        EXPECT_NE(pasted[0], copied[0]);
        EXPECT_EQ(Own(source), copied) << "copying leaves the source alone";
        EXPECT_EQ(m_host.m_log.front(), "begin Add Existing Component(s) to Entity") << "a paste is one undo step";
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(EntityClipboardTest, PastingABuiltInOverTheOneTheEntityHasTakesItsSettings)
    {
        VQ::Entity& source = EntityWith(3, { Make<Pastable>(9) });
        VQ::Entity& target = EntityWith(4, { Make<Pastable>(1) });
        m_actions.CopyComponents(Own(source));
        m_actions.PasteComponentsToEntity(target.GetId());
        ASSERT_EQ(Own(target).size(), 1u);
        EXPECT_EQ(ValueOf<Pastable>(Own(target)[0]), 9);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EntityClipboardTest, APastedComponentWithoutItsRequiredServiceWaitsPending)
    {
        VQ::Entity& source = EntityWith(5, { Make<ProvidesA>(0), Make<RequiresA>(7) });
        VQ::Entity& target = MakeEntity(6, true);
        const ComponentList own = Own(source);
        VQ::Component* requirer = VQ::RttiCast<RequiresA>(own[0]) ? own[0] : own[1];
        // The provider stays out of the copy, so the target has nothing that offers the service
        // the requirer needs.
        VQ::Component* const copied[] = { requirer };
        m_actions.CopyComponents(copied);
        m_actions.PasteComponentsToEntity(target.GetId());
        EXPECT_TRUE(Own(target).empty());
        ASSERT_EQ(Pending(target).size(), 1u);
        EXPECT_EQ(ValueOf<RequiresA>(Pending(target)[0]), 7);
    }

    // Copying does not depend on the permission, removing does. With editing allowed the source
    // ends with 0 components, without it the 1 stays, and in both cases the target receives the
    // value 3.
    TEST_F(EntityClipboardTest, CuttingCopiesAndRemovesButLeavesComponentsTheHostWillNotLetBeEdited)
    {
        struct Case
        {
            bool m_canEdit;
            std::size_t m_leftOnSource;
        };
        VQ::u64 id = 10;
        for (const Case& c : { Case{ true, 0 }, Case{ false, 1 } })
        {
            // Without this, data from the first case could satisfy the second case's check for
            // something to paste.
            QApplication::clipboard()->clear();
            m_host.m_canEdit = true;
            VQ::Entity& source = EntityWith(++id, { Make<ProvidesB>(3) });
            VQ::Entity& target = MakeEntity(++id, true);
            // The case's permission applies to the cut alone. Setup ran with editing allowed, and
            // it is allowed again before the paste.
            m_host.m_canEdit = c.m_canEdit;
            m_actions.CutComponents(Own(source));
            EXPECT_EQ(Own(source).size(), c.m_leftOnSource);
            ASSERT_TRUE(m_actions.HasComponentsToPaste()) << c.m_canEdit;
            m_host.m_canEdit = true;
            m_actions.PasteComponentsToEntity(target.GetId());
            ASSERT_EQ(Own(target).size(), 1u);
            EXPECT_EQ(ValueOf<ProvidesB>(Own(target)[0]), 3);
        }
    }

    TEST_F(EntityClipboardTest, PastingWithoutComponentDataOrToNoEntityReportsAndAddsNothing)
    {
        VQ::Entity& target = MakeEntity(20, true);
        QApplication::clipboard()->setText("not components");
        EXPECT_FALSE(m_actions.HasComponentsToPaste());
        m_actions.PasteComponentsToEntity(target.GetId());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Editor: No component data was found on the clipboard to paste." });

        m_trace.Clear();
        // The invalid id raises the one assert and id 999 raises nothing. The clipboard still
        // holds plain text, so the absence of the clipboard error also shows that the entity is
        // checked before the data is read.
        m_actions.PasteComponentsToEntity(VQ::EntityId());
        m_actions.PasteComponentsToEntity(VQ::EntityId(999));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Invalid EntityId provided." });
        EXPECT_TRUE(m_trace.Errors().empty()) << "an unknown entity ends the paste silently";
        EXPECT_TRUE(Own(target).empty());
    }
} // namespace VqTest::EntityActions
