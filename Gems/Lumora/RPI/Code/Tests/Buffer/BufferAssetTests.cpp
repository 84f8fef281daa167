/*
 * Checks how buffer assets are built, cloned, stored and read back. A creator takes the bytes,
 * descriptor, view and pool between Begin and End, and a mistake in them shows up as a reported
 * error and a failing End. Finished assets are then saved to a byte stream and loaded into fresh
 * ones, which ties the rules of the creator to those of the handlers. The central rule is that the
 * stored bytes are either absent or as many as the descriptor counts. Table-driven tests clear the
 * recorded messages before each case, so that the counts belong to that case alone.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetHandler.h>

#include <cstring>

namespace RpiTest
{
    namespace
    {
        // Only the byte count matters to these tests; the bind flag is the same for all buffers,
        // whatever pool they choose.
        VQ::RHI::BufferDescriptor Bytes(uint64_t count)
        {
            VQ::RHI::BufferDescriptor descriptor;
            descriptor.m_byteCount = count;
            descriptor.m_bindFlags = VQ::RHI::BufferBindFlags::InputAssembly;
            return descriptor;
        }

        // Sets just the two values that End checks for zero. Count times size gives the bytes
        // viewed, so View(4, 4) spans 16 bytes.
        VQ::RHI::BufferViewDescriptor View(uint32_t count, uint32_t size)
        {
            VQ::RHI::BufferViewDescriptor view;
            view.m_elementCount = count;
            view.m_elementSize = size;
            return view;
        }
    } // namespace

    using BufferAssetTest = ProductAssetTest;

    // Each case gives data, its size and the descriptor's size separately, so that every pair of
    // them can disagree. 16 bytes under a descriptor of 64 are stored as 64, while 100 bytes under
    // 64 are refused, not cut.
    TEST_F(BufferAssetTest, SetBufferChecksSizesAndPadsTheDataToTheDescriptor)
    {
        const uint8_t data[100] = { 1, 2, 3 };
        struct Case
        {
            const char* m_name;
            const void* m_data;
            uint64_t m_size;
            uint64_t m_descriptorBytes;
            const char* m_error; // null: accepted
            // The size expected after padding; it is not read for cases that expect an error.
            std::size_t m_storedBytes;
        };
        const Case cases[] = {
            { "no data", nullptr, 0, 256, nullptr, 0 },
            { "some data", data, 16, 64, nullptr, 64 },
            { "empty descriptor", data, 16, 0, "Size of the buffer in the descriptor was 0", 0 },
            { "too much data", data, 100, 64, "initialSize is larger than the total size in the descriptor.", 0 },
            { "size without data", nullptr, 8, 64, "Initial buffer data was not provided but the initial size was non-zero.", 0 },
            { "data without size", data, 0, 64, "Initial buffer data was not null but the initial size was zero.", 0 },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            BufferAssetCreator creator;
            // The id is derived from the case name, so that no case meets the asset another one
            // left with the manager.
            creator.Begin(AssetId(VQ::Uuid::CreateName(c.m_name), 0));
            creator.SetBuffer(c.m_data, c.m_size, Bytes(c.m_descriptorBytes));
            creator.SetBufferViewDescriptor(View(4, 4));
            creator.SetUseCommonPool(CommonBufferPoolType::StaticInputAssembly);
            Asset<BufferAsset> result;
            // SetBuffer returns nothing that is looked at here; its refusal is seen through End,
            // which fails once an error has been reported.
            EXPECT_EQ(creator.End(result), c.m_error == nullptr) << c.m_name;
            if (c.m_error)
            {
                // Exactly one report is expected: the later steps and End must not repeat the
                // cause.
                EXPECT_EQ(Count("error", c.m_error), 1u) << c.m_name;
                continue;
            }
            ASSERT_TRUE(result) << c.m_name;
            EXPECT_EQ(result->GetBuffer().size(), c.m_storedBytes) << c.m_name;
            EXPECT_EQ(result->GetBufferDescriptor().m_byteCount, c.m_descriptorBytes) << c.m_name;
            // The case without data stores no bytes at all, although its descriptor counts 256, so
            // there is nothing to compare or index.
            if (c.m_storedBytes)
            {
                EXPECT_EQ(0, std::memcmp(result->GetBuffer().data(), data, static_cast<std::size_t>(c.m_size))) << c.m_name;
                // The index is the first byte past the given data: with 16 of 64 bytes given, byte
                // 16 is the start of the padding and must be zero.
                EXPECT_EQ(result->GetBuffer()[static_cast<std::size_t>(c.m_size)], 0) << c.m_name;
            }
        }
    }

    TEST_F(BufferAssetTest, ASecondSetBufferWithoutDataDropsTheBytesOfTheFirst)
    {
        const uint8_t data[16] = { 1, 2, 3 };
        BufferAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("set twice"), 0));
        creator.SetBuffer(data, sizeof(data), Bytes(sizeof(data)));
        // The descriptor grows from 16 to 64 bytes while no data is given. If the 16 bytes of the
        // first call stayed, the asset would hold fewer bytes than its descriptor counts, and the
        // handler refuses such a product on loading.
        creator.SetBuffer(nullptr, 0, Bytes(64));
        // 16 elements of 4 bytes cover the 64 bytes of the second descriptor, not the 16 of the
        // first.
        creator.SetBufferViewDescriptor(View(16, 4));
        creator.SetUseCommonPool(CommonBufferPoolType::ReadWrite);
        Asset<BufferAsset> buffer;
        ASSERT_TRUE(creator.End(buffer));
        EXPECT_EQ(buffer->GetBufferDescriptor().m_byteCount, 64u);
        EXPECT_TRUE(buffer->GetBuffer().empty());

        // What End accepted must load again.
        BufferAssetHandler handler;
        Asset<BufferAsset> loaded(new BufferAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(Load(handler, *loaded.Get(), Save(handler, *buffer.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
    }

    // Either kind of pool is enough by itself, but one of them must be chosen, and neither factor
    // of the view may be zero. The buffer is the same valid one in all cases, so each failure
    // comes from the pool or the view.
    TEST_F(BufferAssetTest, EndNeedsAPoolAndAViewWithElements)
    {
        struct Case
        {
            const char* m_name;
            bool m_commonPool;
            bool m_poolAsset;
            VQ::RHI::BufferViewDescriptor m_view;
            const char* m_error;
        };
        const Case cases[] = {
            { "no pool", false, false, View(4, 4), "BufferAssetCreator::ValidateBuffer Failed; need valid pool asset or select a valid common pool." },
            { "pool asset only", false, true, View(4, 4), nullptr },
            { "common pool only", true, false, View(4, 4), nullptr },
            { "view without elements", true, false, View(0, 4),
              "BufferAssetCreator::SetBufferViewDescriptor was given a view descriptor with an element count of 0." },
            { "view without element size", true, false, View(4, 0),
              "BufferAssetCreator::SetBufferViewDescriptor was given a view descriptor with an element size of 0." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            BufferAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName(c.m_name), 0));
            // Null data with a size of zero is a legal buffer without initial content, so this
            // step adds no error of its own.
            creator.SetBuffer(nullptr, 0, Bytes(16));
            creator.SetBufferViewDescriptor(c.m_view);
            if (c.m_commonPool)
            {
                creator.SetUseCommonPool(CommonBufferPoolType::ReadOnly);
            }
            if (c.m_poolAsset)
            {
                // The pool is named by id and type alone and no data is made for it here, so End
                // is shown to accept a reference to a pool that this test never builds.
                creator.SetPoolAsset(Asset<ResourcePoolAsset>(AssetId(VQ::Uuid::CreateName("pool"), 0), ResourcePoolAsset::RTTI_Type()));
            }
            Asset<BufferAsset> result;
            EXPECT_EQ(creator.End(result), c.m_error == nullptr) << c.m_name;
            if (c.m_error)
            {
                EXPECT_EQ(Count("error", c.m_error), 1u) << c.m_name;
            }
        }
    }

    // A clone has its own id and its own copy of the bytes, and takes the pool type from the
    // source. Its name comes from the asset hint of the source, not from the name given to the
    // creator.
    TEST_F(BufferAssetTest, ACloneTakesTheNextSubIdAndTheSourceContent)
    {
        const uint32_t values[4] = { 7, 8, 9, 10 };
        BufferAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("source"), 0));
        creator.SetBuffer(values, sizeof(values), Bytes(sizeof(values)));
        creator.SetBufferViewDescriptor(View(4, 4));
        creator.SetUseCommonPool(CommonBufferPoolType::StaticInputAssembly);
        creator.SetBufferName("source name");
        Asset<BufferAsset> source;
        ASSERT_TRUE(creator.End(source));
        // The hint differs from the buffer name on purpose: only so can the name check below tell
        // which of the two the clone received.
        source.SetHint("models/robot.vqbuffer");

        // This id is both input and output: Clone raises its sub-id from 5 to 6 and builds the
        // clone under the result, so repeated calls can pass the same variable on.
        AssetId last(VQ::Uuid::CreateName("clones"), 5);
        Asset<BufferAsset> clone;
        ASSERT_TRUE(BufferAssetCreator::Clone(source, clone, last));
        EXPECT_EQ(last.m_subId, 6u);
        EXPECT_EQ(clone.GetId(), last);
        EXPECT_EQ(clone->GetName(), "models/robot.vqbuffer");
        EXPECT_EQ(clone->GetCommonPoolType(), CommonBufferPoolType::StaticInputAssembly);
        ASSERT_EQ(clone->GetBuffer().size(), sizeof(values));
        EXPECT_EQ(0, std::memcmp(clone->GetBuffer().data(), values, sizeof(values)));
        // Equal bytes at another address show a real copy and not a share in the storage of the
        // source.
        EXPECT_NE(clone->GetBuffer().data(), source->GetBuffer().data());
    }

    TEST_F(BufferAssetTest, ABufferAndItsViewReadBackFromTheStoredForm)
    {
        const uint16_t values[3] = { 1, 2, 3 };
        BufferAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("stored"), 0));
        // Six bytes of data go into a descriptor of 8, so the stored form must carry two bytes of
        // padding as well; that is why 8 bytes are expected after loading.
        creator.SetBuffer(values, sizeof(values), Bytes(8));
        creator.SetBufferViewDescriptor(View(3, 2));
        creator.SetUseCommonPool(CommonBufferPoolType::ReadBack);
        creator.SetBufferName("indices");
        Asset<BufferAsset> buffer;
        ASSERT_TRUE(creator.End(buffer));

        AssetHandler<BufferAsset> handler;
        Asset<BufferAsset> loaded(new BufferAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(handler, *loaded.Get(), Save(handler, *buffer.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(loaded->GetName(), "indices");
        EXPECT_EQ(loaded->GetCommonPoolType(), CommonBufferPoolType::ReadBack);
        EXPECT_EQ(loaded->GetBufferViewDescriptor().m_elementCount, 3u);
        ASSERT_EQ(loaded->GetBuffer().size(), 8u);
        EXPECT_EQ(0, std::memcmp(loaded->GetBuffer().data(), values, sizeof(values)));

        const BufferAssetView view(buffer, View(2, 2));
        // Both getters must return the same object, hence the comparison of addresses and not of
        // contents.
        EXPECT_EQ(&view.GetBufferViewDescriptor(), &view.GetBufferViewDescriptorNew());
        EXPECT_EQ(view.GetBufferAsset().GetData(), buffer.GetData());
    }

    // Edits the saved text so that the descriptor disagrees with the data beside it. Trusting the
    // count would let a reader run far past the 16 bytes held, so loading has to fail.
    TEST_F(BufferAssetTest, AStoredByteCountBeyondTheStoredBytesIsALoadError)
    {
        const uint8_t values[16] = { 1, 2, 3 };
        BufferAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("short"), 0));
        creator.SetBuffer(values, sizeof(values), Bytes(sizeof(values)));
        creator.SetBufferViewDescriptor(View(4, 4));
        creator.SetUseCommonPool(CommonBufferPoolType::StaticInputAssembly);
        creator.SetBufferName("short");
        Asset<BufferAsset> buffer;
        ASSERT_TRUE(creator.End(buffer));

        BufferAssetHandler handler;
        const std::vector<VQ::u8> stored = Save(handler, *buffer.Get());
        std::string text(stored.begin(), stored.end());
        // The file claims 4 MiB but still holds the 16 bytes.
        const std::size_t field = text.find("field=\"m_byteCount\"");
        // Stops the test if the stored format no longer spells the field this way; otherwise the
        // edit would miss and a good product would be loaded.
        ASSERT_NE(field, std::string::npos) << text;
        // The search starts at the field, so that an equal value stored earlier is not the one
        // changed.
        const std::size_t value = text.find("value=\"16\"", field);
        ASSERT_NE(value, std::string::npos) << text;
        // 10 is the length of the text value="16", quotes included; the replacement may be longer
        // because the string grows.
        text.replace(value, 10, "value=\"4194304\"");

        m_trace.Clear();
        Asset<BufferAsset> loaded(new BufferAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(Load(handler, *loaded.Get(), std::vector<VQ::u8>(text.begin(), text.end())), VQ::Data::AssetHandler::LoadResult::Error);
        EXPECT_EQ(Count("error", "Refused a stored buffer product: buffer 'short' holds 16 bytes but its descriptor counts 4194304"), 1u);
        // The new count reached the asset, so the failure comes from comparing it with the bytes
        // and not from a text that could not be parsed.
        EXPECT_EQ(loaded->GetBufferDescriptor().m_byteCount, 4194304u) << "the edited count was read";
    }

    TEST_F(BufferAssetTest, AnEmptyBufferAssetRoundTripsAndComesFromTheSharedAllocator)
    {
        auto& shared = VQ::AllocatorInstance<BufferAssetAllocator>::Get();
        EXPECT_STREQ(shared.GetName(), "Lumora::BufferAssetAllocator");
        // The shared allocator may already hold memory from elsewhere, so the test measures growth
        // from this point and not an absolute amount.
        const size_t before = shared.NumAllocatedBytes();
        Asset<BufferAsset> empty(new BufferAsset(), VQ::Data::AssetLoadBehavior::Default);
        // At least the size of the object: the allocator may count more than was asked for.
        EXPECT_GE(shared.NumAllocatedBytes(), before + sizeof(BufferAsset));
        EXPECT_TRUE(VQ::Environment::FindVariable<BufferAssetAllocator>("Lumora::BufferAssetAllocator"));

        AssetHandler<BufferAsset> handler;
        Asset<BufferAsset> loaded(new BufferAsset(), VQ::Data::AssetLoadBehavior::Default);
        // This asset was made directly and not through the creator, which would have refused a
        // descriptor of zero bytes; the generic handler stores and loads it all the same.
        ASSERT_EQ(Load(handler, *loaded.Get(), Save(handler, *empty.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_TRUE(loaded->GetName().empty());
        EXPECT_TRUE(loaded->GetBuffer().empty());
        EXPECT_EQ(loaded->GetCommonPoolType(), CommonBufferPoolType::Invalid);
        EXPECT_FALSE(loaded->GetPoolAsset().GetId().IsValid());
        EXPECT_FALSE(loaded->HandleAutoReload());
    }
} // namespace RpiTest
