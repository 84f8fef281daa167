/*
 * Plays the asset browser for tests: the constructor builds a tree of entries, puts it under an
 * asset browser model and connects to the request bus, where the code under test finds the model.
 * Entries refer to one another by number or uuid, so they are added from the top down: scan
 * folder, files, sources, products. Tests can add more through m_world at a later time, and
 * subclasses can answer further requests such as picking.
 */
#pragma once
// An asset browser that answers with a model over a small project, ready at
// once, for the asset control's completion, drop and picker tests:
//   Project/plants/GrassLeaf.fbx  -> GrassLeaf.mesh (MeshType), GrassLeaf.mat (MaterialType)
//   Project/plants/Grassland.fbx  -> Grassland.mesh (MeshType)
//   Project/rock.fbx              -> rock.mesh (MeshType), rock.snd (SoundType)

#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VqTest
{
    class AssetControlBrowserWorld : public VqToolsFramework::AssetBrowser::AssetBrowserComponentRequestBus::Handler
    {
    public:
        static inline const VQ::Data::AssetType MeshType = VQ::Uuid::CreateString("{0E5A0001-0000-4000-8000-00000000AAAA}");
        static inline const VQ::Data::AssetType MaterialType = VQ::Uuid::CreateString("{0E5A0002-0000-4000-8000-00000000BBBB}");
        static inline const VQ::Data::AssetType SoundType = VQ::Uuid::CreateString("{0E5A0003-0000-4000-8000-00000000CCCC}");
        static inline const VQ::Uuid LeafSource = VQ::Uuid::CreateString("{0E5A1001-0000-4000-8000-000000000001}");
        static inline const VQ::Uuid LandSource = VQ::Uuid::CreateString("{0E5A1002-0000-4000-8000-000000000002}");
        static inline const VQ::Uuid RockSource = VQ::Uuid::CreateString("{0E5A1003-0000-4000-8000-000000000003}");
        // Has to stay below the source uuids, as these members are initialized in the order of
        // their definition. The second value is the sub id given to Product in the constructor,
        // and the two have to agree.
        static inline const VQ::Data::AssetId LeafMesh{ LeafSource, 1 };
        static inline const VQ::Data::AssetId LeafMaterial{ LeafSource, 2 };
        static inline const VQ::Data::AssetId LandMesh{ LandSource, 1 };
        static inline const VQ::Data::AssetId RockMesh{ RockSource, 1 };
        static inline const VQ::Data::AssetId RockSound{ RockSource, 2 };

        // With answer false the project is built all the same, but the world stays off the bus
        // until a test connects it.
        explicit AssetControlBrowserWorld(bool answer = true)
        {
            // The model gets the root before there are entries, so everything added later grows in
            // the tree it already holds.
            m_model.SetRootEntry(ShareRoot(m_world));
            m_world.ScanFolder(1, "/engine/Project");
            m_world.File(10, 1, "plants", true);
            m_world.File(11, 1, "plants/GrassLeaf.fbx");
            m_world.File(12, 1, "plants/Grassland.fbx");
            m_world.File(13, 1, "rock.fbx");
            // The first number names the file, here 11 for GrassLeaf.fbx; the uuid is what its
            // products refer to.
            m_world.Source(11, 101, LeafSource);
            m_world.Source(12, 102, LandSource);
            m_world.Source(13, 103, RockSource);
            m_world.Product(LeafSource, 1, "pc/plants/GrassLeaf.mesh", MeshType);
            m_world.Product(LeafSource, 2, "pc/plants/GrassLeaf.mat", MaterialType);
            m_world.Product(LandSource, 1, "pc/plants/Grassland.mesh", MeshType);
            m_world.Product(RockSource, 1, "pc/rock.mesh", MeshType);
            m_world.Product(RockSource, 2, "pc/rock.snd", SoundType);
            if (answer)
            {
                BusConnect();
            }
        }
        ~AssetControlBrowserWorld() override { BusDisconnect(); }

        VqToolsFramework::AssetBrowser::AssetBrowserModel* GetAssetBrowserModel() override { return &m_model; }
        bool AreEntriesReady() override { return true; }

        // Declared before the model, so the tree is destroyed after the model that was given its
        // root.
        EntryTreeWorld m_world;
        VqToolsFramework::AssetBrowser::AssetBrowserModel m_model;
    };
} // namespace VqTest
