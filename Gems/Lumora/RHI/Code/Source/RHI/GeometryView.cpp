/*
 * Keeps the draw arguments, index buffer view and stream buffer views of one geometry, together
 * with a per-device counterpart for each device in its mask. Every setter stores the multi-device
 * value first and then passes the matching device view to each DeviceGeometryView. Stream views
 * are addressed by position, and the device lists grow in step with the main list, so one position
 * means the same stream on every device. One stream view may also be marked as the dummy; it takes
 * an ordinary position in the same list.
 */
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/MultiDeviceObject.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        // Getters that return a reference need an object that outlives the call when the position
        // is out of range. Each view type shares one constant empty instance, created on first
        // use.
        template<class View>
        const View& EmptyView()
        {
            static const View s_empty;
            return s_empty;
        }

        //! Whether a list holding count views can take one more: a position past the last would read as none, then
        //! wrap onto view 0, and draw items would bind another view than the one added.
        bool HasRoomForAnotherView(const char* window, size_t count)
        {
            if (count < MaxStreamBufferViews)
            {
                return true;
            }
            VQ_Error(window, false, "Stream buffer view %zu refused: a geometry view holds at most %zu", count, MaxStreamBufferViews);
            return false;
        }
    } // namespace

    uint8_t DeviceGeometryView::AddStreamBufferView(const DeviceStreamBufferView& view)
    {
        // The size is checked before the push, so a refused view leaves the list unchanged and the
        // caller gets InvalidStreamBufferIndex.
        if (!HasRoomForAnotherView("DeviceGeometryView", m_streamBufferViews.size()))
        {
            return InvalidStreamBufferIndex;
        }
        m_streamBufferViews.push_back(view);
        return static_cast<uint8_t>(m_streamBufferViews.size() - 1);
    }

    const DeviceStreamBufferView& DeviceGeometryView::GetStreamBufferView(size_t position) const
    {
        if (position >= m_streamBufferViews.size())
        {
            VQ_Error("DeviceGeometryView", false, "Stream buffer view %zu requested but only %zu exist", position, m_streamBufferViews.size());
            return EmptyView<DeviceStreamBufferView>();
        }
        return m_streamBufferViews[position];
    }

    void DeviceGeometryView::AddDummyStreamBufferView(const DeviceStreamBufferView& view)
    {
        // The index doubles as the flag for whether a dummy was set, so a second call changes
        // nothing.
        if (m_dummyStreamBufferIndex != InvalidStreamBufferIndex)
        {
            VQ_Assert(false, "Calling AddDummyStreamBufferView but dummy view is already set.");
            return;
        }
        // If the list is full this stores InvalidStreamBufferIndex again, so the dummy still
        // counts as not set.
        m_dummyStreamBufferIndex = AddStreamBufferView(view);
    }

    GeometryView::GeometryView(MultiDevice::DeviceMask deviceMask)
        : m_deviceMask(deviceMask)
    {
        // The device entries are created up front, because the setters loop over the existing
        // ones: a device without an entry here would get no views from them.
        MultiDeviceObject::IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                m_deviceGeometryViews.emplace(deviceIndex, DeviceGeometryView{});
                return true;
            });
    }

    void GeometryView::SetDrawArguments(const DrawArguments& arguments)
    {
        m_drawArguments = arguments;
        for (auto& [deviceIndex, deviceView] : m_deviceGeometryViews)
        {
            deviceView.SetDrawArguments(arguments);
        }
    }

    void GeometryView::SetIndexBufferView(const IndexBufferView& view)
    {
        m_indexBufferView = view;
        for (auto& [deviceIndex, deviceView] : m_deviceGeometryViews)
        {
            // A view without a buffer replaces the devices' views as well: they would otherwise go on naming the buffer
            // this geometry let go of.
            const DeviceIndexBufferView deviceIndexView = view.GetBuffer() ? view.GetDeviceIndexBufferView(deviceIndex) : DeviceIndexBufferView{};
            // Recorded together with the view, so that the held entry and the device view name the
            // same buffer, or none.
            m_heldDeviceBuffers[deviceIndex].m_index = deviceIndexView.GetBuffer();
            deviceView.SetIndexBufferView(deviceIndexView);
        }
    }

    uint8_t GeometryView::AddStreamBufferView(const StreamBufferView& added)
    {
        if (!HasRoomForAnotherView("GeometryView", m_streamBufferViews.size()))
        {
            return InvalidStreamBufferIndex;
        }
        // The view may be one of this geometry's own, which the growing list moves: the devices are given a copy.
        const StreamBufferView view = added;
        m_streamBufferViews.push_back(view);
        for (auto& [deviceIndex, deviceView] : m_deviceGeometryViews)
        {
            // A view without a buffer keeps its place so that positions agree on every device.
            const DeviceStreamBufferView deviceStreamView = view.GetBuffer() ? view.GetDeviceStreamBufferView(deviceIndex) : DeviceStreamBufferView{};
            // One entry is added for each stream view, even without a buffer, so m_streams keeps
            // the same positions as the views.
            m_heldDeviceBuffers[deviceIndex].m_streams.emplace_back(deviceStreamView.GetBuffer());
            deviceView.AddStreamBufferView(deviceStreamView);
        }
        // The new view is the last one: with two views already present, the list now holds three
        // and 2 is returned.
        return static_cast<uint8_t>(m_streamBufferViews.size() - 1);
    }

    void GeometryView::AddDummyStreamBufferView(const StreamBufferView& added)
    {
        // Copied before the list grows, since the argument may refer to an element of that list.
        const StreamBufferView view = added;
        if (m_dummyStreamBufferIndex != InvalidStreamBufferIndex)
        {
            VQ_Assert(false, "Calling AddDummyStreamBufferView but dummy view is already set.");
            return;
        }
        // Checked here, before the index is set, so that a refused dummy leaves neither an index
        // without a view nor device lists of differing length.
        if (!HasRoomForAnotherView("GeometryView", m_streamBufferViews.size()))
        {
            return;
        }
        // Read before the push, the size is the position the view is about to take: with three
        // views present the dummy becomes number 3.
        m_dummyStreamBufferIndex = static_cast<uint8_t>(m_streamBufferViews.size());
        m_streamBufferViews.push_back(view);
        for (auto& [deviceIndex, deviceView] : m_deviceGeometryViews)
        {
            const DeviceStreamBufferView deviceStreamView = view.GetBuffer() ? view.GetDeviceStreamBufferView(deviceIndex) : DeviceStreamBufferView{};
            m_heldDeviceBuffers[deviceIndex].m_streams.emplace_back(deviceStreamView.GetBuffer());
            // Each device view sets its own dummy index from its own list, which matches the one
            // above because both lists have had the same number of additions.
            deviceView.AddDummyStreamBufferView(deviceStreamView);
        }
    }

    const StreamBufferView& GeometryView::GetStreamBufferView(size_t position) const
    {
        if (position >= m_streamBufferViews.size())
        {
            VQ_Error("GeometryView", false, "Stream buffer view %zu requested but only %zu exist", position, m_streamBufferViews.size());
            return EmptyView<StreamBufferView>();
        }
        return m_streamBufferViews[position];
    }

    // The pointer refers into this geometry's own table, so it must not be used after the geometry
    // is gone. A device outside the mask given at construction yields null.
    const DeviceGeometryView* GeometryView::GetDeviceGeometryView(int deviceIndex) const
    {
        const auto found = m_deviceGeometryViews.find(deviceIndex);
        if (found == m_deviceGeometryViews.end())
        {
            VQ_Error("GeometryView", false, "No DeviceGeometryView found for device index %d\n", deviceIndex);
            return nullptr;
        }
        return &found->second;
    }
} // namespace VQ::RHI
