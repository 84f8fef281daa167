#include <VqToolsFramework/UI/LegacyFramework/UIFramework/MainWindowSavedState.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <algorithm>

namespace VqToolsFramework
{
    void MainWindowSavedState::Init(const VQStd::vector<VQ::u8>& windowState, const VQStd::vector<VQ::u8>& windowGeometry)
    {
        m_serializableWindowState.clear();
        m_windowState = windowState;
        m_windowGeometry = windowGeometry;
        for (size_t offset = 0; offset < m_windowState.size(); offset += ChunkSize)
        {
            const size_t end = std::min(offset + ChunkSize, m_windowState.size());
            m_serializableWindowState.emplace_back(m_windowState.begin() + offset, m_windowState.begin() + end);
        }
    }

    const VQStd::vector<VQ::u8>& MainWindowSavedState::GetWindowState()
    {
        m_windowState.clear();
        for (const VQStd::vector<VQ::u8>& chunk : m_serializableWindowState)
        {
            m_windowState.insert(m_windowState.end(), chunk.begin(), chunk.end());
        }
        return m_windowState;
    }

    void MainWindowSavedState::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MainWindowSavedState>()
                ->Version(2)
                ->Field("m_windowGeometry", &MainWindowSavedState::m_windowGeometry)
                ->Field("m_serializableWindowState", &MainWindowSavedState::m_serializableWindowState);
        }
    }
} // namespace VqToolsFramework
