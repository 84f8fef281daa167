#pragma once
// The geometry of a draw over several devices: the draw arguments, the
// multi-device index and stream buffer views (with at most one dummy view for
// optional inputs the geometry lacks) and, for every device of the mask given
// at construction, a DeviceGeometryView made of the views' device buffers.
// Those device buffers are held here: a pool lets go of a live buffer's device
// buffer when it moves the buffer off a device, and makes new ones when the
// buffer starts again, while the device views still name the ones they got.

#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceGeometryView.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/std/containers.h>

#include <optional>

namespace VQ::RHI
{
    class GeometryView
    {
    public:
        //! One empty device view per device of the mask (a zero mask is reported and makes none).
        explicit GeometryView(MultiDevice::DeviceMask deviceMask);

        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }

        //! Sets the arguments here and on every device view.
        void SetDrawArguments(const DrawArguments& arguments);
        const DrawArguments& GetDrawArguments() const { return m_drawArguments; }

        //! Sets the view here and its device form on every device view.
        void SetIndexBufferView(const IndexBufferView& view);
        const std::optional<IndexBufferView>& GetIndexBufferView() const { return m_indexBufferView; }

        //! Appends the view here and its device form on every device view; returns its position. Past the last
        //! position (MaxStreamBufferViews views) nothing is added: reported, and InvalidStreamBufferIndex.
        uint8_t AddStreamBufferView(const StreamBufferView& view);
        const VQStd::vector<StreamBufferView>& GetStreamBufferViews() const { return m_streamBufferViews; }
        //! The view at the position; past the end reported and an empty view.
        const StreamBufferView& GetStreamBufferView(size_t position) const;

        //! Appends the view as the dummy, here and (in device form) on every device view, recording its position.
        //! A geometry view that has a dummy already keeps it and reports the assertion; one that is full reports
        //! the error and has no dummy.
        void AddDummyStreamBufferView(const StreamBufferView& view);
        //! InvalidStreamBufferIndex while there is no dummy view.
        uint8_t GetDummyStreamBufferIndex() const { return m_dummyStreamBufferIndex; }

        //! The device view of the index; null, with the error, when there is none.
        const DeviceGeometryView* GetDeviceGeometryView(int deviceIndex) const;

    private:
        MultiDevice::DeviceMask m_deviceMask = 0;
        DrawArguments m_drawArguments;
        uint8_t m_dummyStreamBufferIndex = InvalidStreamBufferIndex;
        std::optional<IndexBufferView> m_indexBufferView;
        VQStd::vector<StreamBufferView> m_streamBufferViews;
        VQStd::unordered_map<int, DeviceGeometryView> m_deviceGeometryViews;

        struct HeldDeviceBuffers
        {
            ConstPtr<DeviceBuffer> m_index;
            VQStd::vector<ConstPtr<DeviceBuffer>> m_streams;
        };
        VQStd::unordered_map<int, HeldDeviceBuffers> m_heldDeviceBuffers;
    };
} // namespace VQ::RHI
