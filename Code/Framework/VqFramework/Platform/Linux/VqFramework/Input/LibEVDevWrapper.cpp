/*
 * Fills the table of evdev functions, either from the shared library opened at run time or from a
 * table the caller hands in. Both ways end in the same completeness test, and only a table that
 * passes it makes the wrapper usable. When loading fails, the module handle is dropped and the
 * usable flag keeps its default of false.
 */
#include <VqFramework/Input/LibEVDevWrapper.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    bool LibEVDevWrapper::Functions::IsComplete() const
    {
        return m_libevdev_free && m_libevdev_new_from_fd && m_libevdev_has_event_code && m_libevdev_get_name && m_libevdev_event_code_get_name &&
            m_libevdev_get_abs_info && m_libevdev_next_event;
    }

    LibEVDevWrapper::LibEVDevWrapper()
    {
        m_libevdevModule = VQ::DynamicModuleHandle::Create("libevdev.so", true);
        if (!m_libevdevModule || !m_libevdevModule->Load(0u))
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Input", "libevdev.so not found - gamepad support disabled.  Install libevdev2 to enable.\n");
            }
            m_libevdevModule.reset();
            return;
        }
        auto resolve = [this](auto& function, const char* symbol)
        {
            // The member's own type selects the function type; the reference has to be stripped
            // first, because decltype of the auto& parameter is a reference. A null left here is
            // caught by the completeness test below.
            function = m_libevdevModule->GetFunction<std::remove_reference_t<decltype(function)>>(symbol);
        };
        resolve(m_functions.m_libevdev_free, "libevdev_free");
        resolve(m_functions.m_libevdev_new_from_fd, "libevdev_new_from_fd");
        resolve(m_functions.m_libevdev_has_event_code, "libevdev_has_event_code");
        resolve(m_functions.m_libevdev_get_name, "libevdev_get_name");
        resolve(m_functions.m_libevdev_event_code_get_name, "libevdev_event_code_get_name");
        resolve(m_functions.m_libevdev_get_abs_info, "libevdev_get_abs_info");
        resolve(m_functions.m_libevdev_next_event, "libevdev_next_event");
        if (!m_functions.IsComplete())
        {
            VQ_Warning("Input", false, "libevdev.so loaded but missing symbols.\n");
            // Entries resolved before the missing one stay in the table, so it may be called only
            // while IsUsable is true.
            m_libevdevModule.reset();
            return;
        }
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 5)
        {
            VQ_Printf("Input", "libevdev.so loaded and all symbols found.\n");
        }
        m_usable = true;
    }

    LibEVDevWrapper::LibEVDevWrapper(const Functions& functions)
        : m_functions(functions)
        , m_usable(functions.IsComplete())
    {
    }

    LibEVDevWrapper::~LibEVDevWrapper() = default;
} // namespace VqFramework
