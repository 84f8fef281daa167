#pragma once
// A main window's geometry and window-state bytes between runs. The state is
// stored in chunks of at most 2000 bytes, so no single serialized value grows
// with the number of docked panels.

#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class MainWindowSavedState : public VQ::UserSettings
    {
    public:
        VQ_RTTI(MainWindowSavedState, "{0892EAAA-8440-4409-9E8B-35BEF203E8E1}", VQ::UserSettings)

        static constexpr size_t ChunkSize = 2000;

        virtual void Init(const VQStd::vector<VQ::u8>& windowState, const VQStd::vector<VQ::u8>& windowGeometry);
        //! The whole window state, put together again from its chunks.
        const VQStd::vector<VQ::u8>& GetWindowState();

        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<VQStd::vector<VQ::u8>> m_serializableWindowState;
        VQStd::vector<VQ::u8> m_windowGeometry;

    private:
        VQStd::vector<VQ::u8> m_windowState;
    };
} // namespace VqToolsFramework
