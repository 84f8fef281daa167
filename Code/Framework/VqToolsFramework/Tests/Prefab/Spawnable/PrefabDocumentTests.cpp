/*
 * Checks how a PrefabDocument keeps two forms of one prefab in step, the loaded Instance and its
 * JSON DOM, and how a ProcessedObjectStore owns the asset it creates. The document tests follow
 * one cycle: SetPrefabDom loads the instance, GetInstance on a non-const document marks it as
 * changed, and the next GetDom or TakeDom writes the change into the DOM. Because that mark
 * decides what gets stored, the tests choose with care between const and non-const access. The
 * store tests follow an asset from Create to ReleaseAsset, and through references taken beside the
 * store.
 */
#include "../PrefabSerializationFixture.h"
#include "SpawnableConversionFixture.h"

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/ProcessedObjectStore.h>

#include <VqFramework/Spawnable/Spawnable.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>

#include <rapidjson/pointer.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using VqTest::WriteJson;

    class PrefabDocumentTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        //! The document of an instance with entities A (a reference component)
        //! and Plain (none), and a nested instance N whose C has one too.
        static PrefabDom MakeDom(const char* source)
        {
            Instance root;
            root.AddEntity(MakeEntity("A", VQ::EntityId(), 1), "Entity_A");
            root.AddEntity(std::make_unique<VQ::Entity>("Plain"), "Entity_Plain");
            // The parent is given at construction, before root owns the nested instance. Entity_C
            // has to be added before the move below, since nested is null afterwards.
            auto nested = std::make_unique<Instance>(InstanceOptionalReference(root), "Instance_N");
            nested->AddEntity(MakeEntity("C", VQ::EntityId(), 3), "Entity_C");
            root.AddInstance(std::move(nested));
            PrefabDom dom;
            EXPECT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(root, dom));
            // With a null source the member keeps what the store step wrote, so a caller can put
            // its own text there. Indexing does not create a member in rapidjson, so "Source" must
            // already be in the stored DOM. Passing the allocator copies the text into the DOM's
            // pool.
            if (source)
            {
                dom["Source"].SetString(source, dom.GetAllocator());
            }
            return dom;
        }
        static bool HasEntity(const PrefabDom& dom, const char* alias)
        {
            // "Entity_A" becomes the pointer "/Entities/Entity_A". Get returns null when any step
            // of the path is absent, so a DOM with no "Entities" member gives false. Only the
            // root's entities are looked at: Entity_C of the nested instance is not found this
            // way. An alias holding '/' or '~' would be read as pointer syntax.
            return rapidjson::Pointer((std::string("/Entities/") + alias).c_str()).Get(dom) != nullptr;
        }
    };

    TEST_F(PrefabDocumentTest, NewDocumentLivesInMemoryUnderItsNameAndAlias)
    {
        // The document is const, so reading the instance cannot mark it as changed. A mark would
        // ask GetDom to store the instance, and the DOM checked last here has to be the untouched
        // null one.
        const PrefabDocument level("Level");
        EXPECT_EQ(std::string(level.GetInstance().GetTemplateSourcePath().c_str()), "InMemory/Level");
        EXPECT_EQ(level.GetInstance().GetInstanceAlias(), "DummyAlias");
        EXPECT_EQ(level.GetInstance().GetEntityIdInstanceRelationship(), EntityIdInstanceRelationship::Shared);
        EXPECT_EQ(level.GetName(), "Level");
        EXPECT_TRUE(level.GetDom().IsNull());

        // The second argument replaces the alias "DummyAlias" that a document gets without it. It
        // has no effect on the path, which still comes from the name.
        const PrefabDocument aliased("Car", "Instance_7");
        EXPECT_EQ(aliased.GetInstance().GetInstanceAlias(), "Instance_7");
        EXPECT_EQ(std::string(aliased.GetInstance().GetTemplateSourcePath().c_str()), "InMemory/Car");
    }

    TEST_F(PrefabDocumentTest, SetDomLoadsTheInstanceAndKeepsAnOwnedCopy)
    {
        PrefabDocument document("Car");
        {
            // The copy must not lean on the caller's document or its text.
            PrefabDom dom = MakeDom(nullptr);
            std::string source = "car.prefab";
            // StringRef makes the DOM point at the characters of source without copying them, so a
            // plain move or a shallow copy of this value would still depend on the local string.
            dom["Source"].SetString(rapidjson::StringRef(source.c_str()));
            // The const view selects the overload that copies. The temporary given to the second
            // document below goes through the moving one.
            ASSERT_TRUE(document.SetPrefabDom(static_cast<const PrefabDom&>(dom)));
            // Overwrites the ten characters in place while keeping the length. A stored pointer
            // into this buffer would now read "xxxxxxxxxx" in place of "car.prefab", and the
            // closing scope then frees the text and the DOM.
            source.assign(source.size(), 'x');
        }
        const PrefabDom& stored = document.GetDom();
        EXPECT_STREQ(stored["Source"].GetString(), "car.prefab");
        EXPECT_TRUE(HasEntity(stored, "Entity_A"));
        EXPECT_TRUE(document.GetInstance().GetEntity("Entity_A").has_value());

        PrefabDocument moved("Bus");
        ASSERT_TRUE(moved.SetPrefabDom(MakeDom("bus.prefab")));
        EXPECT_STREQ(moved.GetDom()["Source"].GetString(), "bus.prefab");
        // Looks at the instance as const, so that the check does not mark the document as changed.
        EXPECT_TRUE(static_cast<const PrefabDocument&>(moved).GetInstance().FindNestedInstance("Instance_N").has_value());
    }

    // Handed back its own DOM, by copy or by moving what TakeDom gave out, a document reloads from it and keeps it.
    TEST_F(PrefabDocumentTest, SettingTheDocumentsOwnDomReloadsTheInstanceAndKeepsTheDom)
    {
        // In the first form the argument is a reference into the document that is being set, so it
        // must be read before the stored DOM is replaced. In the second the document has already
        // been emptied by TakeDom when SetPrefabDom begins.
        const std::vector<std::pair<const char*, std::function<bool(PrefabDocument&)>>> forms = {
            { "copied", [](PrefabDocument& document) { return document.SetPrefabDom(document.GetDom()); } },
            { "moved back from TakeDom", [](PrefabDocument& document) { return document.SetPrefabDom(document.TakeDom()); } },
        };
        for (const auto& [name, setOwn] : forms)
        {
            SCOPED_TRACE(name);
            PrefabDocument document("Car");
            ASSERT_TRUE(document.SetPrefabDom(MakeDom("car.prefab")));
            // DetachEntity hands back ownership, and reset destroys the entity at once. The
            // instance now lacks Entity_A while the DOM still has it, so the reload can be told
            // apart from one that used the old DOM.
            document.GetInstance().DetachEntity(document.GetInstance().GetEntity("Entity_A")->get().GetId()).reset();
            // GetDom first stores the pending detachment. The DOM that is set again below is
            // therefore the one without Entity_A.
            const PrefabDom& own = document.GetDom();
            ASSERT_FALSE(HasEntity(own, "Entity_A"));
            ASSERT_TRUE(HasEntity(own, "Entity_Plain"));

            ASSERT_TRUE(setOwn(document));
            const PrefabDom& stored = document.GetDom();
            // Stops here if the DOM is null, because indexing a null value in the next check would
            // trip rapidjson's own assertion.
            ASSERT_TRUE(stored.IsObject()) << "the document's own DOM was dropped before it was copied";
            EXPECT_STREQ(stored["Source"].GetString(), "car.prefab");
            EXPECT_TRUE(HasEntity(stored, "Entity_Plain"));
            EXPECT_TRUE(static_cast<const PrefabDocument&>(document).GetInstance().GetEntity("Entity_Plain").has_value());

            // Stored again into the kept DOM, which needs its own pool.
            document.GetInstance().AddEntity(MakeEntity("D", VQ::EntityId(), 4), "Entity_D");
            EXPECT_TRUE(HasEntity(document.GetDom(), "Entity_D"));
            EXPECT_TRUE(HasEntity(document.GetDom(), "Entity_Plain"));
        }
    }

    TEST_F(PrefabDocumentTest, DomThatCannotLoadIsReportedAndTheOldDomStays)
    {
        PrefabDocument document("Level");
        ASSERT_TRUE(document.SetPrefabDom(MakeDom("level.prefab")));
        // One DOM that fails to load, and the name by which the error message must call it.
        struct Case
        {
            const char* m_json;
            const char* m_reportedAs;
        };
        // A "Source" that holds a file name is used in the message. Where the member is missing,
        // or is the number 7, the document's own name "Level" takes its place, so the member's
        // type has to be tested before it is read as text.
        const Case cases[] = {
            { R"({"Source":"broken.prefab","Entities":{"Entity_X":"no"}})", "broken.prefab" },
            { R"({"Entities":{"Entity_X":"no"}})", "Level" },
            { R"({"Source":"","Entities":{"Entity_X":"no"}})", "Level" },
            { R"({"Source":7,"Entities":{"Entity_X":"no"}})", "Level" },
        };
        for (const Case& c : cases)
        {
            // Made anew for each case, so that the message of one case cannot satisfy the check of
            // the next.
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(document.SetPrefabDom(VqTest::ParsePrefabDom(c.m_json))) << c.m_json;
            // Compares whole messages, so the wording, the quotes and the full stop are all part
            // of what is checked. For the first row the name inside the quotes is broken.prefab.
            EXPECT_NE(std::find(trace.Errors().begin(), trace.Errors().end(),
                          std::string("PrefabDocument: Failed to construct Prefab instance from given PrefabDOM '") + c.m_reportedAs + "'."),
                trace.Errors().end())
                << c.m_json;
            // The same document goes through all the cases, so the DOM from the first load has to
            // survive each refusal in turn.
            EXPECT_STREQ(document.GetDom()["Source"].GetString(), "level.prefab");
        }
    }

    TEST_F(PrefabDocumentTest, DomThatCannotLoadLeavesTheInstanceAndItsPendingChanges)
    {
        // Entity_X is a string where an entity's object belongs, which is what makes the load fail
        // after the JSON itself has parsed.
        const char* const broken = R"({"Source":"broken.prefab","Entities":{"Entity_X":"no"}})";
        // A refused DOM must not cost the document what it held: neither the
        // loaded entities nor a change not yet stored into the DOM.
        for (const bool changed : { false, true })
        {
            PrefabDocument document("Level");
            ASSERT_TRUE(document.SetPrefabDom(MakeDom("level.prefab")));
            if (changed)
            {
                // No GetDom follows before the refused call, so Entity_D exists only in the
                // instance and would be lost if the refusal rebuilt the instance from the DOM.
                document.GetInstance().AddEntity(MakeEntity("D", VQ::EntityId(), 4), "Entity_D");
            }
            {
                VqTest::RecordingTrace trace;
                ASSERT_FALSE(document.SetPrefabDom(VqTest::ParsePrefabDom(broken)));
            }
            // Reads through a const reference, to see what the refusal left behind without marking
            // the instance as changed.
            const PrefabDocument& reader = document;
            EXPECT_TRUE(reader.GetInstance().GetEntity("Entity_A").has_value()) << changed;
            EXPECT_TRUE(reader.GetInstance().FindNestedInstance("Instance_N").has_value()) << changed;
            EXPECT_EQ(reader.GetInstance().GetEntity("Entity_D").has_value(), changed);

            // The next processor works on the instance; what it stores keeps everything.
            document.GetInstance();
            // The GetInstance call just above marks the instance, so this read rewrites the DOM
            // from it. Had the refusal emptied the instance, the old DOM would look intact until
            // now and then lose Entity_A and Entity_Plain.
            const PrefabDom& stored = document.GetDom();
            EXPECT_TRUE(HasEntity(stored, "Entity_A")) << changed << WriteJson(stored);
            EXPECT_TRUE(HasEntity(stored, "Entity_Plain")) << changed;
            EXPECT_EQ(HasEntity(stored, "Entity_D"), changed);
            EXPECT_STREQ(stored["Source"].GetString(), "level.prefab");
        }

        // A document that never held a DOM keeps its empty in-memory instance.
        PrefabDocument fresh("Car");
        {
            VqTest::RecordingTrace trace;
            ASSERT_FALSE(fresh.SetPrefabDom(VqTest::ParsePrefabDom(broken)));
        }
        EXPECT_EQ(std::string(fresh.GetInstance().GetTemplateSourcePath().c_str()), "InMemory/Car");
        // Nothing of the refused DOM may remain, not even the entity that failed to load.
        EXPECT_FALSE(fresh.GetInstance().GetEntity("Entity_X").has_value());
    }

    TEST_F(PrefabDocumentTest, ChangedInstanceIsStoredIntoTheDomOnceOnTheNextRead)
    {
        PrefabDocument document("Car");
        ASSERT_TRUE(document.SetPrefabDom(MakeDom("car.prefab")));

        // One call sets one mark. The reference is kept on purpose, to change the instance later
        // without asking the document for it again.
        Instance& instance = document.GetInstance();
        instance.AddEntity(MakeEntity("D", VQ::EntityId(), 4), "Entity_D");
        // This read stores the instance and uses up the mark. The GetDom in the message runs only
        // if the check fails.
        EXPECT_TRUE(HasEntity(document.GetDom(), "Entity_D")) << WriteJson(document.GetDom());

        // Not marked again: a change through the old reference is not stored.
        instance.AddEntity(MakeEntity("E", VQ::EntityId(), 5), "Entity_E");
        EXPECT_FALSE(HasEntity(document.GetDom(), "Entity_E"));
        // Called only for its mark; the result is dropped. The store that follows writes the whole
        // instance, so Entity_E gets in although it was added before this call.
        document.GetInstance();
        EXPECT_TRUE(HasEntity(document.GetDom(), "Entity_E"));
    }

    TEST_F(PrefabDocumentTest, TakeDomHandsOverTheStoredDomAndEmptiesTheDocument)
    {
        PrefabDocument document("Car");
        ASSERT_TRUE(document.SetPrefabDom(MakeDom("car.prefab")));
        document.GetInstance().AddEntity(MakeEntity("D", VQ::EntityId(), 4), "Entity_D");
        // Entity_D was added after the load with no GetDom in between, so finding it in the taken
        // DOM shows that TakeDom stores pending changes before it hands the DOM over.
        const PrefabDom taken = document.TakeDom();
        EXPECT_TRUE(HasEntity(taken, "Entity_D"));
        EXPECT_TRUE(HasEntity(taken, "Entity_A"));
        // The document goes back to an empty instance under its own name. The path is InMemory/Car
        // again, and not the car.prefab of the DOM that was taken.
        EXPECT_FALSE(document.GetInstance().GetEntity("Entity_A").has_value());
        EXPECT_EQ(std::string(document.GetInstance().GetTemplateSourcePath().c_str()), "InMemory/Car");
    }

    // Moving the DOM out takes its pool with it: the emptied document must still take a changed instance.
    TEST_F(PrefabDocumentTest, AfterTakeDomTheEmptiedDocumentStoresAChangedInstanceAgain)
    {
        PrefabDocument document("Car");
        ASSERT_TRUE(document.SetPrefabDom(MakeDom("car.prefab")));
        const PrefabDom first = document.TakeDom();
        EXPECT_TRUE(HasEntity(first, "Entity_A"));

        document.GetInstance().AddEntity(MakeEntity("D", VQ::EntityId(), 4), "Entity_D");
        EXPECT_TRUE(HasEntity(document.GetDom(), "Entity_D"));
        // The DOM is built from the emptied instance plus Entity_D. Entity_A went away with the
        // first DOM and must not return.
        EXPECT_FALSE(HasEntity(document.GetDom(), "Entity_A"));
        const PrefabDom second = document.TakeDom();
        EXPECT_TRUE(HasEntity(second, "Entity_D"));
    }

    TEST_F(PrefabDocumentTest, EntitiesWithAComponentTypeAreListedByAliasPathUntilTheCallbackStops)
    {
        PrefabDocument document("Car");
        ASSERT_TRUE(document.SetPrefabDom(MakeDom("car.prefab")));
        const VQ::Uuid type = VQ::VqTypeInfo<VqTest::ReferenceComponent>::Uuid();

        std::vector<std::string> all;
        // Paths are relative to the document: an entity of a nested instance has that instance's
        // alias in front, as in "Instance_N/Entity_C". Entity_Plain is left out because it has no
        // component of this type.
        document.ListEntitiesWithComponentType(type,
            [&](VQ::IO::Path&& path)
            {
                all.emplace_back(path.c_str());
                return true;
            });
        // Sorted so that the check does not depend on the order in which the root and the nested
        // instance are visited.
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (std::vector<std::string>{ "Entity_A", "Instance_N/Entity_C" }));

        // Two entities match, but false from the first call must end the listing, across the
        // nested instance as well. A count of 2 would mean that the answer was ignored.
        int calls = 0;
        document.ListEntitiesWithComponentType(type,
            [&](VQ::IO::Path&&)
            {
                ++calls;
                return false;
            });
        EXPECT_EQ(calls, 1);

        document.ListEntitiesWithComponentType(VQ::Uuid::CreateRandom(),
            [&](VQ::IO::Path&&)
            {
                ADD_FAILURE() << "no entity has this component";
                return true;
            });
    }

    TEST(ProcessedObjectStoreTest, CreatedStoreHoldsAReadyAssetUnderTheSubIdOfItsId)
    {
        const VQ::Uuid source = VQ::Uuid::CreateString("{0B2C4D6E-8F10-4A32-B547-69788A9BACBD}");
        // The store owns the asset, and spawnable is a plain pointer to the same object. The empty
        // last argument leaves the store without a serializer.
        auto [store, spawnable] = ProcessedObjectStore::Create<VqFramework::Spawnable>("Level.spawnable", source, {});
        ASSERT_NE(spawnable, nullptr);
        ASSERT_TRUE(store.HasAsset());
        EXPECT_EQ(&store.GetAsset(), spawnable);
        EXPECT_EQ(store.GetAssetType(), VQ::VqTypeInfo<VqFramework::Spawnable>::Uuid());
        // The id joins the source's uuid with a sub id computed from the product name. Other code
        // can thus work out a product's id from its name alone, which requires BuildSubId to give
        // the same number for a literal and for a std::string.
        EXPECT_EQ(spawnable->GetId(), VQ::Data::AssetId(source, ProcessedObjectStore::BuildSubId("Level.spawnable")));
        EXPECT_EQ(spawnable->GetStatus(), VQ::Data::AssetStatus::Ready);
        EXPECT_EQ(store.GetSubId(), ProcessedObjectStore::BuildSubId("Level.spawnable"));
        EXPECT_EQ(ProcessedObjectStore::BuildSubId("Level.spawnable"), ProcessedObjectStore::BuildSubId(std::string("Level.spawnable")));
        EXPECT_NE(ProcessedObjectStore::BuildSubId("Level.spawnable"), ProcessedObjectStore::BuildSubId("Car.spawnable"));

        // The 9 is a marker: with no serializer, Serialize must return false and leave the
        // caller's bytes as they were, neither cleared nor extended.
        VQStd::vector<VQ::u8> bytes{ 9 };
        EXPECT_FALSE(store.Serialize(bytes));
        EXPECT_EQ(bytes, VQStd::vector<VQ::u8>{ 9 });

        // Ownership passes to released, which keeps the object alive, so comparing with the
        // earlier raw pointer is still meaningful.
        ProcessedObjectStore::AssetPtr released = store.ReleaseAsset();
        EXPECT_EQ(released.get(), spawnable);
        EXPECT_FALSE(store.HasAsset());
    }

    TEST(ProcessedObjectStoreTest, AStoreWhoseAssetWasReleasedToldOfItsSubIdIsReportedNotCrashed)
    {
        auto [store, spawnable] = ProcessedObjectStore::Create<VqFramework::Spawnable>("Level.spawnable", VQ::Uuid::CreateRandom(), {});
        const ProcessedObjectStore::AssetPtr released = store.ReleaseAsset();
        ASSERT_EQ(released.get(), spawnable);
        // Starts recording only after the release, so the single message expected below can come
        // only from GetSubId. The call still has to return, with 0 as its answer.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(store.GetSubId(), 0u);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Called GetAsset on ProcessedObjectStore when there was no valid asset." }));
    }

    using ProcessedObjectStoreAssetTest = VqTest::SpawnableConversionFixture;

    // A processor may take a reference to a product's asset and drop it again while the store still owns the
    // asset. The last reference gone must not destroy it under the store, which still hands it out and frees it.
    TEST_F(ProcessedObjectStoreAssetTest, AReferenceTakenAndDroppedLeavesTheAssetToItsStore)
    {
        // Declared before the loop, and so destroyed after everything the loop creates. It covers
        // each release in both cases.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* name;
            bool kept; //!< a reference outlives the store
        };
        for (const Case& c : { Case{ "dropped", false }, Case{ "kept beyond the store", true } })
        {
            SCOPED_TRACE(c.name);
            // Lives outside the store's scope, so that in the second case it still holds the asset
            // after the store is gone.
            VQ::Data::Asset<VQ::Data::AssetData> outliving;
            {
                auto [store, spawnable] = ProcessedObjectStore::Create<VqFramework::Spawnable>("Level.spawnable", VQ::Uuid::CreateRandom(), {});
                {
                    // Made from the raw pointer, so this reference counts separately from the
                    // store's ownership. In the "dropped" case it is the last one, and the count
                    // falls back at the end of this small scope while the store still owns the
                    // asset.
                    VQ::Data::Asset<VQ::Data::AssetData> reference(spawnable, VQ::Data::AssetLoadBehavior::Default);
                    if (c.kept)
                    {
                        outliving = reference;
                    }
                }
                ASSERT_TRUE(store.HasAsset());
                EXPECT_EQ(store.GetAsset().GetStatus(), VQ::Data::AssetStatus::Ready) << "the store's asset was destroyed";
                EXPECT_EQ(store.GetSubId(), ProcessedObjectStore::BuildSubId("Level.spawnable"));
            }
            if (c.kept)
            {
                // The store has been destroyed by now. The asset must still be there through
                // outliving alone, with its status unchanged.
                ASSERT_TRUE(outliving.Get());
                EXPECT_EQ(outliving->GetStatus(), VQ::Data::AssetStatus::Ready) << "the store freed an asset still referenced";
            }
        }
    }

    TEST(ProcessedObjectStoreTest, SerializeReturnsTheSerializersAnswer)
    {
        for (const bool answer : { true, false })
        {
            auto [store, spawnable] = ProcessedObjectStore::Create<VqFramework::Spawnable>("A.spawnable", VQ::Uuid::CreateRandom(),
                [answer](VQStd::vector<VQ::u8>& output, const ProcessedObjectStore& self)
                {
                    // Writes the id of the store it was given, which shows that the serializer is
                    // called with its own store. The bytes then spell "A.spawnable".
                    output.assign(self.GetId().begin(), self.GetId().end());
                    return answer;
                });
            VQStd::vector<VQ::u8> bytes;
            EXPECT_EQ(store.Serialize(bytes), answer);
            // Holds for both answers: when the serializer returns false, the bytes it wrote are
            // still passed on and not cleared.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A.spawnable");
        }
    }
} // namespace
