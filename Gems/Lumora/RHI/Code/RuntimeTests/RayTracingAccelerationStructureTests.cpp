/*
 * Builds bottom-level, compacted, cluster and top-level acceleration structures on a test back end
 * with two devices and checks how one request is split into device objects. A creation takes a
 * device mask, a descriptor and the shared buffer pools; the tests then cast the device objects to
 * their test classes to read what reached the back end. The environment's log counts back end
 * calls by name and can make a named call fail, which drives the error cases. Much of the checking
 * concerns state after failure: which mask bits and device objects remain. Buffers made by a test
 * are shut down after the structures that use them.
 */
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/RayTracingAccelerationStructure.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRayTracing.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    ::testing::AssertionResult SameRange(const DeviceIndexBufferView& actual, const DeviceBuffer* buffer, uint32_t byteOffset, uint32_t byteCount,
        IndexFormat format)
    {
        // The message below prints the actual range only. If that range is the expected one, the
        // buffer or the index format is what differed.
        if (actual.GetBuffer() == buffer && actual.GetByteOffset() == byteOffset && actual.GetByteCount() == byteCount &&
            actual.GetIndexFormat() == format)
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "index view [" << actual.GetByteOffset() << ", +" << actual.GetByteCount() << ") of another buffer or format";
    }

    // Supplies two devices and ray tracing pools initialised for both, so tests may use the mask
    // bits 0b01 and 0b10 freely. Bit 2 and above name devices that this environment does not have.
    class AccelerationStructureTest : public ::testing::Test
    {
    protected:
        AccelerationStructureTest() { m_pools->Init(0b11); }

        // Gives access to the test class behind a device's BLAS. The result of the lookup is
        // dereferenced, so the BLAS must hold an object for that device; tests that expect none
        // call GetDeviceRayTracingBlas themselves.
        TestDeviceRayTracingBlas& DeviceBlas(const RayTracingBlas& blas, int deviceIndex)
        {
            return static_cast<TestDeviceRayTracingBlas&>(*blas.GetDeviceRayTracingBlas(deviceIndex));
        }

        // Must stay above m_pools: the devices have to exist when the constructor initialises the
        // pools on them, and the pools are released before the environment goes away.
        TestRhiEnvironment m_rhi{ 2 };
        Ptr<RayTracingBufferPools> m_pools = new RayTracingBufferPools();
    };

    TEST_F(AccelerationStructureTest, BlasIsBuiltAndNamedOnEveryDevice)
    {
        RayTracingBlasDescriptor descriptor;
        descriptor.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-1.0f), VQ::Vector3(1.0f));
        descriptor.m_buildFlags = 5;
        Ptr<RayTracingBlas> blas = new RayTracingBlas();
        // The name is set before any device object exists, so creation has to pass it on. Each
        // device object gets the name with its device index appended, Blas0 and Blas1.
        blas->SetName(VQ::Name("Blas"));
        ASSERT_EQ(blas->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::Success);
        EXPECT_EQ(blas->GetDeviceMask(), 0b11u);
        for (int deviceIndex : { 0, 1 })
        {
            TestDeviceRayTracingBlas& device = DeviceBlas(*blas, deviceIndex);
            EXPECT_TRUE(device.IsInitialized());
            EXPECT_EQ(device.GetName().GetStringView(), "Blas" + std::to_string(deviceIndex));
            EXPECT_EQ(device.BuiltFrom().m_buildFlags, 5u);
            EXPECT_TRUE(device.BuiltFrom().m_aabb.has_value());
            EXPECT_EQ(device.BuiltFrom().m_reserved, 0u);
        }
        EXPECT_TRUE(blas->IsValid());
        // One invalid device object makes the whole structure invalid, although device 0 is
        // unchanged. A BLAS that was never built is invalid as well.
        DeviceBlas(*blas, 1).SetValid(false);
        EXPECT_FALSE(blas->IsValid());
        EXPECT_FALSE(RayTracingBlas().IsValid());
        EXPECT_EQ(RayTracingBlasDescriptor().GetDeviceRayTracingBlasDescriptor(0).m_buildFlags, 0u) << "the source's flags, not the default 2";
    }

    TEST_F(AccelerationStructureTest, TriangleGeometriesAreBuiltOverEachDevicesBuffers)
    {
        Ptr<TestBuffer> vertices = new TestBuffer();
        Ptr<TestBuffer> indices = new TestBuffer();
        BufferDescriptor bufferDescriptor;
        bufferDescriptor.m_byteCount = 1024;
        vertices->InitOnDevices(0b11, bufferDescriptor);
        indices->InitOnDevices(0b11, bufferDescriptor);
        RayTracingBlasDescriptor descriptor;
        descriptor.m_buildFlags = 1;
        // The two geometries use separate ranges of the same 1024-byte buffers. The first has 360
        // / 12 = 30 vertices and 120 / 4 = 30 indices from offset 0; the second has 256 / 8 = 32
        // vertices and 64 / 2 = 32 indices from offset 512. Different offsets, strides and index
        // formats make a mix-up between the entries visible.
        descriptor.m_geometries.push_back({ Format::R32G32B32_FLOAT, StreamBufferView(*vertices, 0, 360, 12), IndexBufferView(*indices, 0, 120, IndexFormat::Uint32) });
        descriptor.m_geometries.push_back({ Format::R16G16B16A16_FLOAT, StreamBufferView(*vertices, 512, 256, 8), IndexBufferView(*indices, 512, 64, IndexFormat::Uint16) });

        Ptr<RayTracingBlas> blas = new RayTracingBlas();
        ASSERT_EQ(blas->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::Success);
        for (int deviceIndex : { 0, 1 })
        {
            // BuiltFrom holds the descriptor as the back end received it; its geometries are
            // copied out so that they can be indexed.
            const std::vector<DeviceRayTracingGeometry> built(DeviceBlas(*blas, deviceIndex).BuiltFrom().m_geometries.begin(),
                DeviceBlas(*blas, deviceIndex).BuiltFrom().m_geometries.end());
            ASSERT_EQ(built.size(), 2u);
            // The expected buffers are looked up with the same device index, so a view that was
            // resolved for the other device would fail the comparisons below.
            const DeviceBuffer* deviceVertices = vertices->GetDeviceObject<DeviceBuffer>(deviceIndex).get();
            const DeviceBuffer* deviceIndices = indices->GetDeviceObject<DeviceBuffer>(deviceIndex).get();
            EXPECT_EQ(built[0].m_vertexFormat, Format::R32G32B32_FLOAT);
            EXPECT_EQ(built[0].m_vertexBuffer, DeviceStreamBufferView(*deviceVertices, 0, 360, 12));
            EXPECT_TRUE(SameRange(built[0].m_indexBuffer, deviceIndices, 0, 120, IndexFormat::Uint32));
            EXPECT_EQ(built[1].m_vertexFormat, Format::R16G16B16A16_FLOAT);
            EXPECT_EQ(built[1].m_vertexBuffer, DeviceStreamBufferView(*deviceVertices, 512, 256, 8));
            EXPECT_TRUE(SameRange(built[1].m_indexBuffer, deviceIndices, 512, 64, IndexFormat::Uint16));
            EXPECT_EQ(DeviceBlas(*blas, deviceIndex).GetGeometries().size(), 2u) << "the BLAS keeps what it was built from";
            EXPECT_TRUE(SameRange(DeviceBlas(*blas, deviceIndex).GetGeometries()[1].m_indexBuffer, deviceIndices, 512, 64, IndexFormat::Uint16));
        }

        Ptr<RayTracingBlas> compacted = new RayTracingBlas();
        // The compacted sizes are keyed by device index, here 64 bytes for each of the two
        // devices.
        ASSERT_EQ(compacted->CreateCompactedBuffers(0b11, *blas, { { 0, 64 }, { 1, 64 } }, *m_pools), ResultCode::Success);
        EXPECT_EQ(DeviceBlas(*compacted, 1).GetGeometries().size(), 2u) << "a compacted copy keeps its source's geometries";
        EXPECT_EQ(DeviceBlas(*compacted, 1).GetGeometries()[0].m_vertexBuffer, DeviceBlas(*blas, 1).GetGeometries()[0].m_vertexBuffer);

        // The failure is tied to the call name for device 0 and so hits any BLAS built there until
        // StopFailing. The structures above are already built and are not affected.
        m_rhi.Log().FailOn("Blas0.CreateBuffersInternal", ResultCode::Fail);
        Ptr<RayTracingBlas> failed = new RayTracingBlas();
        EXPECT_EQ(failed->AddDevice(0, *m_pools), ResultCode::Fail);
        // The device object can be inspected because a failed AddDevice leaves it in place; it
        // just has no geometries stored.
        EXPECT_TRUE(DeviceBlas(*failed, 0).GetGeometries().empty()) << "a BLAS the back end did not build keeps no geometries";
        m_rhi.Log().StopFailing("Blas0.CreateBuffersInternal");
        // The injected failure has been lifted by now, so InvalidArgument can only come from the
        // check of the null descriptor.
        EXPECT_EQ(DeviceBlas(*failed, 0).CreateBuffers(m_rhi.Device(0), nullptr, *m_pools->GetDeviceObject<DeviceRayTracingBufferPools>(0)),
            ResultCode::InvalidArgument);
        EXPECT_EQ(m_rhi.Log().Count("Blas0.CreateBuffersInternal"), 2) << "the build and the failed addition; the null descriptor reached no back end";

        // The descriptor still has its two triangle geometries, so adding a box mixes both kinds.
        // The conversion reports this with an assert but still returns a descriptor that carries
        // both, and the caller gets no error code.
        descriptor.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(0.0f), VQ::Vector3(1.0f));
        VqTest::RecordingTrace trace;
        const DeviceRayTracingBlasDescriptor mixed = descriptor.GetDeviceRayTracingBlasDescriptor(1);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Triangle geometry and procedural geometry must not be used in the same BLAS" });
        EXPECT_EQ(mixed.m_geometries.size(), 2u);
        EXPECT_TRUE(mixed.m_aabb.has_value());
        EXPECT_EQ(mixed.m_buildFlags, 1u);
        trace.Clear();
        descriptor.m_geometries.clear();
        EXPECT_TRUE(descriptor.GetDeviceRayTracingBlasDescriptor(1).m_geometries.empty());
        EXPECT_TRUE(trace.Asserts().empty()) << "a box alone is allowed";

        // The BLAS and its compacted copy hold views of the two buffers, so they are shut down
        // first.
        blas->Shutdown();
        compacted->Shutdown();
        vertices->Shutdown();
        indices->Shutdown();
    }

    TEST_F(AccelerationStructureTest, AFailingDeviceLeavesTheBlasEmpty)
    {
        RayTracingBlasDescriptor descriptor;
        Ptr<RayTracingBlas> blas = new RayTracingBlas();
        // Only device 1 is made to fail. The creation as a whole then returns that device's error,
        // and device 0 is given up as well, so the mask is 0 and no half-built structure is left.
        m_rhi.Log().FailOn("Blas1.CreateBuffersInternal", ResultCode::OutOfMemory);
        EXPECT_EQ(blas->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::OutOfMemory);
        EXPECT_EQ(blas->GetDeviceMask(), 0u);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(blas->GetDeviceRayTracingBlas(0));

        m_rhi.Log().StopFailing("Blas1.CreateBuffersInternal");
        // The same object can be built again after a failed creation.
        ASSERT_EQ(blas->CreateBuffers(0b01, &descriptor, *m_pools), ResultCode::Success);
        m_rhi.Log().FailOn("Blas1.CreateBuffersInternal", ResultCode::Fail);
        // AddDevice treats a failure differently from CreateBuffers: the mask becomes 0b11 and
        // device 1 keeps an uninitialised object, while device 0 is untouched. RemoveDevice is
        // what clears the bit and the object afterwards.
        EXPECT_EQ(blas->AddDevice(1, *m_pools), ResultCode::Fail);
        EXPECT_EQ(blas->GetDeviceMask(), 0b11u) << "a failed addition keeps its bit";
        EXPECT_FALSE(blas->GetDeviceRayTracingBlas(1)->IsInitialized());
        blas->RemoveDevice(1);
        EXPECT_EQ(blas->GetDeviceMask(), 0b01u);
        EXPECT_FALSE(blas->GetDeviceRayTracingBlas(1));
    }

    TEST_F(AccelerationStructureTest, CompactedCopiesTakeTheSourceOfTheirDevice)
    {
        RayTracingBlasDescriptor descriptor;
        descriptor.m_buildFlags = 9;
        Ptr<RayTracingBlas> source = new RayTracingBlas();
        ASSERT_EQ(source->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::Success);

        Ptr<RayTracingBlas> compacted = new RayTracingBlas();
        // The two devices get different sizes and have different source objects. Checking device 1
        // therefore shows that both are looked up by device index: 512 and not 256, and the
        // source's object for device 1.
        ASSERT_EQ(compacted->CreateCompactedBuffers(0b11, *source, { { 0, 256 }, { 1, 512 } }, *m_pools), ResultCode::Success);
        EXPECT_EQ(compacted->GetDescriptor().m_buildFlags, 9u);
        EXPECT_EQ(DeviceBlas(*compacted, 1).CompactedFrom(), source->GetDeviceRayTracingBlas(1).get());
        EXPECT_EQ(DeviceBlas(*compacted, 1).CompactedSize(), 512u);

        Ptr<RayTracingBlas> missingSize = new RayTracingBlas();
        VqTest::RecordingTrace trace;
        // The mask names both devices but a size is given for device 0 only. The missing entry
        // fails the whole creation, and no bit is left in the mask.
        EXPECT_EQ(missingSize->CreateCompactedBuffers(0b11, *source, { { 0, 256 } }, *m_pools), ResultCode::InvalidArgument);
        EXPECT_TRUE(trace.Saw("Element with key is not present"));
        EXPECT_EQ(missingSize->GetDeviceMask(), 0u);

        Ptr<RayTracingBlas> single = new RayTracingBlas();
        // AddDeviceCompacted takes a single size and also works on a BLAS that has no devices yet.
        // Device 1 alone gives the mask 0b10.
        EXPECT_EQ(single->AddDeviceCompacted(1, *source, 128, *m_pools), ResultCode::Success);
        EXPECT_EQ(single->GetDeviceMask(), 0b10u);
        EXPECT_EQ(DeviceBlas(*single, 1).CompactedSize(), 128u);
    }

    TEST_F(AccelerationStructureTest, ShutdownLogsTheBlasAndItsDevicesOnlyWhenAsked)
    {
        RayTracingBlasDescriptor descriptor;
        Ptr<RayTracingBlas> blas = new RayTracingBlas();
        ASSERT_EQ(blas->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::Success);
        VqTest::RecordingTrace trace;
        blas->Shutdown();
        // The trace keeps recording from here on. As the flag is off during this shutdown and the
        // following creation, the lines counted further down all come from the second shutdown.
        EXPECT_TRUE(trace.Printfs().empty());
        EXPECT_EQ(blas->GetDeviceMask(), 0u);

        ASSERT_EQ(blas->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::Success);
        r_rayTracingBlasLifetimeLog = true;
        blas->Shutdown();
        // The global flag is lowered before the first ASSERT, so a failed check cannot leave
        // logging on for later tests.
        r_rayTracingBlasLifetimeLog = false;
        const std::vector<std::string> lines = trace.Printfs();
        // One line describes the structure as a whole and one follows for each device, in device
        // order. The event ids and pointers in them change from run to run, so the checks look for
        // fixed fragments instead of comparing whole lines.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(lines[0].find("][RHI_BLAS_SHUTDOWN] wrapper="), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" deviceMask=0x3 deviceObjects=2\n"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("][RHI_BLAS_RELEASE_DEVICE] wrapper="), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(" device=0 deviceBlas="), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find(" device=1 deviceBlas="), std::string::npos) << lines[2];
        EXPECT_NE(lines[2].find(" deviceRefs=1\n"), std::string::npos) << lines[2];
    }

    TEST_F(AccelerationStructureTest, ClusterBlasConvertsItsViewsPerDevice)
    {
        Ptr<TestBuffer> buffer = new TestBuffer();
        BufferDescriptor bufferDescriptor;
        bufferDescriptor.m_byteCount = 256;
        buffer->InitOnDevices(0b11, bufferDescriptor);
        RayTracingClusterBlasDescriptor descriptor;
        descriptor.m_parameters.m_maxClusterCount = 12;
        // The view covers all 256 bytes of the buffer. It is the only view set, and the checks
        // below expect the array view to be resolved for device 1 and the unset count view to stay
        // null.
        descriptor.m_srcInfosArrayBufferView = new BufferView(*buffer, BufferViewDescriptor::CreateRaw(0, 256));

        Ptr<RayTracingClusterBlas> blas = new RayTracingClusterBlas();
        ASSERT_EQ(blas->CreateBuffers(0b11, &descriptor, *m_pools), ResultCode::Success);
        const auto& device1 = static_cast<const TestDeviceRayTracingClusterBlas&>(*blas->GetDeviceObject<DeviceRayTracingClusterBlas>(1));
        EXPECT_TRUE(device1.IsInitialized());
        EXPECT_EQ(device1.BuiltFrom().m_parameters.m_maxClusterCount, 12u);
        EXPECT_EQ(device1.BuiltFrom().m_srcInfosArrayBufferView, descriptor.m_srcInfosArrayBufferView->GetDeviceBufferView(1));
        EXPECT_FALSE(device1.BuiltFrom().m_srcInfosCountBufferView);

        VqTest::RecordingTrace trace;
        Ptr<RayTracingClusterBlas> withoutViews = new RayTracingClusterBlas();
        RayTracingClusterBlasDescriptor empty;
        // A descriptor without a source array view is turned down while it is being converted for
        // the device. The call count below stays at 1 because the back end is never asked.
        EXPECT_EQ(withoutViews->CreateBuffers(0b01, &empty, *m_pools), ResultCode::InvalidArgument);
        EXPECT_TRUE(trace.Saw("You can't dereference a null pointer"));
        EXPECT_EQ(m_rhi.Log().Count("ClusterBlas0.CreateBuffersInternal"), 1) << "only the first, well-formed request reached the back end";
        // Drops the descriptor's reference to the view before the buffer under it is shut down.
        descriptor.m_srcInfosArrayBufferView = nullptr;
        buffer->Shutdown();
    }

    //! One structure of every kind, and its creation on a mask over the fixture's pools.
    class EveryStructure
    {
    public:
        // Lets one test body run over different structure types: the object is seen through its
        // common base class, and the creation function hides the differing arguments. The pointer
        // does not own the object, and the function refers to the EveryStructure that made it, so
        // a Case must not outlive it.
        struct Case
        {
            const char* m_name;
            MultiDeviceObject* m_object;
            std::function<ResultCode(MultiDevice::DeviceMask)> m_create;
        };

        // The source BLAS is built on both devices up front, so the compacted case finds a source
        // for whichever present device its mask names.
        explicit EveryStructure(const RayTracingBufferPools& pools)
            : m_pools(pools)
        {
            BufferDescriptor bufferDescriptor;
            bufferDescriptor.m_byteCount = 256;
            m_buffer->InitOnDevices(0b11, bufferDescriptor);
            EXPECT_EQ(m_source->CreateBuffers(0b11, &m_blasDescriptor, m_pools), ResultCode::Success);
            m_clusterDescriptor.m_srcInfosArrayBufferView = new BufferView(*m_buffer, BufferViewDescriptor::CreateRaw(0, 256));
        }
        ~EveryStructure()
        {
            // Tests shut their structures down at the end of each round, so this is often a second
            // Shutdown of the same object and relies on that being allowed. The source, the view
            // and the buffer follow, after the structures made from them.
            for (const Case& c : Cases())
            {
                c.m_object->Shutdown();
            }
            m_source->Shutdown();
            m_clusterDescriptor.m_srcInfosArrayBufferView = nullptr;
            m_buffer->Shutdown();
        }

        // Each call returns a new list over the same objects, so a structure's state carries over
        // from one call to the next.
        std::vector<Case> Cases()
        {
            return {
                { "BLAS", m_blas.get(), [this](MultiDevice::DeviceMask mask) { return m_blas->CreateBuffers(mask, &m_blasDescriptor, m_pools); } },
                { "compacted BLAS", m_compacted.get(),
                    [this](MultiDevice::DeviceMask mask)
                    { return m_compacted->CreateCompactedBuffers(mask, *m_source, { { 0, 64 }, { 1, 64 } }, m_pools); } },
                { "cluster BLAS", m_cluster.get(),
                    [this](MultiDevice::DeviceMask mask) { return m_cluster->CreateBuffers(mask, &m_clusterDescriptor, m_pools); } },
                { "TLAS", m_tlas.get(), [this](MultiDevice::DeviceMask mask) { return m_tlas->CreateBuffers(mask, m_tlasDescriptors, m_pools); } },
            };
        }

    private:
        // A reference only: the pools must outlive this object, which holds for a local variable
        // in a test since the fixture owns them.
        const RayTracingBufferPools& m_pools;
        Ptr<TestBuffer> m_buffer = new TestBuffer();
        RayTracingBlasDescriptor m_blasDescriptor;
        Ptr<RayTracingBlas> m_source = new RayTracingBlas();
        RayTracingClusterBlasDescriptor m_clusterDescriptor;
        // Has entries for devices 0 and 1 alone. A mask such as 0b101 still succeeds, because the
        // bit of an absent device is skipped and needs no descriptor.
        const VQStd::unordered_map<int, DeviceRayTracingTlasDescriptor> m_tlasDescriptors{ { 0, {} }, { 1, {} } };
        Ptr<RayTracingBlas> m_blas = new RayTracingBlas();
        Ptr<RayTracingBlas> m_compacted = new RayTracingBlas();
        Ptr<RayTracingClusterBlas> m_cluster = new RayTracingClusterBlas();
        Ptr<RayTracingTlas> m_tlas = new RayTracingTlas();
    };

    // Every creation leaves exactly one device object per device of its mask: a structure built again on fewer
    // devices lets go of the objects of the devices it left, instead of keeping (and validating, naming and wrapping)
    // what the earlier build made there.
    TEST_F(AccelerationStructureTest, ACreationOnFewerDevicesLetsGoOfTheOthers)
    {
        EveryStructure structures(*m_pools);
        for (const EveryStructure::Case& c : structures.Cases())
        {
            SCOPED_TRACE(c.m_name);
            ASSERT_EQ(c.m_create(0b11), ResultCode::Success);
            EXPECT_EQ(c.m_object->GetDeviceObjectCount(), 2u);
            // The second creation runs on the live structure, without a Shutdown in between. Its
            // mask replaces the first instead of being added to it: from 0b11 with two objects to
            // 0b01 with one.
            ASSERT_EQ(c.m_create(0b01), ResultCode::Success);
            EXPECT_EQ(c.m_object->GetDeviceMask(), 0b01u);
            EXPECT_EQ(c.m_object->GetDeviceObjectCount(), 1u);
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(c.m_object->GetDeviceObject<DeviceObject>(1)) << "the device left behind";
            EXPECT_TRUE(c.m_object->GetDeviceObject<DeviceObject>(0));
            {
                SCOPED_TRACE("a creation on no device: refused, the live device kept");
                // An empty mask is refused before anything is released. This differs from a
                // failure on a device during the build, which leaves the structure with an empty
                // mask.
                EXPECT_EQ(c.m_create(0), ResultCode::InvalidArgument);
                EXPECT_EQ(c.m_object->GetDeviceMask(), 0b01u);
                EXPECT_TRUE(c.m_object->GetDeviceObject<DeviceObject>(0));
            }
            c.m_object->Shutdown();
        }
    }

    // The walk over a mask skips the bits of devices the system lacks: a creation on such devices alone built
    // nothing, reported success and left the structure with the mask and no device object, letting go of the ones a
    // live structure had. A mask that names some present devices still builds on them.
    TEST_F(AccelerationStructureTest, ACreationOnlyOnAbsentDevicesIsRefusedAndKeepsTheLiveDevices)
    {
        // Names device 2, while the environment has just devices 0 and 1.
        constexpr MultiDevice::DeviceMask absentOnly = 0b100;
        EveryStructure structures(*m_pools);
        for (const EveryStructure::Case& c : structures.Cases())
        {
            SCOPED_TRACE(c.m_name);
            {
                // A new trace for this block, so that the list of errors holds exactly the message
                // of this one creation.
                VqTest::RecordingTrace trace;
                EXPECT_EQ(c.m_create(absentOnly), ResultCode::InvalidArgument);
                EXPECT_EQ(c.m_object->GetDeviceMask(), 0u);
                EXPECT_EQ(c.m_object->GetDeviceObjectCount(), 0u);
                EXPECT_EQ(trace.Messages("error"), std::vector<std::string>{ "The device mask 0x4 names none of the system's 2 devices." });
            }
            ASSERT_EQ(c.m_create(0b11), ResultCode::Success);
            {
                SCOPED_TRACE("a live structure keeps its devices");
                VqTest::RecordingTrace trace;
                EXPECT_EQ(c.m_create(absentOnly), ResultCode::InvalidArgument);
                EXPECT_EQ(c.m_object->GetDeviceMask(), 0b11u);
                EXPECT_EQ(c.m_object->GetDeviceObjectCount(), 2u);
            }
            // The mask is stored as it was requested, including the bit of absent device 2, but
            // only device 0 gets an object. The number of device objects can thus be smaller than
            // the number of bits in the mask. The object device 1 had from the build on 0b11 is
            // gone too.
            EXPECT_EQ(c.m_create(0b101), ResultCode::Success);
            EXPECT_EQ(c.m_object->GetDeviceMask(), 0b101u);
            EXPECT_EQ(c.m_object->GetDeviceObjectCount(), 1u);
            c.m_object->Shutdown();
        }
    }

    TEST_F(AccelerationStructureTest, TlasKeepsItsDeviceObjectsAndWrapsTheirBuffers)
    {
        VQStd::unordered_map<int, DeviceRayTracingTlasDescriptor> descriptors{ { 0, {} }, { 1, {} } };
        Ptr<RayTracingTlas> tlas = new RayTracingTlas();
        EXPECT_FALSE(tlas->GetTlasBuffer());
        ASSERT_EQ(tlas->CreateBuffers(0b11, descriptors, *m_pools), ResultCode::Success);
        // Kept only to compare addresses after the second creation, when the device object is
        // expected to be the same one.
        const DeviceRayTracingTlas* firstDevice0 = tlas->GetDeviceRayTracingTlas(0).get();

        {
            VqTest::RecordingTrace quiet;
            // The device objects exist at this point but have no buffers until SetBuffers is
            // called below, so there is nothing to wrap yet.
            EXPECT_FALSE(tlas->GetTlasBuffer()) << "a device without a buffer";
        }
        std::vector<Ptr<TestDeviceBuffer>> deviceBuffers;
        for (int deviceIndex : { 0, 1 })
        {
            Ptr<TestDeviceBuffer> deviceBuffer = new TestDeviceBuffer();
            BufferDescriptor bufferDescriptor;
            bufferDescriptor.m_byteCount = 1024;
            deviceBuffer->SetDescriptor(bufferDescriptor);
            // The same device buffer serves as both the TLAS buffer and the instances buffer,
            // which is enough here because the test checks the wrapping and not the contents.
            static_cast<TestDeviceRayTracingTlas&>(*tlas->GetDeviceRayTracingTlas(deviceIndex)).SetBuffers(deviceBuffer.get(), deviceBuffer.get());
            deviceBuffers.push_back(deviceBuffer);
        }
        // The wrapper is made on the first request and kept, so asking again returns the same
        // object. Its mask, its device buffers and its size of 1024 bytes come from the device
        // objects.
        const Ptr<Buffer> buffer = tlas->GetTlasBuffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(tlas->GetTlasBuffer(), buffer);
        EXPECT_EQ(buffer->GetDeviceMask(), 0b11u);
        EXPECT_EQ(buffer->GetDeviceBuffer(1).get(), deviceBuffers[1].get());
        EXPECT_EQ(buffer->GetDescriptor().m_byteCount, 1024u);
        EXPECT_TRUE(tlas->GetTlasInstancesBuffer());

        {
            VqTest::RecordingTrace log;
            r_rayTracingBlasLifetimeLog = true;
            ASSERT_EQ(tlas->CreateBuffers(0b11, descriptors, *m_pools), ResultCode::Success);
            const Ptr<Buffer> rewrapped = tlas->GetTlasBuffer();
            r_rayTracingBlasLifetimeLog = false;
            // The old wrapper is still held by the local variable, so its memory cannot be reused
            // for the new one and differing addresses really mean a new object.
            EXPECT_NE(rewrapped, buffer) << "CreateBuffers drops the wrapper";
            const std::vector<std::string> lines = log.Printfs();
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_NE(lines[0].find("][RHI_TLAS_BUFFER_WRAPPER] action=reset tlas="), std::string::npos) << lines[0];
            EXPECT_NE(lines[3].find("][RHI_TLAS_BUFFER_WRAPPER] action=create tlas="), std::string::npos) << lines[3];
            EXPECT_NE(lines[3].find(" device=1 deviceBuffer="), std::string::npos) << lines[3];
        }
        EXPECT_EQ(tlas->GetDeviceRayTracingTlas(0).get(), firstDevice0) << "device objects are reused";
        // Two creations in total, one per device, although CreateBuffers ran twice. This backs up
        // the address comparison above, which alone could be fooled by a freed and reused address.
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreateRayTracingTlas"), 2);

        VqTest::RecordingTrace trace;
        // The mask still names both devices but device 1 no longer has a descriptor. Unlike a
        // refused mask, this failure empties a structure that was live: the mask becomes 0 and no
        // buffer can be wrapped.
        descriptors.erase(1);
        EXPECT_EQ(tlas->CreateBuffers(0b11, descriptors, *m_pools), ResultCode::Fail);
        EXPECT_TRUE(trace.Saw("TLAS descriptor for device 1 was not provided even though it's in the deviceMask"));
        EXPECT_EQ(tlas->GetDeviceMask(), 0u);
        EXPECT_FALSE(tlas->GetTlasBuffer());
    }
} // namespace
