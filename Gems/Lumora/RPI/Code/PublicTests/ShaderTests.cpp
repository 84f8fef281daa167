#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <RHI/TestDevice.h>
#include <RHI/TestRhiEnvironment.h>

#include <Common/TempFolder.h>
#include <Support/ReadBesideFifo.h>
#include <Tests/Asset/AssetEventListener.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>

#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::RHI::ShaderStage;

    //! Records what shaders announce for one shader asset.
    class ReloadListener : public ShaderReloadNotificationBus::Handler
    {
    public:
        explicit ReloadListener(const VQ::Data::AssetId& id) { BusConnect(id); }
        ~ReloadListener() override { BusDisconnect(); }

        void OnShaderReinitialized(const Shader& shader) override { m_shaders.push_back(&shader); }
        void OnShaderVariantReinitialized(const ShaderVariant& variant) override
        {
            m_variants.push_back(variant.GetShaderVariantAsset() ? variant.GetStableId().GetIndex() : 0xFFFFFFFFu);
        }

        std::vector<const Shader*> m_shaders;
        std::vector<uint32_t> m_variants; //!< stable ids; all bits set for a variant in its default state
    };

    //! Runs a function whenever a shader of the asset announces a variant.
    struct VariantListener : ShaderReloadNotificationBus::Handler
    {
        VariantListener(const VQ::Data::AssetId& id, std::function<void()> onVariant)
            : m_onVariant(std::move(onVariant))
        {
            BusConnect(id);
        }
        ~VariantListener() override { BusDisconnect(); }
        void OnShaderVariantReinitialized(const ShaderVariant&) override { m_onVariant(); }
        std::function<void()> m_onVariant;
    };

    class ShaderTest : public RpiTest::ShaderRuntimeTest
    {
    protected:
        // The finder's variant goes while the asset manager that deletes it still exists.
        void TearDown() override
        {
            m_finder.m_variant.Reset();
            RpiTest::ShaderRuntimeTest::TearDown();
        }

        //! A baked variant of the shader's tree in the given supervariant, ready.
        static VQ::Data::Asset<ShaderVariantAsset> Baked(uint32_t stableId, uint32_t supervariant = 0)
        {
            ShaderVariantAssetCreator creator;
            const VQ::Data::AssetId id(VQ::Uuid::CreateName("tree"), ShaderVariantAsset::MakeAssetProductSubId(0, supervariant, ShaderVariantStableId(stableId)));
            creator.Begin(id, ShaderVariantId(), ShaderVariantStableId(stableId), false);
            creator.SetShaderFunction(ShaderStage::Vertex, new VqTest::Rhi::TestShaderStageFunction(ShaderStage::Vertex, 2));
            VQ::Data::Asset<ShaderVariantAsset> variant;
            EXPECT_TRUE(creator.End(variant));
            return variant;
        }

        //! Delivers the finder's news of a variant as the main thread's tick does: the event, then the asset
        //! manager's dispatch of the calls queued meanwhile (a shader tells its listeners from there).
        static void AnnounceVariant(const VQ::Data::Asset<ShaderAsset>& shader, const VQ::Data::Asset<ShaderVariantAsset>& variant, bool isError)
        {
            ShaderVariantFinderNotificationBus::Event(shader.GetId(), &ShaderVariantFinderNotification::OnShaderVariantAssetReady, variant, isError);
            VQ::Data::AssetBus::ExecuteQueuedEvents();
        }

        RpiTest::RecordingVariantFinder m_finder;
    };

    TEST_F(ShaderTest, ShadersAreSharedPerAssetAndSupervariant)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }), { "", "NoMSAA" });
        ASSERT_TRUE(asset);
        auto first = VQ::RPI::Shader::FindOrCreate(asset);
        auto again = VQ::RPI::Shader::FindOrCreate(asset, VQ::Name());
        auto other = VQ::RPI::Shader::FindOrCreate(asset, VQ::Name("NoMSAA"));
        ASSERT_TRUE(first && other);
        EXPECT_EQ(first.get(), again.get());
        EXPECT_NE(first.get(), other.get());
        EXPECT_EQ(first->GetSupervariantIndex(), DefaultSupervariantIndex);
        EXPECT_EQ(other->GetSupervariantIndex(), SupervariantIndex(1));
        EXPECT_EQ(other->GetRootVariant().GetShaderVariantAsset().Get(), asset->GetRootVariantAsset(SupervariantIndex(1)).Get());
        EXPECT_EQ(first->GetPipelineStateType(), VQ::RHI::PipelineStateType::Draw);
        EXPECT_TRUE(first->GetDrawListTag().IsValid());
        EXPECT_EQ(first->GetDrawListTag(), other->GetDrawListTag());
        EXPECT_EQ(first->FindShaderResourceGroupLayout(VQ::Name("ObjectSrg")), first->FindShaderResourceGroupLayout(3u));
        EXPECT_NE(first->FindFallbackShaderResourceGroupLayout(), nullptr);
        EXPECT_EQ(first->GetShaderResourceGroupLayouts().size(), 2u);
        EXPECT_EQ(VQ::Data::InstanceDatabase<VQ::RPI::Shader>::Instance().GetInstanceCount(), 2u);

        EXPECT_FALSE(VQ::RPI::Shader::FindOrCreate(asset, VQ::Name("Wireframe")));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Shader: Supervariant with name Wireframe, was not found in shader shader" });
        EXPECT_EQ(VQ::RPI::Shader::CreateInternal(*asset.Get(), nullptr), nullptr);
        EXPECT_TRUE(m_trace.Saw("Invalid supervariant name param"));
    }

    TEST_F(ShaderTest, AShaderWithoutAPipelineLibraryIsNotMade)
    {
        m_rhi->System().SetPipelineStateCache(nullptr);
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        EXPECT_FALSE(VQ::RPI::Shader::FindOrCreate(asset));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Shader: Failed to create pipeline library from pipeline state cache." });
        EXPECT_EQ(VQ::Data::InstanceDatabase<VQ::RPI::Shader>::Instance().GetInstanceCount(), 0u);
    }

    TEST_F(ShaderTest, TheRootServesUntilABakedVariantIsReadyAndAFailedOneIsDropped)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        ReloadListener listener(asset.GetId());
        m_finder.TakeCalls();

        // The root and the null id never reach the finder.
        EXPECT_EQ(&shader->GetVariant(RootShaderVariantStableId), &shader->GetRootVariant());
        EXPECT_EQ(&shader->GetVariant(ShaderVariantStableId()), &shader->GetRootVariant());
        EXPECT_EQ(m_finder.TakeCalls(), std::vector<std::string>{});

        // Not loaded yet: the root stands in and nothing is cached.
        EXPECT_EQ(&shader->GetVariant(ShaderVariantStableId(5)), &shader->GetRootVariant());
        EXPECT_EQ(m_finder.TakeCalls(), std::vector<std::string>{ "GetVariant 5" });

        const VQ::Data::Asset<ShaderVariantAsset> baked = Baked(5);
        AnnounceVariant(asset, baked, false);
        EXPECT_EQ(listener.m_variants, std::vector<uint32_t>{ 5 });
        const ShaderVariant& cached = shader->GetVariant(ShaderVariantStableId(5));
        EXPECT_EQ(cached.GetShaderVariantAsset().Get(), baked.Get());
        EXPECT_EQ(m_finder.TakeCalls(), std::vector<std::string>{}); // served from the cache

        // Another supervariant's variant is for another shader; a failed root changes nothing.
        AnnounceVariant(asset, Baked(6, 1), false);
        AnnounceVariant(asset, Baked(0), true);
        EXPECT_EQ(listener.m_variants, std::vector<uint32_t>{ 5 });

        // A failed variant leaves the cache and is announced in its default state.
        AnnounceVariant(asset, baked, true);
        EXPECT_EQ(listener.m_variants, (std::vector<uint32_t>{ 5, 0xFFFFFFFFu }));
        EXPECT_EQ(&shader->GetVariant(ShaderVariantStableId(5)), &shader->GetRootVariant());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // GetVariant hands out a reference into the cache; a failed load announced on another thread takes the
    // variant out of it, while the reference is still being read.
    TEST_F(ShaderTest, AVariantHandedOutStaysReadableAfterAnotherThreadDropsIt)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const VQ::Data::Asset<ShaderVariantAsset> baked = Baked(5);
        AnnounceVariant(asset, baked, false);
        const ShaderVariant& held = shader->GetVariant(ShaderVariantStableId(5));
        ASSERT_EQ(held.GetShaderVariantAsset().Get(), baked.Get());

        std::thread dropper([&asset, &baked] { AnnounceVariant(asset, baked, true); });
        dropper.join();
        EXPECT_EQ(&shader->GetVariant(ShaderVariantStableId(5)), &shader->GetRootVariant());
        EXPECT_EQ(held.GetStableId(), ShaderVariantStableId(5));
        EXPECT_EQ(held.GetShaderVariantAsset().Get(), baked.Get());
    }

    TEST_F(ShaderTest, AnotherSupervariantCachesItsOwnRootUntilTheBakedVariantArrives)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }), { "", "NoMSAA" });
        auto shader = VQ::RPI::Shader::FindOrCreate(asset, VQ::Name("NoMSAA"));
        ASSERT_TRUE(shader);
        ReloadListener listener(asset.GetId());
        const SupervariantIndex noMsaa(1);

        const ShaderVariant& stand = shader->GetVariant(ShaderVariantStableId(5));
        EXPECT_NE(&stand, &shader->GetRootVariant());
        EXPECT_EQ(stand.GetShaderVariantAsset().Get(), asset->GetRootVariantAsset(noMsaa).Get());

        const VQ::Data::Asset<ShaderVariantAsset> baked = Baked(5, 1);
        AnnounceVariant(asset, baked, false);
        EXPECT_EQ(listener.m_variants, std::vector<uint32_t>{ 5 });
        // A new entry: the stand-in handed out before is left as it was for whoever still reads it.
        EXPECT_EQ(shader->GetVariant(ShaderVariantStableId(5)).GetShaderVariantAsset().Get(), baked.Get());
        EXPECT_EQ(stand.GetShaderVariantAsset().Get(), asset->GetRootVariantAsset(noMsaa).Get());
    }

    // A render thread reads a variant GetVariant handed out, without the cache lock, while the variant baked
    // anew becomes ready on another thread: what it reads must not change under it.
    TEST_F(ShaderTest, AVariantHandedOutIsNotRewrittenWhileAnotherThreadReadsIt)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const VQ::Data::Asset<ShaderVariantAsset> first = Baked(5);
        AnnounceVariant(asset, first, false);
        const ShaderVariant& held = shader->GetVariant(ShaderVariantStableId(5));
        ASSERT_EQ(held.GetShaderVariantAsset().Get(), first.Get());

        std::atomic<bool> announced{ false };
        std::vector<const ShaderVariantAsset*> changed;
        std::thread reader(
            [&]
            {
                // One read after the announcement at least, so a rewrite cannot slip past unseen.
                bool last = false;
                while (!last)
                {
                    last = announced.load(std::memory_order_acquire);
                    const ShaderVariantAsset* seen = held.GetShaderVariantAsset().Get();
                    if (seen != first.Get() && changed.size() < 4)
                    {
                        changed.push_back(seen);
                    }
                }
            });
        const VQ::Data::Asset<ShaderVariantAsset> rebaked = Baked(5);
        AnnounceVariant(asset, rebaked, false);
        announced.store(true, std::memory_order_release);
        reader.join();

        EXPECT_EQ(changed, std::vector<const ShaderVariantAsset*>{});
        EXPECT_EQ(held.GetStableId(), ShaderVariantStableId(5));
        EXPECT_EQ(shader->GetVariant(ShaderVariantStableId(5)).GetShaderVariantAsset().Get(), rebaked.Get());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A render thread reads the root variant GetVariant handed out while a reload re-initialises the shader: the
    // reload brings a new root, and the one held keeps what it was.
    TEST_F(ShaderTest, TheRootHandedOutIsNotRewrittenWhileAReloadRunsOnAnotherThread)
    {
        const VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const ShaderVariant& held = shader->GetVariant(RootShaderVariantStableId);
        const ShaderVariantAsset* first = held.GetShaderVariantAsset().Get();
        ASSERT_EQ(first, asset->GetRootVariantAsset(DefaultSupervariantIndex).Get());
        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(asset);
        ASSERT_TRUE(reloaded);
        ASSERT_NE(reloaded->GetRootVariantAsset(DefaultSupervariantIndex).Get(), first);

        std::atomic<bool> done{ false };
        std::vector<const ShaderVariantAsset*> changed;
        std::thread reader(
            [&]
            {
                // One read after the reload at least, so a rewrite cannot slip past unseen.
                bool last = false;
                while (!last)
                {
                    last = done.load(std::memory_order_acquire);
                    const ShaderVariantAsset* seen = held.GetShaderVariantAsset().Get();
                    if (seen != first && changed.size() < 4)
                    {
                        changed.push_back(seen);
                    }
                }
            });
        ReloadShader(asset, reloaded);
        done.store(true, std::memory_order_release);
        reader.join();

        EXPECT_EQ(changed, std::vector<const ShaderVariantAsset*>{});
        ASSERT_EQ(shader->GetAsset()->GetName(), VQ::Name("reloaded"));
        EXPECT_EQ(shader->GetRootVariant().GetShaderVariantAsset().Get(), reloaded->GetRootVariantAsset(DefaultSupervariantIndex).Get());
        EXPECT_EQ(&shader->GetVariant(RootShaderVariantStableId), &shader->GetRootVariant());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A render thread asks the shader what it is (its asset, a variant it has not cached, contracts, layouts, pipeline
    // states, library paths, the draw tag) while reloads re-initialise it on another thread. Each answer comes from
    // one whole generation of the shader, and what was handed out before a reload keeps naming what it named.
    TEST_F(ShaderTest, TheShadersQueriesReadOneGenerationWhileReloadsRunOnAnotherThread)
    {
        VqTest::TempFolder user;
        VQ::IO::LocalFileIO fileIo;
        fileIo.SetAlias("@user@", user.Path().string().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIo);
        // Taken out again however the test ends, before the file io goes.
        const std::unique_ptr<VQ::IO::FileIOBase, void (*)(VQ::IO::FileIOBase*)> installed(
            &fileIo, [](VQ::IO::FileIOBase*) { VQ::IO::FileIOBase::SetInstance(nullptr); });

        const VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const VQ::Data::Asset<ShaderAsset>& heldAsset = shader->GetAsset();
        const VQStd::unordered_map<int, std::string>& heldPaths = shader->GetPipelineLibraryPaths();
        const VQStd::unordered_map<int, std::string> pathsBefore = heldPaths;
        ASSERT_EQ(pathsBefore.size(), 1u);
        // Every generation the shader goes through: the first, then three reloads.
        std::vector<VQ::Data::Asset<ShaderAsset>> generations{ asset };
        for (int reload = 0; reload < 3; ++reload)
        {
            generations.push_back(RebuiltShader(asset));
            ASSERT_TRUE(generations.back());
        }
        const auto ofAGeneration = [&](const auto& part)
        {
            return std::any_of(generations.begin(), generations.end(), [&](const VQ::Data::Asset<ShaderAsset>& g) { return part(*g.Get()); });
        };

        std::atomic<bool> done{ false };
        std::vector<std::string> wrong;
        std::thread reader(
            [&]
            {
                const auto expect = [&](bool holds, const char* what)
                {
                    if (!holds && wrong.size() < 8)
                    {
                        wrong.emplace_back(what);
                    }
                };
                // One round after the last reload at least, so that a generation cannot slip past unread.
                bool last = false;
                while (!last)
                {
                    last = done.load(std::memory_order_acquire);
                    const ShaderAsset* current = shader->GetAsset().Get();
                    expect(ofAGeneration([&](const ShaderAsset& g) { return &g == current; }), "asset");
                    // Not cached: the lookup asks the shader's asset, and the root stands in.
                    const ShaderVariantAsset* variant = shader->GetVariant(ShaderVariantStableId(7)).GetShaderVariantAsset().Get();
                    expect(ofAGeneration([&](const ShaderAsset& g) { return g.GetRootVariantAsset(DefaultSupervariantIndex).Get() == variant; }),
                        "uncached variant");
                    const ShaderInputContract* input = &shader->GetInputContract();
                    expect(ofAGeneration([&](const ShaderAsset& g) { return &g.GetInputContract(DefaultSupervariantIndex) == input; }), "input contract");
                    const ShaderOutputContract* output = &shader->GetOutputContract();
                    expect(ofAGeneration([&](const ShaderAsset& g) { return &g.GetOutputContract(DefaultSupervariantIndex) == output; }),
                        "output contract");
                    const VQ::RHI::ShaderResourceGroupLayout* byName = shader->FindShaderResourceGroupLayout(VQ::Name("ObjectSrg"));
                    expect(ofAGeneration([&](const ShaderAsset& g)
                               { return g.FindShaderResourceGroupLayout(VQ::Name("ObjectSrg"), DefaultSupervariantIndex).get() == byName; }),
                        "layout by name");
                    const VQ::RHI::ShaderResourceGroupLayout* bySlot = shader->FindShaderResourceGroupLayout(3u);
                    expect(ofAGeneration([&](const ShaderAsset& g) { return g.FindShaderResourceGroupLayout(3u, DefaultSupervariantIndex).get() == bySlot; }),
                        "layout by slot");
                    const auto layouts = shader->GetShaderResourceGroupLayouts();
                    expect(ofAGeneration([&](const ShaderAsset& g) { return g.GetShaderResourceGroupLayouts(DefaultSupervariantIndex).data() == layouts.data(); }),
                        "layouts");
                    const VQStd::unordered_map<int, std::string> paths = shader->GetPipelineLibraryPaths();
                    expect(paths == pathsBefore || (paths.size() == 1 && paths.begin()->second.find("/reloaded_") != std::string::npos), "library paths");
                    expect(shader->GetDrawListTag().IsValid(), "draw list tag");
                    VQ::RHI::PipelineStateDescriptorForDraw draw;
                    shader->GetRootVariant().ConfigurePipelineState(draw);
                    expect(shader->AcquirePipelineState(draw) != nullptr, "pipeline state");
                }
            });
        for (std::size_t reload = 1; reload < generations.size(); ++reload)
        {
            ReloadShader(generations[reload - 1], generations[reload]);
        }
        done.store(true, std::memory_order_release);
        reader.join();

        EXPECT_EQ(wrong, std::vector<std::string>{});
        EXPECT_EQ(heldAsset.Get(), asset.Get());
        EXPECT_EQ(heldPaths, pathsBefore);
        EXPECT_EQ(shader->GetAsset().Get(), generations.back().Get());
        EXPECT_NE(shader->GetPipelineLibraryPaths(), pathsBefore);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A baked variant is announced on one thread while the shader reloads on another. The announcement's listener
    // makes a shader, which connects to the asset events; the reload's walk of the asset events reaches the
    // shader, which connects to the finder's notifications again. Neither may wait for a lock the other holds.
    TEST_F(ShaderTest, AVariantAnnouncedWhileTheShaderReloadsOnAnotherThreadWaitsForNeither)
    {
        const VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<ShaderAsset> other = Shader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(asset);
        ASSERT_TRUE(reloaded);
        // Made before the reload starts: making an asset tells the asset events, whose lock the reload holds while
        // it waits for the announcement.
        const VQ::Data::Asset<ShaderVariantAsset> baked = Baked(5);
        std::latch announcing(1);
        std::latch reloading(1);
        std::atomic<bool> reloadArmed{ false };
        std::atomic<bool> announceArmed{ false };
        // Ahead of the shader in the walk of the shader's reload: the reload holds the asset events' lock here.
        VqTest::AssetEventListener ahead(asset.GetId(),
            [&]
            {
                if (reloadArmed.exchange(false))
                {
                    reloading.count_down();
                    announcing.wait();
                }
            });
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        VQ::Data::Instance<VQ::RPI::Shader> made;
        VariantListener maker(asset.GetId(),
            [&]
            {
                if (announceArmed.exchange(false))
                {
                    announcing.count_down();
                    reloading.wait();
                    made = VQ::RPI::Shader::FindOrCreate(other);
                }
            });
        ReloadListener listener(asset.GetId());

        const VqTest::Deadline deadline("a variant announced while the shader reloads on another thread");
        reloadArmed = true;
        announceArmed = true;
        // Only the asset events on the other thread: what they queue runs on this one, as the reload listeners
        // are told on one thread only.
        std::thread reload(
            [&]
            {
                for (const VQ::Data::Asset<VQ::Data::AssetData>& arrived :
                    { VQ::Data::Asset<VQ::Data::AssetData>(asset->GetRootVariantAsset(DefaultSupervariantIndex)),
                        VQ::Data::Asset<VQ::Data::AssetData>(reloaded) })
                {
                    VQ::Data::AssetBus::Event(arrived.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, arrived);
                }
            });
        AnnounceVariant(asset, baked, false);
        reload.join();
        VQ::Data::AssetBus::ExecuteQueuedEvents();

        EXPECT_TRUE(made);
        EXPECT_EQ(listener.m_variants, std::vector<uint32_t>{ 5 });
        EXPECT_EQ(listener.m_shaders, std::vector<const VQ::RPI::Shader*>{ shader.get() });
        EXPECT_EQ(shader->GetAsset()->GetName(), VQ::Name("reloaded"));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(ShaderTest, AVariantLoadedMeanwhileIsBuiltOnceAndKept)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        m_finder.m_variant = Baked(9);
        const ShaderVariant& first = shader->GetVariant(ShaderVariantStableId(9));
        EXPECT_EQ(first.GetStableId(), ShaderVariantStableId(9));
        EXPECT_EQ(&shader->GetVariant(ShaderVariantStableId(9)), &first);
        EXPECT_EQ(m_finder.TakeCalls().size(), 1u);
    }

    // A reload that lands while a lookup asks the finder (from another thread, in a renderer) empties the cache
    // the lookup is about to fill: what the lookup keeps is built on the reloaded asset, not on the one it began with.
    TEST_F(ShaderTest, AVariantLookupOvertakenByAReloadCachesTheReloadedAssetsVariant)
    {
        const VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(asset);
        ASSERT_TRUE(reloaded);
        m_finder.m_variant = Baked(9);
        m_finder.m_onGetVariant = [&]
        {
            m_finder.m_onGetVariant = nullptr;
            ReloadShader(asset, reloaded);
        };

        const ShaderVariant& found = shader->GetVariant(ShaderVariantStableId(9));
        ASSERT_EQ(shader->GetAsset().Get(), reloaded.Get());
        EXPECT_EQ(found.GetStableId(), ShaderVariantStableId(9));
        EXPECT_EQ(found.GetShaderAsset().Get(), reloaded.Get());
        EXPECT_EQ(&shader->GetVariant(ShaderVariantStableId(9)), &found);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(ShaderTest, AVariantIdFindsItsBakedVariantThroughTheFinderAndTheRootOtherwise)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        ShaderOptionGroup options = shader->CreateShaderOptionGroup();
        ASSERT_TRUE(options.SetValue(VQ::Name("o_fog"), VQ::Name("True")));

        EXPECT_EQ(&shader->GetVariant(options.GetShaderVariantId()), &shader->GetRootVariant()); // nothing baked yet
        m_finder.m_variant = Baked(4);
        EXPECT_EQ(shader->GetVariant(options.GetShaderVariantId()).GetShaderVariantAsset().Get(), m_finder.m_variant.Get());
        EXPECT_EQ(&shader->GetVariant(options.GetShaderVariantId()), &shader->GetVariant(ShaderVariantStableId(4)));
        EXPECT_EQ(&shader->GetDefaultVariant(), &shader->GetVariant(shader->GetDefaultShaderOptions().GetShaderVariantId()));
    }

    TEST_F(ShaderTest, AReloadWhoseLastAssetTheShaderFollowsAgainLeavesNothingForTheNextReload)
    {
        const VQ::Data::AssetId shaderId(VQ::Uuid::CreateRandom(), 0);
        const VQ::Data::AssetId rootId(VQ::Uuid::CreateRandom(), 0);
        const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_fog", 0, 0) });
        // Every build keeps the ids, the shader's and its root variant's, as a rebuild from changed sources does.
        const auto build = [&](const char* name)
        {
            ShaderVariantAssetCreator variantCreator;
            variantCreator.Begin(rootId, ShaderVariantId(), RootShaderVariantStableId, false);
            variantCreator.SetShaderFunction(VQ::RHI::ShaderStage::Vertex,
                VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction>(new VqTest::Rhi::TestShaderStageFunction(VQ::RHI::ShaderStage::Vertex, 1)));
            VQ::Data::Asset<ShaderVariantAsset> root;
            EXPECT_TRUE(variantCreator.End(root));
            ShaderAssetCreator creator;
            creator.Begin(shaderId);
            creator.SetName(VQ::Name(name));
            creator.SetDrawListName(VQ::Name("forward"));
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            creator.BeginSupervariant(VQ::Name(""));
            creator.SetSrgLayoutList({});
            creator.SetPipelineLayout(VQ::RHI::PipelineLayoutDescriptor::Create());
            creator.SetShaderStageAttributeMapList(AttributeMaps());
            creator.SetRootShaderVariantAsset(root);
            EXPECT_TRUE(creator.EndSupervariant());
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> built;
            EXPECT_TRUE(creator.End(built));
            return std::make_pair(built, root);
        };
        // All built before the shader exists, so that building tells it nothing.
        const auto [first, firstRoot] = build("first");
        const auto [second, secondRoot] = build("second");
        const auto [third, thirdRoot] = build("third");
        auto shader = VQ::RPI::Shader::FindOrCreate(first);
        ASSERT_TRUE(shader);
        ReloadListener listener(shaderId);
        const auto reload = [](const VQ::Data::Asset<VQ::Data::AssetData>& what)
        { DeliverReload(what); };

        // Another follower of the shader's product, behind the shader on the bus (a material type does so).
        VqAssetTest::AssetEventRecorder follower(shaderId);

        reload(secondRoot);
        reload(second);
        ASSERT_EQ(listener.m_shaders.size(), 1u);
        EXPECT_EQ(shader->GetAsset()->GetName(), VQ::Name("second"));
        EXPECT_EQ(follower.Count("reloaded"), 1);

        // The re-initialisation reconnected the shader to its product's id while that event was being delivered,
        // behind the follower: the next rebuild has arrived only in part, and the reload waits for the rest.
        reload(thirdRoot);
        EXPECT_EQ(listener.m_shaders.size(), 1u) << "completed with a shader product left from the reload before";
        reload(third);
        EXPECT_EQ(listener.m_shaders.size(), 2u);
        EXPECT_EQ(shader->GetAsset()->GetName(), VQ::Name("third"));
        EXPECT_EQ(shader->GetRootVariant().GetShaderVariantAsset().Get(), thirdRoot.Get());
    }

    TEST_F(ShaderTest, AReloadCompletesOnceTheShaderAndEveryRootVariantHaveArrived)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        ReloadListener listener(asset.GetId());

        // The same asset id, rebuilt: the reload a changed source would bring.
        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(asset);
        ASSERT_TRUE(reloaded);

        const auto reload = [&asset](const VQ::Data::Asset<VQ::Data::AssetData>& what)
        { DeliverReload(what); };
        reload(reloaded);
        reload(reloaded); // the same asset again does not count twice
        EXPECT_TRUE(listener.m_shaders.empty());
        EXPECT_EQ(shader->GetAsset()->GetName(), VQ::Name("shader"));

        // The old root variant's id: the new shader does not hold it and says so; the reload still completes.
        reload(asset->GetRootVariantAsset(DefaultSupervariantIndex));
        EXPECT_EQ(listener.m_shaders, std::vector<const VQ::RPI::Shader*>{ shader.get() });
        EXPECT_EQ(shader->GetAsset()->GetName(), VQ::Name("reloaded"));
        EXPECT_EQ(shader->GetRootVariant().GetShaderVariantAsset().Get(), reloaded->GetRootVariantAsset(DefaultSupervariantIndex).Get());
        EXPECT_EQ(shader->GetShaderResourceGroupLayouts().size(), 1u);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("Shader: Failed to update Root ShaderVariantAsset", 0), 0u) << m_trace.Errors()[0];

        // The re-initialisation took the tag again without keeping a second hold on it: the last shader frees it.
        const VQ::RHI::DrawListTag tag = shader->GetDrawListTag();
        ASSERT_TRUE(tag.IsValid());
        shader = nullptr;
        EXPECT_TRUE(m_rhi->System().GetDrawListTagRegistry()->GetName(tag).IsEmpty());
    }

    TEST_F(ShaderTest, AReloadedShaderWithoutADrawListGivesItsTagBack)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const VQ::RHI::DrawListTag tag = shader->GetDrawListTag();
        ASSERT_TRUE(tag.IsValid());

        // The same asset id, rebuilt without a draw list.
        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(asset, nullptr);
        ASSERT_TRUE(reloaded);
        ReloadShader(asset, reloaded);
        ASSERT_EQ(shader->GetAsset()->GetName(), VQ::Name("reloaded"));

        // The shader draws into no list now, and the list it drew into before is no longer held by it.
        EXPECT_FALSE(shader->GetDrawListTag().IsValid());
        EXPECT_TRUE(m_rhi->System().GetDrawListTagRegistry()->GetName(tag).IsEmpty());
    }

    TEST_F(ShaderTest, AListenerOfTheReloadMayLetGoOfTheLastReferenceToTheShader)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        VQ::Data::Instance<VQ::RPI::Shader> shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        // The first listener drops the shader (as a material does when its draw packets go); the second still
        // reads the shader it is told about. The shader's draw-list tag shows whether it still lives.
        const VQ::RHI::DrawListTagRegistry& tags = *m_rhi->System().GetDrawListTagRegistry();
        struct Listener : ShaderReloadNotificationBus::Handler
        {
            explicit Listener(const VQ::Data::AssetId& id, std::function<void(const VQ::RPI::Shader&)> onReinitialized)
                : m_onReinitialized(std::move(onReinitialized))
            {
                BusConnect(id);
            }
            ~Listener() override { BusDisconnect(); }
            void OnShaderReinitialized(const VQ::RPI::Shader& reinitialized) override { m_onReinitialized(reinitialized); }
            std::function<void(const VQ::RPI::Shader&)> m_onReinitialized;
        };
        std::vector<std::string> calls;
        Listener dropper(asset.GetId(), [&](const VQ::RPI::Shader&) { calls.push_back("drop"); shader = nullptr; });
        Listener reader(asset.GetId(),
            [&](const VQ::RPI::Shader& reinitialized)
            { calls.push_back(tags.GetName(reinitialized.GetDrawListTag()).IsEmpty() ? "read a shader already gone" : "read"); });

        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(asset);
        ASSERT_TRUE(reloaded);
        const VQ::RHI::DrawListTag tag = shader->GetDrawListTag();
        ReloadShader(asset, reloaded);
        EXPECT_EQ(calls, (std::vector<std::string>{ "drop", "read" }));
        EXPECT_FALSE(shader);
        // After the reload the shader went: its tag is free again.
        EXPECT_TRUE(tags.GetName(tag).IsEmpty());
    }

    TEST_F(ShaderTest, TheListenersOfAReadyVariantSurviveWhatTheOtherListenersDo)
    {
        const VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        const VQ::Data::Asset<ShaderVariantAsset> baked = Baked(5);
        struct Held
        {
            VQ::Data::Instance<VQ::RPI::Shader> m_shader;
        };
        VqTest::CallbackCalls<Held> calls;
        calls.make = [&] { return std::make_unique<Held>(Held{ VQ::RPI::Shader::FindOrCreate(asset) }); };
        calls.subscribe = [&](Held&, std::function<void()> callback) -> VqTest::CallbackCalls<Held>::Token
        { return std::make_shared<VariantListener>(asset.GetId(), std::move(callback)); };
        calls.trigger = [&](Held&) { AnnounceVariant(asset, baked, false); };
        calls.ask = [](Held& held) { EXPECT_EQ(held.m_shader->GetVariant(ShaderVariantStableId(5)).GetStableId(), ShaderVariantStableId(5)); };
        calls.clear = [&](Held&) { AnnounceVariant(asset, baked, true); };
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(ShaderTest, PipelineLibrariesLiveInOneFilePerDeviceAndAreWrittenOnlyWhenCachingIsOn)
    {
        VqTest::TempFolder user;
        VQ::IO::LocalFileIO fileIo;
        fileIo.SetAlias("@user@", user.Path().string().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIo);
        auto& physical = const_cast<VQ::RHI::PhysicalDeviceDescriptor&>(m_rhi->Device(0).GetPhysicalDevice().GetDescriptor());
        physical.m_vendorId = VQ::RHI::VendorId::nVidia;
        physical.m_deviceId = 7;
        physical.m_driverVersion = 12;

        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }), { "", "NoMSAA" });
        const std::string expected = user.Path().string() + "/Lumora/PipelineStateCache_nVidia_7_12_Release_Ver_0/" +
            std::string(m_rhi->Factory().GetName().GetStringView()) + "/shader_" + asset.GetId().m_guid.ToString<std::string>(false, false) + "_0";
        // What is there is not a library: the shader starts without serialized data.
        std::filesystem::create_directories(std::filesystem::path(expected).parent_path());
        std::ofstream(expected) << "not an object stream";

        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        auto other = VQ::RPI::Shader::FindOrCreate(asset, VQ::Name("NoMSAA"));
        ASSERT_TRUE(shader && other);
        ASSERT_EQ(shader->GetPipelineLibraryPaths().size(), 1u);
        EXPECT_EQ(shader->GetPipelineLibraryPaths().at(0), expected);
        EXPECT_EQ(other->GetPipelineLibraryPaths(), shader->GetPipelineLibraryPaths());

        // A compiled pipeline state gives each library something to write.
        for (auto* user : { shader.get(), other.get() })
        {
            VQ::RHI::PipelineStateDescriptorForDraw draw;
            user->GetRootVariant().ConfigurePipelineState(draw);
            EXPECT_NE(user->AcquirePipelineState(draw), nullptr);
        }
        const std::string save = "PipelineLibrary0.SaveSerializedDataInternal " + expected;
        other = nullptr; // caching off, as by default: nothing is written
        EXPECT_EQ(m_rhi->Log().Count(save), 0);
        r_enablePsoCaching = true;
        shader = nullptr;
        r_enablePsoCaching = false;
        EXPECT_EQ(m_rhi->Log().Count(save), 1);
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    TEST_F(ShaderTest, AShaderNameWithPathCharactersKeepsItsLibraryInTheCacheFolder)
    {
        VqTest::TempFolder user;
        VQ::IO::LocalFileIO fileIo;
        fileIo.SetAlias("@user@", user.Path().string().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIo);
        const std::filesystem::path folder = user.Path() / "Lumora" / "PipelineStateCache_Unknown_0_0_Release_Ver_0" /
            std::string(m_rhi->Factory().GetName().GetStringView());
        struct Case
        {
            const char* m_name;
            const char* m_fileNameStart;
        };
        const Case cases[] = {
            { "plain", "plain_" },
            { "../../../../escaped", ".._.._.._.._escaped_" },
            { "sub/folder", "sub_folder_" },
            { "back\\slash", "back_slash_" },
            { "/absolute", "_absolute_" },
        };
        for (const Case& c : cases)
        {
            const VQ::Data::Asset<ShaderAsset> asset =
                Shader(Layout({ Bool("o_fog", 0, 0) }), { "" }, false, { RpiTest::OtherApiType, RpiTest::TestApiType }, {}, c.m_name);
            auto shader = VQ::RPI::Shader::FindOrCreate(asset);
            ASSERT_TRUE(shader) << c.m_name;
            ASSERT_EQ(shader->GetPipelineLibraryPaths().size(), 1u) << c.m_name;
            const std::filesystem::path path(shader->GetPipelineLibraryPaths().at(0));
            EXPECT_EQ(path.parent_path(), folder) << c.m_name;
            EXPECT_EQ(path.filename().string().rfind(c.m_fileNameStart, 0), 0u) << c.m_name << ": " << path;
        }
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    TEST_F(ShaderTest, ARendererThatKeepsThePipelineCacheWritesTheLibraryDataAsAnObjectStream)
    {
        VqTest::TempFolder user;
        VQ::IO::LocalFileIO fileIo;
        fileIo.SetAlias("@user@", user.Path().string().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIo);
        VQ::RHI::DeviceFeatures features;
        features.m_pipelineCacheSavedByRenderer = true;
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi->Device(0)).SetFeatures(features);

        // The second shader's file cannot be written: a folder stands where it belongs.
        auto saved = VQ::RPI::Shader::FindOrCreate(Shader(Layout({ Bool("o_fog", 0, 0) })));
        auto blocked = VQ::RPI::Shader::FindOrCreate(Shader(Layout({ Bool("o_fog", 0, 0) })));
        ASSERT_TRUE(saved && blocked);
        const std::string savedPath = saved->GetPipelineLibraryPaths().at(0);
        const std::string blockedPath = blocked->GetPipelineLibraryPaths().at(0);
        std::filesystem::create_directories(blockedPath);
        for (auto* shader : { saved.get(), blocked.get() })
        {
            VQ::RHI::PipelineStateDescriptorForDraw draw;
            shader->GetRootVariant().ConfigurePipelineState(draw);
            EXPECT_NE(shader->AcquirePipelineState(draw), nullptr);
        }
        m_trace.Clear();
        r_enablePsoCaching = true;
        saved = nullptr;
        blocked = nullptr;
        r_enablePsoCaching = false;

        // The device library was not asked to save itself: the renderer wrote what the library serialized.
        EXPECT_EQ(m_rhi->Log().Count("PipelineLibrary0.SaveSerializedDataInternal " + savedPath), 0);
        std::unique_ptr<VQ::RHI::PipelineLibraryData> data(VQ::Utils::LoadObjectFromFile<VQ::RHI::PipelineLibraryData>(savedPath.c_str(), &Context()));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(data->GetData().begin(), data->GetData().end()), std::vector<uint8_t>{ 0 });
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Shader: Pipeline Library " + blockedPath + " was not saved" });
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    // Without a user folder the alias stayed in the path, so the library was written to, and read from, a folder
    // named "@user@" under the working folder of whatever process ran the renderer.
    TEST_F(ShaderTest, WithoutAUserFolderNoPipelineLibraryIsReadOrWritten)
    {
        VqTest::TempFolder work;
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(work.Path());
        VQ::IO::LocalFileIO fileIo;
        VQ::IO::FileIOBase::SetInstance(&fileIo);
        VQ::RHI::DeviceFeatures features;
        features.m_pipelineCacheSavedByRenderer = true;
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi->Device(0)).SetFeatures(features);

        m_trace.Clear();
        auto shader = VQ::RPI::Shader::FindOrCreate(Shader(Layout({ Bool("o_fog", 0, 0) })));
        ASSERT_TRUE(shader);
        EXPECT_TRUE(shader->GetPipelineLibraryPaths().empty()) << shader->GetPipelineLibraryPaths().begin()->second;
        const std::vector<std::string> warnings = m_trace.Warnings();
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) { return w.rfind("Shader: ", 0) == 0; }), 1);
        VQ::RHI::PipelineStateDescriptorForDraw draw;
        shader->GetRootVariant().ConfigurePipelineState(draw);
        EXPECT_NE(shader->AcquirePipelineState(draw), nullptr);
        r_enablePsoCaching = true;
        shader = nullptr;
        r_enablePsoCaching = false;

        EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
        std::filesystem::current_path(previous);
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    // What stands where a library belongs is not always a file: a pipe there held the shader's creation, opened for
    // reading, until a writer came, which may be never.
    TEST_F(ShaderTest, WhatIsNoLibraryFileAtTheLibraryPathIsReportedAndSkipped)
    {
        VqTest::TempFolder user;
        VQ::IO::LocalFileIO fileIo;
        fileIo.SetAlias("@user@", user.Path().string().c_str());
        VQ::IO::FileIOBase::SetInstance(&fileIo);
        struct Case
        {
            const char* m_name;
            //! Puts something at the path; none for the pipe, which the reading helper makes.
            std::function<void(const std::string&)> m_make;
        };
        const Case cases[] = {
            { "a pipe", nullptr },
            { "a folder", [](const std::string& path) { std::filesystem::create_directories(path); } },
            { "an empty file", [](const std::string& path) { std::ofstream{ path }; } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
            const std::string path = user.Path().string() + "/Lumora/PipelineStateCache_Unknown_0_0_Release_Ver_0/" +
                std::string(m_rhi->Factory().GetName().GetStringView()) + "/shader_" + asset.GetId().m_guid.ToString<std::string>(false, false) + "_0";
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            m_trace.Clear();
            const auto create = [&asset] { return VQ::RPI::Shader::FindOrCreate(asset); };
            VQ::Data::Instance<VQ::RPI::Shader> created;
            if (c.m_make)
            {
                c.m_make(path);
                created = create();
            }
            else
            {
                created = VqTest::ReadBesideFifo(path, create);
            }
            EXPECT_TRUE(created);
            const std::vector<std::string> warnings = m_trace.Warnings();
            EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [&path](const std::string& w) { return w.rfind("Shader: Pipeline library " + path + " was not read", 0) == 0; }),
                1);
        }
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    TEST_F(ShaderTest, AShaderStillAliveAtShutdownIsReportedAsLeaked)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        m_system->Shutdown();
        EXPECT_NE(m_trace.Printed().find("Leaked Instance"), std::string::npos);
        shader = nullptr;
        m_system->Init();
    }

    TEST_F(ShaderTest, AShaderOutlivingTheRenderersServicesGivesTheNewOnesNothingBack)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        const VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> firstTags(m_rhi->System().GetDrawListTagRegistry());

        // The renderer starts anew: fresh tags and a fresh pipeline-state cache, whose first tag and first library
        // go to another shader.
        m_rhi->System().SetDrawListTagRegistry(VQ::RHI::DrawListTagRegistry::Create());
        m_rhi->System().SetPipelineStateCache(nullptr);
        m_rhi->System().SetPipelineStateCache(VQ::RHI::PipelineStateCache::Create(1));
        VQ::RHI::DrawListTagRegistry& tags = *m_rhi->System().GetDrawListTagRegistry();
        const VQ::RHI::DrawListTag shadow = tags.AcquireTag(VQ::Name("shadow"));
        ASSERT_EQ(shadow, shader->GetDrawListTag());
        auto other = VQ::RPI::Shader::FindOrCreate(Shader(Layout({ Bool("o_fog", 0, 0) })));
        ASSERT_TRUE(other);

        shader = nullptr;
        EXPECT_EQ(tags.GetName(shadow), VQ::Name("shadow")) << "the shader gave its tag back to a registry it never took it from";
        EXPECT_FALSE(firstTags->FindTag(VQ::Name("forward")).IsValid()) << "the registry the tag came from still counts the shader";
        VQ::RHI::PipelineStateDescriptorForDraw draw;
        other->GetRootVariant().ConfigurePipelineState(draw);
        EXPECT_NE(other->AcquirePipelineState(draw), nullptr) << "the other shader's library was released";
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(ShaderTest, DrawGroupsCarryTheOptionKeyInTheirFallbackConstant)
    {
        VQ::Data::Asset<ShaderAsset> asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
        auto shader = VQ::RPI::Shader::FindOrCreate(asset);
        ASSERT_TRUE(shader);
        ShaderOptionGroup options = shader->CreateShaderOptionGroup();
        ASSERT_TRUE(options.SetValue(VQ::Name("o_fog"), VQ::Name("True")));
        auto drawSrg = shader->CreateDrawSrgForShaderVariant(options, true);
        ASSERT_TRUE(drawSrg);
        EXPECT_EQ(drawSrg->GetLayout(), asset->GetDrawSrgLayout(DefaultSupervariantIndex).get());
        EXPECT_TRUE(drawSrg->IsQueuedForCompile());
        const auto key = drawSrg->GetConstantRaw(drawSrg->FindShaderInputConstantIndex(VQ::Name("m_key")));
        ASSERT_EQ(key.size(), 16u);
        EXPECT_EQ(key[0] & 1u, 1u);

        auto defaults = shader->CreateDefaultDrawSrg(false);
        ASSERT_TRUE(defaults);
        EXPECT_NE(defaults.get(), drawSrg.get());
        EXPECT_FALSE(defaults->IsQueuedForCompile());
        EXPECT_EQ(defaults->GetConstantRaw(defaults->FindShaderInputConstantIndex(VQ::Name("m_key")))[0] & 1u, 0u);
    }
} // namespace
